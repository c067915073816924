/*
 * Sends drags, drops and clicks to a DropAreaView in a window and checks what it emits, what it
 * shows and what it answers the drag source. Fixture supplies the window, a temporary folder tree
 * and a scripted folder panel. It also plays the owner: a folder emitted through folderSelected is
 * recorded and handed back through setFolder, and that is how the texts in the box come to follow
 * a drop. An outcome can be seen in three places: the event's acceptance and action, the error
 * line under the box, and the border, whose colour fades and so has to be waited for.
 */
#include "support/counting_intake_platform.h"
#include "gui/intake/drop_area_box.h"
#include "gui/intake/drop_area_view.h"
#include "gui/views/elided_line.h"
#include "gui/views/folder_icon.h"
#include "gui/views/visual_vocabulary.h"
#include "widget_test_support.h"

#include <QDir>
#include <QLabel>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sys/stat.h>

using namespace quillmere;
using namespace quillmere::testing;

namespace {

// The box is expected to span this width in full.
constexpr int kWidth = 480;

// What the area told the source.
struct Answer {
  bool accepted;
  // Read back from the event after delivery. It carries meaning only when the event was accepted.
  Qt::DropAction action;
};

// One drop area in a window, with a real folder tree to drop and a panel
// that answers what the test tells it to.
struct Fixture {
  // The lambdas below capture this, so a Fixture has to stay at the address where it was built.
  Fixture() : view(new DropAreaView("Selects", "Drop your selects folder here")) {
    QDir(folders.path()).mkpath("Shoot/Selects");
    QDir(folders.path()).mkpath("Shoot/RAW");
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // test drops it.
    std::ofstream(QFile::encodeName(filePath()).toStdString()) << "jpeg";
    // With the view as context, the connection ends when the view is destroyed.
    QObject::connect(view, &DropAreaView::folderSelected, view, [this](const FileURL& folder) {
      chosen << QString::fromStdString(folder.path());
      // The owner stores the folder and hands it back, as the window does.
      view->setFolder(folder);
    });
    // An answer without a value stands for a panel the user cancelled.
    view->setFolderPanel([this] {
      ++panelsShown;
      return panelAnswer;
    });
    window = host(view, kWidth);
  }

  // Only builds the path and checks nothing, so a name such as "Gone" yields a folder that does
  // not exist.
  QString folderPath(const QString& name) const { return folders.filePath("Shoot/" + name); }
  QString filePath() const { return folders.filePath("IMG_0001.jpg"); }
  QUrl folderUrl(const QString& name) const { return QUrl::fromLocalFile(folderPath(name)); }
  // Taken in the view's coordinates but used as a window position by the senders below, so the
  // view has to lie at the window's origin.
  QPoint boxCentre() const { return view->box()->geometry().center(); }
  // Close to the top left corner and above the box, so it hits the area but not the box.
  QPoint headingPoint() const { return QPoint(4, 4); }

  bool dropAt(QPoint at, const QList<QUrl>& urls) { return drop(window.get(), at, urls); }
  // One drag event over the box, as the platform delivers it to the window.
  template <class Event>
  Answer send(const QMimeData* data, Qt::DropActions offered,
              Qt::KeyboardModifiers keys = Qt::NoModifier) {
    // Enter, move and drop events share these five leading constructor arguments, which is what
    // lets one template serve them.
    Event event(boxCentre(), offered, data, Qt::LeftButton, keys);
    // Sent to the QWindow, so Qt's own dispatch finds the widget under the point. Delivery is
    // synchronous: the answer is in the event when the call returns.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    return {event.isAccepted(), event.dropAction()};
  }
  void clickAt(QPoint at) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at); }
  // Finds the first QLabel below the view. Another QLabel placed ahead of the error line would be
  // returned in its stead.
  QLabel* errorLine() const { return view->findChild<QLabel*>(); }

  // Declared first and so destroyed last: the folder tree outlives the window that may still show
  // it.
  QTemporaryDir folders;
  DropAreaView* view;
  std::unique_ptr<QWidget> window;
  // The paths of the emitted folders in order. A refused drop must leave it as it was.
  QStringList chosen;
  // Tells a click that opened no panel from one whose panel was cancelled.
  int panelsShown = 0;
  std::optional<QUrl> panelAnswer;
};

// The grey of the box's top border, where the 1-pixel line lies over the faint fill.
int borderGrey(const DropAreaView* view) {
  // The cast is there because seen takes a pointer to a non-const widget.
  const QImage image = seen(const_cast<DropAreaBox*>(view->box()));
  // The middle of the top row keeps clear of the corners.
  return qGray(image.pixel(image.width() / 2, 0));
}

} // namespace

