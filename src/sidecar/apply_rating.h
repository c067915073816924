#pragma once
// TEMPORARY STUB of the window branch, replaced by the sidecar branch's header at merge.

#include "app/workspace.h"

#include <cstdint>
#include <string>

namespace quillmere {

void applyRating(Workspace& workspace);
[[nodiscard]] std::string applyConfirmationMessage(std::int64_t rating, std::int64_t count);

} // namespace quillmere
