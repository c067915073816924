/*
 * Drives the window with clicks, key presses and dropped folders, then checks three things against
 * each other: what the widgets show, what the workspace holds and which sidecars are on disk. A
 * test usually writes its files, opens the view and calls dropBothAndMatch, which leaves a
 * finished match to work on. Matching, applying and undoing are runs that go on after the call
 * that starts them, so waitForRun has to come before their outcome is read. The fixture's m_log
 * gives the answer to the Apply confirmation and keeps the confirmations and result messages for
 * the tests to compare.
 */
#include "gui/views/file_name_model.h"
#include "content_view_fixture.h"
#include "gui/window/content_view.h"
#include "support/picture_bytes.h"
#include "gui/window/run_controller.h"
#include "window_driver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

using namespace quillmere;
using namespace quillmere::testing;

namespace {

// Gives an empty string when the file cannot be opened, so a missing sidecar fails a check for its
// rating instead of needing a check of its own.
QString sidecarText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

// Counts every signal by which a model tells its views that its rows changed.
class ModelChanges {
public:
  // Counting starts here: whatever the model did earlier is not included, so a test builds this
  // after the first match has filled the lists.
  explicit ModelChanges(const QAbstractItemModel* model) {
    // The reset spy has to stay first, because resets() reads the front of the list.
    m_spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset));
    m_spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsInserted));
    m_spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsRemoved));
    m_spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::rowsMoved));
    m_spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::dataChanged));
    m_spies.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::layoutChanged));
  }
  [[nodiscard]] qsizetype resets() const { return m_spies.front()->count(); }
  // Resets are part of this sum, so resets() and all() both being 1 means one reset and no other
  // signal.
  [[nodiscard]] qsizetype all() const {
    qsizetype count = 0;
    for (const auto& spy : m_spies)
      count += spy->count();
    return count;
  }

private:
  // Held by pointer because a QSignalSpy can be neither copied nor moved into a vector.
  std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

} // namespace

// QObject has to be the first base, as moc expects it there; the fixture comes second.
class ContentViewTest : public QObject, ContentViewFixture {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void fullWorkflowRatesAndReportsAlreadyRated();
  void cancelLeavesWindowAndDiskAsTheyWere();
  void freshWindowOffersOnlyTheFolders();
  void matchButtonNeedsBothFolders();
  void resultsSectionFollowsMatch_data();
  void resultsSectionFollowsMatch();
  void folderChangeClearsResultsAndKeepsRating();
  void starButtonsFillUpToChosenRating();
  void matchAgainSeesNewFiles();
  void starClicksAndRatingRunsLeaveTheListsAlone();
  void matchAgainReplacesEachChangedListInOneReset();
  void applyCountsEachRawOnce();
  void refusedDropLeavesWorkspaceAlone();
  void selectsOwnRatingsAreOfferedAndApplied();
  void undoGivesBackTheLastRunAndLeavesEditedSidecarsAlone();

private:
  // Kept out of the slots section, since Qt Test would run a private slot as a test.
  void dropBothAndMatch();
};

void ContentViewTest::init() {
  setUpWindowFixture();
  if (QTest::currentTestFailed())
    return;
  // Both folders exist even for tests that put nothing in them, so they can be dropped and matched
  // while empty.
  QVERIFY(QDir().mkpath(path("Selects")));
  QVERIFY(QDir().mkpath(path("RAW")));
}

void ContentViewTest::cleanup() { tearDownWindowFixture(); }

// Expects an open view and the files already written, and leaves a finished match behind. A check
// that fails in here ends only this helper, not the test that called it.
void ContentViewTest::dropBothAndMatch() {
  dropPath(dropArea(m_view.get(), "Selects"), path("Selects"));
  dropPath(dropArea(m_view.get(), "RAW library"), path("RAW"));
  QVERIFY(matchButton(m_view.get())->isEnabled());
  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QVERIFY(m_view->workspace().hasMatched());
}

