/*
 * Decodes by explicit length, so the bytes need no terminating zero.
 */
#include "gui/views/display_text.h"

namespace quillmere {

QString displayText(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace quillmere
