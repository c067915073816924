// The whole workflow with the keyboard alone, on the real window: Tab through
// the column, Space and Enter on the drop areas, the rating picker as one
// radio group, Ctrl+Return for Apply; and the focus ring around each stop.

#include "content_view_fixture.h"
#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/rating_picker.h"
#include "gui/intake/drop_area_box.h"
#include "gui/views/focus_ring.h"
#include "gui/views/visual_vocabulary.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;
using namespace quillmere::testing;

// Every test runs on its own window and files: init builds both, cleanup destroys them. Keys go
// through press, and what they did is read from the view's workspace, from the focus widget and
// from m_log, which the window's RecordingPresenter fills with confirmations and results.
class KeyboardTest : public QObject, ContentViewFixture {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void wholeWorkflowWithTheKeyboardAlone();
  void tabFollowsTheColumnWithOneStopForTheStars();
  void ratingKeysMoveTheCheckedStar_data();
  void ratingKeysMoveTheCheckedStar();
  void spaceAndEnterOpenTheFolderPanel_data();
  void spaceAndEnterOpenTheFolderPanel();
  void applyShortcutWorksOnlyWhereApplyIsShown();
  void focusRingSurroundsEachStop();
  void focusRingShowsOnlyForTheKeyboard();

private:
  ContentView* content() const { return m_window->contentView(); }
  QWidget* focused() const { return QApplication::focusWidget(); }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void focusOn(QWidget* widget);
  void chooseFoldersByKeyboardAndMatch();
  // Looks the ring up by type among the content view's descendants, so the tests need no accessor
  // for it. The result is null if the view has none.
  FocusRing* ring() const { return content()->findChild<FocusRing*>(); }
  bool ringDrawnAround(const DropAreaView* area) const;

  // Made anew for each test, so that no folder, rating or focus carries over from the one before.
  std::unique_ptr<MainWindow> m_window;
};

void KeyboardTest::init() {
  setUpWindowFixture();
  // A failed check inside the fixture returns only from the fixture's own function, so init has to
  // ask for the failure and stop by itself.
  if (QTest::currentTestFailed())
    return;
  // A and B each have a RAW file, B's in a subfolder, while C has none. Three selects therefore
  // give two matches, the number the tests below expect in the workspace and in the messages.
  for (const char* name : {"Selects/A.jpg", "Selects/B.jpg", "Selects/C.jpg", "RAW/A.CR2",
                           "RAW/day/B.NEF"})
    touch(path(name));
  m_window = std::make_unique<MainWindow>(std::make_unique<RecordingPresenter>(m_log));
  // The unique_ptr owns the window. If closing deleted it as well, it would be destroyed twice.
  m_window->setAttribute(Qt::WA_DeleteOnClose, false);
  m_window->show();
  m_window->activateWindow();
  // QApplication::focusWidget() stays null until a window of the application is active, and the
  // tests rely on it to see where the focus is.
  QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  // Answers at once with the test folder in place of a real dialog, which would wait for a person
  // and block the test.
  dropArea(content(), "Selects")->setFolderPanel(
      [this] { return std::optional<QUrl>(QUrl::fromLocalFile(path("Selects"))); });
  dropArea(content(), "RAW library")->setFolderPanel(
      [this] { return std::optional<QUrl>(QUrl::fromLocalFile(path("RAW"))); });
}

void KeyboardTest::cleanup() {
  // The window goes before the fixture because its folder panels call path() on this object.
  m_window.reset();
  tearDownWindowFixture();
}

