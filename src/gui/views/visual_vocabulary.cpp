#include "gui/views/visual_vocabulary.h"

#include "gui/views/font_names.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRawFont>
#include <QWidget>
#include <optional>

namespace quillmere {
namespace {

// The font system is asked by family and style; a PostScript name is, by
// convention, the family without spaces, a hyphen, and the style without
// spaces. Candidates found that way are confirmed against the face's own
// tables, so "Inter-Bold" never resolves to a look-alike; the instances of a
// variable font ("Inter Variable", style "Bold") count as faces of their own.
std::optional<QFont> fontWithPostScriptName(const QString& postScriptName) {
  for (const QString& family : QFontDatabase::families()) {
    if (!postScriptName.startsWith(postScriptFamilyStem(family) + QLatin1Char('-')))
      continue;
    for (const QString& style : QFontDatabase::styles(family)) {
      QFont candidate = QFontDatabase::font(family, style, 12);
      const QRawFont raw = QRawFont::fromFont(candidate);
      if (!raw.isValid())
        continue;
      if (faceHasPostScriptName(postScriptName, family, style, raw.fontTable("name"),
                                raw.fontTable("fvar")))
        return candidate;
    }
  }
  return std::nullopt;
}

int pixelSizeOf(qreal size) {
  return qRound(size);
}

// Finding a face by its PostScript name reads the name table of every
// candidate face, far too slow to repeat for each widget or row drawn. Each
// font is resolved once and kept until the font database changes (a font
// installed or removed while the application runs). Fonts belong to the
// user-interface thread, and so does this cache.
QHash<QString, QFont>& resolvedFonts() {
  static QHash<QString, QFont> fonts;
  static QPointer<QGuiApplication> watched;
  if (watched != qGuiApp) {
    fonts.clear();
    watched = qGuiApp;
    if (qGuiApp != nullptr)
      QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                       [] { fonts.clear(); });
  }
  return fonts;
}

QFont lookUpFont(const QString& postScriptName, int pixelSize, QFont::Weight fallbackWeight) {
  // Pixel sizes keep the font at its listed size whatever the screen's or the
  // user's text scaling.
  if (auto named = fontWithPostScriptName(postScriptName)) {
    named->setPixelSize(pixelSize);
    return *named;
  }
  // The desktop's user-interface font, pinned to the family it resolves to:
  // asked for by a generic name ("Sans Serif") and a weight it lacks, the
  // font system would pick whichever installed family has that weight.
  QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  system.setFamily(QFontInfo(system).family());
  system.setPixelSize(pixelSize);
  system.setWeight(fallbackWeight);
  system.setItalic(false);
  return system;
}

QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

} // namespace

QFont resolveFont(const QString& postScriptName, qreal pixelSize, QFont::Weight fallbackWeight) {
  const int pixels = pixelSizeOf(pixelSize);
  if (qGuiApp == nullptr)
    return lookUpFont(postScriptName, pixels, fallbackWeight);
  const QString key =
      QStringLiteral("%1 %2 %3").arg(postScriptName).arg(pixels).arg(fallbackWeight);
  QHash<QString, QFont>& fonts = resolvedFonts();
  if (const auto found = fonts.constFind(key); found != fonts.cend())
    return *found;
  return *fonts.insert(key, lookUpFont(postScriptName, pixels, fallbackWeight));
}

QFont headingFont() {
  return resolveFont(QStringLiteral("Inter-Bold"), 10, QFont::Bold);
}
QFont buttonFont() {
  return resolveFont(QStringLiteral("Inter-Bold"), 11, QFont::Bold);
}
QFont titleFont() {
  return resolveFont(QStringLiteral("Inter-Bold"), 15, QFont::Bold);
}
QFont versionFont() {
  return resolveFont(QStringLiteral("Inter-Light"), 11, QFont::Light);
}
QFont taglineFont() {
  return resolveFont(QStringLiteral("Inter-Light"), 13, QFont::Light);
}
QFont detailFont() {
  return resolveFont(QStringLiteral("Inter-Light"), 12, QFont::Light);
}
QFont folderNameFont() {
  return resolveFont(QStringLiteral("Inter-Medium"), 13, QFont::Medium);
}
QFont statValueFont() {
  return resolveFont(QStringLiteral("Inter-Thin"), 40, QFont::Thin);
}

QFont trackedFont(QFont font, qreal tracking) {
  font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
  return font;
}

// Colours come from the active group: a disabled control is dimmed by its
// opacity alone, and the disabled group's greys would dim it twice.
QColor windowBackground(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::Base);
}

QColor hairline(const QPalette& palette) {
  return withOpacity(primaryColor(palette), 0.14);
}

QColor faintFill(const QPalette& palette) {
  return withOpacity(primaryColor(palette), 0.025);
}

QColor primaryColor(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::WindowText);
}

// The second level of a foreground style is the same colour, dimmed.
QColor secondaryColor(const QPalette& palette) {
  return withOpacity(primaryColor(palette), 0.5);
}

QColor textColor(const QPalette& palette, bool muted) {
  return muted ? secondaryColor(palette) : primaryColor(palette);
}

QColor redColor() {
  return QColor(255, 59, 48);
}

void useWindowBackground(QWidget& widget) {
  const QColor background = windowBackground(widget.palette());
  if (widget.palette().color(QPalette::Window) == background)
    return;
  QPalette withBackground = widget.palette();
  withBackground.setColor(QPalette::Window, background);
  widget.setPalette(withBackground);
}

} // namespace quillmere
