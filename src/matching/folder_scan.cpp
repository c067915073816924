#include "matching/folder_scan.h"

#include "matching/file_extensions.h"
#include "platform/directory_listing.h"

#include <string>

namespace quillmere {

std::expected<std::vector<FileURL>, std::error_code> scanSelects(const FileURL& selectsFolder) {
  std::vector<FileURL> selects;
  const auto listed = listFolder(selectsFolder.path(), [&](std::string_view name) {
    if (isSelectName(name))
      selects.push_back(selectsFolder.appendingPathComponent(name));
  });
  if (!listed)
    return std::unexpected(listed.error());
  return selects;
}

std::vector<FileURL> scanRawFiles(const FileURL& rawFolder) {
  std::vector<FileURL> raws;
  // The extension is tested on the borrowed name first: most entries of a
  // library are not RAW files and never cost an allocation.
  walkTree(rawFolder.path(), [&](std::string_view folderPath, std::string_view name) {
    if (!isRawName(name))
      return;
    std::string path;
    path.reserve(folderPath.size() + name.size());
    path += folderPath;
    path += name;
    raws.push_back(*FileURL::fromPath(std::move(path)));
  });
  return raws;
}

} // namespace quillmere
