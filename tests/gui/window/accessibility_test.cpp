// What a screen reader sees of the window, read through Qt's accessibility
// interfaces (the same ones the AT-SPI bridge serves) in each of its states.

#include "content_view_fixture.h"
#include "gui/window/content_view.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace quillmere;
using namespace quillmere::testing;

namespace {

// A plain copy of what one accessible object reported, so the checks run over a fixed list instead
// of live interfaces. The depth is 0 for the root and grows by one with each level below it.
struct Node {
  QAccessible::Role role;
  QString name;
  QString description;
  QAccessible::State state;
  int depth;
};

// The tree below the view as an assistive technology walks it: child by
// child, checking on the way that each child names its parent and index.
void collect(QAccessibleInterface* iface, int depth, QList<Node>& nodes) {
  // The parent goes in before its children, so the list is in reading order from the top down, and
  // a search from the front meets an outer part before anything inside it.
  nodes.append({iface->role(), iface->text(QAccessible::Name),
                iface->text(QAccessible::Description), iface->state(), depth});
  for (int index = 0; index < iface->childCount(); ++index) {
    QAccessibleInterface* child = iface->child(index);
    // A failed check returns from this call only. The failure stays recorded, and the caller's
    // loop goes on with the next sibling.
    QVERIFY2(child != nullptr, qPrintable(iface->text(QAccessible::Name)));
    // The objects are compared rather than the interface pointers, because what matters is that
    // both stand for the same object.
    QCOMPARE(child->parent()->object(), iface->object());
    QCOMPARE(iface->indexOfChild(child), index);
    collect(child, depth + 1, nodes);
  }
}

QList<Node> treeOf(QWidget* root) {
  QList<Node> nodes;
  collect(QAccessible::queryAccessibleInterface(root), 0, nodes);
  return nodes;
}

// Role and name both have to fit, since one name can occur in two roles: after a match "Matched
// RAWs" is a heading and also a list. The result points into the given list, so that list has to
// outlive it unchanged.
const Node* find(const QList<Node>& nodes, QAccessible::Role role, const QString& name) {
  for (const Node& node : nodes)
    if (node.role == role && node.name == name)
      return &node;
  return nullptr;
}

// Looks at the name alone, so that a part which should be absent is caught in whatever role it
// turns up.
bool hasName(const QList<Node>& nodes, const QString& name) {
  return std::any_of(nodes.begin(), nodes.end(),
                     [&name](const Node& node) { return node.name == name; });
}

struct Expected {
  QAccessible::Role role;
  QString name;
  // Written as {} in the table it is a null string and skips the comparison. A "%1" in it stands
  // for the test folder.
  QString description; // compared when not null
  bool enabled = true;
};

using Setup = std::function<void(ContentView&, const QString& dir)>;
using Checks = std::function<void(const QList<Node>&, const QString& dir)>;

} // namespace

// Qt Test stores table cells by meta type, so the column types are declared ahead of their use in
// addColumn and QFETCH. The macro specializes a Qt template and therefore stands outside the
// namespace above.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(QList<Expected>)
Q_DECLARE_METATYPE(QStringList)

class AccessibilityTest : public QObject, ContentViewFixture {
  Q_OBJECT

private slots:
  // Qt Test calls these two around each test function, and around each row of a data-driven one,
  // so no row sees the window of the row before.
  void init();
  void cleanup();

  // Qt Test pairs a test with its table by the _data suffix, so the two have to be renamed
  // together.
  void treeNamesEveryPartInEachState_data();
  void treeNamesEveryPartInEachState();
  void starsAreOneCheckedRadioButtonInARatingGroup_data();
  void starsAreOneCheckedRadioButtonInARatingGroup();
  void applyIsNamedWithItsWholeMeaning_data();
  void applyIsNamedWithItsWholeMeaning();
  void dropAreaPressOpensTheFolderPanel();
};

namespace {

void chooseBoth(ContentView& view, const QString& dir) {
  dropPath(dropArea(&view, "Selects"), dir + "/Selects");
  dropPath(dropArea(&view, "RAW library"), dir + "/RAW");
}

// Both folders come first because the button stays disabled until it has them. Waiting for the run
// means that the caller reads the window with its results in place.
void match(ContentView& view, const QString& dir) {
  chooseBoth(view, dir);
  matchButton(&view)->click();
  QVERIFY(waitForRun(&view));
}

} // namespace

void AccessibilityTest::init() {
  setUpWindowFixture();
  // A check that fails within the setup ends only the setup call, so the outcome is asked for here
  // before files are written into a folder that may not be there.
  if (QTest::currentTestFailed())
    return;
  // Seven selects against five RAWs: A to E each have a partner, B through its "-Edit" copy, while
  // F and G have none. The table's "5 matched" and "2 not found" rest on this list.
  for (const char* name : {"Selects/A.jpg", "Selects/B-Edit.jpg", "Selects/C.jpg", "Selects/D.jpg",
                           "Selects/E.jpg", "Selects/F.jpg", "Selects/G.jpg", "RAW/day1/A.CR2",
                           "RAW/day1/B.NEF", "RAW/day2/C.CR2", "RAW/day2/D.ARW", "RAW/E.DNG"})
    touch(path(name));
}

