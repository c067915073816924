#pragma once

#include <string>
#include <string_view>

namespace quillmere {

/// A path argument made absolute against the working folder, without resolving
/// links: "." components and repeated or trailing separators are dropped, ".."
/// is kept, since it means something else behind a link. The bytes are kept
/// as they are.
[[nodiscard]] std::string absolutePath(std::string_view argument);

} // namespace quillmere
