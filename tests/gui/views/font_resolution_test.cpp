// How the window's fonts are found among the fonts a desktop has installed.
// font_resolution_test.sh builds small fonts with fontTools into a folder,
// points fontconfig at that folder alone and runs this test once for each
// installation:
//   QUILLMERE_FONT_SCENARIO=variable  Inter only as InterVariable.ttf, family
//                                     "Inter Variable" (as Inter 4 ships it);
//   QUILLMERE_FONT_SCENARIO=plain     Inter only as a variable font of family
//                                     "Inter" whose own PostScript name is
//                                     "Inter" (as older packages ship it);
//   QUILLMERE_FONT_SCENARIO=missing   no Inter: the desktop's font is used.
// QUILLMERE_TEST_FONTS names the folder with every font built.

#include "gui/views/font_names.h"
#include "gui/views/visual_vocabulary.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <functional>

using namespace quillmere;

namespace {

using Role = std::function<QFont()>;

struct VocabularyFont {
  const char* name;
  Role role;
  int pixelSize;
  QFont::Weight weight;
};

const VocabularyFont kVocabulary[] = {
    {"heading", headingFont, 10, QFont::Bold},
    {"button", buttonFont, 11, QFont::Bold},
    {"title", titleFont, 15, QFont::Bold},
    {"version", versionFont, 11, QFont::Light},
    {"tagline", taglineFont, 13, QFont::Light},
    {"detail", detailFont, 12, QFont::Light},
    {"folder name", folderNameFont, 13, QFont::Medium},
    {"stat value", statValueFont, 40, QFont::Thin},
};

QString scenario() {
  return qEnvironmentVariable("QUILLMERE_FONT_SCENARIO");
}

QString builtFont(const QString& file) {
  return QDir(qEnvironmentVariable("QUILLMERE_TEST_FONTS")).filePath(file);
}

// How many pixels a run of bars covers: the heavier the face, the more.
int ink(const QFont& font) {
  QImage image(400, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(4, 60), QStringLiteral("IIIIII"));
  painter.end();
  int covered = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      covered += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  return covered;
}

} // namespace

Q_DECLARE_METATYPE(Role)

class FontResolutionTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void namesMatchTheFacesTheFontSystemLists_data();
  void namesMatchTheFacesTheFontSystemLists();
  void vocabularyFontsUseTheInstalledInterOrTheDesktopFont_data();
  void vocabularyFontsUseTheInstalledInterOrTheDesktopFont();
  void variableInstancesDrawAtTheirOwnWeight();
};

void FontResolutionTest::initTestCase() {
  QVERIFY2(QStringList({"variable", "plain", "missing"}).contains(scenario()),
           "font_resolution_test.sh sets QUILLMERE_FONT_SCENARIO");
  QVERIFY2(!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"),
           "font_resolution_test.sh points fontconfig at the built fonts alone");
  // Only the built fonts are installed: no static Inter can answer instead.
  for (const QString& family : QFontDatabase::families()) {
    if (!family.startsWith("Inter"))
      continue;
    for (const QString& style : QFontDatabase::styles(family)) {
      const QRawFont raw = QRawFont::fromFont(QFontDatabase::font(family, style, 12));
      QVERIFY2(!raw.fontTable("fvar").isEmpty(), qPrintable(family + " " + style));
    }
  }
}