void AccessibilityTest::cleanup() { tearDownWindowFixture(); }

void AccessibilityTest::treeNamesEveryPartInEachState_data() {
  QTest::addColumn<Setup>("setup");
  QTest::addColumn<QList<Expected>>("expected");
  QTest::addColumn<QStringList>("absent");

  using R = QAccessible::Role;
  const QList<Expected> header = {
      {R::StaticText, "Quillmere", {}},
      {R::StaticText, "Beta 1.0", {}},
      {R::StaticText, "Match your selects to their RAWs.", {}},
  };
  // Names that belong to a finished match. In the states without one they must be missing
  // altogether, "0 matched" included, so an empty result is not read out as a real one.
  const QStringList results = {"Rating", "1 star", "Matched RAWs", "Not found", "0 matched"};

  QTest::newRow("empty") << Setup([](ContentView&, const QString&) {})
                         << (header + QList<Expected>{
                                          {R::Button, "Selects",
                                           "Drop your selects folder here, or click to choose"},
                                          {R::Button, "RAW library",
                                           "Drop your RAW folder here, or click to choose"},
                                          {R::Button, "Match selects", {}, false},
                                      })
                         << results;
  // The table is built before init runs for a row, so the folder is left as "%1" and filled in
  // when the row is checked.
  QTest::newRow("ready") << Setup(chooseBoth)
                         << (header + QList<Expected>{
                                          {R::Button, "Selects", "Selects, %1/Selects"},
                                          {R::Button, "RAW library", "RAW, %1/RAW"},
                                          {R::Button, "Match selects", {}},
                                      })
                         << results;
  // One star is the choice before any star is clicked, hence "Apply 1 star". The list items are
  // samples from both lists: A.CR2 and E.DNG matched, F.jpg not found.
  QTest::newRow("matched") << Setup(match)
                           << (header + QList<Expected>{
                                            {R::Button, "Selects", "Selects, %1/Selects"},
                                            {R::Button, "RAW library", "RAW, %1/RAW"},
                                            {R::Button, "Match selects", {}},
                                            {R::StaticText, "5 matched", {}},
                                            {R::StaticText, "2 not found", {}},
                                            {R::Grouping, "Rating", {}},
                                            {R::Button, "Apply 1 star to 5 RAWs", {}},
                                            {R::StaticText, "Matched RAWs", {}},
                                            {R::StaticText, "Not found", {}},
                                            {R::List, "Matched RAWs", {}},
                                            {R::List, "Not found", {}},
                                            {R::ListItem, "A.CR2", {}},
                                            {R::ListItem, "E.DNG", {}},
                                            {R::ListItem, "F.jpg", {}},
                                        })
                           << QStringList{"0 matched"};
  QTest::newRow("refused")
      << Setup([](ContentView& view, const QString& dir) {
           dropPath(dropArea(&view, "Selects"), dir + "/Selects");
           // A file dropped where a folder is wanted brings the refusal. The area's description
           // then starts with the refusal and ends with the usual prompt, and Match stays disabled
           // for want of a second folder.
           dropPath(dropArea(&view, "RAW library"), dir + "/RAW/E.DNG");
         })
      << (header + QList<Expected>{
                       {R::Button, "Selects", "Selects, %1/Selects"},
                       {R::Button, "RAW library",
                        "Please choose a folder, rather than a file or app. Drop your RAW folder "
                        "here, or click to choose"},
                       {R::Notification, "Please choose a folder, rather than a file or app.", {}},
                       {R::Button, "Match selects", {}, false},
                   })
      << results;
}

void AccessibilityTest::treeNamesEveryPartInEachState() {
  QFETCH(Setup, setup);
  QFETCH(QList<Expected>, expected);
  QFETCH(QStringList, absent);
  openView();
  setup(*m_view, m_dir->path());

  // Taken once, after the setup has finished: the wanted and the absent names are judged on the
  // same snapshot.
  const QList<Node> tree = treeOf(m_view.get());
  for (const Expected& part : expected) {
    const Node* node = find(tree, part.role, part.name);
    QVERIFY2(node != nullptr, qPrintable(part.name));
    if (!part.description.isNull())
      QCOMPARE(node->description, QString(part.description).replace("%1", m_dir->path()));
    QCOMPARE(!node->state.disabled, part.enabled);
    QVERIFY2(!node->state.invisible, qPrintable(part.name));
  }
  for (const QString& name : absent)
    QVERIFY2(!hasName(tree, name), qPrintable(name));

  // Both drop areas are buttons the keyboard reaches, with nothing inside
  // them read twice; only a refusal is there too, as a notification that is
  // read out when it appears.
  for (const char* title : {"Selects", "RAW library"}) {
    DropAreaView* view = dropArea(m_view.get(), title);
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(view);
    QVERIFY(area->state().focusable);
    // In the refused row this gives 1 for the RAW library and 0 for Selects; in the other rows
    // both areas have no children.
    QCOMPARE(area->childCount(), view->state().dropError ? 1 : 0);
    if (view->state().dropError) {
      QCOMPARE(area->child(0)->role(), QAccessible::Notification);
      QCOMPARE(area->child(0)->text(QAccessible::Name), view->errorText());
    }
  }
  // No part of the tree is hidden: what is not shown is not listed.
  for (const Node& node : tree)
    QVERIFY2(!node.state.invisible, qPrintable(node.name));
}