// Qt Test finds the slots by name through the meta-object. A table is tied to its test by the
// _data suffix alone, so renaming one of a pair without the other leaves the test without its
// rows.
class DropAreaViewTest : public QObject {
  Q_OBJECT

private slots:
  void emptyAreaShowsExactlyThreeTextsInABoxAtLeast76High();
  void droppingOneFolderPassesItOnAndShowsItsNameAndPath();
  void refusedDropsShowTheirSentenceUnderTheUnchangedBox_data();
  void refusedDropsShowTheirSentenceUnderTheUnchangedBox();
  void folderAfterARefusalRemovesTheErrorLine();
  void dropIsAnsweredWithAnActionTheSourceOffers_data();
  void dropIsAnsweredWithAnActionTheSourceOffers();
  void modifierChangedOverTheAreaIsAnsweredAnew();
  void hoverEndsWithEveryOutcome_data();
  void hoverEndsWithEveryOutcome();
  void namesArriveByteForByte_data();
  void namesArriveByteForByte();
  void fileURLsOfThisMachineOnlyAreLocations_data();
  void fileURLsOfThisMachineOnlyAreLocations();
  void surplusFoldersAreRefusedUnderTheBox();
  void dragOfURLsHighlightsTheBorderAndFadesBack();
  void dragOverTheHeadingCountsAsOverTheBox();
  void clickAnywhereOpensThePanel_data();
  void clickAnywhereOpensThePanel();
  void cancelledPanelChangesNothing();
  void pathsInTheHomeFolderStartWithTilde_data();
  void pathsInTheHomeFolderStartWithTilde();
  void longPathAndNameAreShortenedInTheMiddle();
  void longErrorWrapsAndTheBoxKeepsItsSize();
  void leavingTheScreenGivesBackTheGrant();
  void paletteChangeRecoloursTheBorder();
};

void DropAreaViewTest::emptyAreaShowsExactlyThreeTextsInABoxAtLeast76High() {
  Fixture f;
  QCOMPARE(f.view->nameLineText(), QStringLiteral("Drop your selects folder here"));
  QCOMPARE(f.view->pathLineText(), QStringLiteral("or click to choose"));
  // The displayed text may be shortened to fit; equality with the full text shows that it fits at
  // this width.
  QCOMPARE(f.view->box()->nameLine()->displayedText(),
           QStringLiteral("Drop your selects folder here"));
  QVERIFY(f.view->box()->pathLine()->isMuted());
  // The error line exists from the start and is merely hidden, so errorLine() has something to
  // return here.
  QVERIFY(!f.errorLine()->isVisible());
  QVERIFY(!f.view->box()->folderIcon()->isFilled());
  QCOMPARE(f.view->box()->height(), 76);
  QCOMPARE(f.view->box()->width(), kWidth);
  QCOMPARE(f.view->borderColor(), hairline(f.view->palette()));
  // Faint fill under a hairline over white: 255 * 0.975 * 0.86.
  QVERIFY(qAbs(borderGrey(f.view) - 214) <= 2);
}

void DropAreaViewTest::droppingOneFolderPassesItOnAndShowsItsNameAndPath() {
  Fixture f;
  QVERIFY(f.dropAt(f.boxCentre(), {f.folderUrl("Selects")}));
  QCOMPARE(f.chosen, QStringList{f.folderPath("Selects")});
  QCOMPARE(f.view->box()->nameLine()->displayedText(), QStringLiteral("Selects"));
  // Holds while the temporary folder lies outside the user's home folder, as a path inside it
  // would start with a tilde.
  QCOMPARE(f.view->pathLineText(), f.folderPath("Selects"));
  QVERIFY(f.view->box()->folderIcon()->isFilled());
  QVERIFY(!f.errorLine()->isVisible());
  QVERIFY(!f.view->state().isTargeted);
  // Without a sandbox no grant is held.
  QVERIFY(!f.view->state().scopedFolder);
}

