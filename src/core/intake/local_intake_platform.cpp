#include "core/intake/intake_platform.h"
#include "core/platform/file_system.h"

namespace quillmere {

std::expected<ResourceValues, Error> LocalIntakePlatform::resourceValues(const FileURL& url) {
  // A dropped URL may carry %00, but no name on disk holds a NUL byte; the
  // system calls would stop reading the path there and look at another entry.
  if (url.path().find('\0') != std::string::npos)
    return std::unexpected(Error(std::make_error_code(std::errc::no_such_file_or_directory)));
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
