#include "gui/window/quillmere_app.h"

#include "gui/intake/drop_area_view.h"
#include "gui/window/application_identity.h"
#include "gui/window/content_view.h"
#include "gui/window/launch_arguments.h"
#include "gui/window/main_window.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

namespace {

constexpr int kExitUsage = 2;

bool hasDisplay() {
  const auto isSet = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

std::vector<std::string_view> argumentsAfterProgramName(int argc, char** argv) {
  return {argv + std::min(argc, 1), argv + argc};
}

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// For the smoke tests: after the given delay, report the windowing platform,
// each open window's geometry and what its drop areas hold on stdout, and quit as if the user
// had closed every window.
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
      for (const DropAreaView* area : widget->findChildren<DropAreaView*>()) {
        const DropArea& state = area->state();
        std::printf("area %s\t%s\t%s\n", state.title.c_str(),
                    state.folder ? state.folder->path().c_str() : "-",
                    state.dropError ? state.dropError->c_str() : "-");
      }
    }
    std::fflush(stdout);
    QApplication::closeAllWindows();
  });
}

} // namespace

int QuillmereApp::run(int& argc, char** argv) {
  // --help and --version need no display: they are answered before Qt looks for one.
  if (const auto early = parseLaunchArguments(argumentsAfterProgramName(argc, argv))) {
    if (early->kind == LaunchRequest::Kind::printHelp) {
      write(stdout, launchHelp());
      return 0;
    }
    if (early->kind == LaunchRequest::Kind::printVersion) {
      write(stdout, "quillmere " QUILLMERE_VERSION "\n");
      return 0;
    }
  }
  if (!hasDisplay()) {
    std::fputs("quillmere: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are "
               "unset).\nRun it from a desktop session, or under a virtual display with "
               "xvfb-run.\n",
               stderr);
    return 1;
  }
  // Qt takes its own options (-platform, -style, ...) out of argc and argv.
  QApplication application(argc, argv);
  const auto request = parseLaunchArguments(argumentsAfterProgramName(argc, argv));
  if (!request) {
    write(stderr, "quillmere: " + request.error() + "\n" + launchUsage() +
                      "Try 'quillmere --help'.\n");
    return kExitUsage;
  }
  applyApplicationIdentity();

  std::vector<DroppedURL> folders;
  for (const std::string& folder : request->folders)
    folders.push_back(launchFolder(folder));
  openWindow(folders);
  scheduleSmokeQuit();
  return QApplication::exec();
}

MainWindow* QuillmereApp::openWindow(std::span<const DroppedURL> folders) {
  auto* window = new MainWindow();
  window->contentView()->receiveFolders(folders);
  window->show();
  return window;
}

} // namespace quillmere