// The first column picks the drop: texts containing "://" are used as the URL itself, the others
// name a case the test builds.
void DropAreaViewTest::refusedDropsShowTheirSentenceUnderTheUnchangedBox_data() {
  QTest::addColumn<QString>("what");
  QTest::addColumn<QString>("message");
  QTest::newRow("two folders") << "two folders"
                               << "Drop one folder at a time.";
  QTest::newRow("a file") << "file"
                          << "Please choose a folder, rather than a file or app.";
  // Locations of another scheme, as a browser hands over a web link and a file
  // manager a network share it shows but has not mounted, or its trash.
  QTest::newRow("a web link") << "https://example.com/shoot/"
                              << "Please drop a folder from your file manager.";
  // Shared by the rows whose location is one a file manager can show, in contrast to the web link
  // above.
  const QString notHere = "Please choose a folder on this computer's disks, not one in the trash "
                          "or on a network location.";
  QTest::newRow("a windows share") << "smb://nas.local/photos/2024/" << notHere;
  QTest::newRow("an ssh location") << "sftp://anna@studio/home/anna/raw/" << notHere;
  QTest::newRow("nautilus's trash") << "trash:///Shoot" << notHere;
  QTest::newRow("recent files") << "recent:///6f3b1e9a" << notHere;
  // The scheme is file, but the host is another machine, so the row expects the sentence for
  // network locations.
  QTest::newRow("another machine's file") << "file://nas.local/photos/2024/" << notHere;
  // The path is on this computer but nothing is there, which is answered like a file.
  QTest::newRow("a vanished folder") << "vanished"
                                     << "Please choose a folder, rather than a file or app.";
}

void DropAreaViewTest::refusedDropsShowTheirSentenceUnderTheUnchangedBox() {
  QFETCH(QString, what);
  QFETCH(QString, message);
  Fixture f;
  // A folder is taken first, so that the refusal has a name, a path and a geometry it could
  // wrongly change.
  QVERIFY(f.dropAt(f.boxCentre(), {f.folderUrl("RAW")}));
  const QRect boxBefore = f.view->box()->geometry();

  QList<QUrl> urls;
  if (what == "two folders") {
    urls = {f.folderUrl("Selects"), f.folderUrl("RAW")};
  } else if (what == "file") {
    urls = {QUrl::fromLocalFile(f.filePath())};
  } else if (what.contains("://")) {
    urls = {QUrl(what)};
  } else {
    // The constructor makes only Selects and RAW, so this folder is missing.
    urls = {f.folderUrl("Gone")};
  }
  QVERIFY(!f.dropAt(f.boxCentre(), urls));

  // The one entry is the RAW folder from the setup; the refused drop has added none.
  QCOMPARE(f.chosen.size(), 1);
  QVERIFY(f.errorLine()->isVisible());
  QCOMPARE(f.errorLine()->text(), message);
  QCOMPARE(f.errorLine()->palette().color(QPalette::WindowText), redColor());
  QVERIFY(f.errorLine()->geometry().top() > boxBefore.bottom());
  QCOMPARE(f.view->box()->nameLine()->displayedText(), QStringLiteral("RAW"));
  QCOMPARE(f.view->pathLineText(), f.folderPath("RAW"));
  // The error line takes its room below the box, neither moving nor shrinking it.
  QCOMPARE(f.view->box()->geometry(), boxBefore);
}

void DropAreaViewTest::folderAfterARefusalRemovesTheErrorLine() {
  Fixture f;
  QVERIFY(!f.dropAt(f.boxCentre(), {QUrl::fromLocalFile(f.filePath())}));
  QVERIFY(f.errorLine()->isVisible());
  QVERIFY(f.dropAt(f.boxCentre(), {f.folderUrl("Selects")}));
  QVERIFY(!f.errorLine()->isVisible());
  // Only the second drop was emitted, the refused file was not.
  QCOMPARE(f.chosen.size(), 1);
}

// An int because the table columns hold ints; the tests turn them back into Qt::DropActions.
constexpr int kAllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

void DropAreaViewTest::dropIsAnsweredWithAnActionTheSourceOffers_data() {
  QTest::addColumn<int>("offered");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("answered");
  QTest::newRow("plain drag") << kAllActions << int(Qt::NoModifier) << int(Qt::CopyAction);
  // Qt sources (PCManFM-Qt, Dolphin) keep every action on offer and only
  // propose the modifier's one.
  QTest::newRow("Shift, Qt source") << kAllActions << int(Qt::ShiftModifier) << int(Qt::CopyAction);
  // GTK sources (Thunar, Nautilus) offer the modifier's action alone.
  QTest::newRow("Ctrl, GTK source: copy only")
      << int(Qt::CopyAction) << int(Qt::ControlModifier) << int(Qt::CopyAction);
  // Copy is not on offer, so answering with it would name an action the source never proposed.
  // Move is the one answer left.
  QTest::newRow("Shift, GTK source: move only")
      << int(Qt::MoveAction) << int(Qt::ShiftModifier) << int(Qt::MoveAction);
  QTest::newRow("Ctrl+Shift, GTK source: link only")
      << int(Qt::LinkAction) << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::LinkAction);
  // XdndActionAsk reaches Qt as Copy beside the source's action list.
  QTest::newRow("Alt, GTK source: ask")
      << kAllActions << int(Qt::AltModifier) << int(Qt::CopyAction);
  QTest::newRow("ask with nothing listed")
      << int(Qt::CopyAction) << int(Qt::AltModifier) << int(Qt::CopyAction);
  // Without copy, link goes before move. Move is thus the answer only where it stands alone, as in
  // the row for Shift with a GTK source.
  QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::NoModifier)
                                << int(Qt::LinkAction);
}

