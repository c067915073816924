#pragma once

// Drives a window the way a person would: folders dropped from a file
// manager, clicks on the controls, and dialogs answered by a recording
// presenter instead of a modal loop.

#include "gui/window/content_view.h"
#include "gui/window/dialog_presenter.h"
#include "gui/window/run_controller.h"
#include "gui/intake/drop_area_view.h"
#include "gui/views/file_list.h"
#include "gui/views/heading_label.h"
#include "gui/views/rectangle_button.h"
#include "gui/views/star_icon.h"
#include "gui/views/stat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <memory>
#include <vector>

namespace quillmere::testing {

struct DialogRecord {
  QString title;
  QString message;
};

/// Answers the confirmation with a preset choice and records every dialog.
/// The records outlive the presenter, which the window owns.
struct DialogLog {
  bool answerApply = true;
  std::vector<DialogRecord> confirmations;
  std::vector<DialogRecord> results;
};

class RecordingPresenter final : public DialogPresenter {
public:
  explicit RecordingPresenter(std::shared_ptr<DialogLog> log) : m_log(std::move(log)) {}

  bool confirmApply(QWidget*, const QString& title, const QString& message) override {
    m_log->confirmations.push_back({title, message});
    return m_log->answerApply;
  }
  void showResult(QWidget*, const QString& title, const QString& message) override {
    m_log->results.push_back({title, message});
  }

private:
  std::shared_ptr<DialogLog> m_log;
};

/// Creates an empty file, and the folders above it; a fixture that cannot be
/// made ends the run.
inline void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    qFatal("cannot create %s", qPrintable(path));
}

inline void dropUrls(QWidget* target, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint centre = target->rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

inline void dropPath(QWidget* target, const QString& path) {
  dropUrls(target, {QUrl::fromLocalFile(path)});
}

inline DropAreaView* dropArea(const QWidget* root, const QString& title) {
  for (DropAreaView* area : root->findChildren<DropAreaView*>())
    if (QString::fromStdString(area->state().title) == title)
      return area;
  return nullptr;
}

inline RectangleButton* matchButton(const QWidget* root) {
  for (RectangleButton* button : root->findChildren<RectangleButton*>())
    if (button->text() == QStringLiteral("Match selects"))
      return button;
  return nullptr;
}

inline RectangleButton* applyButton(const QWidget* root) {
  for (RectangleButton* button : root->findChildren<RectangleButton*>())
    if (button->displayedText().startsWith(QStringLiteral("APPLY")))
      return button;
  return nullptr;
}

inline QAbstractButton* starButton(const QWidget* root, int stars) {
  const QString name = stars == 1 ? QStringLiteral("1 star") : QStringLiteral("%1 stars").arg(stars);
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
    if (button->accessibleName() == name)
      return button;
  return nullptr;
}

inline Stat* stat(const QWidget* root, const QString& label) {
  for (Stat* candidate : root->findChildren<Stat*>())
    if (candidate->labelText() == label || candidate->labelText() == label.toUpper())
      return candidate;
  return nullptr;
}

inline FileList* fileList(const QWidget* root, const QString& title) {
  for (FileList* list : root->findChildren<FileList*>())
    if (list->heading()->displayedText() == title.toUpper())
      return list;
  return nullptr;
}

/// Waits until the match or rating run of the window that holds \p widget has
/// ended and the window shows its outcome; true at once when none is going.
inline bool waitForRun(const QWidget* widget, int timeoutMs = 30000) {
  const QWidget* top = widget->window();
  auto* view = qobject_cast<const ContentView*>(top);
  if (view == nullptr)
    view = top->findChild<const ContentView*>();
  return view != nullptr &&
         QTest::qWaitFor([view] { return !view->runs().isRunning(); }, timeoutMs);
}

/// Shown to the person: the widget and every container up to \p root are visible.
inline bool isShown(const QWidget* widget, const QWidget* root) {
  return widget != nullptr && widget->isVisibleTo(root);
}

} // namespace quillmere::testing
