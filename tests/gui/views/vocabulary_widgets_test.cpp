/*
 * Tests the shared look of the interface: font and colour roles, digits of equal width, headings
 * and the rectangular button. Fonts are checked by what the system really resolves, with separate
 * paths for machines that lack Inter. Widgets are hosted in a window and judged by greys computed
 * from opacity over the background. The last test compares the pixels on screen with a fresh
 * rendering, to show that a change of palette or enabled state triggers a repaint.
 */
#include "gui/intake/drop_area_box.h"
#include "gui/views/elided_line.h"
#include "gui/views/heading_label.h"
#include "gui/views/rectangle_button.h"
#include "gui/views/stat.h"
#include "gui/views/tabular_text.h"
#include "gui/views/visual_vocabulary.h"
#include "widget_test_support.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <functional>

using namespace quillmere;
using namespace quillmere::testing;

using FontRole = std::function<QFont()>;
// Lets the data tables carry this type through addColumn and QFETCH. The macro specialises a Qt
// template and so has to stand outside every namespace.
Q_DECLARE_METATYPE(FontRole)
Q_DECLARE_METATYPE(QFont::Weight)

namespace {

// Asks for the family by its exact name; the font role test uses the answer to choose between a
// full check and the fallback check.
bool interIsInstalled() {
  return QFontDatabase::families().contains(QStringLiteral("Inter"));
}

// A copy of Inter Light with "Inter" renamed "Qnter" throughout its name table:
// a face that no system has, to install while the application runs.
QByteArray renamedInterLight() {
  // When the file is not found, locate returns an empty path, opening fails and the caller gets an
  // empty array, its sign to skip or, under CI, to fail.
  QFile file(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                    QStringLiteral("fonts/opentype/inter/Inter-Light.otf")));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QByteArray font = file.readAll();
  // An OpenType file starts with a 12-byte header followed by one 16-byte record per table. The
  // record of table 2 therefore starts at 12 + 2 * 16 = 44.
  constexpr qsizetype kDirectoryHeader = 12;
  constexpr qsizetype kTableRecord = 16;
  // Reads a big-endian number. The bytes 0x01 0x2C give 1, then 1 * 256 + 44 = 300. The cast to
  // quint8 keeps bytes from 0x80 upwards from being sign-extended and overwriting the higher bits.
  const auto number = [&font](qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
      value = (value << 8) | static_cast<quint8>(font.at(at + i));
    return static_cast<qsizetype>(value);
  };
  // The table count is the two-byte number at offset 4 of the header.
  for (qsizetype table = 0; table < number(4, 2); ++table) {
    const qsizetype record = kDirectoryHeader + table * kTableRecord;
    if (font.mid(record, 4) != "name")
      continue;
    // Within a record the table's offset is at byte 8 and its length at byte 12, both four bytes
    // long.
    QByteArray names = font.mid(number(record + 8, 4), number(record + 12, 4));
    // The new name has as many letters as the old one, so the table keeps its length and no offset
    // in the directory has to change.
    names.replace("Inter", "Qnter");
    // Names are also stored as UTF-16 with the high byte first. The explicit length of 10 is
    // needed because the literal begins with a zero byte, which would otherwise end it at once.
    names.replace(QByteArray("\0I\0n\0t\0e\0r", 10), QByteArray("\0Q\0n\0t\0e\0r", 10));
    font.replace(number(record + 8, 4), names.size(), names);
    return font;
  }
  return {};
}

// The grey of a pixel of the button's fill or inside, above its label.
int insideGrey(QWidget* button) {
  return qGray(seen(button).pixel(button->width() / 2, 4));
}

// Returns an owned button without a parent. Tests that put it into a window call release(), since
// the widget tree then owns it; size checks let the temporary go at the end of the statement.
std::unique_ptr<RectangleButton> button(bool prominent, qreal letterSpacing = 2) {
  auto b = std::make_unique<RectangleButton>();
  b->setText(QStringLiteral("Match selects"));
  b->setProminent(prominent);
  b->setLetterSpacing(letterSpacing);
  return b;
}

// What the screen shows of \p widget: the window's backing store as last
// painted, not a fresh rendering.
QImage onScreen(QWidget* widget) {
  QWidget* window = widget->window();
  const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
  // Cuts the widget out of the picture of the whole window. Widget coordinates are used as pixel
  // positions, which presumes a device pixel ratio of 1.
  return shown.copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

} // namespace