void DropAreaViewTest::dropIsAnsweredWithAnActionTheSourceOffers() {
  QFETCH(int, offered);
  QFETCH(int, modifiers);
  QFETCH(int, answered);
  Fixture f;
  const auto data = urlData({f.folderUrl("Selects")});
  const auto actions = Qt::DropActions(offered);
  const auto keys = Qt::KeyboardModifiers(modifiers);

  // The same offer goes through enter, move and drop in turn, and each event must answer it for
  // itself with the same action.
  const Answer enter = f.send<QDragEnterEvent>(data.get(), actions, keys);
  QVERIFY(enter.accepted);
  QCOMPARE(int(enter.action), answered);
  QVERIFY(f.view->state().isTargeted);
  const Answer move = f.send<QDragMoveEvent>(data.get(), actions, keys);
  QVERIFY(move.accepted);
  QCOMPARE(int(move.action), answered);
  // Over XDND Qt offers the drop only the action its last move accepted.
  const Answer drop = f.send<QDropEvent>(data.get(), Qt::DropAction(answered), keys);
  QVERIFY(drop.accepted);
  QCOMPARE(int(drop.action), answered);

  QCOMPARE(f.chosen, QStringList{f.folderPath("Selects")});
  QVERIFY(!f.errorLine()->isVisible());
  // The accepted drop must end the hover as well, since no leave event follows it here.
  QVERIFY(!f.view->state().isTargeted);
}

// After a single enter event, a run of moves changes the offer. Each move has to be judged by its
// own offer and not by the answer given before.
void DropAreaViewTest::modifierChangedOverTheAreaIsAnsweredAnew() {
  Fixture f;
  const auto data = urlData({f.folderUrl("Selects")});
  QCOMPARE(f.send<QDragEnterEvent>(data.get(), Qt::DropActions(kAllActions)).action,
           Qt::CopyAction);

  // One move: what the source offers, and the answer expected to it.
  struct Step {
    Qt::DropActions offered;
    bool accepted;
    Qt::DropAction answered;
  };
  // Shift pressed, then Ctrl added, then a source that offers nothing the area
  // can answer with, then every key let go.
  const Step steps[] = {{Qt::MoveAction, true, Qt::MoveAction},
                        {Qt::LinkAction, true, Qt::LinkAction},
                        {Qt::IgnoreAction, false, Qt::IgnoreAction},
                        {Qt::DropActions(kAllActions), true, Qt::CopyAction},
                        {Qt::MoveAction, true, Qt::MoveAction}};
  // The third step is refused and the fourth accepted again without a new enter event, so a
  // refusal must not end the drag for the area. The last step returns to move, which is the action
  // the drop below offers.
  for (const Step& step : steps) {
    const Answer move = f.send<QDragMoveEvent>(data.get(), step.offered);
    QCOMPARE(move.accepted, step.accepted);
    // For a refused move the action is left unchecked.
    if (step.accepted)
      QCOMPARE(move.action, step.answered);
    // The border promises exactly what the source was told.
    QCOMPARE(f.view->state().isTargeted, step.accepted);
  }
  const Answer drop = f.send<QDropEvent>(data.get(), Qt::MoveAction, Qt::ShiftModifier);
  QVERIFY(drop.accepted);
  QCOMPARE(drop.action, Qt::MoveAction);
  QCOMPARE(f.chosen, QStringList{f.folderPath("Selects")});
  QVERIFY(!f.view->state().isTargeted);
}

void DropAreaViewTest::hoverEndsWithEveryOutcome_data() {
  // Selects how the hover ends; the test sets up the matching drag from this text.
  QTest::addColumn<QString>("outcome");
  // An empty message means that the error line must stay hidden.
  QTest::addColumn<QString>("message");
  QTest::newRow("taken") << "taken"
                         << "";
  QTest::newRow("a file") << "file"
                          << "Please choose a folder, rather than a file or app.";
  QTest::newRow("two folders") << "two folders"
                               << "Drop one folder at a time.";
  QTest::newRow("no action to answer with") << "no action"
                                            << "Please drop a folder from your file manager.";
  // No sentence is expected although the drop is refused: a disabled area stays silent.
  QTest::newRow("the window became busy") << "busy"
                                          << "";
  QTest::newRow("the drag left") << "left"
                                 << "";
  QTest::newRow("the owner replaced the area") << "replaced"
                                               << "";
}

