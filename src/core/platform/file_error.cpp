#include "core/platform/file_error.h"

#include <cerrno>
#include <string>
#include <utility>

namespace quillmere {

namespace {

class FileCategory final : public std::error_category {
public:
  [[nodiscard]] const char* name() const noexcept override { return "File"; }

  [[nodiscard]] std::string message(int code) const override {
    if (code == static_cast<int>(FileErrc::corruptFile))
      return "The file could not be read because its content is not in the expected format.";
    if (code == static_cast<int>(FileErrc::leadsOutsideFolder))
      return "It points outside the chosen folder and was left alone.";
    if (code == static_cast<int>(FileErrc::changedSinceRead))
      return "Another program changed the file after it was read.";
    return "Unknown file error " + std::to_string(code) + ".";
  }
};

// The causes a person can act on, worded the way desktop platforms word a
// failed open or save: "The file “NAME” couldn’t be saved because " + cause.
// Opening and saving differ where the same number means something else: a
// missing name while saving means the folder went away, and EINVAL from a
// read means the file is no ordinary file (readFile's own use of it).
struct Cause {
  int errorNumber;
  std::string_view whenOpening;
  std::string_view whenSaving;
};

constexpr std::string_view kUnsupported = "the volume doesn\u2019t support the operation";

constexpr Cause kCauses[] = {
    {EROFS, "the volume is read only", "the volume is read only"},
    {EACCES, "you don\u2019t have permission to view it",
     "you don\u2019t have permission to write in its folder"},
    {EPERM, "you don\u2019t have permission to view it",
     "you don\u2019t have permission to write in its folder"},
    {ENOSPC, "there isn\u2019t enough space on the volume",
     "there isn\u2019t enough space on the volume"},
    {EDQUOT, "your storage quota on the volume is used up",
     "your storage quota on the volume is used up"},
    {ENAMETOOLONG, "its name or path is too long", "its name or path is too long"},
    {EIO, "the disk or share reported an input/output error",
     "the disk or share reported an input/output error"},
    // ENOTSUP is the same number on Linux.
    {EOPNOTSUPP, kUnsupported, kUnsupported},
    {ENOSYS, kUnsupported, kUnsupported},
    {EINVAL, "it isn\u2019t an ordinary file", kUnsupported},
    {EEXIST, "a file with the same name already exists",
     "a file with the same name already exists"},
    {ENOENT, "there is no such file", "its folder no longer exists"},
    {EISDIR, "it is a folder", "a folder has the same name"},
    {ENOTCONN, "the network share is no longer connected",
     "the network share is no longer connected"},
};

std::string causeOf(int errorNumber, FileAction action) {
  for (const Cause& cause : kCauses)
    if (cause.errorNumber == errorNumber)
      return std::string(action == FileAction::Open ? cause.whenOpening : cause.whenSaving);
  // A cause without a wording of its own still reaches the person, in the
  // system's words.
  return "of an error the system calls \u201C" +
         std::error_code(errorNumber, std::generic_category()).message() + "\u201D";
}

} // namespace

const std::error_category& fileCategory() {
  static const FileCategory category;
  return category;
}

std::error_code make_error_code(FileErrc code) {
  return {static_cast<int>(code), fileCategory()};
}

Error posixError(int errorNumber) {
  return Error(std::error_code(errorNumber, std::generic_category()));
}

Error fileError(int errorNumber, FileAction action, std::string_view fileName) {
  std::string message = "The file \u201C";
  message += fileName;
  message += action == FileAction::Open ? "\u201D couldn\u2019t be opened because "
                                        : "\u201D couldn\u2019t be saved because ";
  message += causeOf(errorNumber, action);
  message += '.';
  return {std::error_code(errorNumber, std::generic_category()), std::move(message)};
}

Error changedSinceReadError(std::string_view fileName) {
  std::string message = "The file \u201C";
  message += fileName;
  message += "\u201D couldn\u2019t be saved because another program changed it after it was read.";
  return {FileErrc::changedSinceRead, std::move(message)};
}

Error corruptFileError() {
  return Error(FileErrc::corruptFile);
}

bool isOutOfSpace(const Error& error) {
  return error.code == std::errc::no_space_on_device ||
         error.code == std::error_code(EDQUOT, std::generic_category());
}

} // namespace quillmere