// As Qt Test runs the slots one after another in a single process, a test that installs a font has
// to remove it again before the next one starts.
class VocabularyWidgetsTest : public QObject {
  Q_OBJECT

private slots:
  void fontRolesUseTheNamedFacesAtFixedPixelSizes_data();
  void fontRolesUseTheNamedFacesAtFixedPixelSizes();
  void missingFaceFallsBackToTheSystemFontAtSizeAndWeight_data();
  void missingFaceFallsBackToTheSystemFontAtSizeAndWeight();
  void faceInstalledWhileRunningIsFoundByItsName();
  void colourRolesFollowThePalette();
  void digitsOfTabularTextShareOneCellWidth_data();
  void digitsOfTabularTextShareOneCellWidth();
  void tabularMiddleElisionKeepsStartAndEnd();
  void headingIsUpperCaseAtLeast20HighAndDimmedWhenMuted();
  void buttonSpansItsContainerAndIsAtLeast44High();
  void buttonOpacityFollowsEnabledAndPressed();
  void disabledProminentButtonShowsQuarterOpacityAndIgnoresClicks();
  void plainButtonShowsOnlyAHairlineAndTakesClicksInside();
  void letterSpacingIsTrackingAndLeadingInset();
  void applyLabelShowsTextStarsAndCount();
  void paletteChangeRecoloursTheButtons();
  void screenFollowsPaletteAndEnabledChanges();
};

void VocabularyWidgetsTest::fontRolesUseTheNamedFacesAtFixedPixelSizes_data() {
  QTest::addColumn<FontRole>("role");
  QTest::addColumn<int>("pixelSize");
  QTest::addColumn<QString>("style");
  QTest::addColumn<int>("weight");
  // The functions are wrapped in FontRole explicitly because each value must have the very type of
  // its column. The weight is an int so that it compares directly with what QFont and QFontInfo
  // return.
  QTest::newRow("heading") << FontRole(headingFont) << 10 << "Bold" << int(QFont::Bold);
  QTest::newRow("button") << FontRole(buttonFont) << 11 << "Bold" << int(QFont::Bold);
  QTest::newRow("title") << FontRole(titleFont) << 15 << "Bold" << int(QFont::Bold);
  QTest::newRow("version") << FontRole(versionFont) << 11 << "Light" << int(QFont::Light);
  QTest::newRow("tagline") << FontRole(taglineFont) << 13 << "Light" << int(QFont::Light);
  QTest::newRow("detail") << FontRole(detailFont) << 12 << "Light" << int(QFont::Light);
  QTest::newRow("folderName") << FontRole(folderNameFont) << 13 << "Medium" << int(QFont::Medium);
  QTest::newRow("statValue") << FontRole(statValueFont) << 40 << "Thin" << int(QFont::Thin);
}

void VocabularyWidgetsTest::fontRolesUseTheNamedFacesAtFixedPixelSizes() {
  QFETCH(FontRole, role);
  QFETCH(int, pixelSize);
  QFETCH(QString, style);
  QFETCH(int, weight);
  const QFont font = role();
  // A pixel size does not follow the user's or the screen's text scaling.
  QCOMPARE(font.pixelSize(), pixelSize);
  // QFont reports -1 as the point size when its size was set in pixels.
  QCOMPARE(font.pointSize(), -1);
  if (!interIsInstalled()) {
    // Without Inter only the requested weight can be checked. The test then fails under CI, where
    // the face is expected, and is skipped elsewhere.
    QCOMPARE(font.weight(), weight);
    if (qEnvironmentVariableIsSet("CI"))
      QFAIL("Inter is not installed, though the test command installs it");
    QSKIP("Inter is not installed: the fallback was checked instead");
  }
  // QFont holds only what was asked for; QFontInfo tells which face was matched. Without it a
  // silent substitute would pass.
  const QFontInfo used(font);
  QCOMPARE(used.family(), QStringLiteral("Inter"));
  QCOMPARE(used.styleName(), style);
  QCOMPARE(used.weight(), weight);
  QCOMPARE(used.pixelSize(), pixelSize);
}

