#pragma once

namespace quillmere {

/// Has assistive technology see each DropAreaView as one button named by its
/// heading, described by what the area says now, whose press opens the
/// folder panel. Safe to call often; installs once.
void installDropAreaAccessibility();

} // namespace quillmere
