#pragma once

#include "core/matching/match_result.h"

#include <string>

namespace quillmere::cli {

/// Appends the fields of \p result as members of a JSON object (no braces),
/// each on its own line indented by two spaces, without a trailing comma.
void appendMatchMembers(std::string& out, const MatchResult& result);

} // namespace quillmere::cli