void VocabularyWidgetsTest::missingFaceFallsBackToTheSystemFontAtSizeAndWeight_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QFont::Weight>("weight");
  // None of these names is a full face name, so each must lead to the fallback. The weights differ
  // from row to row to show that the requested one is kept.
  QTest::newRow("unknown face") << "Quillmere-NoSuchFace" << QFont::Thin;
  // Only the exact PostScript name counts; a family or a prefix is not enough.
  QTest::newRow("family only") << "Inter" << QFont::Medium;
  QTest::newRow("prefix of a name") << "Inter-Bol" << QFont::Bold;
  QTest::newRow("other style") << "Inter-Heavyish" << QFont::Light;
}

void VocabularyWidgetsTest::missingFaceFallsBackToTheSystemFontAtSizeAndWeight() {
  QFETCH(QString, name);
  QFETCH(QFont::Weight, weight);
  const QFont font = resolveFont(name, 40, weight);
  // The desktop's font by the family it resolves to, so that no weight can
  // send the font system to another family.
  const QString desktop = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
  // Checks the family asked for as well as the one matched, so an unknown name cannot stay in the
  // font and happen to resolve to the right face.
  QCOMPARE(font.family(), desktop);
  QCOMPARE(QFontInfo(font).family(), desktop);
  QCOMPARE(font.pixelSize(), 40);
  QCOMPARE(font.weight(), weight);
  QVERIFY(!font.italic());
}

void VocabularyWidgetsTest::faceInstalledWhileRunningIsFoundByItsName() {
  const QByteArray renamed = renamedInterLight();
  if (renamed.isEmpty()) {
    if (qEnvironmentVariableIsSet("CI"))
      QFAIL("Inter Light is not installed");
    QSKIP("Inter Light is not installed");
  }
  const QString systemFamily =
      QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
  // Resolving the name before the installation matters: it gives any stored result the chance to
  // be the fallback, so the next lookup shows whether that result was dropped.
  QCOMPARE(resolveFont("Qnter-Light", 12, QFont::Light).family(), systemFamily);

  // Resolved fonts are kept, but not past a change of the installed fonts.
  const int id = QFontDatabase::addApplicationFontFromData(renamed);
  QVERIFY(id >= 0);
  const QFont installed = resolveFont("Qnter-Light", 12, QFont::Light);
  // The font is removed before the results are checked. A failing check returns from the test at
  // once and would otherwise leave the face installed for the tests that follow.
  QVERIFY(QFontDatabase::removeApplicationFont(id));
  // Comparing only the start also accepts a family name that includes the style, such as Qnter
  // Light.
  QVERIFY2(installed.family().startsWith("Qnter"), qPrintable(installed.family()));
  QCOMPARE(installed.pixelSize(), 12);
  // The removal has to drop the stored font too, or this would still give the face that has gone.
  QCOMPARE(resolveFont("Qnter-Light", 12, QFont::Light).family(), systemFamily);
}

void VocabularyWidgetsTest::colourRolesFollowThePalette() {
  // Two palettes are needed: a colour written into the code could match one of them but not both.
  for (const QPalette& palette : {lightPalette(), darkPalette()}) {
    const QColor primary = palette.color(QPalette::WindowText);
    QCOMPARE(primaryColor(palette), primary);
    QCOMPARE(windowBackground(palette), palette.color(QPalette::Base));
    // rgb() leaves out the alpha, so hue and opacity are checked separately.
    QCOMPARE(hairline(palette).rgb(), primary.rgb());
    // QColor keeps alpha in 16 bits, so 0.14 comes back slightly changed. The limit still rejects
    // rounding to 8 bits, where 36 / 255 = 0.1412 is off by more than 0.001.
    QVERIFY(qAbs(hairline(palette).alphaF() - 0.14f) < 0.001f);
    QCOMPARE(faintFill(palette).rgb(), primary.rgb());
    QVERIFY(qAbs(faintFill(palette).alphaF() - 0.025f) < 0.001f);
    QCOMPARE(secondaryColor(palette).rgb(), primary.rgb());
    QVERIFY(secondaryColor(palette).alphaF() < 1);
  }
  QCOMPARE(redColor(), QColor(255, 59, 48));
}

void VocabularyWidgetsTest::digitsOfTabularTextShareOneCellWidth_data() {
  QTest::addColumn<QFont>("font");
  QFont statFont = statValueFont();
  // Negative letter spacing makes the cells narrower, so the cell width and the text width have to
  // account for it in the same way.
  statFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  QTest::newRow("stat value") << statFont;
  QTest::newRow("detail") << detailFont();
  // The system's own font is included because its digits may have different widths, so equal cells
  // cannot come from the font alone.
  QTest::newRow("system fallback") << resolveFont("Quillmere-NoSuchFace", 40, QFont::Thin);
}

