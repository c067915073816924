#include "matching/file_extensions.h"

#include "platform/file_url.h"
#include "platform/unicode_text.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace quillmere {

namespace {

constexpr std::size_t kLongestListedExtension = 4;

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& extensions, std::string_view extension) {
  return std::ranges::find(extensions, extension) != extensions.end();
}

// Every name of the RAW tree passes through here, so ASCII extensions are
// lower-cased on the stack; only other extensions go through full case mapping.
template <std::size_t N>
bool hasListedExtension(std::string_view name, const std::array<std::string_view, N>& extensions) {
  const std::string_view extension = pathExtensionOfName(name);
  if (extension.empty())
    return false;
  if (!isAscii(extension))
    return contains(extensions, lowercased(extension));
  if (extension.size() > kLongestListedExtension)
    return false;
  std::array<char, kLongestListedExtension> lower{};
  std::ranges::transform(extension, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return contains(extensions, std::string_view(lower.data(), extension.size()));
}

} // namespace

bool isSelectName(std::string_view name) {
  return hasListedExtension(name, selectExtensions);
}

bool isRawName(std::string_view name) {
  return hasListedExtension(name, rawExtensions);
}

} // namespace quillmere
