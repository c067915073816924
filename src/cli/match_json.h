#pragma once

#include "core/workspace/workspace.h"

#include <string>

namespace quillmere::cli {

/// Appends the match result of \p workspace as members of a JSON object (no braces),
/// each on its own line indented by two spaces, without a trailing comma.
void appendMatchMembers(std::string& out, const Workspace& workspace);

/// Appends ",\n  \"selectRatings\": {NAME: rating}" for the matched selects of
/// \p workspace that carry their own rating (-1 for rejected), in name order.
void appendSelectRatingsMember(std::string& out, const Workspace& workspace);

} // namespace quillmere::cli
