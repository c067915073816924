#pragma once

#include "core/matching/match_result.h"
#include "core/platform/file_url.h"

namespace quillmere {

/// Pairs every select of \p selectsFolder with the RAW file of the same name key
/// under \p rawFolder. Never fails: a selects folder that cannot be listed gives
/// the empty result, and unreadable parts of the RAW tree are skipped.
[[nodiscard]] MatchResult matchSelects(const FileURL& selectsFolder, const FileURL& rawFolder);

} // namespace quillmere
