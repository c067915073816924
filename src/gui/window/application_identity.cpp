#include "gui/window/application_identity.h"

#include <QApplication>
#include <QDirIterator>
#include <QString>

namespace quillmere {

QIcon applicationIcon() {
  // The build puts each rendering into the resources under the icon theme's
  // layout, one size per folder; whatever sizes it chose are all offered.
  QIcon icon;
  QDirIterator renderings(QStringLiteral(":/icons/hicolor"),
                          {QLatin1String(kApplicationId) + QStringLiteral(".png")}, QDir::Files,
                          QDirIterator::Subdirectories);
  while (renderings.hasNext())
    icon.addFile(renderings.next());
  return icon;
}

void applyApplicationIdentity() {
  // X11 takes the window class from the application name; the display name
  // keeps "Quillmere" wherever a person reads the name.
  QApplication::setApplicationName(QLatin1String(kApplicationId));
  QApplication::setApplicationDisplayName(QLatin1String(kApplicationName));
  QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
  QGuiApplication::setDesktopFileName(QLatin1String(kApplicationId));
  QApplication::setWindowIcon(applicationIcon());
}

} // namespace quillmere
