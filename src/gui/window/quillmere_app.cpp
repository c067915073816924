#include "gui/window/quillmere_app.h"

#include "gui/window/main_window.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace quillmere {

namespace {

bool hasDisplay() {
  const auto isSet = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// For the smoke test: after the given delay, report the windowing platform and
// each open window's geometry on stdout and quit as if the user had closed every window.
void scheduleSmokeQuit() {
  bool valid = false;
  const int delay = qEnvironmentVariableIntValue("QUILLMERE_SMOKE_QUIT_MS", &valid);
  if (!valid)
    return;
  QTimer::singleShot(delay, qApp, [] {
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<MainWindow*>(widget) == nullptr || !widget->isVisible())
        continue;
      const QRect frame = widget->geometry();
      std::printf("window %dx%d\n", frame.width(), frame.height());
    }
    std::fflush(stdout);
    QApplication::closeAllWindows();
  });
}

} // namespace

int QuillmereApp::run(int& argc, char** argv) {
  if (!hasDisplay()) {
    std::fputs("quillmere: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are "
               "unset).\nRun it from a desktop session, or under a virtual display with "
               "xvfb-run.\n",
               stderr);
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillmere"));
  openWindow();
  scheduleSmokeQuit();
  return QApplication::exec();
}

MainWindow* QuillmereApp::openWindow() {
  auto* window = new MainWindow();
  window->show();
  return window;
}

} // namespace quillmere
