/*
 * Drives real main windows through matching, rating, undoing, opening and closing, and checks
 * their size, colours and menu commands. Each test makes its own window, and those that need files
 * fill a temporary folder, drop its subfolders on the two areas and click the match button. A run
 * has to be waited for before its results or the new layout are read. Windows on the stack switch
 * off deletion on close, while those made with new keep it and disappear once their deferred
 * deletion is delivered.
 */
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "window_driver.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;
using namespace quillmere::testing;

class MainWindowTest : public QObject {
  Q_OBJECT

private slots:
  void windowIsFixedWidthAndFollowsContentHeight();
  void listRegionFollowsEachMatch();
  void newWindowCommandOpensAnEmptyWindow();
  void closingDiscardsTheWindow();
  void switchingPalettesRecoloursTheWholeWindow();
  void undoRatingIsOfferedOnlyAfterARunThatChangedSomething();
};

namespace {

// Finds a command by its exact text, one level deep in the menu bar, and returns null if there is
// none, so callers check before use. Each entry of the menu bar must own a menu, because its
// actions are read without a check.
QAction* action(const QMainWindow& window, const QString& text) {
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* candidate : menu->menu()->actions())
      if (candidate->text() == text)
        return candidate;
  return nullptr;
}

QList<MainWindow*> openWindows() {
  QList<MainWindow*> windows;
  // Qt lists every top-level widget here, menus and hidden windows included, so both the type and
  // the visibility are tested.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible())
      windows.append(window);
  return windows;
}

} // namespace

void MainWindowTest::windowIsFixedWidthAndFollowsContentHeight() {
  QTemporaryDir dir;
  // The selects are numbered 0 to 11 and the RAW files 0, 2, 4 up to 22. The six even numbers from
  // 0 to 10 occur on both sides and the six odd selects have no RAW, so the match yields both
  // kinds.
  for (int index = 0; index < 12; ++index) {
    touch(dir.filePath(QStringLiteral("Selects/IMG_%1.jpg").arg(index)));
    touch(dir.filePath(QStringLiteral("RAW/IMG_%1.CR2").arg(index * 2)));
  }
  MainWindow window(std::make_unique<RecordingPresenter>(std::make_shared<DialogLog>()));
  // The window lives on the stack, so closing it must not delete it.
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  ContentView* content = window.contentView();

  QVERIFY(window.windowTitle().isEmpty());
  QCOMPARE(window.width(), 560);
  QCOMPARE(window.minimumWidth(), 560);
  QCOMPARE(window.maximumWidth(), 560);
  QCOMPARE(content->width(), 560);
  QCOMPARE(content->height(), 560);
  // Only the width is fixed; the height stays practically unlimited so that a person can enlarge
  // the window.
  QVERIFY(window.maximumHeight() > 10000);

  dropPath(dropArea(content, "Selects"), dir.filePath("Selects"));
  dropPath(dropArea(content, "RAW library"), dir.filePath("RAW"));
  QTest::mouseClick(matchButton(content), Qt::LeftButton);
  QVERIFY(waitForRun(content));
  // The layout may settle some events after the run ends, so the growth is polled for instead of
  // checked once.
  QTRY_VERIFY(content->height() > 560);
  QCOMPARE(content->height(), content->sizeHint().height());
  // The window's minimum includes the menu bar and the content's does not, so the bar is taken off
  // before comparing.
  QCOMPARE(window.minimumHeight() - window.menuBar()->height(),
           content->minimumSizeHint().height());

  // Both values lie outside the limits: the width of 900 must fall back to 560, and the height of
  // 100 must rise to the minimum.
  window.resize(900, 100);
  QApplication::processEvents();
  QCOMPARE(window.width(), 560);
  QCOMPARE(window.height(), window.minimumHeight());
  window.resize(560, window.minimumHeight() + 300);
  QApplication::processEvents();
  // All 300 extra pixels must go to the content, since the menu bar keeps its height.
  const int tallerHeight = window.minimumHeight() - window.menuBar()->height() + 300;
  QCOMPARE(content->height(), tallerHeight);

  // Matching the same files again must leave the height a person has chosen alone, neither
  // shrinking it to the content nor adding to it.
  QTest::mouseClick(matchButton(content), Qt::LeftButton);
  QVERIFY(waitForRun(content));
  QApplication::processEvents();
  QCOMPARE(content->height(), tallerHeight);
}

