/*
 * Takes the process from its command line to the event loop. The arguments are parsed once before
 * QApplication exists, to answer help and version, and again after it has removed its own options
 * from argc and argv. An error from the first parse is passed over, because an option meant for Qt
 * looks unknown there; the second parse reports it if it remains.
 */
#include "gui/window/quillmere_app.h"

#include "core/platform/confinement.h"
#include "gui/window/application_identity.h"
#include "gui/window/content_view.h"
#include "gui/window/launch_arguments.h"
#include "gui/window/main_window.h"

#include <QApplication>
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

// A variable set to an empty string counts as unset. QT_QPA_PLATFORM is enough alone, since a
// platform such as "offscreen" needs no display server.
bool hasDisplay() {
  const auto isSet = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

std::vector<std::string_view> argumentsAfterProgramName(int argc, char** argv) {
  // With an argc of 0 both ends are argv, giving an empty list instead of a range that starts past
  // its end.
  return {argv + std::min(argc, 1), argv + argc};
}

void write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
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
      write(stdout, "quillmere " QUILLMERE_VERSION "\n" + confinementDescription() + "\n");
      return 0;
    }
  }
  // Must come before QApplication, whose constructor aborts the process when it cannot reach a
  // display; here the user gets a message and exit status 1.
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
    write(stderr,
          "quillmere: " + request.error() + "\n" + launchUsage() + "Try 'quillmere --help'.\n");
    return kExitUsage;
  }
  applyApplicationIdentity();

  std::vector<DroppedURL> folders;
  for (const std::string& folder : request->folders)
    folders.push_back(launchFolder(folder));
  openWindow(folders);
  return QApplication::exec();
}

MainWindow* QuillmereApp::openWindow(std::span<const DroppedURL> folders) {
  // No owner keeps this pointer: the window deletes itself on closing, so callers must not use the
  // result after that.
  auto* window = new MainWindow();
  window->contentView()->receiveFolders(folders);
  window->show();
  return window;
}

} // namespace quillmere