void DropAreaViewTest::hoverEndsWithEveryOutcome() {
  QFETCH(QString, outcome);
  QFETCH(QString, message);
  Fixture f;
  const QColor hair = hairline(f.view->palette());
  QList<QUrl> urls{f.folderUrl("Selects")};
  if (outcome == "file")
    urls = {QUrl::fromLocalFile(f.filePath())};
  if (outcome == "two folders")
    urls << f.folderUrl("RAW");
  const auto data = urlData(urls);
  // Accepted in every row, also for a file or for two folders. What the URLs point to is judged at
  // the drop, not on entering.
  QVERIFY(f.send<QDragEnterEvent>(data.get(), Qt::DropActions(kAllActions)).accepted);
  QVERIFY(f.view->state().isTargeted);

  // A replaced area still counts as having taken the drop, since it emitted the folder before it
  // went.
  const bool taken = outcome == "taken" || outcome == "replaced";
  if (outcome == "left") {
    dragLeave(f.window.get());
  } else {
    // Disabled only now, after the enter event, so the area is hovered when it becomes busy.
    if (outcome == "busy")
      f.view->setEnabled(false);
    // A hover that outlives the area must not reach it.
    bool replacedHoverSeen = false;
    if (outcome == "replaced") {
      // Runs during the emission and records whether the area was still highlighted, so the
      // highlight must be cleared before folderSelected is emitted. deleteLater lets the emission
      // finish; deleting the view at once would destroy the sender inside its own signal.
      QObject::connect(f.view, &DropAreaView::folderSelected, f.view, [&f, &replacedHoverSeen] {
        replacedHoverSeen = f.view->state().isTargeted;
        f.view->deleteLater();
      });
    }
    // IgnoreAction is zero, so this offers an empty set of actions.
    const Qt::DropActions offered =
        outcome == "no action" ? Qt::DropActions(Qt::IgnoreAction) : Qt::CopyAction;
    QCOMPARE(f.send<QDropEvent>(data.get(), offered).accepted, taken);
    QVERIFY(!replacedHoverSeen);
  }
  if (outcome == "replaced") {
    // The deferred deletion needs the event loop, which the retrying check keeps running. The
    // pointer f.view dangles afterwards, hence the return before the checks below.
    QTRY_VERIFY(f.window->findChild<DropAreaView*>() == nullptr);
    return;
  }
  QVERIFY(!f.view->state().isTargeted);
  // The state changes at once, but the colour fades, so this waits up to two seconds for it.
  QTRY_COMPARE_WITH_TIMEOUT(f.view->borderColor(), hair, 2000);
  QCOMPARE(f.errorLine()->isVisibleTo(f.window.get()), !message.isEmpty());
  if (!message.isEmpty())
    QCOMPARE(f.errorLine()->text(), message);
  QCOMPARE(f.chosen.size(), taken ? 1 : 0);
}

void DropAreaViewTest::namesArriveByteForByte_data() {
  QTest::addColumn<QByteArray>("name");
  // The byte 0xFF does not occur in UTF-8, so a detour through decoded text would lose it.
  QTest::newRow("Latin-1, not UTF-8") << QByteArray("Raw-\xff-latin1");
  QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 2026");
  // E2 82 begins a three-byte sequence whose last byte is missing.
  QTest::newRow("a broken UTF-8 sequence") << QByteArray("Shoot \xe2\x82");
  // Left unescaped, "#" would start a fragment, "?" a query and "%" an escape.
  QTest::newRow("characters URLs escape") << QByteArray("50% #1 ?x");
  QTest::newRow("a line break") << QByteArray("two\nlines");
}

void DropAreaViewTest::namesArriveByteForByte() {
  QFETCH(QByteArray, name);
  Fixture f;
  // Joined as bytes, because a QString cannot carry every one of these names unchanged.
  const QByteArray path = QFile::encodeName(f.folders.path()) + '/' + name;
  // The system call takes the bytes as they are, whereas QDir would want a QString.
  QVERIFY2(::mkdir(path.constData(), 0700) == 0, path.constData());
  std::string received;
  // A second handler keeps the std::string as emitted; the fixture's own list converts to QString
  // and could alter the bytes.
  QObject::connect(f.view, &DropAreaView::folderSelected, f.view,
                   [&received](const FileURL& folder) { received = folder.path(); });

  // What a file manager writes into text/uri-list: every byte that is not
  // plain ASCII percent-encoded.
  const QUrl url = QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
  // For the first row the URL ends in Raw-%FF-latin1, and the emitted path must hold the single
  // byte 0xFF again.
  QVERIFY(f.dropAt(f.boxCentre(), {url}));
  QCOMPARE(QByteArray::fromStdString(received), path);
  QVERIFY(!f.errorLine()->isVisible());
}