// Keys go where a person's keys go: to the widget with the focus, shortcuts first.
void KeyboardTest::press(int key, Qt::KeyboardModifiers modifiers) {
  // With no focus widget the key goes to the window itself, where shortcuts can still be found.
  QWidget* target = focused() != nullptr ? focused() : m_window.get();
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void KeyboardTest::focusOn(QWidget* widget) {
  // The limit of 12 Tabs makes an unreachable widget fail the comparison below instead of looping
  // for ever. A widget that already has the focus gets no Tab at all.
  for (int step = 0; step < 12 && focused() != widget; ++step)
    press(Qt::Key_Tab);
  QCOMPARE(focused(), widget);
}

// Brings the window to the matched state and leaves the focus on the match button, so a caller's
// next Tab leads to the stars. It uses Space for one folder and Return for the other, so both keys
// are exercised on the way.
void KeyboardTest::chooseFoldersByKeyboardAndMatch() {
  focusOn(dropArea(content(), "Selects"));
  press(Qt::Key_Space);
  QVERIFY(content()->workspace().selectsFolder().has_value());
  press(Qt::Key_Tab);
  QCOMPARE(focused(), dropArea(content(), "RAW library"));
  press(Qt::Key_Return);
  QVERIFY(content()->workspace().rawFolder().has_value());
  press(Qt::Key_Tab);
  QCOMPARE(focused(), matchButton(content()));
  press(Qt::Key_Space);
  // The run has to finish before its result is read from the workspace.
  QVERIFY(waitForRun(content()));
  QVERIFY(content()->workspace().hasMatched());
  // The run gives the focus back to the button it began from.
  QCOMPARE(focused(), matchButton(content()));
}

void KeyboardTest::wholeWorkflowWithTheKeyboardAlone() {
  chooseFoldersByKeyboardAndMatch();
  QCOMPARE(content()->workspace().matchedRAWs().size(), 2u);

  press(Qt::Key_Tab);
  // No star has been chosen yet, so the picker's single stop is star 1.
  QCOMPARE(focused(), starButton(content(), 1));
  // A digit picks the rating directly. The focus moves along to star 4, and one Tab from there
  // reaches Apply without passing star 5.
  press(Qt::Key_4);
  QCOMPARE(content()->workspace().selectedRating(), 4);
  press(Qt::Key_Tab);
  QCOMPARE(focused(), applyButton(content()));
  press(Qt::Key_Return);
  QVERIFY(waitForRun(content()));
  QCOMPARE(focused(), applyButton(content()));

  QCOMPARE(m_log->confirmations.size(), 1u);
  QCOMPARE(m_log->confirmations[0].message,
           QString("Apply 4 star rating to 2 matched RAW files? Higher sidecar ratings will be "
                   "kept."));
  QCOMPARE(m_log->results.size(), 1u);
  QCOMPARE(m_log->results[0].message, QString("2 rated. 0 already rated this high or higher."));
  // Each sidecar lies beside its RAW file with the extension replaced, so RAW/day/B.NEF gets
  // RAW/day/B.xmp.
  QVERIFY(QFileInfo::exists(path("RAW/A.xmp")));
  QVERIFY(QFileInfo::exists(path("RAW/day/B.xmp")));
}

void KeyboardTest::tabFollowsTheColumnWithOneStopForTheStars() {
  // An empty window: the disabled match button is no stop.
  focusOn(dropArea(content(), "Selects"));
  press(Qt::Key_Tab);
  QCOMPARE(focused(), dropArea(content(), "RAW library"));
  // The stars and Apply are no stops before a match either, so Tab wraps from the second drop area
  // to the first.
  press(Qt::Key_Tab);
  QCOMPARE(focused(), dropArea(content(), "Selects"));

  chooseFoldersByKeyboardAndMatch();
  // Star 3 instead of star 1 shows that the picker's stop is the checked star and not simply the
  // first one.
  starButton(content(), 3)->click();
  const QList<QWidget*> column = {dropArea(content(), "Selects"),
                                  dropArea(content(), "RAW library"), matchButton(content()),
                                  starButton(content(), 3), applyButton(content())};
  focusOn(column.front());
  // The focus already stands on entry 0, so the first Tab must reach entry 1.
  for (qsizetype stop = 1; stop < column.size(); ++stop) {
    press(Qt::Key_Tab);
    QCOMPARE(focused(), column[stop]);
  }
  // Shift+Tab walks back over the same stops.
  for (qsizetype stop = column.size() - 2; stop >= 0; --stop) {
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier. The walk starts from Apply,
    // entry 4, so the first step back must reach star 3, entry 3.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), column[stop]);
  }
}

// Each row names the star checked at first, the key pressed and the star expected afterwards.
// Where both stars are the same, the key must change nothing.
void KeyboardTest::ratingKeysMoveTheCheckedStar_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("to");
  QTest::newRow("right") << 2 << int(Qt::Key_Right) << 3;
  QTest::newRow("up") << 2 << int(Qt::Key_Up) << 3;
  QTest::newRow("left") << 2 << int(Qt::Key_Left) << 1;
  QTest::newRow("down") << 4 << int(Qt::Key_Down) << 3;
  // The arrows stop at either end instead of wrapping round: Right on 5 stays at 5, and Left on 1
  // stays at 1.
  QTest::newRow("right stops at five") << 5 << int(Qt::Key_Right) << 5;
  QTest::newRow("left stops at one") << 1 << int(Qt::Key_Left) << 1;
  QTest::newRow("home") << 4 << int(Qt::Key_Home) << 1;
  QTest::newRow("end") << 2 << int(Qt::Key_End) << 5;
  QTest::newRow("digit 1") << 5 << int(Qt::Key_1) << 1;
  QTest::newRow("digit 3") << 1 << int(Qt::Key_3) << 3;
  QTest::newRow("digit 5") << 1 << int(Qt::Key_5) << 5;
  // Digits outside 1 to 5 are ignored, not brought into range: from 2, the key 6 does not give 5
  // and the key 0 does not give 1.
  QTest::newRow("digit 6 is no rating") << 2 << int(Qt::Key_6) << 2;
  QTest::newRow("digit 0 is no rating") << 2 << int(Qt::Key_0) << 2;
}

