#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace quillmere {

/// The face with exactly this PostScript name at \p pixelSize pixels, fixed in
/// size: a static face, or the named instance of a variable font that the name
/// means ("Inter-Bold" is "Bold" of "Inter Variable"). When no installed face
/// has that name, the desktop's user-interface font, by the family it resolves
/// to, at the same size with \p fallbackWeight. Resolved once, then kept until
/// the font database changes.
[[nodiscard]] QFont resolveFont(const QString& postScriptName, qreal pixelSize,
                                QFont::Weight fallbackWeight);

[[nodiscard]] QFont headingFont();
[[nodiscard]] QFont buttonFont();
[[nodiscard]] QFont titleFont();
[[nodiscard]] QFont versionFont();
[[nodiscard]] QFont taglineFont();
[[nodiscard]] QFont detailFont();
[[nodiscard]] QFont folderNameFont();
[[nodiscard]] QFont statValueFont();

/// \p font with \p tracking points of space after every letter.
[[nodiscard]] QFont trackedFont(QFont font, qreal tracking);

// Colour roles are derived from the palette each time they are asked for, so
// that a palette change (light to dark) recolours everything at the next paint.

/// The text-background colour: near white in a light palette, near black in a dark one.
[[nodiscard]] QColor windowBackground(const QPalette& palette);
/// The primary content colour at opacity 0.14.
[[nodiscard]] QColor hairline(const QPalette& palette);
/// The primary content colour at opacity 0.025.
[[nodiscard]] QColor faintFill(const QPalette& palette);
/// The primary content colour: black in a light palette, white in a dark one.
[[nodiscard]] QColor primaryColor(const QPalette& palette);
/// A dimmer shade of the primary content colour, for muted text.
[[nodiscard]] QColor secondaryColor(const QPalette& palette);
/// The colour of a text: the secondary colour when \p muted, else the primary one.
[[nodiscard]] QColor textColor(const QPalette& palette, bool muted);
/// The platform's standard red, for refusal texts.
[[nodiscard]] QColor redColor();

/// Makes \p widget's Window colour the window background, so that it and the
/// containers in it that fill their background (a menu bar, a scroll region)
/// read as one surface with the content, in light and dark alike.
void useWindowBackground(QWidget& widget);

/// Corner radius shared by every rounded rectangle of the window.
constexpr qreal kCornerRadius = 2;

/// Letter spacing of the labels of the column's wide buttons (Match, Apply, Stop).
constexpr qreal kButtonTracking = 2;

/// Heading treatment constants, shared by every view that draws a heading.
constexpr qreal kHeadingTracking = 1.6;
constexpr int kHeadingMinimumHeight = 20;

} // namespace quillmere
