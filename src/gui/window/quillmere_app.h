#pragma once

#include "core/intake/dropped_url.h"

#include <span>

namespace quillmere {

class MainWindow;

/// The application: one kind of window, each with a workspace of its own.
/// Nothing is shared between windows and nothing is kept after one closes.
class QuillmereApp {
public:
  /// Reads the command line, opens the first window with the folders it names
  /// and runs until the last window is closed; returns the runner's exit code.
  /// --help and --version print and return 0, a usage error returns 2, and
  /// without a display it prints why and returns 1.
  static int run(int& argc, char** argv);

  /// Opens a new window; it deletes itself when closed. \p folders are dropped
  /// on its selects and RAW library areas before it shows; more than two are
  /// all refused.
  static MainWindow* openWindow(std::span<const DroppedURL> folders = {});
};

} // namespace quillmere