void KeyboardTest::ratingKeysMoveTheCheckedStar() {
  QFETCH(int, from);
  QFETCH(int, key);
  QFETCH(int, to);
  chooseFoldersByKeyboardAndMatch();
  starButton(content(), from)->click();
  // Tab can reach this star only because the click before has checked it; unchecked stars take no
  // focus.
  focusOn(starButton(content(), from));

  press(key);
  QCOMPARE(content()->workspace().selectedRating(), to);
  // The focus follows the checked star, so the picker stays one stop.
  QCOMPARE(focused(), starButton(content(), to));
  for (int stars = 1; stars <= 5; ++stars) {
    // For a result of 3, star 3 alone is checked and star 3 alone accepts the focus. A second star
    // accepting it would add a stop to the Tab order.
    QCOMPARE(starButton(content(), stars)->isChecked(), stars == to);
    QCOMPARE(starButton(content(), stars)->focusPolicy() == Qt::NoFocus, stars != to);
  }
  QCOMPARE(applyButton(content())->starCount(), to);
}

void KeyboardTest::spaceAndEnterOpenTheFolderPanel_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("opens");
  QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
  QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
  // Qt reports the keypad's Enter as Key_Enter with KeypadModifier, so a test for no modifiers at
  // all would wrongly turn it away. The Shift+Space row below shows that other modifiers do block
  // the key.
  QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
  QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
  QTest::newRow("shift space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false;
}

void KeyboardTest::spaceAndEnterOpenTheFolderPanel() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, opens);
  DropAreaView* selects = dropArea(content(), "Selects");
  int asked = 0;
  // Replaces the panel from init with one that counts how often it is opened. It holds the counter
  // by reference, so it may be opened only while this function runs.
  selects->setFolderPanel([&] {
    ++asked;
    return std::optional<QUrl>(QUrl::fromLocalFile(path("Selects")));
  });
  focusOn(selects);
  press(key, Qt::KeyboardModifiers(modifiers));
  QCOMPARE(asked, opens ? 1 : 0);
  QCOMPARE(content()->workspace().selectsFolder().has_value(), opens);
}