// Of the three selects, the first two find a RAW in different subfolders, the second despite its
// "-Edit" ending, and the third finds none: 2 matched, 1 not found.
void ContentViewTest::fullWorkflowRatesAndReportsAlreadyRated() {
  touch(path("Selects/IMG_0001.jpg"));
  touch(path("Selects/IMG_0002-Edit.jpg"));
  touch(path("Selects/IMG_0003.jpg"));
  touch(path("RAW/day1/IMG_0001.CR2"));
  touch(path("RAW/day2/IMG_0002.NEF"));
  openView();
  dropBothAndMatch();

  QCOMPARE(stat(m_view.get(), "Matched")->value(), 2);
  QCOMPARE(stat(m_view.get(), "Not found")->value(), 1);
  QCOMPARE(fileList(m_view.get(), "Matched RAWs")->files(),
           QStringList({"IMG_0001.CR2", "IMG_0002.NEF"}));
  QCOMPARE(fileList(m_view.get(), "Not found")->files(), QStringList({"IMG_0003.jpg"}));

  QTest::mouseClick(starButton(m_view.get(), 3), Qt::LeftButton);
  QCOMPARE(applyButton(m_view.get())->starCount(), 3);
  QVERIFY(applyButton(m_view.get())->displayedText().endsWith("TO 2 RAWS"));

  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  // The unsigned literal is there because QCOMPARE wants both sides of matching type.
  QCOMPARE(m_log->confirmations.size(), 1u);
  QCOMPARE(m_log->confirmations[0].title, QString("Apply Rating?"));
  QCOMPARE(m_log->confirmations[0].message,
           QString("Apply 3 star rating to 2 matched RAW files? Higher sidecar ratings will be "
                   "kept."));
  // A sidecar sits beside its RAW with the extension replaced: day1/IMG_0001.CR2 gets
  // day1/IMG_0001.xmp. Nothing is written next to the selects.
  QVERIFY(sidecarText(path("RAW/day1/IMG_0001.xmp")).contains("xmp:Rating=\"3\""));
  QVERIFY(sidecarText(path("RAW/day2/IMG_0002.xmp")).contains("xmp:Rating=\"3\""));
  QVERIFY(!QFileInfo::exists(path("Selects/IMG_0001.xmp")));
  QCOMPARE(m_log->results.size(), 1u);
  QCOMPARE(m_log->results[0].title, QString("Quillmere"));
  QCOMPARE(m_log->results[0].message, QString("2 rated. 0 already rated this high or higher."));

  const Workspace& workspace = m_view->workspace();
  // Once the run is over neither dialog may still be marked as open, and the results stay in view
  // so that Apply can be used again without a new match.
  QVERIFY(!workspace.showApplyConfirmation());
  QVERIFY(!workspace.showResultAlert());
  QVERIFY(isShown(applyButton(m_view.get()), m_view.get()));
  QCOMPARE(stat(m_view.get(), "Matched")->value(), 2);

  // The same three stars a second time: both sidecars already hold 3, so the counts swap from "2
  // rated, 0 already" to "0 rated, 2 already".
  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QCOMPARE(m_log->results.size(), 2u);
  QCOMPARE(m_log->results[1].message, QString("0 rated. 2 already rated this high or higher."));
}

void ContentViewTest::cancelLeavesWindowAndDiskAsTheyWere() {
  touch(path("Selects/IMG_0001.jpg"));
  touch(path("RAW/IMG_0001.CR2"));
  openView();
  dropBothAndMatch();
  // A copy, not a reference, so that it keeps the state from before the click for the comparison
  // below.
  const Workspace before = m_view->workspace();

  // Set before the click, because the confirmation is answered in the course of the run that the
  // click starts.
  m_log->answerApply = false;
  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));

  QCOMPARE(m_log->confirmations.size(), 1u);
  QVERIFY(m_log->results.empty());
  QVERIFY(!QFileInfo::exists(path("RAW/IMG_0001.xmp")));
  // Compares the whole workspace, so a dialog flag or a changed rating left over from the
  // cancelled run would show up here.
  QVERIFY(m_view->workspace() == before);
  QVERIFY(isShown(applyButton(m_view.get()), m_view.get()));
}

