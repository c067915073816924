#include "core/intake/drop_area.h"

namespace quillmere {
namespace {

bool isAcceptableFolder(const ResourceValues& values) {
  const bool isDirectory = values.isDirectory.value_or(false);
  const bool isPackage = values.isPackage.value_or(false);
  return isDirectory && !isPackage;
}

} // namespace

bool DropArea::acceptFolder(const DroppedURL& url, IntakePlatform& platform) {
  if (!url.isFileURL()) {
    dropError = kDropFromFileManagerMessage;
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
