#include "gui/window/application_identity.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QDirIterator>
#include <QString>

namespace quillmere {

namespace {

// Qt names the application to a screen reader by its application name, which
// is the id here (X11 takes the window class from it); a listener hears the
// name people see instead.
class NamedApplicationAccessible final : public QAccessibleApplication {
public:
  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name)
      return QGuiApplication::applicationDisplayName();
    return QAccessibleApplication::text(kind);
  }
};

QAccessibleInterface* applicationFactory(const QString& className, QObject* object) {
  if (object != nullptr && object == QCoreApplication::instance() &&
      className == QLatin1String("QApplication"))
    return new NamedApplicationAccessible;
  return nullptr;
}

} // namespace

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
  static const bool installed = [] {
    QAccessible::installFactory(applicationFactory);
    return true;
  }();
  (void)installed;
}

} // namespace quillmere
