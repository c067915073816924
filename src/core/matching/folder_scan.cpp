#include "core/matching/folder_scan.h"

#include "core/matching/file_extensions.h"
#include "core/platform/directory_listing.h"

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

std::optional<RawFileList> scanRawFileList(const FileURL& rawFolder,
                                           const std::function<bool(std::string_view name)>& keep,
                                           const WalkControl& control) {
  RawFileList raws;
  // The extension is tested on the borrowed name first: most entries of a
  // library are not RAW files and are never copied.
  const WalkOutcome outcome = walkTree(
      rawFolder.path(),
      [&](std::string_view folderPath, std::string_view name) {
        if (isRawName(name) && keep(name))
          raws.add(folderPath, name);
      },
      control);
  if (outcome == WalkOutcome::Stopped)
    return std::nullopt;
  return raws;
}

RawFileList scanRawFileList(const FileURL& rawFolder,
                            const std::function<bool(std::string_view name)>& keep) {
  return *scanRawFileList(rawFolder, keep, WalkControl{});
}

} // namespace quillmere