void VocabularyWidgetsTest::digitsOfTabularTextShareOneCellWidth() {
  QFETCH(QFont, font);
  const qreal cell = digitCellWidth(font);
  QVERIFY(cell > 0);
  for (const char* digits : {"0000", "1111", "4444", "7777", "8888", "1234"}) {
    QCOMPARE(tabularTextWidth(font, QString::fromLatin1(digits)), 4 * cell);
  }
  const QFontMetricsF metrics(font);
  // Only digits take cells. The name splits into IMG_, the digit 1, .CR and the digit 3, which
  // makes two measured runs and two cells.
  QCOMPARE(tabularTextWidth(font, "IMG_1.CR3"),
           metrics.horizontalAdvance("IMG_") + metrics.horizontalAdvance(".CR") + 2 * cell);

  // A narrow digit is drawn centred in its cell, not at the cell's left edge.
  QImage image(QSize(int(cell) + 4, int(metrics.height()) + 4), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  // The point is the baseline, so it is placed one ascent down to keep the digit inside the image.
  drawTabularText(painter, QPointF(0, metrics.ascent()), font, "1");
  painter.end();
  // The bounds start beyond opposite edges. If no pixel is dark enough they never cross, and the
  // check that right is at least left fails.
  int left = image.width();
  int right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  QVERIFY(right >= left);
  // The + 1 counts the last column in full: ink in columns 8 to 11 covers 8 to 12, with its middle
  // at (8 + 11 + 1) / 2 = 10, the centre of a cell 20 wide. The allowance covers digits that are
  // not symmetrical.
  QVERIFY2(qAbs((left + right + 1) / 2.0 - cell / 2) <= 2.5,
           qPrintable(QStringLiteral("ink %1..%2 in a cell of %3").arg(left).arg(right).arg(cell)));
}

void VocabularyWidgetsTest::tabularMiddleElisionKeepsStartAndEnd() {
  const QFont font = detailFont();
  const QString name = "A_very_long_file_name_from_the_wedding_in_the_vineyard_B_0001.CR3";
  const QString shown = elideMiddleTabular(font, name, 180);
  QVERIFY(shown.contains(QChar(0x2026)));
  QVERIFY(shown.startsWith("A_very"));
  QVERIFY(shown.endsWith("0001.CR3"));
  // The shortened name is measured with the ellipsis included and with digits in cells, as it will
  // be drawn.
  QVERIFY(tabularTextWidth(font, shown) <= 180);
  // A name that already fits must come back unchanged, without an ellipsis.
  QCOMPARE(elideMiddleTabular(font, "IMG_0001.CR3", 180), QStringLiteral("IMG_0001.CR3"));
}

void VocabularyWidgetsTest::headingIsUpperCaseAtLeast20HighAndDimmedWhenMuted() {
  auto* plain = new HeadingLabel("Matched RAWs");
  auto* muted = new HeadingLabel("Not found", true);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->addWidget(plain);
  layout->addWidget(muted);
  const auto window = host(column, 300);

  QCOMPARE(plain->displayedText(), QStringLiteral("MATCHED RAWS"));
  QVERIFY(plain->height() >= 20);
  // The label may be taller when laid out, but asks for exactly 20.
  QCOMPARE(plain->sizeHint().height(), 20);
  // Tracking 1.6 after each of the 12 characters widens the text by 19.2 pixels.
  const qreal untracked = QFontMetricsF(headingFont()).horizontalAdvance("MATCHED RAWS");
  // The size hint is in whole pixels while the text width is fractional, hence the tolerance of 1.
  QVERIFY(qAbs(plain->sizeHint().width() - (untracked + 12 * 1.6)) <= 1);

  QVERIFY(darkestGrey(seen(plain), plain->rect()) < 60);
  const int mutedInk = darkestGrey(seen(muted), muted->rect());
  // The upper limit matters as much as the lower one: a muted heading has to be paler but must not
  // fade into the white background.
  QVERIFY2(mutedInk > 90 && mutedInk < 160, qPrintable(QString::number(mutedInk)));
}

void VocabularyWidgetsTest::buttonSpansItsContainerAndIsAtLeast44High() {
  auto* b = button(true).release();
  const auto window = host(b, 480);
  QCOMPARE(b->width(), 480);
  // Here the height is exactly the minimum; the button takes all of the width but does not stretch
  // downwards.
  QCOMPARE(b->height(), 44);
  QVERIFY(b->minimumHeight() >= 44);
}

void VocabularyWidgetsTest::buttonOpacityFollowsEnabledAndPressed() {
  auto* b = button(true).release();
  const auto window = host(b, 480);
  QCOMPARE(b->currentOpacity(), 1.0);
  QCOMPARE(insideGrey(b), 0);

  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
  // Opacity 0.7 leaves 255 * 0.3 = 76.5 of the white background, which is the 77 expected below.
  QCOMPARE(b->currentOpacity(), 0.7);
  // Black at 70 % over white.
  QVERIFY(qAbs(insideGrey(b) - 77) <= 2);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 20));
  QCOMPARE(b->currentOpacity(), 1.0);

  // Disabling any container disables the button inside it.
  window->setEnabled(false);
  // The button itself is never disabled here, so the opacity has to follow the effective state
  // that Qt passes down from the window.
  QCOMPARE(b->currentOpacity(), 0.25);
}