void ContentViewTest::freshWindowOffersOnlyTheFolders() {
  openView();
  QVERIFY(m_view->workspace() == Workspace{});
  QCOMPARE(dropArea(m_view.get(), "Selects")->nameLineText(),
           QString("Drop your selects folder here"));
  QCOMPARE(dropArea(m_view.get(), "RAW library")->nameLineText(),
           QString("Drop your RAW folder here"));
  RectangleButton* match = matchButton(m_view.get());
  QVERIFY(match->isProminent());
  QVERIFY(!match->isEnabled());
  // The disabled button is faded to a quarter; matchButtonNeedsBothFolders sees it return to 1.0
  // once both folders are chosen.
  QCOMPARE(match->currentOpacity(), 0.25);
  QVERIFY(!isShown(stat(m_view.get(), "Matched"), m_view.get()));
  QVERIFY(!isShown(applyButton(m_view.get()), m_view.get()));

  // A disabled button has to swallow the click, so no match may come of it.
  QTest::mouseClick(match, Qt::LeftButton);
  QVERIFY(!m_view->workspace().hasMatched());
}

void ContentViewTest::matchButtonNeedsBothFolders() {
  openView();
  // The folders are dropped in the opposite order to dropBothAndMatch, which shows that the button
  // waits for both and not for the last one in a fixed order.
  dropPath(dropArea(m_view.get(), "RAW library"), path("RAW"));
  QVERIFY(!matchButton(m_view.get())->isEnabled());
  dropPath(dropArea(m_view.get(), "Selects"), path("Selects"));
  QVERIFY(matchButton(m_view.get())->isEnabled());
  QCOMPARE(matchButton(m_view.get())->currentOpacity(), 1.0);

  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  // After a match the button steps back in looks only. It stays enabled, so that the same folders
  // can be matched again.
  QVERIFY(!matchButton(m_view.get())->isProminent());
  QVERIFY(matchButton(m_view.get())->isEnabled());
}

// The rating controls and the matched list depend on at least one match, the other list on at
// least one select without a RAW. With B.jpg against A.CR2 only the "Not found" list is shown.
void ContentViewTest::resultsSectionFollowsMatch_data() {
  QTest::addColumn<QStringList>("selects");
  QTest::addColumn<QStringList>("raws");
  QTest::addColumn<bool>("ratingShown");
  QTest::addColumn<bool>("matchedListShown");
  QTest::addColumn<bool>("notFoundListShown");

  // A RAW without a select is not reported anywhere, so both lists stay hidden although the
  // library holds a file.
  QTest::newRow("no selects at all")
      << QStringList{} << QStringList{"A.CR2"} << false << false << false;
  QTest::newRow("nothing matched")
      << QStringList{"B.jpg"} << QStringList{"A.CR2"} << false << false << true;
  QTest::newRow("everything matched")
      << QStringList{"A.jpg"} << QStringList{"A.CR2"} << true << true << false;
  QTest::newRow("both lists") << QStringList{"A.jpg", "B.jpg"} << QStringList{"A.CR2"} << true
                              << true << true;
}

void ContentViewTest::resultsSectionFollowsMatch() {
  QFETCH(QStringList, selects);
  QFETCH(QStringList, raws);
  QFETCH(bool, ratingShown);
  QFETCH(bool, matchedListShown);
  QFETCH(bool, notFoundListShown);
  for (const QString& name : selects)
    touch(path("Selects/" + name));
  for (const QString& name : raws)
    touch(path("RAW/" + name));
  openView();
  dropBothAndMatch();

  QWidget* root = m_view.get();
  // The two counts are shown in every row, even at zero; only the parts below them come and go.
  QVERIFY(isShown(stat(root, "Matched"), root));
  QVERIFY(isShown(stat(root, "Not found"), root));
  QVERIFY(stat(root, "Not found")->isMuted());
  // The first star stands for the whole row of stars, which has to appear and vanish together with
  // the Apply button.
  QCOMPARE(isShown(starButton(root, 1), root), ratingShown);
  QCOMPARE(isShown(applyButton(root), root), ratingShown);
  QCOMPARE(isShown(fileList(root, "Matched RAWs"), root), matchedListShown);
  QCOMPARE(isShown(fileList(root, "Not found"), root), notFoundListShown);
}

