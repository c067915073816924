#include "core/intake/intake_platform.h"

#include <filesystem>
#include <system_error>

namespace quillmere {

std::expected<ResourceValues, std::string> LocalIntakePlatform::resourceValues(const FileURL& url) {
  // A dropped URL may carry %00, but no name on disk holds a NUL byte; the
  // system calls would stop reading the path there and look at another entry.
  if (url.path().find('\0') != std::string::npos) {
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory).message());
  }
  std::error_code error;
  const auto status = std::filesystem::status(url.path(), error);
  if (error) {
    return std::unexpected(error.message());
  }
  return ResourceValues{.isDirectory = std::filesystem::is_directory(status), .isPackage = false};
}

bool LocalIntakePlatform::startAccessingSecurityScopedResource(const FileURL&) {
  return false;
}

void LocalIntakePlatform::stopAccessingSecurityScopedResource(const FileURL&) {}

} // namespace quillmere
