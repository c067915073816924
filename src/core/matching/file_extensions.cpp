#include "core/matching/file_extensions.h"

#include "core/platform/file_url.h"
#include "core/text/unicode_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmere {

namespace {

constexpr std::size_t kLongestListedExtension = 4;

// An extension of up to four ASCII bytes packed into one integer: every name
// of the RAW tree passes through here, and most are not RAW files.
constexpr std::uint32_t packed(std::string_view extension) {
  std::uint32_t value = 0;
  for (const char c : extension)
    value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

template <std::size_t N>
constexpr std::array<std::uint32_t, N>
packedAll(const std::array<std::string_view, N>& extensions) {
  std::array<std::uint32_t, N> values{};
  std::ranges::transform(extensions, values.begin(), packed);
  return values;
}

constexpr auto kPackedSelectExtensions = packedAll(selectExtensions);
constexpr auto kPackedRawExtensions = packedAll(rawExtensions);

template <std::size_t N>
bool hasListedExtension(std::string_view name, const std::array<std::string_view, N>& extensions,
                        const std::array<std::uint32_t, N>& packedExtensions) {
  const std::string_view extension = pathExtensionOfName(name);
  if (extension.empty())
    return false;
  if (!isAscii(extension)) {
    // Full case mapping can turn a letter outside ASCII into an ASCII one (U+212A KELVIN SIGN
    // becomes k), so such extensions are not refused unseen.
    const std::string lower = lowercased(extension);
    return std::ranges::find(extensions, lower) != extensions.end();
  }
  if (extension.size() > kLongestListedExtension)
    return false;
  std::uint32_t value = 0;
  for (const char c : extension)
    value = value << 8 | static_cast<unsigned char>(asciiLower(c));
  return std::ranges::find(packedExtensions, value) != packedExtensions.end();
}

} // namespace

bool isSelectName(std::string_view name) {
  return hasListedExtension(name, selectExtensions, kPackedSelectExtensions);
}

bool isRawName(std::string_view name) {
  return hasListedExtension(name, rawExtensions, kPackedRawExtensions);
}

} // namespace quillmere
