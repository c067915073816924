/*
 * Turns a workspace's match result into JSON members that the match and rate commands place inside
 * their own braces. Both functions leave the text without a trailing comma, so appendMatchMembers
 * goes first and appendSelectRatingsMember adds its own comma in front.
 */
#include "cli/match_json.h"

#include "cli/json_writer.h"

#include <string_view>
#include <vector>

namespace quillmere::cli {

namespace {

// The result holds views, so it must not outlive urls.
std::vector<std::string_view> pathsOf(const std::vector<FileURL>& urls) {
  std::vector<std::string_view> paths;
  paths.reserve(urls.size());
  for (const FileURL& url : urls)
    paths.push_back(url.path());
  return paths;
}

} // namespace

void appendMatchMembers(std::string& out, const Workspace& workspace) {
  const std::vector<std::string_view> unmatched(workspace.unmatchedFiles().begin(),
                                                workspace.unmatchedFiles().end());
  out += "  \"matchedCount\": " + std::to_string(workspace.matchedCount()) +
         ",\n  \"notFoundCount\": " + std::to_string(workspace.notFoundCount()) +
         ",\n  \"unmatchedFiles\": ";
  appendJsonStringArray(out, unmatched, 2);
  out += ",\n  \"matchedRAWs\": ";
  appendJsonStringArray(out, pathsOf(workspace.matchedRAWs()), 2);
}

void appendSelectRatingsMember(std::string& out, const Workspace& workspace) {
  out += ",\n  \"selectRatings\": {";
  // Unrated selects are skipped, so the index cannot tell which entry is first. With ratings none,
  // 3, -1 the first one written is at index 1 and takes no comma.
  bool first = true;
  const auto& ratings = workspace.selectRatings();
  for (std::size_t i = 0; i < ratings.size(); ++i) {
    if (ratings[i].isNone())
      continue;
    out += first ? "\n    " : ",\n    ";
    first = false;
    // Ratings and matched selects share their order, so one index serves both.
    appendJsonString(out, workspace.matchedSelects()[i].lastPathComponent());
    out += ": " + std::to_string(ratings[i].value());
  }
  // With nothing written the member closes on the same line as {}.
  out += first ? "}" : "\n  }";
}

} // namespace quillmere::cli