// The matching rule on the tables of real font files, whatever is installed.
void FontResolutionTest::namesMatchTheFacesTheFontSystemLists_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("family");
  QTest::addColumn<QString>("style");
  QTest::addColumn<QString>("postScriptName");
  QTest::addColumn<bool>("matches");
  const QString inter4 = "InterVariable.ttf";
  const QString plain = "InterPlain.ttf";
  const QString named = "QuillnamedVariable.ttf";
  const QString sans = "QuilltestSans.ttf";
  QTest::newRow("Inter 4 instance") << inter4 << "Inter Variable"
                                    << "Bold"
                                    << "Inter-Bold" << true;
  QTest::newRow("two-word instance") << inter4 << "Inter Variable"
                                     << "Semi Bold"
                                     << "Inter-SemiBold" << true;
  QTest::newRow("another instance") << inter4 << "Inter Variable"
                                    << "Light"
                                    << "Inter-Bold" << false;
  QTest::newRow("no such instance") << inter4 << "Inter Variable"
                                    << "Black"
                                    << "Inter-Black" << false;
  QTest::newRow("family with a foundry") << inter4 << "Inter Variable [Quill]"
                                         << "Thin"
                                         << "Inter-Thin" << true;
  QTest::newRow("family marker kept in the name") << inter4 << "Inter Variable"
                                                  << "Medium"
                                                  << "InterVariable-Medium" << true;
  QTest::newRow("plain family") << plain << "Inter"
                                << "Medium"
                                << "Inter-Medium" << true;
  QTest::newRow("plain family, file's own name") << plain << "Inter"
                                                 << "Regular"
                                                 << "Inter" << false;
  QTest::newRow("instance's own name") << named << "Quillnamed Variable"
                                       << "Bold"
                                       << "Quillnamed-Bold" << true;
  QTest::newRow("instance's own name, other style") << named << "Quillnamed Variable"
                                                    << "Bold"
                                                    << "Quillnamed-Light" << false;
  QTest::newRow("look-alike family") << named << "Quillnamed Variable"
                                     << "Bold"
                                     << "Inter-Bold" << false;
  QTest::newRow("static face by its name") << sans << "Quilltest Sans"
                                           << "Regular"
                                           << "QuilltestSans-Regular" << true;
  QTest::newRow("static face, other name") << sans << "Quilltest Sans"
                                           << "Regular"
                                           << "QuilltestSans-Bold" << false;
}

void FontResolutionTest::namesMatchTheFacesTheFontSystemLists() {
  QFETCH(QString, file);
  QFETCH(QString, family);
  QFETCH(QString, style);
  QFETCH(QString, postScriptName);
  QFETCH(bool, matches);
  const QRawFont raw(builtFont(file), 12);
  QVERIFY2(raw.isValid(), qPrintable(builtFont(file)));
  QCOMPARE(faceHasPostScriptName(postScriptName, family, style, raw.fontTable("name"),
                                 raw.fontTable("fvar")),
           matches);
}

void FontResolutionTest::vocabularyFontsUseTheInstalledInterOrTheDesktopFont_data() {
  QTest::addColumn<Role>("role");
  QTest::addColumn<int>("pixelSize");
  QTest::addColumn<QFont::Weight>("weight");
  for (const VocabularyFont& font : kVocabulary)
    QTest::newRow(font.name) << font.role << font.pixelSize << font.weight;
}

void FontResolutionTest::vocabularyFontsUseTheInstalledInterOrTheDesktopFont() {
  QFETCH(Role, role);
  QFETCH(int, pixelSize);
  QFETCH(QFont::Weight, weight);
  const QFont font = role();
  const QFontInfo used(font);
  QCOMPARE(font.pixelSize(), pixelSize);
  QCOMPARE(used.pixelSize(), pixelSize);
  QCOMPARE(used.weight(), weight);
  if (scenario() == "missing") {
    // The desktop's user-interface font, the family it resolves to, at every
    // weight: not whichever installed family has a face of that weight.
    const QString desktop =
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    QCOMPARE(desktop, QString("Quilltest Sans"));
    QCOMPARE(used.family(), desktop);
    QCOMPARE(font.family(), desktop);
    return;
  }
  // Found by its name, not the fallback that happens to land on it.
  const QString inter = scenario() == "variable" ? QString("Inter Variable") : QString("Inter");
  QCOMPARE(font.family(), inter);
  QCOMPARE(used.family(), inter);
}

// Found is not enough: the instance drawn must be the one asked for.
void FontResolutionTest::variableInstancesDrawAtTheirOwnWeight() {
  if (scenario() == "missing") {
    // Nothing to draw: no Inter at all, the other runs draw the instances.
    for (const QString& family : QFontDatabase::families())
      QVERIFY2(!family.startsWith("Inter"), qPrintable(family));
    return;
  }
  QFont thin = statValueFont();
  QFont light = detailFont();
  QFont medium = folderNameFont();
  QFont bold = titleFont();
  for (QFont* font : {&thin, &light, &medium, &bold})
    font->setPixelSize(40);
  const int thinInk = ink(thin);
  const int lightInk = ink(light);
  const int mediumInk = ink(medium);
  const int boldInk = ink(bold);
  QVERIFY2(thinInk < lightInk && lightInk < mediumInk && mediumInk < boldInk,
           qPrintable(QStringLiteral("ink: thin %1, light %2, medium %3, bold %4")
                          .arg(thinInk)
                          .arg(lightInk)
                          .arg(mediumInk)
                          .arg(boldInk)));
}

QTEST_MAIN(FontResolutionTest)
#include "font_resolution_test.moc"
