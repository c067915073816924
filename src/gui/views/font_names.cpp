/*
 * Decides whether an installed face is the one a PostScript name refers to, by reading big-endian
 * fields straight from the raw name and fvar tables. faceHasPostScriptName fetches the file's own
 * name and its named instances. With no instances it compares the own name exactly; otherwise it
 * looks for the instance of the given style and compares names with variable-font markers removed.
 * The table readers check sizes before they read, because readUInt16 checks nothing itself.
 */
#include "gui/views/font_names.h"

#include <QtEndian>

namespace quillmere {
namespace {

// Mac-platform name entries hold single-byte text, Windows-platform ones UTF-16BE.
constexpr quint16 kMacPlatform = 1;
constexpr quint16 kWindowsPlatform = 3;
constexpr quint16 kPostScriptNameId = 6;
// An instance without a PostScript name of its own says so with this id.
constexpr quint16 kNoNameId = 0xFFFF;

// The caller must make sure that both bytes, at offset and offset + 1, lie inside the table.
quint16 readUInt16(const QByteArray& table, qsizetype offset) {
  return qFromBigEndian<quint16>(table.constData() + offset);
}

QString withoutSpaces(QString text) {
  return text.remove(QLatin1Char(' '));
}

// Variable fonts often carry a marker after the family name, so that they can
// be installed beside the static faces: "Inter Variable", "InterVariable",
// "Inter VF".
QString stripMarker(const QString& familyPart) {
  for (const QLatin1StringView marker : {QLatin1StringView("Variable"), QLatin1StringView("VF")}) {
    // The strict size test keeps a family called just "Variable" from becoming empty. The first
    // marker that matches is the only one dropped.
    if (familyPart.size() > marker.size() && familyPart.endsWith(marker))
      return familyPart.first(familyPart.size() - marker.size());
  }
  return familyPart;
}

} // namespace

std::optional<QString> nameRecord(const QByteArray& nameTable, quint16 nameId) {
  constexpr qsizetype kHeaderSize = 6;
  constexpr qsizetype kRecordSize = 12;
  if (nameTable.size() < kHeaderSize)
    return std::nullopt;
  const quint16 count = readUInt16(nameTable, 2);
  const qsizetype storage = readUInt16(nameTable, 4);
  std::optional<QString> mac;
  for (quint16 i = 0; i < count; ++i) {
    const qsizetype record = kHeaderSize + i * kRecordSize;
    // The count comes from the table itself, so a truncated table ends the loop here, and a Mac
    // name found before that point is still returned.
    if (record + kRecordSize > nameTable.size())
      break;
    const quint16 platform = readUInt16(nameTable, record);
    const qsizetype length = readUInt16(nameTable, record + 8);
    const qsizetype start = storage + readUInt16(nameTable, record + 10);
    // String offsets are relative to the storage area. An entry that runs past the end of the
    // table is skipped, so a later one with the same id can still answer.
    if (readUInt16(nameTable, record + 6) != nameId || start + length > nameTable.size())
      continue;
    const QByteArray bytes = nameTable.mid(start, length);
    if (platform == kWindowsPlatform) {
      QString text;
      // Two bytes make one UTF-16 unit; an odd byte at the end is ignored.
      for (qsizetype at = 0; at + 1 < bytes.size(); at += 2)
        text.append(QChar(readUInt16(bytes, at)));
      // A Windows entry wins at once, even over a Mac entry seen earlier. The first Mac entry is
      // only a fallback for when the records run out.
      return text;
    }
    if (platform == kMacPlatform && !mac)
      mac = QString::fromLatin1(bytes);
  }
  return mac;
}

std::vector<NamedInstance> namedInstances(const QByteArray& fvarTable,
                                          const QByteArray& nameTable) {
  constexpr qsizetype kHeaderSize = 16;
  if (fvarTable.size() < kHeaderSize)
    return {};
  const qsizetype axesOffset = readUInt16(fvarTable, 4);
  const qsizetype axisCount = readUInt16(fvarTable, 8);
  const qsizetype axisSize = readUInt16(fvarTable, 10);
  const qsizetype instanceCount = readUInt16(fvarTable, 12);
  const qsizetype instanceSize = readUInt16(fvarTable, 14);
  // subfamilyNameID, flags, one 16.16 coordinate per axis, then, where the
  // record is long enough, postScriptNameID.
  const qsizetype coordinatesEnd = 4 + axisCount * 4;
  if (instanceSize < coordinatesEnd)
    return {};
  // With two axes the coordinates end at byte 12, so a 14-byte record has room for the PostScript
  // name id and a 12-byte one does not.
  const bool hasPostScriptNames = instanceSize >= coordinatesEnd + 2;
  std::vector<NamedInstance> instances;
  // The instance records start right after the axis array, which is stepped over using the record
  // size the table states.
  const qsizetype first = axesOffset + axisCount * axisSize;
  for (qsizetype i = 0; i < instanceCount; ++i) {
    const qsizetype record = first + i * instanceSize;
    if (record + instanceSize > fvarTable.size())
      break;
    NamedInstance instance;
    instance.subfamily = nameRecord(nameTable, readUInt16(fvarTable, record)).value_or(QString());
    if (hasPostScriptNames) {
      const quint16 id = readUInt16(fvarTable, record + coordinatesEnd);
      if (id != kNoNameId)
        instance.postScriptName = nameRecord(nameTable, id);
    }
    // An instance without a readable subfamily name is dropped, since it could not be matched to a
    // style. If all are dropped, faceHasPostScriptName treats the face as static.
    if (!instance.subfamily.isEmpty())
      instances.push_back(std::move(instance));
  }
  return instances;
}

// Only the part before the first hyphen can lose a marker, so "Inter-BoldVF" comes back unchanged.
QString withoutVariableMarker(const QString& postScriptName) {
  const qsizetype hyphen = postScriptName.indexOf(QLatin1Char('-'));
  if (hyphen < 0)
    return stripMarker(postScriptName);
  return stripMarker(postScriptName.first(hyphen)) + postScriptName.sliced(hyphen);
}

QString postScriptFamilyStem(const QString& family) {
  // Qt names a family that two foundries install "Inter [Foundry]".
  QString name = family;
  if (const qsizetype bracket = name.indexOf(QLatin1String(" ["));
      bracket > 0 && name.endsWith(']'))
    name.truncate(bracket);
  // "Inter Variable [Foundry]" is cut to "Inter Variable", becomes "InterVariable" here and ends
  // as "Inter". Removing the spaces first avoids a trailing space in the stem.
  return stripMarker(withoutSpaces(name));
}

bool faceHasPostScriptName(const QString& postScriptName, const QString& family,
                           const QString& style, const QByteArray& nameTable,
                           const QByteArray& fvarTable) {
  const std::optional<QString> own = nameRecord(nameTable, kPostScriptNameId);
  const std::vector<NamedInstance> instances = namedInstances(fvarTable, nameTable);
  // A missing name compares unequal to every string, so a static face without a PostScript name
  // never matches.
  if (instances.empty())
    return own == postScriptName;
  const QString wanted = withoutVariableMarker(postScriptName);
  for (const NamedInstance& instance : instances) {
    if (instance.subfamily != style)
      continue;
    if (instance.postScriptName && withoutVariableMarker(*instance.postScriptName) == wanted)
      return true;
    // Reached when the instance has no PostScript name or a different one. Family "Inter Variable"
    // and style "Semi Bold" give "Inter-SemiBold". The first instance with the wanted style
    // settles the answer either way.
    return postScriptFamilyStem(family) + QLatin1Char('-') + withoutSpaces(instance.subfamily) ==
           wanted;
  }
  return false;
}

} // namespace quillmere