void DropAreaViewTest::fileURLsOfThisMachineOnlyAreLocations_data() {
  QTest::addColumn<QByteArray>("url");
  QTest::addColumn<bool>("isFileLocation");
  QTest::addColumn<QByteArray>("path");
  QTest::newRow("no host") << QByteArray("file:///srv/Raw-%FF") << true
                           << QByteArray("/srv/Raw-\xff");
  QTest::newRow("localhost") << QByteArray("file://localhost/srv/raw") << true
                             << QByteArray("/srv/raw");
  // The host name is read at run time, so the row fits whichever machine runs it.
  QTest::newRow("this machine") << ("file://" + QSysInfo::machineHostName().toUtf8() + "/srv/raw")
                                << true << QByteArray("/srv/raw");
  // The path is not compared in rows that are no file location, so it stays empty.
  QTest::newRow("another machine")
      << QByteArray("file://nas.local/srv/raw") << false << QByteArray();
  QTest::newRow("trash") << QByteArray("trash:///Shoot") << false << QByteArray();
}

void DropAreaViewTest::fileURLsOfThisMachineOnlyAreLocations() {
  QFETCH(QByteArray, url);
  QFETCH(bool, isFileLocation);
  QFETCH(QByteArray, path);
  // Parsed from the encoded form, so that %FF reaches droppedURL as an escape and not as decoded
  // text.
  const DroppedURL dropped = droppedURL(QUrl::fromEncoded(url));
  // Checked before the path, because fileURL() is dereferenced only for a location that is a file
  // URL.
  QCOMPARE(dropped.isFileURL(), isFileLocation);
  if (isFileLocation)
    QCOMPARE(QByteArray::fromStdString(dropped.fileURL()->path()), path);
}

void DropAreaViewTest::surplusFoldersAreRefusedUnderTheBox() {
  Fixture f;
  // Called directly, without any drop, so the refusal must show even though the area itself
  // received nothing.
  f.view->refuseSurplusFolders();
  QVERIFY(f.errorLine()->isVisible());
  QCOMPARE(f.errorLine()->text(),
           QStringLiteral("Please choose one selects folder and one RAW folder."));
  // The box still shows its prompt, as no folder was set.
  QCOMPARE(f.view->nameLineText(), QStringLiteral("Drop your selects folder here"));
  QVERIFY(f.chosen.isEmpty());
}

void DropAreaViewTest::dragOfURLsHighlightsTheBorderAndFadesBack() {
  Fixture f;
  const QColor hair = hairline(f.view->palette());
  const QColor primary = primaryColor(f.view->palette());

  // Carries plain text and no URLs, so the area must refuse it on entering and show no highlight.
  const auto text = std::make_unique<QMimeData>();
  text->setText("not a location");
  QVERIFY(!dragEnter(f.window.get(), f.boxCentre(), text.get()));
  QVERIFY(!f.view->state().isTargeted);

  const auto urls = urlData({f.folderUrl("Selects")});
  QVERIFY(dragEnter(f.window.get(), f.boxCentre(), urls.get()));
  QVERIFY(f.view->state().isTargeted);
  // The colour fades in rather than jumping.
  QVERIFY(f.view->borderColor() != primary);
  // The wait runs the event loop, which drives the fade to its end.
  QTRY_COMPARE_WITH_TIMEOUT(f.view->borderColor(), primary, 2000);
  // Reads the painted pixel as well, so a colour that changes without a repaint is noticed. In the
  // light palette the highlighted border comes out nearly black.
  QVERIFY(borderGrey(f.view) <= 10);

  dragLeave(f.window.get());
  QVERIFY(!f.view->state().isTargeted);
  QTRY_COMPARE_WITH_TIMEOUT(f.view->borderColor(), hair, 2000);
  // The same grey as in the empty area, so the fade must end exactly where it began.
  QVERIFY(qAbs(borderGrey(f.view) - 214) <= 2);
  QVERIFY(f.chosen.isEmpty());
}

void DropAreaViewTest::dragOverTheHeadingCountsAsOverTheBox() {
  Fixture f;
  const auto urls = urlData({f.folderUrl("Selects")});
  QVERIFY(dragEnter(f.window.get(), f.headingPoint(), urls.get()));
  QVERIFY(f.view->state().isTargeted);
  // Ends the first hover, so that the drop on the heading starts from an idle area.
  dragLeave(f.window.get());
  QVERIFY(f.dropAt(f.headingPoint(), {f.folderUrl("Selects")}));
  QCOMPARE(f.chosen.size(), 1);
}

