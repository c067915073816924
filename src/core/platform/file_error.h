#pragma once

#include "core/platform/error.h"

#include <string_view>
#include <system_error>
#include <type_traits>

namespace quillmere {

/// The file layer's own error codes, in the category named "File"; the
/// system's errors keep their errno in std::generic_category.
enum class FileErrc {
  /// The file's content is not in the expected format.
  corruptFile = 259,
  /// A link leads outside the folder the user chose, so it was not followed.
  leadsOutsideFolder = 260,
  /// The file is no longer the one that was read: another program saved it
  /// meanwhile, so bytes made from the old one must not replace it.
  changedSinceRead = 261,
};

/// The category of FileErrc, named "File".
[[nodiscard]] const std::error_category& fileCategory();

[[nodiscard]] std::error_code make_error_code(FileErrc code);

/// The error for the system error number \p errorNumber, with the system's own
/// text for it, fit to show a person as it is.
[[nodiscard]] Error posixError(int errorNumber);

/// What the file layer was doing with a file when the system refused.
enum class FileAction {
  /// Reading it.
  Open,
  /// Writing it, whether new or in place of the old one.
  Save,
};

/// The error for the system error number \p errorNumber met while doing
/// \p action with the file named \p fileName: the code stays that errno, and
/// the message is one sentence naming the file and the cause, such as "The
/// file “IMG_1.xmp” couldn’t be saved because the volume is read only.".
[[nodiscard]] Error fileError(int errorNumber, FileAction action, std::string_view fileName);

/// The error for a file named \p fileName that another program changed after
/// it was read, with code FileErrc::changedSinceRead: "The file “IMG_1.xmp”
/// couldn’t be saved because another program changed it after it was read.".
[[nodiscard]] Error changedSinceReadError(std::string_view fileName);

/// The file layer's standard error for a file whose content is not in the
/// expected format. It carries no file name and no reason, by design.
[[nodiscard]] Error corruptFileError();

/// True when \p error says the file system has no room left: out of space
/// (ENOSPC) or over the user's quota (EDQUOT).
[[nodiscard]] bool isOutOfSpace(const Error& error);

} // namespace quillmere

template <> struct std::is_error_code_enum<quillmere::FileErrc> : std::true_type {};
