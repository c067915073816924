#include "core/intake/drop_area.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillmere {
namespace {

bool isAcceptableFolder(const ResourceValues& values) {
  const bool isDirectory = values.isDirectory.value_or(false);
  const bool isPackage = values.isPackage.value_or(false);
  return isDirectory && !isPackage;
}

// The scheme of a URL's text, lower-cased; empty when the text has none.
std::string schemeOf(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return {};
  }
  std::string scheme;
  for (const char c : text.substr(0, colon)) {
    // ASCII only, whatever the locale: a scheme is never anything else.
    if (c >= 'A' && c <= 'Z') {
      scheme.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.') {
      scheme.push_back(c);
    } else {
      return {};
    }
  }
  return scheme;
}

// What a web browser hands over, or text without a scheme. Any other scheme
// names a place a file manager shows (trash:, recent:, smb:, sftp:, mtp:,
// network:, ...), which is no folder on this computer's disks until something
// mounts it.
bool isWebLocation(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kWebSchemes = {"http", "https", "data",
                                                                  "blob", "about", "mailto"};
  const std::string scheme = schemeOf(text);
  return scheme.empty() || std::ranges::find(kWebSchemes, scheme) != kWebSchemes.end();
}

const char* refusalForOtherScheme(const DroppedURL& url) {
  return isWebLocation(url.text()) ? kDropFromFileManagerMessage : kNotOnThisComputerMessage;
}

} // namespace

bool DropArea::acceptFolder(const DroppedURL& url, IntakePlatform& platform) {
  if (!url.isFileURL()) {
    dropError = refusalForOtherScheme(url);
    return false;
  }
  const FileURL& location = *url.fileURL();
  // The grant is asked for before looking at the location: inside a sandbox
  // its resource values may not be readable without it.
  const bool granted = platform.startAccessingSecurityScopedResource(location);
  const auto values = platform.resourceValues(location);
  if (!values || !isAcceptableFolder(*values)) {
    if (granted) {
      platform.stopAccessingSecurityScopedResource(location);
    }
    dropError = kChooseFolderMessage;
    return false;
  }

  if (scopedFolder) {
    platform.stopAccessingSecurityScopedResource(*scopedFolder);
  }
  scopedFolder = granted ? std::optional<FileURL>(location) : std::nullopt;
  dropError.reset();
  // The owner may rebuild this area from inside the callback, so the area's
  // own state must already be final here.
  if (onFolderSelected) {
    onFolderSelected(location);
  }
  return true;
}

bool DropArea::handleDrop(std::span<const DroppedURL> urls, IntakePlatform& platform) {
  if (urls.size() != 1) {
    dropError = kDropOneFolderMessage;
    return false;
  }
  return acceptFolder(urls.front(), platform);
}

void DropArea::releaseScopedFolder(IntakePlatform& platform) {
  if (scopedFolder) {
    platform.stopAccessingSecurityScopedResource(*scopedFolder);
  }
  scopedFolder.reset();
}

} // namespace quillmere
