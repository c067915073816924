/*
 * Tests the count with its label and the scrolling list of file names by hosting real widgets and
 * measuring their geometry and drawn pixels. Small helpers make numbered names, locate a row in
 * the list view and read the darkest grey of an area, so that muted and unmuted text can be told
 * apart by thresholds. Full text is below 80, dimmed text above 90, and an area where nothing is
 * drawn reads 255. Events are processed before pixels or positions are read again after a change.
 */
#include "gui/views/file_list.h"
#include "gui/views/file_name_model.h"
#include "gui/views/heading_label.h"
#include "gui/views/stat.h"
#include "gui/views/tabular_text.h"
#include "gui/views/visual_vocabulary.h"
#include "widget_test_support.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <cmath>

using namespace quillmere;
using namespace quillmere::testing;

namespace {

// Counts from 1 and pads to four digits, so rawNames(2) gives IMG_0001.CR3 and IMG_0002.CR3.
QStringList rawNames(int count) {
  QStringList names;
  for (int i = 1; i <= count; ++i) {
    names << QStringLiteral("IMG_%1.CR3").arg(i, 4, 10, QLatin1Char('0'));
  }
  return names;
}

int inkOf(QWidget* widget) {
  return darkestGrey(seen(widget), widget->rect());
}

// Where the list draws \p row, in the list view's own coordinates.
QRect rowRect(const FileList* list, int row) {
  const QListView* view = list->listView();
  // visualRect answers in viewport coordinates and takes scrolling into account, so the result
  // holds only until the next scroll or layout.
  const QRect inViewport = view->visualRect(list->model()->index(row));
  return {view->viewport()->mapTo(view, inViewport.topLeft()), inViewport.size()};
}

int rowInk(FileList* list, int row) {
  QListView* view = list->listView();
  // A row can lie partly or wholly outside the visible region, so the rectangle is clipped to the
  // view before its pixels are read.
  return darkestGrey(seen(view), rowRect(list, row).intersected(view->rect()));
}

// Rounded up because rows take whole pixels while the font's height may be fractional.
int detailLineHeight() {
  return static_cast<int>(std::ceil(QFontMetricsF(detailFont()).height()));
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class StatFileListTest : public QObject {
  Q_OBJECT

private slots:
  void statWritesTheCountInDecimalWithoutGrouping_data();
  void statWritesTheCountInDecimalWithoutGrouping();
  void statsWithDifferentCountsKeepDigitsEqualWidth();
  void statStacksCountOverLabelAndDimsBothWhenMuted();
  void emptyFileListShowsHeadingAndAnEmptyRegion();
  void longFileListScrollsInsideAtMost140PixelsUnderAFixedHeading();
  void regionAsksForTheHeightOfItsRowsUpTo140();
  void longNameIsShortenedInTheMiddle();
  void mutedFileListDimsHeadingAndRows();
};

void StatFileListTest::statWritesTheCountInDecimalWithoutGrouping_data() {
  // Column names and types must match the QFETCH lines of the test exactly, hence the explicit
  // qint64 in each row.
  QTest::addColumn<qint64>("value");
  QTest::addColumn<QString>("shown");
  QTest::newRow("zero") << qint64(0) << "0";
  QTest::newRow("five digits") << qint64(12345) << "12345";
  QTest::newRow("million") << qint64(1000000) << "1000000";
  QTest::newRow("negative") << qint64(-42) << "-42";
}

void StatFileListTest::statWritesTheCountInDecimalWithoutGrouping() {
  QFETCH(qint64, value);
  QFETCH(QString, shown);
  Stat stat(value, "Matched", false);
  QCOMPARE(stat.valueText(), shown);
  QCOMPARE(stat.labelText(), QStringLiteral("MATCHED"));
}

void StatFileListTest::statsWithDifferentCountsKeepDigitsEqualWidth() {
  Stat ones(11111, "Matched", false);
  Stat eights(88888, "Not found", true);
  Stat mixed(12345, "Matched", false);
  // Ones are narrower than eights in many fonts, so equal widths show that each digit gets the
  // same cell. The second count is muted, which must not change the width either.
  QCOMPARE(ones.valueView()->sizeHint().width(), eights.valueView()->sizeHint().width());
  QCOMPARE(ones.valueView()->sizeHint().width(), mixed.valueView()->sizeHint().width());
  // Guards against a fixed width, which would pass the comparisons above: a second digit must
  // still widen the count.
  QVERIFY(Stat(1, "x", false).valueView()->sizeHint().width() <
          Stat(11, "x", false).valueView()->sizeHint().width());
}

void StatFileListTest::statStacksCountOverLabelAndDimsBothWhenMuted() {
  auto* matched = new Stat(12, "Matched", false);
  auto* notFound = new Stat(3, "Not found", true);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  // Top alignment keeps each block at its own height; adding them to the layout also makes the row
  // their parent.
  layout->addWidget(matched, 0, Qt::AlignTop);
  layout->addWidget(notFound, 0, Qt::AlignTop);
  layout->addStretch();
  const auto window = host(row, 480);

  const QWidget* value = matched->valueView();
  const auto* label = matched->findChild<HeadingLabel*>();
  // QRect::bottom() is the last row inside the rectangle, hence the - 1. A count in rows 0 to 39
  // and a label starting at 42 give 42 - 39 - 1 = 2.
  QCOMPARE(label->geometry().top() - value->geometry().bottom() - 1, 2);
  QCOMPARE(value->geometry().left(), label->geometry().left());
  // Thin 40-pixel digits reach well above a 10-pixel heading's height.
  QVERIFY(value->height() >= 40);

  QVERIFY(inkOf(const_cast<QWidget*>(value)) < 80);
  QVERIFY(inkOf(const_cast<HeadingLabel*>(label)) < 80);
  // The space between the limits 80 and 90 leaves room for differences in antialiasing.
  const int mutedCount = inkOf(const_cast<StatValue*>(notFound->valueView()));
  const int mutedLabel = inkOf(notFound->findChild<HeadingLabel*>());
  QVERIFY2(mutedCount > 90, qPrintable(QString::number(mutedCount)));
  QVERIFY2(mutedLabel > 90, qPrintable(QString::number(mutedLabel)));
}

void StatFileListTest::emptyFileListShowsHeadingAndAnEmptyRegion() {
  auto* list = new FileList("Matched RAWs", {}, false);
  const auto window = host(list, 224);
  QCOMPARE(list->heading()->displayedText(), QStringLiteral("MATCHED RAWS"));
  QCOMPARE(list->model()->rowCount(), 0);
  QVERIFY(list->listView()->isVisible());
  // No placeholder: below the heading only the window shows.
  const QRect region(list->listView()->mapTo(list, QPoint(0, 0)), list->listView()->size());
  QCOMPARE(darkestGrey(seen(list), region), 255);
}

void StatFileListTest::longFileListScrollsInsideAtMost140PixelsUnderAFixedHeading() {
  const QStringList names = rawNames(40);
  auto* list = new FileList("Matched RAWs", names, false);
  const auto window = host(list, 224);
  QListView* view = list->listView();

  // The 39 gaps of 6 pixels alone need 234 pixels, so forty names exceed the limit whatever the
  // font's height.
  QCOMPARE(view->height(), 140);
  QCOMPARE(view->geometry().top() - list->heading()->geometry().bottom() - 1, 6);
  const FileNameModel* model = list->model();
  QCOMPARE(model->rowCount(), names.size());
  for (int i = 0; i < model->rowCount(); ++i) {
    QCOMPARE(model->index(i).data().toString(), names[i]);
  }
  // One line of the detail font per row, 6 pixels apart, the first at the top.
  QCOMPARE(rowRect(list, 1).top() - rowRect(list, 0).top(), detailLineHeight() + 6);
  QCOMPARE(rowRect(list, 0).bottom() + 1, detailLineHeight());
  QVERIFY(rowInk(list, 0) < 80);
  // The strip between the first two rows must stay blank; text reaching into it would mean the
  // rows are too low for the font.
  const QRect gap(0, rowRect(list, 0).bottom() + 1, view->viewport()->width(), 6);
  QCOMPARE(darkestGrey(seen(view), gap), 255);

  QScrollBar* bar = view->verticalScrollBar();
  QVERIFY(bar->isVisible());
  QVERIFY(bar->maximum() > 0);
  const QRect headingBefore = list->heading()->geometry();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  QCOMPARE(list->heading()->geometry(), headingBefore);
  // Scrolled to the end, the last row ends at the region's bottom edge.
  const QRect lastRow = rowRect(list, model->rowCount() - 1);
  // Bottom edges are inclusive, so in a region 140 high the last pixel row is 139.
  QCOMPARE(lastRow.bottom(), view->height() - 1);
  QVERIFY(rowInk(list, model->rowCount() - 1) < 80);
}

void StatFileListTest::regionAsksForTheHeightOfItsRowsUpTo140() {
  auto* list = new FileList("Matched RAWs", rawNames(2), false);
  const auto window = host(list, 224);
  const QListView* view = list->listView();
  // Spacing counts only between rows: two rows have one gap and none after the last.
  const int twoRows = 2 * detailLineHeight() + 6;
  QCOMPARE(view->sizeHint().height(), twoRows);

  // The hint is read straight after each call, without processing events, so setFiles must refresh
  // it at once. Going back to two names shows that it can shrink again.
  list->setFiles(rawNames(40));
  QCOMPARE(view->sizeHint().height(), 140);
  QCOMPARE(list->files(), rawNames(40));
  list->setFiles(rawNames(2));
  QCOMPARE(view->sizeHint().height(), twoRows);
  QCOMPARE(list->files(), rawNames(2));
  list->setFiles({});
  // Applying the row sum to no rows would give 0 - 6, so the empty list needs its own answer.
  QCOMPARE(view->sizeHint().height(), 0);
}

void StatFileListTest::longNameIsShortenedInTheMiddle() {
  const QString longName =
      "A_very_long_file_name_from_the_wedding_in_the_vineyard_second_shooter_B_0001.CR3";
  auto* list = new FileList("Matched RAWs", {"IMG_0001.CR3", longName}, false);
  const auto window = host(list, 224);
  QCOMPARE(list->displayedText(0), QStringLiteral("IMG_0001.CR3"));
  const QString shown = list->displayedText(1);
  QVERIFY(shown.contains(QChar(0x2026)));
  QVERIFY(shown.startsWith("A_very"));
  QVERIFY(shown.endsWith("0001.CR3"));
  QVERIFY(rowRect(list, 1).width() <= 224);
  // Measured with the same tabular widths as the digits are drawn with; plain font metrics could
  // accept a name that overruns its row.
  QVERIFY(tabularTextWidth(detailFont(), shown) <= rowRect(list, 1).width());
}

void StatFileListTest::mutedFileListDimsHeadingAndRows() {
  auto* plain = new FileList("Matched RAWs", {"IMG_0001.CR3"}, false);
  auto* muted = new FileList("Not found", {"IMG_0002-Edit.jpg"}, true);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  // The two lists stand side by side in one window, so both are drawn under the same palette.
  layout->setSpacing(32);
  layout->addWidget(plain, 0, Qt::AlignTop);
  layout->addWidget(muted, 0, Qt::AlignTop);
  const auto window = host(row, 480);

  // Muting is given to the list alone and has to reach the heading as well as the rows.
  QVERIFY(muted->heading()->isMuted());
  QVERIFY(rowInk(plain, 0) < 80);
  QVERIFY(rowInk(muted, 0) > 90);
  QVERIFY(inkOf(const_cast<HeadingLabel*>(muted->heading())) > 90);

  // Unmuted, the same rows are drawn in the primary colour.
  muted->setMuted(false);
  QCoreApplication::processEvents();
  QVERIFY(rowInk(muted, 0) < 80);
}

// The test class is declared in this source file, so its generated meta-object code is included
// here after main.
QTEST_MAIN(StatFileListTest)
#include "stat_file_list_test.moc"
