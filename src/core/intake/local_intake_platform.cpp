#include "core/intake/intake_platform.h"

#include <filesystem>
#include <system_error>

namespace quillmere {

std::expected<ResourceValues, std::string> LocalIntakePlatform::resourceValues(const FileURL& url) {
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