void VocabularyWidgetsTest::disabledProminentButtonShowsQuarterOpacityAndIgnoresClicks() {
  auto* b = button(true).release();
  const auto window = host(b, 480);
  b->setEnabled(false);
  QSignalSpy clicked(b, &QAbstractButton::clicked);
  // Black fill at 25 % over white; the white label at 25 % disappears into it.
  QVERIFY(qAbs(insideGrey(b) - 191) <= 2);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
  // The press must leave the grey at 255 * 0.75, about 191. If being pressed won over being
  // disabled, the fill would darken to 77.
  QVERIFY(qAbs(insideGrey(b) - 191) <= 2);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 20));
  QCOMPARE(clicked.count(), 0);
}

void VocabularyWidgetsTest::plainButtonShowsOnlyAHairlineAndTakesClicksInside() {
  auto* b = button(false).release();
  const auto window = host(b, 480);
  const QImage image = seen(b);
  // Inside: the window shows through. Edge: primary colour at 0.14 over white.
  QCOMPARE(qGray(image.pixel(b->width() / 2, 4)), 255);
  // Black at 0.14 leaves 255 * 0.86 = 219.3. The top and left edges are sampled in their middle,
  // away from the corners.
  QVERIFY(qAbs(qGray(image.pixel(b->width() / 2, 0)) - 219) <= 2);
  QVERIFY(qAbs(qGray(image.pixel(0, b->height() / 2)) - 219) <= 2);
  // The row directly below the edge is already white, so the line is one pixel thick.
  QCOMPARE(qGray(image.pixel(b->width() / 2, 1)), 255);

  QSignalSpy clicked(b, &QAbstractButton::clicked);
  // The point lies where nothing is painted: the whole rectangle takes clicks, not only the line
  // and the label.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, 6));
  QCOMPARE(clicked.count(), 1);
}

void VocabularyWidgetsTest::letterSpacingIsTrackingAndLeadingInset() {
  const QString label = "MATCH SELECTS";
  const qreal untracked = QFontMetricsF(buttonFont()).horizontalAdvance(label);
  // Without letter spacing the inset vanishes as well, and the width is the bare text rounded up.
  QCOMPARE(button(false, 0)->sizeHint().width(), qCeil(untracked));
  const int tracked = button(false, 2)->sizeHint().width();
  // The label has 13 characters, so spacing 2 adds 26 after the letters and 2 in front, 28 in all.
  // The leading 2 balances the gap left after the last letter and keeps the text looking centred.
  QVERIFY(qAbs(tracked - (untracked + 2.0 * static_cast<qreal>(label.size()) + 2)) <= 1);
}