// Each row names a different child or gap, since a child widget that swallowed the click would
// leave a dead spot in the area.
void DropAreaViewTest::clickAnywhereOpensThePanel_data() {
  QTest::addColumn<QString>("where");
  QTest::newRow("heading") << "heading";
  QTest::newRow("gap under the heading") << "gap";
  QTest::newRow("box, on the glyph") << "glyph";
  QTest::newRow("box, on the name") << "name";
  QTest::newRow("error line") << "error";
}

void DropAreaViewTest::clickAnywhereOpensThePanel() {
  QFETCH(QString, where);
  Fixture f;
  // A drop without any URL is refused. It brings up the error line, which gives the error row its
  // target and the click something to clear.
  QVERIFY(!f.dropAt(f.boxCentre(), {}));
  QVERIFY(f.errorLine()->isVisible());

  const DropAreaBox* box = f.view->box();
  // The heading is the default, so its row needs no branch below.
  QPoint at = f.headingPoint();
  if (where == "gap") {
    // Three pixels above the box, in the strip between it and the heading.
    at = QPoint(200, box->geometry().top() - 3);
  } else if (where == "glyph") {
    // The icon's geometry is relative to the box, so it has to be mapped into the view before the
    // click.
    at = box->mapTo(f.view, box->folderIcon()->geometry().center());
  } else if (where == "name") {
    at = box->mapTo(f.view, box->nameLine()->geometry().center());
  } else if (where == "error") {
    at = f.errorLine()->geometry().center();
  }
  f.panelAnswer = f.folderUrl("Selects");
  f.clickAt(at);
  // Exactly one panel: a click on a nested child must not be handled by the child and by the area.
  QCOMPARE(f.panelsShown, 1);
  QCOMPARE(f.chosen, QStringList{f.folderPath("Selects")});
  QVERIFY(!f.errorLine()->isVisible());
}

void DropAreaViewTest::cancelledPanelChangesNothing() {
  Fixture f;
  QVERIFY(!f.dropAt(f.boxCentre(), {QUrl("https://example.com/")}));
  // The panel has no answer set, so it counts as cancelled. The error of the earlier drop must
  // still stand afterwards.
  f.clickAt(f.boxCentre());
  QCOMPARE(f.panelsShown, 1);
  QVERIFY(f.chosen.isEmpty());
  QCOMPARE(f.errorLine()->text(), QStringLiteral("Please drop a folder from your file manager."));
  QVERIFY(f.errorLine()->isVisible());

  // A file chosen in the panel is refused like a dropped file.
  f.panelAnswer = QUrl::fromLocalFile(f.filePath());
  // The new refusal replaces the sentence left from the web link.
  f.clickAt(f.boxCentre());
  QCOMPARE(f.errorLine()->text(),
           QStringLiteral("Please choose a folder, rather than a file or app."));
}

void DropAreaViewTest::pathsInTheHomeFolderStartWithTilde_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("home");
  QTest::addColumn<QString>("shown");
  QTest::newRow("inside") << "/home/anna/Pictures/Shoot"
                          << "/home/anna"
                          << "~/Pictures/Shoot";
  QTest::newRow("home itself") << "/home/anna"
                               << "/home/anna"
                               << "~";
  QTest::newRow("elsewhere") << "/srv/photos"
                             << "/home/anna"
                             << "/srv/photos";
  // The home path is a plain text prefix here but does not end at a slash, so it must not be
  // shortened to "~bel/x".
  QTest::newRow("sibling with the same start") << "/home/annabel/x"
                                               << "/home/anna"
                                               << "/home/annabel/x";
}

void DropAreaViewTest::pathsInTheHomeFolderStartWithTilde() {
  QFETCH(QString, path);
  QFETCH(QString, home);
  QFETCH(QString, shown);
  // Given an explicit home folder, the function is checked apart from the user who runs the test.
  QCOMPARE(abbreviatingWithTilde(path, home), shown);

  // The view uses the running user's home folder.
  Fixture f;
  f.view->setFolder(FileURL::fromPath(QDir::homePath().toStdString()));
  QCOMPARE(f.view->pathLineText(), QStringLiteral("~"));
  // Nothing here creates this folder: setFolder has to show the path whether or not it exists.
  f.view->setFolder(FileURL::fromPath((QDir::homePath() + "/Pictures/Shoot").toStdString()));
  QCOMPARE(f.view->box()->pathLine()->displayedText(), QStringLiteral("~/Pictures/Shoot"));
}

