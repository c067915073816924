#pragma once

#include "core/matching/folder_scan.h"
#include "core/platform/file_url.h"

#include <string_view>
#include <vector>

namespace quillmere::testing_support {

/// Every RAW entry at every depth below \p rawFolder, in walk order: the RAW
/// walk with nothing filtered out by key.
[[nodiscard]] inline std::vector<FileURL> scanRawFiles(const FileURL& rawFolder) {
  return scanRawFileList(rawFolder, [](std::string_view) { return true; }).urls();
}

} // namespace quillmere::testing_support
