#include "gui/views/visual_vocabulary.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRawFont>
#include <QtEndian>
#include <optional>

namespace quillmere {
namespace {

// The PostScript name is entry 6 of the OpenType "name" table. Mac-platform
// entries hold it as single-byte text, Windows-platform ones as UTF-16BE.
constexpr quint16 kPostScriptNameId = 6;
constexpr quint16 kMacPlatform = 1;
constexpr quint16 kWindowsPlatform = 3;

quint16 readUInt16(const QByteArray& table, qsizetype offset) {
  return qFromBigEndian<quint16>(table.constData() + offset);
}

std::optional<QString> postScriptNameOf(const QByteArray& nameTable) {
  constexpr qsizetype kHeaderSize = 6;
  constexpr qsizetype kRecordSize = 12;
  if (nameTable.size() < kHeaderSize) {
    return std::nullopt;
  }
  const quint16 count = readUInt16(nameTable, 2);
  const qsizetype storage = readUInt16(nameTable, 4);
  for (quint16 i = 0; i < count; ++i) {
    const qsizetype record = kHeaderSize + i * kRecordSize;
    if (record + kRecordSize > nameTable.size()) {
      return std::nullopt;
    }
    const quint16 platform = readUInt16(nameTable, record);
    const quint16 nameId = readUInt16(nameTable, record + 6);
    const qsizetype length = readUInt16(nameTable, record + 8);
    const qsizetype start = storage + readUInt16(nameTable, record + 10);
    const bool isReadablePlatform = platform == kMacPlatform || platform == kWindowsPlatform;
    if (nameId != kPostScriptNameId || !isReadablePlatform || start + length > nameTable.size()) {
      continue;
    }
    const QByteArray bytes = nameTable.mid(start, length);
    if (platform == kMacPlatform) {
      return QString::fromLatin1(bytes);
    }
    QString text;
    for (qsizetype at = 0; at + 1 < bytes.size(); at += 2) {
      text.append(QChar(readUInt16(bytes, at)));
    }
    return text;
  }
  return std::nullopt;
}

QString withoutSpaces(QString text) {
  return text.remove(QLatin1Char(' '));
}

// The font system is asked by family and style; a PostScript name is, by
// convention, the family without spaces, a hyphen, and the style without
// spaces. Candidates found that way are confirmed against the face's own
// name table, so "Inter-Bold" never resolves to a look-alike.
std::optional<QFont> fontWithPostScriptName(const QString& postScriptName) {
  for (const QString& family : QFontDatabase::families()) {
    if (!postScriptName.startsWith(withoutSpaces(family))) {
      continue;
    }
    for (const QString& style : QFontDatabase::styles(family)) {
      QFont candidate = QFontDatabase::font(family, style, 12);
      const QRawFont raw = QRawFont::fromFont(candidate);
      if (!raw.isValid()) {
        continue;
      }
      if (postScriptNameOf(raw.fontTable("name")) == postScriptName) {
        return candidate;
      }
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
  QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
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

QColor redColor() {
  return QColor(255, 59, 48);
}

} // namespace quillmere