void KeyboardTest::applyShortcutWorksOnlyWhereApplyIsShown() {
  focusOn(dropArea(content(), "Selects"));
  // Nothing has been matched, so Apply is not shown and the shortcut must not even ask for
  // confirmation.
  press(Qt::Key_Return, Qt::ControlModifier);
  QVERIFY(m_log->confirmations.empty());

  chooseFoldersByKeyboardAndMatch();
  starButton(content(), 2)->click();
  // The presenter now declines the confirmation, so the shortcut can be seen to ask while no
  // sidecar is written.
  m_log->answerApply = false;
  // From any stop, the drop area included: the shortcut wins over Enter.
  focusOn(dropArea(content(), "RAW library"));
  press(Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(m_log->confirmations.size(), 1u);
  QVERIFY(m_log->confirmations[0].message.startsWith("Apply 2 star rating to 2 matched"));
  QVERIFY(!QFileInfo::exists(path("RAW/A.xmp")));
  QVERIFY(content()->workspace().rawFolder().has_value());

  // The keypad's Enter triggers the same shortcut. The log keeps the first confirmation, hence two
  // in all.
  press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  QCOMPARE(m_log->confirmations.size(), 2u);
}

void KeyboardTest::focusRingSurroundsEachStop() {
  QVERIFY(ring() != nullptr);
  chooseFoldersByKeyboardAndMatch();
  for (QWidget* stop : QList<QWidget*>{dropArea(content(), "Selects"), matchButton(content()),
                                       starButton(content(), 1), applyButton(content())}) {
    focusOn(stop);
    QCOMPARE(ring()->target(), stop);
    QVERIFY(ring()->isVisible());
    const QRect surrounded = ring()->surroundedRect();
    // The ring lies outside what it surrounds, 1 pixel away and 2 pixels wide.
    QCOMPARE(ring()->geometry(), surrounded.adjusted(-3, -3, 3, 3));
    // Around a drop area the ring encloses the inner box and not the whole widget. Both rectangles
    // are mapped to the content view, whose coordinates the ring's geometry uses.
    if (auto* area = qobject_cast<DropAreaView*>(stop))
      QCOMPARE(surrounded, QRect(area->box()->mapTo(content(), QPoint(0, 0)), area->box()->size()));
    else
      QCOMPARE(surrounded, QRect(stop->mapTo(content(), QPoint(0, 0)), stop->size()));
  }
  // The ring follows the star the arrows choose.
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  // Shift+Tab has led from Apply back to star 1, so Right checks star 2 and takes the focus there.
  press(Qt::Key_Right);
  QCOMPARE(ring()->target(), starButton(content(), 2));

  // A ring drawn in the primary colour shows on the window.
  focusOn(matchButton(content()));
  const QImage shown = content()->grab().toImage();
  const QRect ringRect = ring()->geometry();
  // Both samples lie at the middle of an edge and within the ring's 2 pixels: the outermost row at
  // the top, the second column on the left.
  QCOMPARE(shown.pixelColor(ringRect.center().x(), ringRect.top()).rgb(),
           primaryColor(content()->palette()).rgb());
  QCOMPARE(shown.pixelColor(ringRect.left() + 1, ringRect.center().y()).rgb(),
           primaryColor(content()->palette()).rgb());
}

// Whether the window shows a ring in the primary colour where the focus ring
// of \p area lies, on its top and on its left edge.
bool KeyboardTest::ringDrawnAround(const DropAreaView* area) const {
  // Works the rectangle out from the box instead of asking the ring, which has no target while it
  // is not shown.
  const QRect box(area->box()->mapTo(content(), QPoint(0, 0)), area->box()->size());
  const QRect ringRect = box.adjusted(-3, -3, 3, 3);
  const QImage shown = content()->grab().toImage();
  const QRgb primary = primaryColor(content()->palette()).rgb();
  const bool top = shown.pixelColor(ringRect.center().x(), ringRect.top()).rgb() == primary;
  const bool left = shown.pixelColor(ringRect.left() + 1, ringRect.center().y()).rgb() == primary;
  // One edge alone points to a ring partly covered or misplaced. It counts as no ring, and the
  // warning tells this case from a plain absence.
  if (top != left)
    qWarning("the ring is drawn on one edge only");
  return top && left;
}

// Someone who uses the mouse sees no ring: not in a window that the window
// manager has just activated, not after a click on a drop area. The keyboard
// brings it, and a click takes it away again.
void KeyboardTest::focusRingShowsOnlyForTheKeyboard() {
  DropAreaView* selects = dropArea(content(), "Selects");
  DropAreaView* raw = dropArea(content(), "RAW library");
  // No key has been pressed yet: activating the window in init was enough to put the focus here.
  QCOMPARE(focused(), selects);
  QVERIFY(!ringDrawnAround(selects));
  QCOMPARE(ring()->target(), nullptr);

  // The click both focuses the area and opens its folder panel, which answers at once with the RAW
  // folder.
  QTest::mouseClick(raw, Qt::LeftButton);
  QVERIFY(content()->workspace().rawFolder().has_value());
  QCOMPARE(focused(), raw);
  QVERIFY(!ringDrawnAround(raw));

  press(Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(focused(), selects);
  QVERIFY(ringDrawnAround(selects));

  QTest::mouseClick(raw, Qt::LeftButton);
  QCOMPARE(focused(), raw);
  QVERIFY(!ringDrawnAround(raw));
  // The ring that the keyboard brought to the first area must vanish too, not just fail to appear
  // at the second.
  QVERIFY(!ringDrawnAround(selects));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