void DropAreaViewTest::longPathAndNameAreShortenedInTheMiddle() {
  Fixture f;
  const QString name = "Hochzeit Anna und Benedikt in der Toskana zweite Kamera unbearbeitet";
  const QString path = "/srv/archive/clients/2026/a very long folder name in the middle/" + name;
  f.view->setFolder(FileURL::fromPath(path.toStdString()));
  // Lets pending layout work run first, because the shortening depends on the final width.
  QCoreApplication::processEvents();
  const QString shownPath = f.view->box()->pathLine()->displayedText();
  // U+2026 is the ellipsis. Together with the checks on both ends it places the cut in the middle.
  QVERIFY(shownPath.contains(QChar(0x2026)));
  QVERIFY(shownPath.startsWith("/srv/archive"));
  QVERIFY(shownPath.endsWith("unbearbeitet"));
  const QString shownName = f.view->box()->nameLine()->displayedText();
  QVERIFY(shownName.contains(QChar(0x2026)));
  QVERIFY(shownName.startsWith("Hochzeit"));
  QVERIFY(shownName.endsWith("unbearbeitet"));
}

void DropAreaViewTest::longErrorWrapsAndTheBoxKeepsItsSize() {
  Fixture f;
  // Half the usual width, so that the refusal sentence no longer fits on one line.
  f.window->resize(240, 600);
  QCoreApplication::processEvents();
  QVERIFY(!f.dropAt(f.boxCentre(), {QUrl::fromLocalFile(f.filePath())}));
  QCoreApplication::processEvents();
  const int oneLine = QFontMetrics(detailFont()).lineSpacing();
  // Two lines of text, less a pixel for rounding: with a line spacing of 16 the label must be at
  // least 31 high.
  QVERIFY2(f.errorLine()->height() >= 2 * oneLine - 1,
           qPrintable(QString::number(f.errorLine()->height())));
  QCOMPARE(f.view->box()->height(), 76);
}

void DropAreaViewTest::leavingTheScreenGivesBackTheGrant() {
  Fixture f;
  auto platform = std::make_unique<CountingIntakePlatform>();
  // Taken before the move, and usable afterwards only while the view keeps that same platform
  // alive.
  CountingIntakePlatform* grants = platform.get();
  // Registered under the very path the drop will deliver, so that the platform knows the folder.
  grants->add(f.folderPath("Selects").toStdString(), CountingIntakePlatform::Kind::Folder);
  f.view->setIntakePlatform(std::move(platform));

  QVERIFY(f.dropAt(f.boxCentre(), {f.folderUrl("Selects")}));
  QCOMPARE(grants->heldTotal(), 1);
  // Hiding the window is enough to release the grant; the area itself lives on.
  f.window->hide();
  QCOMPARE(grants->heldTotal(), 0);
  QVERIFY(!f.view->state().scopedFolder);
  // Given back exactly once, not a second time for the same grant.
  QCOMPARE(grants->stopCalls, 1);

  // An area destroyed while it holds a grant gives it back as well.
  auto other = std::make_unique<DropAreaView>("RAW library", "Drop your RAW folder here");
  auto otherPlatform = std::make_unique<CountingIntakePlatform>();
  int stillHeld = 0;
  // The platform belongs to the area and dies with it, so heldTotal() could not be asked after the
  // reset. The count is therefore kept in a variable of the test.
  otherPlatform->heldOutside = &stillHeld;
  otherPlatform->add("/shoot/raw", CountingIntakePlatform::Kind::Folder);
  other->setIntakePlatform(std::move(otherPlatform));
  // The test creates no such folder on disk; the path matches the one added to the platform above.
  other->setFolderPanel([] { return QUrl::fromLocalFile("/shoot/raw"); });
  other->show();
  // This area is a window of its own, so the click goes to the widget itself, at the same corner
  // as headingPoint().
  QTest::mouseClick(other.get(), Qt::LeftButton, {}, QPoint(4, 4));
  QCOMPARE(stillHeld, 1);
  other.reset();
  QCOMPARE(stillHeld, 0);
}

void DropAreaViewTest::paletteChangeRecoloursTheBorder() {
  Fixture f;
  // Set on the window and not on the view, so the change has to reach the area by inheritance.
  f.window->setPalette(darkPalette());
  QCoreApplication::processEvents();
  // rgb() leaves out the alpha value, so only the colour channels of the translucent hairline are
  // compared.
  QCOMPARE(f.view->borderColor().rgb(), QColor(Qt::white).rgb());
  // White hairline over white faint fill over the dark window: lighter than the window.
  QVERIFY(borderGrey(f.view) > 45);
}

// Supplies main() with an application object for the widgets. The include after it brings in the
// meta-object code, needed here because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DropAreaViewTest)
#include "drop_area_view_test.moc"
