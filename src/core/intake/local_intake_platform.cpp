#include "core/intake/intake_platform.h"
#include "core/platform/file_system.h"

namespace quillmere {

std::expected<ResourceValues, Error> LocalIntakePlatform::resourceValues(const FileURL& url) {
  const auto folder = isFolder(url);
  if (!folder)
    return std::unexpected(folder.error());
  return ResourceValues{.isDirectory = *folder, .isPackage = false};
}

bool LocalIntakePlatform::startAccessingSecurityScopedResource(const FileURL&) {
  return false;
}

void LocalIntakePlatform::stopAccessingSecurityScopedResource(const FileURL&) {}

} // namespace quillmere
