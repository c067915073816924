#pragma once

#include <QString>
#include <string_view>

namespace quillmere {

/// A file name or path, which on Linux is bytes, as text to show: decoded as
/// UTF-8 whatever the locale, every character kept (a leading U+FEFF too), each
/// byte that is not UTF-8 shown as U+FFFD. For display only: the bytes, not
/// this text, name the file.
[[nodiscard]] QString displayText(std::string_view bytes);

} // namespace quillmere