void AccessibilityTest::starsAreOneCheckedRadioButtonInARatingGroup_data() {
  QTest::addColumn<int>("rating");
  for (int rating = 1; rating <= 5; ++rating)
    QTest::addRow("%d", rating) << rating;
}

void AccessibilityTest::starsAreOneCheckedRadioButtonInARatingGroup() {
  QFETCH(int, rating);
  openView();
  match(*m_view, m_dir->path());
  starButton(m_view.get(), rating)->click();

  QAccessibleInterface* group = nullptr;
  for (QWidget* widget : m_view->findChildren<QWidget*>()) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // The group is known only by its role and name, so every widget below the view is asked for
    // its interface.
    if (iface->role() == QAccessible::Grouping && iface->text(QAccessible::Name) == "Rating")
      group = iface;
  }
  QVERIFY(group != nullptr);
  QCOMPARE(group->childCount(), 5);
  const QStringList names = {"1 star", "2 stars", "3 stars", "4 stars", "5 stars"};
  for (int index = 0; index < 5; ++index) {
    QAccessibleInterface* star = group->child(index);
    QCOMPARE(star->role(), QAccessible::RadioButton);
    QCOMPARE(star->text(QAccessible::Name), names[index]);
    QVERIFY(star->state().checkable);
    // The state flag is a one-bit integer field, so it is cast to compare as a bool. With a rating
    // of 3, index 2 alone must be checked.
    QCOMPARE(bool(star->state().checked), index + 1 == rating);
  }
  // Pressing a star through the interface chooses it.
  const int other = rating == 5 ? 2 : 5;
  // A rating of 5 presses star 2 and any other rating presses star 5, so the press has to move the
  // choice. The child index is one less than the star.
  group->child(other - 1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCOMPARE(m_view->workspace().selectedRating(), other);
  QVERIFY(group->child(other - 1)->state().checked);
  QVERIFY(!group->child(rating - 1)->state().checked);
}

void AccessibilityTest::applyIsNamedWithItsWholeMeaning_data() {
  QTest::addColumn<int>("rating");
  QTest::addColumn<QStringList>("raws");
  QTest::addColumn<QString>("name");
  // The rows cover singular and plural on both sides: "1 star" with "3 RAWs", then "3 stars" with
  // "1 RAW".
  QTest::newRow("one star, several RAWs")
      << 1 << QStringList{"A", "B", "C"} << "Apply 1 star to 3 RAWs";
  QTest::newRow("three stars, one RAW") << 3 << QStringList{"A"} << "Apply 3 stars to 1 RAW";
  QTest::newRow("five stars") << 5 << QStringList{"A", "B"} << "Apply 5 stars to 2 RAWs";
}

void AccessibilityTest::applyIsNamedWithItsWholeMeaning() {
  QFETCH(int, rating);
  QFETCH(QStringList, raws);
  QFETCH(QString, name);
  // A folder of its own, because init has already filled the fixture's folder with other names
  // that would change the count of RAWs.
  QTemporaryDir dir;
  for (const QString& raw : raws) {
    touch(dir.filePath("Selects/" + raw + ".jpg"));
    touch(dir.filePath("RAW/" + raw + ".CR2"));
  }
  openView();
  match(*m_view, dir.path());
  starButton(m_view.get(), rating)->click();
  QAccessibleInterface* apply = QAccessible::queryAccessibleInterface(applyButton(m_view.get()));
  QCOMPARE(apply->role(), QAccessible::Button);
  QCOMPARE(apply->text(QAccessible::Name), name);
}

void AccessibilityTest::dropAreaPressOpensTheFolderPanel() {
  openView();
  DropAreaView* selects = dropArea(m_view.get(), "Selects");
  int asked = 0;
  // Stands in for the real folder dialog and answers with the Selects folder made by init. It
  // captures the counter by reference, so it may run only while this function does.
  selects->setFolderPanel([&] {
    ++asked;
    return std::optional<QUrl>(QUrl::fromLocalFile(path("Selects")));
  });
  QAccessibleInterface* area = QAccessible::queryAccessibleInterface(selects);
  QVERIFY(area->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  area->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Keeps the event loop going until the panel has been asked, so the press may take effect after
  // doAction has returned. The count must be exactly one.
  QTRY_COMPARE(asked, 1);
  QVERIFY(m_view->workspace().selectsFolder().has_value());
}

// Supplies main for this test program. The moc output is included below because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
