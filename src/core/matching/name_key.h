#pragma once

#include "core/platform/file_url.h"

#include <string>
#include <string_view>

namespace quillmere {

/// The characters at which a select's key may be cut: ".", "_", "-", "(",
/// "[", every character of the categories Zs, Zl and Zp, U+0009 to U+000D and
/// U+0085. ")" and "]" are not among them.
struct KeySeparatorSet {
  /// False for -1, the value that stands for a byte that is not UTF-8.
  [[nodiscard]] bool contains(int codePoint) const;
};

inline constexpr KeySeparatorSet keySeparators{};

/// The base name of \p url (its name without the last extension), fully
/// lower-cased and in NFC. Bytes that are not UTF-8 stay as they are.
[[nodiscard]] std::string nameKey(const FileURL& url);

/// nameKey of an entry called \p name.
[[nodiscard]] std::string nameKeyOfName(std::string_view name);

} // namespace quillmere