void VocabularyWidgetsTest::applyLabelShowsTextStarsAndCount() {
  auto* b = new RectangleButton;
  b->setProminent(true);
  b->setLetterSpacing(2);
  b->setTrailingStarsLabel("Apply", 3, "to 12 RAWs");
  const auto window = host(b, 480);
  // The stars are glyphs rather than characters, so the displayed text joins the two parts as if
  // they were not there.
  QCOMPARE(b->displayedText(), QStringLiteral("APPLY TO 12 RAWS"));
  QCOMPARE(b->starCount(), 3);

  // The label is drawn in the window background colour on the primary fill;
  // three stars of 11 pixels, 2 apart, add 37 pixels of glyphs and 16 of margin.
  auto* words = new RectangleButton;
  words->setLetterSpacing(2);
  words->setTrailingStarsLabel("Apply", 0, "to 12 RAWs");
  // Both labels have the same words, so the text width cancels out and 33 + 4 = 37 remains. Any
  // other margin must already be part of the hint without stars.
  QCOMPARE(b->sizeHint().width() - words->sizeHint().width(), 3 * 11 + 2 * 2);
  delete words;
  const QImage image = seen(b);
  // Scans the row through the middle of the button. The fill is black, so pixels above 200 can
  // come only from the words or the stars.
  int lightPixels = 0;
  for (int x = 0; x < image.width(); ++x) {
    lightPixels += qGray(image.pixel(x, b->height() / 2)) > 200 ? 1 : 0;
  }
  QVERIFY(lightPixels > 20);
}

void VocabularyWidgetsTest::paletteChangeRecoloursTheButtons() {
  auto* prominent = button(true).release();
  auto* plain = button(false).release();
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->addWidget(prominent);
  layout->addWidget(plain);
  const auto window = host(column, 480);
  QCOMPARE(insideGrey(prominent), 0);

  // Set on the window alone; the buttons have to pick it up through Qt's palette propagation.
  window->setPalette(darkPalette());
  QCoreApplication::processEvents();
  QCOMPARE(insideGrey(prominent), 255);
  // The hairline is now white at 0.14 over the dark background.
  const int edge = qGray(seen(plain).pixel(plain->width() / 2, 0));
  // The dark background has grey 30, and 0.14 of the remaining 225 adds 31.5, so the edge should
  // read about 62.
  QVERIFY2(qAbs(edge - (30 + qRound(0.14 * (255 - 30)))) <= 2, qPrintable(QString::number(edge)));
}

// Each block draws its colours from the palette when it paints; the screen
// must be repainted when the palette or the enabled state changes, not only a
// fresh rendering be right.
void VocabularyWidgetsTest::screenFollowsPaletteAndEnabledChanges() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* heading = new HeadingLabel(QStringLiteral("Selects"));
  auto* stat = new Stat(12, QStringLiteral("Matched"), false);
  auto* line = new ElidedLine(QStringLiteral("IMG_0001.CR3"), detailFont(), false);
  auto* prominent = button(true).release();
  auto* box = new DropAreaBox;
  box->setLines(QStringLiteral("Selects"), QStringLiteral("~/Pictures"), true);
  // The screen check walks this list, so a new kind of block has to be added here to be covered.
  const QList<QWidget*> blocks = {heading, stat, line, prominent, box};
  for (QWidget* block : blocks) {
    layout->addWidget(block);
  }
  const auto window = host(column, 480);
  // Grabbing the screen is meaningful only once the window has been shown and painted.
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));

  // A failing QVERIFY2 returns only from this lambda. The failure is recorded, but the test goes
  // on with the statements after the call.
  const auto expectScreenUpToDate = [&](const char* after) {
    // Repaints are merely scheduled by a change, so they must run before the screen is grabbed.
    QCoreApplication::processEvents();
    for (QWidget* block : blocks) {
      const QImage shown = onScreen(block);
      QVERIFY2(!shown.isNull(), after);
      QVERIFY2(shown == seen(block),
               qPrintable(QStringLiteral("%1 after %2")
                              .arg(block->metaObject()->className(), QLatin1String(after))));
    }
  };
  // Kept from before the change. The comparison with a fresh rendering would also pass if neither
  // had changed, so the test checks as well that the picture differs from this one.
  const QImage lightButton = onScreen(prominent);
  window->setPalette(darkPalette());
  expectScreenUpToDate("a palette change");
  QVERIFY(onScreen(prominent) != lightButton);

  const QImage enabledButton = onScreen(prominent);
  prominent->setEnabled(false);
  expectScreenUpToDate("disabling");
  // Runs after the palette change, so this compares a disabled with an enabled button under the
  // same dark palette.
  QVERIFY(onScreen(prominent) != enabledButton);
}

QTEST_MAIN(VocabularyWidgetsTest)
#include "vocabulary_widgets_test.moc"
