#pragma once

#include "core/matching/match_result.h"
#include "core/platform/file_url.h"
#include "core/platform/walk_control.h"

#include <optional>

namespace quillmere {

/// Pairs every select of \p selectsFolder with the RAW file of the same name key
/// under \p rawFolder. Never fails: a selects folder that cannot be listed gives
/// the empty result, and unreadable parts of the RAW tree are skipped.
[[nodiscard]] MatchResult matchSelects(const FileURL& selectsFolder, const FileURL& rawFolder);

/// matchSelects that can be stopped and tells how far the walk of \p rawFolder
/// has come (see WalkControl). Nothing when a stop was requested before the
/// result was complete; otherwise the same result as without \p control.
[[nodiscard]] std::optional<MatchResult>
matchSelects(const FileURL& selectsFolder, const FileURL& rawFolder, const WalkControl& control);

} // namespace quillmere
