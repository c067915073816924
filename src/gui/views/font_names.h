#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace quillmere {

// Telling which installed face a PostScript name such as "Inter-Bold" means.
// A static face carries its PostScript name in its "name" table. A variable
// font is one file whose named instances ("Thin", "Bold", ...) the font
// system lists as styles of its family; the file's own PostScript name is
// that of one instance at most, so an instance is known by its family and
// subfamily names, or by the PostScript name the font gives it.

/// Entry \p nameId of an OpenType "name" table (Windows or Mac platform), if any.
[[nodiscard]] std::optional<QString> nameRecord(const QByteArray& nameTable, quint16 nameId);

/// A named instance of a variable font: its subfamily ("Bold") and the
/// PostScript name the font gives it, if it gives one.
struct NamedInstance {
  QString subfamily;
  std::optional<QString> postScriptName;
};

/// The named instances an "fvar" table lists, with their names looked up in
/// \p nameTable; empty for a static face (no "fvar") or a damaged table.
[[nodiscard]] std::vector<NamedInstance> namedInstances(const QByteArray& fvarTable,
                                                        const QByteArray& nameTable);

/// A PostScript name with a variable font's family marker dropped:
/// "InterVariable-Bold" and "InterVF-Bold" read as "Inter-Bold".
[[nodiscard]] QString withoutVariableMarker(const QString& postScriptName);

/// The family part a face listed as \p family must start with to be a
/// candidate for a PostScript name: "Inter Variable" and "Inter [Foundry]"
/// give "Inter".
[[nodiscard]] QString postScriptFamilyStem(const QString& family);

/// True when the face the font system lists as \p family and \p style, with
/// these tables, is the face named \p postScriptName. A static face must
/// carry exactly that name. A variable font's instance matches when \p style
/// is one of its named instances and either the instance's own PostScript
/// name or family + "-" + subfamily (spaces dropped) is \p postScriptName,
/// once a family marker such as "Variable" is dropped from both.
[[nodiscard]] bool faceHasPostScriptName(const QString& postScriptName, const QString& family,
                                         const QString& style, const QByteArray& nameTable,
                                         const QByteArray& fvarTable);

} // namespace quillmere
