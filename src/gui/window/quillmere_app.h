#pragma once

namespace quillmere {

class MainWindow;

/// The application: one kind of window, each with a workspace of its own.
/// Nothing is shared between windows and nothing is kept after one closes.
class QuillmereApp {
public:
  /// Opens the first window and runs until the last window is closed; returns
  /// the runner's exit code. Without a display it prints why and returns 1.
  static int run(int& argc, char** argv);

  /// Opens a new, empty window; it deletes itself when closed.
  static MainWindow* openWindow();
};

} // namespace quillmere
