#include "cli/match_json.h"

#include "cli/json_writer.h"

#include <string_view>
#include <vector>

namespace quillmere::cli {

namespace {

std::vector<std::string_view> pathsOf(const std::vector<FileURL>& urls) {
  std::vector<std::string_view> paths;
  paths.reserve(urls.size());
  for (const FileURL& url : urls)
    paths.push_back(url.path());
  return paths;
}

} // namespace

void appendMatchMembers(std::string& out, const MatchResult& result) {
  const std::vector<std::string_view> unmatched(result.unmatchedFiles.begin(),
                                                result.unmatchedFiles.end());
  out += "  \"matchedCount\": " + std::to_string(result.matchedCount) +
         ",\n  \"notFoundCount\": " + std::to_string(result.notFoundCount) +
         ",\n  \"unmatchedFiles\": ";
  appendJsonStringArray(out, unmatched, 2);
  out += ",\n  \"matchedRAWs\": ";
  appendJsonStringArray(out, pathsOf(result.matchedRAWs), 2);
}

} // namespace quillmere::cli