void ContentViewTest::folderChangeClearsResultsAndKeepsRating() {
  touch(path("Selects/A.jpg"));
  touch(path("RAW/A.CR2"));
  openView();
  dropBothAndMatch();
  QTest::mouseClick(starButton(m_view.get(), 4), Qt::LeftButton);

  // The same folder dropped again counts as a change too: the result is dropped and Match becomes
  // the prominent button once more.
  dropPath(dropArea(m_view.get(), "RAW library"), path("RAW"));

  QVERIFY(!m_view->workspace().hasMatched());
  QVERIFY(!isShown(stat(m_view.get(), "Matched"), m_view.get()));
  QVERIFY(!isShown(applyButton(m_view.get()), m_view.get()));
  QVERIFY(matchButton(m_view.get())->isProminent());
  QCOMPARE(m_view->workspace().selectedRating(), 4);

  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  // The four stars chosen before the folder change reach the new Apply button without another
  // click.
  QCOMPARE(applyButton(m_view.get())->starCount(), 4);
}

void ContentViewTest::starButtonsFillUpToChosenRating() {
  touch(path("Selects/A.jpg"));
  touch(path("RAW/A.CR2"));
  openView();
  dropBothAndMatch();

  // Adds up the filled icons over all five buttons. Each button has to contain a StarIcon, as the
  // pointer is used without a check.
  const auto filledStars = [this] {
    int filled = 0;
    for (int stars = 1; stars <= 5; ++stars)
      filled += starButton(m_view.get(), stars)->findChild<StarIcon*>()->isFilled() ? 1 : 0;
    return filled;
  };
  // Nothing has been clicked yet, so this is the starting rating of one star.
  QCOMPARE(filledStars(), 1);
  QTest::mouseClick(starButton(m_view.get(), 3), Qt::LeftButton);
  QCOMPARE(filledStars(), 3);
  // The count alone would also be 3 if the wrong stars were filled, so the first star past the
  // choice is looked at by itself.
  QVERIFY(!starButton(m_view.get(), 4)->findChild<StarIcon*>()->isFilled());
  QTest::mouseClick(starButton(m_view.get(), 5), Qt::LeftButton);
  QCOMPARE(filledStars(), 5);
  QCOMPARE(applyButton(m_view.get())->starCount(), 5);
}

void ContentViewTest::matchAgainSeesNewFiles() {
  touch(path("Selects/A.jpg"));
  touch(path("RAW/A.CR2"));
  openView();
  dropBothAndMatch();
  QCOMPARE(stat(m_view.get(), "Matched")->value(), 1);

  // Added while the old result is on show. The window learns of them only through the next click
  // on Match, which has to read both folders anew.
  touch(path("Selects/B.jpg"));
  touch(path("RAW/sub/B.CR2"));
  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));

  QCOMPARE(stat(m_view.get(), "Matched")->value(), 2);
  // The lists carry bare file names, so B.CR2 appears without its subfolder.
  QCOMPARE(fileList(m_view.get(), "Matched RAWs")->files(), QStringList({"A.CR2", "B.CR2"}));
  QVERIFY(applyButton(m_view.get())->displayedText().endsWith("TO 2 RAWS"));
}

void ContentViewTest::starClicksAndRatingRunsLeaveTheListsAlone() {
  touch(path("Selects/A.jpg"));
  touch(path("Selects/B.jpg"));
  touch(path("RAW/A.CR2"));
  // A name that is not UTF-8 is shown with a stand-in character, and is still
  // the same name the next time round.
  QVERIFY(std::ofstream(QFile::encodeName(path("Selects")).toStdString() + "/C\xFF.jpg"));
  openView();
  dropBothAndMatch();
  FileList* matched = fileList(m_view.get(), "Matched RAWs");
  FileList* notFound = fileList(m_view.get(), "Not found");
  // Attached after the first match, so the filling of the lists is not counted and any signal from
  // here on is an unwanted one.
  const ModelChanges matchedChanges(matched->model());
  const ModelChanges notFoundChanges(notFound->model());

  QTest::mouseClick(starButton(m_view.get(), 4), Qt::LeftButton);
  QTest::mouseClick(starButton(m_view.get(), 2), Qt::LeftButton);
  // One run is cancelled and the next goes through, so both ways out of a rating run are covered.
  // Only the second leaves a result message.
  m_log->answerApply = false;
  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  m_log->answerApply = true;
  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QCOMPARE(m_log->results.size(), 1u);
  // The last star clicked before the run was the second, so 2 is written and not the earlier 4.
  QVERIFY(sidecarText(path("RAW/A.xmp")).contains("xmp:Rating=\"2\""));
  // The same files matched again show the same names: nothing to change either.
  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));

  QCOMPARE(matchedChanges.all(), 0);
  QCOMPARE(notFoundChanges.all(), 0);
  QCOMPARE(matched->files(), QStringList({"A.CR2"}));
  // Two entries are B.jpg and the name that is not UTF-8. Only the first is compared by text,
  // because the other is shown with a replaced character.
  QCOMPARE(notFound->files().size(), 2);
  QCOMPARE(notFound->files().front(), "B.jpg");
  QCOMPARE(applyButton(m_view.get())->starCount(), 2);
}

