#pragma once

namespace quillmere {

/// Has assistive technology see the rating picker as a group named "Rating"
/// of five radio buttons, the chosen rating's star checked. Safe to call
/// often; installs once.
void installRatingAccessibility();

} // namespace quillmere
