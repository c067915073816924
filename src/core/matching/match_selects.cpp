#include "core/matching/match_selects.h"

#include "core/matching/candidate_search.h"
#include "core/matching/folder_scan.h"
#include "core/matching/key_table.h"
#include "core/matching/name_key.h"
#include "core/matching/raw_index.h"
#include "core/text/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

namespace {

struct SortedSelect {
  std::string orderKey;
  const FileURL* url;
  std::string key;
};

std::vector<SortedSelect> inNameOrder(const std::vector<FileURL>& selects) {
  std::vector<SortedSelect> sorted;
  sorted.reserve(selects.size());
  for (const FileURL& select : selects)
    sorted.push_back({nameOrderKey(select.lastPathComponent()), &select, nameKey(select)});
  std::ranges::stable_sort(sorted, std::less<>{}, &SortedSelect::orderKey);
  return sorted;
}

// Every key a select can ask the index for: its own and each separator prefix.
KeyTable keysAskedFor(const std::vector<SortedSelect>& selects) {
  KeyTable asked(selects.size() * 4);
  for (const SortedSelect& select : selects) {
    asked.insert(select.key);
    forEachSeparatorPrefix(select.key, [&](std::string_view prefix) { asked.insert(prefix); });
  }
  return asked;
}

// Each select, in name order, against the index of the RAW files kept by the walk.
MatchResult pairSelects(const std::vector<SortedSelect>& sorted, const RawFileList& raws) {
  const RawIndex rawIndex(raws);
  MatchResult result;
  // For each RAW file of the walk, its place in matchedRAWs once a select found it.
  constexpr std::size_t kUnlisted = static_cast<std::size_t>(-1);
  std::vector<std::size_t> listedAt(raws.size(), kUnlisted);
  for (const SortedSelect& select : sorted) {
    const Candidates candidates = findCandidates(rawIndex, select.key);
    if (!candidates.isSingle()) {
      result.unmatchedFiles.emplace_back(select.url->lastPathComponent());
      continue;
    }
    ++result.matchedCount;
    std::size_t& place = listedAt[candidates.first];
    if (place == kUnlisted) {
      place = result.matchedRAWs.size();
      result.matchedRAWs.push_back(raws.url(candidates.first));
    }
    result.matchedSelects.push_back(*select.url);
    result.rawOfMatchedSelect.push_back(place);
  }
  // The selects were visited in name order, so unmatchedFiles is already in
  // name order: a stable sort would leave it as it is.
  result.notFoundCount = static_cast<std::int64_t>(result.unmatchedFiles.size());
  return result;
}

} // namespace

std::optional<MatchResult> matchSelects(const FileURL& selectsFolder, const FileURL& rawFolder,
                                        const WalkControl& control) {
  const auto selects = scanSelects(selectsFolder);
  if (control.stop.stop_requested())
    return std::nullopt;
  if (!selects)
    return MatchResult{};
  const std::vector<SortedSelect> sorted = inNameOrder(*selects);

  // A RAW file whose key no select can ask for is never a candidate, so it
  // is dropped during the walk: a library of a million entries is then
  // indexed by a table the size of the selects folder, which stays in the
  // processor's caches, instead of one the size of the library.
  const KeyTable asked = keysAskedFor(sorted);
  const auto raws = scanRawFileList(
      rawFolder, [&](std::string_view name) { return asked.contains(nameKeyOfName(name)); },
      control);
  if (!raws)
    return std::nullopt;
  return pairSelects(sorted, *raws);
}

MatchResult matchSelects(const FileURL& selectsFolder, const FileURL& rawFolder) {
  return *matchSelects(selectsFolder, rawFolder, WalkControl{});
}

} // namespace quillmere
