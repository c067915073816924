#pragma once

#include <QIcon>

namespace quillmere {

/// The reverse-DNS id that names the application to the desktop: the desktop
/// entry's and the icon's file names, the metainfo id, the Wayland app id and
/// the class of every window, so that a taskbar finds the entry for a window.
inline constexpr const char* kApplicationId = QUILLMERE_APP_ID;

/// The name people see.
inline constexpr const char* kApplicationName = "Quillmere";

/// The application icon at every size a window carries, rendered from the
/// icon's drawing when the program was built.
[[nodiscard]] QIcon applicationIcon();

/// Names the running application after kApplicationId and gives it its icon;
/// before the first window opens, since the window system reads the class once.
void applyApplicationIdentity();

} // namespace quillmere
