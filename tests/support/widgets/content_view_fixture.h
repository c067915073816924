#pragma once

#include "gui/window/content_view.h"
#include "window_driver.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace quillmere::testing {

/// What a window test stands on: its own folder, a log of the dialogs, and
/// the window, opened on request. A Qt Test class derives from it and calls
/// setUpWindowFixture() in init() and tearDownWindowFixture() in cleanup().
class ContentViewFixture {
protected:
  /// A fresh folder and dialog log; a folder that cannot be made fails the test.
  void setUpWindowFixture();
  /// The window goes before its folder.
  void tearDownWindowFixture();

  /// Shows a new window at its preferred size and waits until it is on screen.
  void openView();

  [[nodiscard]] QString path(const QString& relative) const { return m_dir->filePath(relative); }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::shared_ptr<DialogLog> m_log;
  std::unique_ptr<ContentView> m_view;
};

} // namespace quillmere::testing
