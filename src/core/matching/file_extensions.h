#pragma once

#include <array>
#include <string_view>

namespace quillmere {

/// Extensions of the pictures taken from the selects folder, in lower case.
inline constexpr std::array<std::string_view, 6> selectExtensions = {"jpg",  "jpeg", "tif",
                                                                     "tiff", "png",  "heic"};

/// Extensions of the camera RAW files taken from the RAW tree, in lower case.
inline constexpr std::array<std::string_view, 9> rawExtensions = {"cr2", "cr3", "nef", "arw", "raf",
                                                                  "dng", "iiq", "orf", "rw2"};

/// True when the extension of \p name, lower-cased like a name key, is a select extension.
[[nodiscard]] bool isSelectName(std::string_view name);

/// True when the extension of \p name, lower-cased like a name key, is a RAW extension.
[[nodiscard]] bool isRawName(std::string_view name);

} // namespace quillmere
