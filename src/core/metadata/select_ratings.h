#pragma once

#include "core/metadata/select_rating.h"

#include <expected>
#include <span>
#include <vector>

namespace quillmere {

/// How many selects are read at once by default. Most of a read on a network
/// share is waiting for the server, so more reads are in flight than there
/// are processors, as for the walk of the RAW tree.
inline constexpr unsigned kSelectReadThreads = 16;

/// readSelectRating for each of \p selects, on up to \p threadCount threads
/// (at least one; the caller's own thread is one of them), answered in the
/// order of \p selects. Where no thread can be started the caller's thread
/// reads them all.
[[nodiscard]] std::vector<std::expected<SelectRating, Error>>
readSelectRatings(std::span<const FileURL> selects, unsigned threadCount = kSelectReadThreads);

} // namespace quillmere
