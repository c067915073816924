#include "core/matching/folder_scan.h"

#include "core/matching/file_extensions.h"
#include "core/platform/directory_listing.h"

namespace quillmere {

std::expected<std::vector<FileURL>, Error> scanSelects(const FileURL& selectsFolder) {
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
  // Each walking thread keeps its own list; they are joined when the walk is over.
  std::vector<RawFileList> found(walkThreadCount());
  std::vector<TreeEntryVisitor> visitors;
  visitors.reserve(found.size());
  for (RawFileList& raws : found) {
    // The extension is tested on the borrowed name first: most entries of a
    // library are not RAW files and are never copied.
    visitors.emplace_back([&raws, &keep](std::string_view folderPath, std::string_view name) {
      if (isRawName(name) && keep(name))
        raws.add(folderPath, name);
    });
  }
  if (walkTreeInParallel(rawFolder.path(), visitors, control) == WalkOutcome::Stopped)
    return std::nullopt;
  RawFileList all = std::move(found.front());
  for (std::size_t thread = 1; thread < found.size(); ++thread)
    all.append(found[thread]);
  return all;
}

RawFileList scanRawFileList(const FileURL& rawFolder,
                            const std::function<bool(std::string_view name)>& keep) {
  return *scanRawFileList(rawFolder, keep, WalkControl{});
}

} // namespace quillmere
