#include "matching/match_selects.h"

#include "matching/folder_scan.h"
#include "matching/name_key.h"
#include "matching/raw_index.h"
#include "platform/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

namespace {

// Only the number of candidates and, when there is one, which file it is
// decide the outcome, so the candidates are counted rather than collected.
struct Candidates {
  std::size_t count = 0;
  std::uint32_t first = 0;

  void add(std::span<const std::uint32_t> files) {
    if (count == 0 && !files.empty())
      first = files.front();
    count += files.size();
  }
  [[nodiscard]] bool isSingle() const { return count == 1; }
};

Candidates findCandidates(const RawIndex& index, std::string_view key) {
  Candidates candidates;
  candidates.add(index.filesWithKey(key));
  if (candidates.count > 0)
    return candidates;
  // Cut at every separator code point, left to right; a prefix may be empty.
  for (std::size_t offset = 0; offset < key.size();) {
    const std::size_t separatorStart = offset;
    if (keySeparators.contains(nextCodePoint(key, offset)))
      candidates.add(index.filesWithKey(key.substr(0, separatorStart)));
  }
  return candidates;
}

struct SortedSelect {
  std::string orderKey;
  const FileURL* url;
};

std::vector<SortedSelect> inNameOrder(const std::vector<FileURL>& selects) {
  std::vector<SortedSelect> sorted;
  sorted.reserve(selects.size());
  for (const FileURL& select : selects)
    sorted.push_back({nameOrderKey(select.lastPathComponent()), &select});
  std::ranges::stable_sort(sorted, std::less<>{}, &SortedSelect::orderKey);
  return sorted;
}

} // namespace

MatchResult matchSelects(const FileURL& selectsFolder, const FileURL& rawFolder) {
  const auto selects = scanSelects(selectsFolder);
  if (!selects)
    return {};
  const RawFileList raws = scanRawFileList(rawFolder);
  const RawIndex rawIndex(raws);

  MatchResult result;
  std::vector<bool> listed(raws.size(), false);
  for (const SortedSelect& select : inNameOrder(*selects)) {
    const std::string_view name = select.url->lastPathComponent();
    const Candidates candidates = findCandidates(rawIndex, nameKeyOfName(name));
    if (!candidates.isSingle()) {
      result.unmatchedFiles.emplace_back(name);
      continue;
    }
    ++result.matchedCount;
    if (listed[candidates.first])
      continue;
    listed[candidates.first] = true;
    result.matchedRAWs.push_back(raws.url(candidates.first));
  }
  // The selects were visited in name order, so unmatchedFiles is already in
  // name order: a stable sort would leave it as it is.
  result.notFoundCount = static_cast<std::int64_t>(result.unmatchedFiles.size());
  return result;
}

} // namespace quillmere