void MainWindowTest::listRegionFollowsEachMatch() {
  QTemporaryDir dir;
  // Creates or removes the numbered pairs from the first index up to, but not including, the last.
  // Names are padded to four digits, so index 7 gives IMG_0007.
  const auto pairs = [&dir](int from, int to, bool present) {
    for (int index = from; index < to; ++index) {
      const QString name = QStringLiteral("IMG_%1").arg(index, 4, 10, QLatin1Char('0'));
      for (const QString& file : {"Selects/" + name + ".jpg", "RAW/" + name + ".CR2"}) {
        if (present)
          touch(dir.filePath(file));
        else
          QVERIFY(QFile::remove(dir.filePath(file)));
      }
    }
  };
  pairs(0, 2, true);
  MainWindow window(std::make_unique<RecordingPresenter>(std::make_shared<DialogLog>()));
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  ContentView* content = window.contentView();
  dropPath(dropArea(content, "Selects"), dir.filePath("Selects"));
  dropPath(dropArea(content, "RAW library"), dir.filePath("RAW"));
  QTest::mouseClick(matchButton(content), Qt::LeftButton);
  QVERIFY(waitForRun(content));
  QApplication::processEvents();
  // This pointer is used after two further matches, so the list has to keep the same scroll area
  // and only change its contents.
  const auto* region = fileList(content, "Matched RAWs")->findChild<QAbstractScrollArea*>();
  QVERIFY(region != nullptr);
  const int shortList = region->height();
  // A loose range for two rows, since the exact height depends on the font. It also shows that the
  // region starts well below its maximum.
  QVERIFY2(shortList > 20 && shortList < 70, qPrintable(QString::number(shortList)));
  const int windowBefore = window.height();

  // A longer list fills the whole region, and the window grows by as much.
  pairs(2, 30, true);
  QTest::mouseClick(matchButton(content), Qt::LeftButton);
  QVERIFY(waitForRun(content));
  QApplication::processEvents();
  QCOMPARE(region->height(), kFileListMaximumHeight);
  QCOMPARE(content->height(), content->sizeHint().height());
  // The window must grow by exactly what the list gained, no more.
  QCOMPARE(window.height() - windowBefore, kFileListMaximumHeight - shortList);

  // A shorter one gives the room back to the window's empty space below.
  pairs(2, 30, false);
  QTest::mouseClick(matchButton(content), Qt::LeftButton);
  QVERIFY(waitForRun(content));
  QApplication::processEvents();
  QCOMPARE(region->height(), shortList);
  // The same difference as after the growth: the list shrinks, but the window keeps its height.
  QCOMPARE(window.height() - windowBefore, kFileListMaximumHeight - shortList);
}