void ContentViewTest::matchAgainReplacesEachChangedListInOneReset() {
  touch(path("Selects/A.jpg"));
  touch(path("Selects/B.jpg"));
  touch(path("RAW/A.CR2"));
  openView();
  dropBothAndMatch();
  FileList* matched = fileList(m_view.get(), "Matched RAWs");
  FileList* notFound = fileList(m_view.get(), "Not found");

  // Other names in both lists.
  QVERIFY(QFile::remove(path("Selects/A.jpg")));
  QVERIFY(QFile::remove(path("Selects/B.jpg")));
  touch(path("Selects/C.jpg"));
  touch(path("Selects/D-Edit.jpg"));
  touch(path("Selects/E.jpg"));
  touch(path("RAW/day2/C.NEF"));
  touch(path("RAW/day2/D.NEF"));
  // Made after the files were swapped but before the click, so just the signals of this one match
  // are counted.
  ModelChanges matchedChanges(matched->model());
  ModelChanges notFoundChanges(notFound->model());
  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  // The list widget is kept and refilled, not rebuilt; the pointers and models taken before the
  // match are used on the strength of that.
  QCOMPARE(fileList(m_view.get(), "Matched RAWs"), matched);
  // D-Edit.jpg finds D.NEF, and E.jpg is left without a partner.
  QCOMPARE(matched->files(), QStringList({"C.NEF", "D.NEF"}));
  QCOMPARE(notFound->files(), QStringList({"E.jpg"}));
  QCOMPARE(matchedChanges.resets(), 1);
  QCOMPARE(matchedChanges.all(), 1);
  QCOMPARE(notFoundChanges.resets(), 1);
  QCOMPARE(notFoundChanges.all(), 1);

  // The same number of names, one of them other: still one reset, and only
  // for the list that changed.
  QVERIFY(QFile::remove(path("Selects/E.jpg")));
  touch(path("Selects/F.jpg"));
  // Fresh counters that start at zero, as the earlier ones already hold a reset each.
  ModelChanges sameSizeMatched(matched->model());
  ModelChanges sameSizeNotFound(notFound->model());
  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QCOMPARE(notFound->files(), QStringList({"F.jpg"}));
  QCOMPARE(sameSizeNotFound.resets(), 1);
  QCOMPARE(sameSizeNotFound.all(), 1);
  // The matched names are still C.NEF and D.NEF, so that model must stay silent while the other
  // list is reset.
  QCOMPARE(sameSizeMatched.all(), 0);

  // A folder change clears the result: the lists are emptied, then hidden.
  dropPath(dropArea(m_view.get(), "RAW library"), path("RAW"));
  QVERIFY(matched->files().isEmpty());
  QVERIFY(notFound->files().isEmpty());
}

void ContentViewTest::applyCountsEachRawOnce() {
  touch(path("Selects/A.jpg"));
  touch(path("Selects/A-Edit.jpg"));
  touch(path("RAW/A.CR2"));
  openView();
  dropBothAndMatch();

  // This number counts selects, and both A.jpg and A-Edit.jpg have found a RAW. They share A.CR2,
  // so the Apply button and the confirmation speak of 1 file to rate.
  QCOMPARE(stat(m_view.get(), "Matched")->value(), 2);
  QVERIFY(applyButton(m_view.get())->displayedText().endsWith("TO 1 RAWS"));
  // Cancelled because only the wording of the question matters here.
  m_log->answerApply = false;
  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QCOMPARE(m_log->confirmations.at(0).message,
           QString("Apply 1 star rating to 1 matched RAW files? Higher sidecar ratings will be "
                   "kept."));
}