void MainWindowTest::newWindowCommandOpensAnEmptyWindow() {
  QTemporaryDir dir;
  touch(dir.filePath("Selects/A.jpg"));
  touch(dir.filePath("RAW/A.CR2"));
  // Made with new because this window deletes itself on close; on the stack it would be destroyed
  // twice.
  auto* first = new MainWindow(std::make_unique<RecordingPresenter>(std::make_shared<DialogLog>()));
  first->show();
  QVERIFY(QTest::qWaitForWindowExposed(first));
  dropPath(dropArea(first->contentView(), "Selects"), dir.filePath("Selects"));
  dropPath(dropArea(first->contentView(), "RAW library"), dir.filePath("RAW"));
  QTest::mouseClick(matchButton(first->contentView()), Qt::LeftButton);
  QVERIFY(waitForRun(first->contentView()));

  QAction* newWindow = action(*first, "New Window");
  QVERIFY(newWindow != nullptr);
  QCOMPARE(newWindow->shortcut(), QKeySequence(QKeySequence::New));
  newWindow->trigger();

  QList<MainWindow*> windows = openWindows();
  QCOMPARE(windows.size(), 2);
  windows.removeOne(first);
  MainWindow* second = windows.front();
  // Equal to a default Workspace means that no folder, match or rating came over from the first
  // window.
  QVERIFY(second->contentView()->workspace() == Workspace{});
  QVERIFY(!isShown(stat(second->contentView(), "Matched"), second->contentView()));
  QCOMPARE(second->width(), 560);
  QVERIFY(first->contentView()->workspace().hasMatched());

  second->close();
  first->close();
  // Closing only posts the deletion. No event loop is running here to deliver it, so it is sent by
  // hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MainWindowTest::closingDiscardsTheWindow() {
  // QPointer turns null when its object is destroyed, which lets the last check see the deletion
  // without touching freed memory.
  QPointer<MainWindow> window = new MainWindow();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QAction* close = action(*window, "Close Window");
  QVERIFY(close != nullptr);
  close->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(window.isNull());
}

void MainWindowTest::switchingPalettesRecoloursTheWholeWindow() {
  MainWindow window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  // Base and Window get different greys, 30 and 40, so the checks below can tell which one the
  // window uses as its background: it must be Base.
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::WindowText, QColor(236, 236, 236));

  QApplication::setPalette(dark);
  QApplication::processEvents();
  QLabel* title = nullptr;
  for (QLabel* label : window.findChildren<QLabel*>())
    if (label->text() == "QUILLMERE")
      title = label;
  QVERIFY(title != nullptr);
  QCOMPARE(window.palette().color(QPalette::Window), QColor(30, 30, 30));
  QCOMPARE(window.menuBar()->palette().color(QPalette::Window), QColor(30, 30, 30));
  QCOMPARE(window.contentView()->palette().color(QPalette::Window), QColor(30, 30, 30));
  QCOMPARE(title->palette().color(QPalette::WindowText), QColor(236, 236, 236));

  // Besides testing the way back, this restores the palette of the whole application, which later
  // tests share.
  QApplication::setPalette(light);
  QApplication::processEvents();
  QCOMPARE(window.palette().color(QPalette::Window), light.color(QPalette::Base));
  QCOMPARE(title->palette().color(QPalette::WindowText), light.color(QPalette::WindowText));
}

void MainWindowTest::undoRatingIsOfferedOnlyAfterARunThatChangedSomething() {
  QTemporaryDir dir;
  touch(dir.filePath(QStringLiteral("Selects/IMG_1.jpg")));
  touch(dir.filePath(QStringLiteral("RAW/IMG_1.CR2")));
  MainWindow window(std::make_unique<RecordingPresenter>(std::make_shared<DialogLog>()));
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QAction* undo = action(window, QStringLiteral("Undo Rating"));
  QVERIFY(undo != nullptr);
  QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
  QVERIFY(!undo->isEnabled());

  ContentView* view = window.contentView();
  dropPath(dropArea(view, "Selects"), dir.filePath(QStringLiteral("Selects")));
  dropPath(dropArea(view, "RAW library"), dir.filePath(QStringLiteral("RAW")));
  QTest::mouseClick(matchButton(view), Qt::LeftButton);
  QVERIFY(waitForRun(view));
  // No star is clicked first, so the run uses the rating the picker starts with.
  QTest::mouseClick(applyButton(view), Qt::LeftButton);
  QVERIFY(waitForRun(view));
  QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("RAW/IMG_1.xmp"))));
  QVERIFY(undo->isEnabled());

  // Sent to the window as a key press, so the shortcut itself is tested and not just the action
  // behind it.
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(waitForRun(view));
  // The run had created this sidecar, so undoing removes the file altogether. With that run undone
  // nothing is left to undo, and the command is disabled again.
  QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("RAW/IMG_1.xmp"))));
  QVERIFY(!undo->isEnabled());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