void ContentViewTest::refusedDropLeavesWorkspaceAlone() {
  touch(path("Selects/A.jpg"));
  openView();
  dropPath(dropArea(m_view.get(), "Selects"), path("Selects"));
  const Workspace before = m_view->workspace();

  // A file is dropped on an area that already has a folder. The refusal must not take away the
  // earlier choice.
  dropPath(dropArea(m_view.get(), "Selects"), path("Selects/A.jpg"));

  QVERIFY(m_view->workspace() == before);
  QVERIFY(!dropArea(m_view.get(), "Selects")->errorText().isEmpty());
  // The name line goes on showing the chosen folder and does not fall back to the prompt; the
  // refusal has its own text.
  QCOMPARE(dropArea(m_view.get(), "Selects")->nameLineText(), QString("Selects"));
}

// A select carrying its own stars brings the choice; with it on, the Apply
// button and the confirmation tell both shares, and the sidecars get each
// RAW file's own rating. Without rated selects the choice is not there.
void ContentViewTest::selectsOwnRatingsAreOfferedAndApplied() {
  // Writes a small JPEG with the given rating in its XMP packet. Binary mode keeps the picture
  // bytes from being altered as line ends.
  const auto writeSelect = [this](const QString& name, const char* rating) {
    std::ofstream(path("Selects/" + name).toStdString(), std::ios::binary)
        << testing_support::minimalJpeg(
               testing_support::jpegXmpSegment(testing_support::xmpPacket(rating)));
  };
  writeSelect("IMG_0001.jpg", "");
  // At the first match only IMG_0001 has a select. The other two RAWs wait for the selects written
  // later.
  touch(path("RAW/IMG_0001.CR2"));
  touch(path("RAW/IMG_0002.CR2"));
  touch(path("RAW/IMG_0003.CR2"));
  openView();
  dropBothAndMatch();
  // Searches again on each call, by accessible name, and returns null when there is no such
  // button.
  const auto choice = [this]() -> QAbstractButton* {
    for (QAbstractButton* button : m_view->findChildren<QAbstractButton*>())
      if (button->accessibleName() == QStringLiteral("Use each select's own rating"))
        return button;
    return nullptr;
  };
  // The button has to exist even now, merely hidden, as the lines below use it without asking for
  // null again.
  QVERIFY(choice() != nullptr);
  QVERIFY(!isShown(choice(), m_view.get()));

  writeSelect("IMG_0002-Edit.jpg", "4");
  writeSelect("IMG_0003.jpg", "-1");
  QTest::mouseClick(matchButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QVERIFY(isShown(choice(), m_view.get()));
  QVERIFY(!choice()->isChecked());
  QCOMPARE(choice()->focusPolicy(), Qt::TabFocus);
  QTest::mouseClick(starButton(m_view.get(), 2), Qt::LeftButton);
  // With the choice off the selects' own stars play no part: all three RAWs are counted, including
  // the one whose select is rejected.
  QCOMPARE(applyButton(m_view.get())->displayedText(), QString("APPLY TO 3 RAWS"));

  // Focus comes first, because the space bar toggles the button that has it. This is the
  // keyboard's way to the choice.
  choice()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(choice(), Qt::Key_Space);
  QVERIFY(m_view->workspace().useSelectRatings());
  QVERIFY(choice()->isChecked());
  // IMG_0002 brings its own 4 stars and IMG_0001 takes the chosen 2, one RAW each. IMG_0003 is
  // rejected with -1 and drops out of both shares, so 3 becomes 1 and 1.
  QCOMPARE(applyButton(m_view.get())->displayedText(), QString("APPLY OWN TO 1 \u00B7 TO 1 RAWS"));
  QCOMPARE(applyButton(m_view.get())->starCount(), 2);

  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QCOMPARE(m_log->confirmations.size(), 1u);
  QCOMPARE(m_log->confirmations[0].message,
           QString("Apply each select's own rating to 1 matched RAW files and 2 star rating to 1 "
                   "matched RAW files? 1 rejected in the selects will be left alone. Higher "
                   "sidecar ratings will be kept."));
  QCOMPARE(m_log->results.at(0).message,
           QString("2 rated. 0 already rated this high or higher.\n"
                   "1 left alone: rejected in the selects."));
  QVERIFY(sidecarText(path("RAW/IMG_0001.xmp")).contains("xmp:Rating=\"2\""));
  QVERIFY(sidecarText(path("RAW/IMG_0002.xmp")).contains("xmp:Rating=\"4\""));
  // A rejected select leaves its RAW without a sidecar; no file is made even to record the
  // rejection.
  QVERIFY(!QFileInfo::exists(path("RAW/IMG_0003.xmp")));
}

// Three RAWs for three outcomes of the undo: IMG_0001 has no sidecar before the run, IMG_0002 has
// one that is left in peace after it, and IMG_0003 has one that is edited after it.
void ContentViewTest::undoGivesBackTheLastRunAndLeavesEditedSidecarsAlone() {
  touch(path("Selects/IMG_0001.jpg"));
  touch(path("Selects/IMG_0002.jpg"));
  touch(path("Selects/IMG_0003.jpg"));
  touch(path("RAW/IMG_0001.CR2"));
  touch(path("RAW/IMG_0002.NEF"));
  touch(path("RAW/IMG_0003.NEF"));
  // Kept as exact bytes, because the undo is later held to giving back this very content and not
  // just the rating of 2.
  const QByteArray rated2 = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                            "<rdf:Description rdf:about=\"\" "
                            "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\"/>"
                            "</rdf:RDF></x:xmpmeta>";
  // A failed check in here returns from the lambda only, not from the test.
  const auto write = [](const QString& file, const QByteArray& bytes) {
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  };
  write(path("RAW/IMG_0002.xmp"), rated2);
  write(path("RAW/IMG_0003.xmp"), rated2);
  openView();
  RunController& runs = m_view->runs();
  QCOMPARE(runs.undoState(), RunController::UndoState::none);
  dropBothAndMatch();
  // Five stars is higher than the 2 in the existing sidecars, so both are rewritten; an equal or
  // lower rating would leave the undo nothing to restore for them.
  QTest::mouseClick(starButton(m_view.get(), 5), Qt::LeftButton);
  QTest::mouseClick(applyButton(m_view.get()), Qt::LeftButton);
  QVERIFY(waitForRun(m_view.get()));
  QCOMPARE(runs.undoState(), RunController::UndoState::available);
  // Another program edits one sidecar after the run.
  write(path("RAW/IMG_0003.xmp"), sidecarText(path("RAW/IMG_0003.xmp")).toUtf8() + "\n");
  // Read back from disk after the edit, which adds a single line end. That small change is enough
  // for the undo to leave the file alone.
  const QByteArray edited = sidecarText(path("RAW/IMG_0003.xmp")).toUtf8();

  // Started directly on the controller and not through a button. The kind of run can be read at
  // once, before the wait.
  runs.startUndo();
  QCOMPARE(runs.kind(), RunController::Kind::undo);
  QVERIFY(waitForRun(m_view.get()));
  // The first entry is the report of the rating run, the second that of the undo.
  QCOMPARE(m_log->results.size(), 2u);
  // IMG_0002 is restored, the sidecar that the run created for IMG_0001 is removed, and IMG_0003
  // is passed over because its content no longer is what the run wrote.
  QCOMPARE(m_log->results[1].message,
           QString("1 restored. 1 created by the run removed.\n"
                   "1 not undone: changed since the run."));
  QVERIFY(!QFileInfo::exists(path("RAW/IMG_0001.xmp")));
  QFile restored(path("RAW/IMG_0002.xmp"));
  QVERIFY(restored.open(QIODevice::ReadOnly));
  QCOMPARE(restored.readAll(), rated2);
  QCOMPARE(sidecarText(path("RAW/IMG_0003.xmp")).toUtf8(), edited);
  // One undo per run.
  QCOMPARE(runs.undoState(), RunController::UndoState::none);
}

// Provides main; the moc output follows for the Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(ContentViewTest)
#include "content_view_test.moc"
