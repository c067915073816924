/*
 * Updates a document, then updates the result again, and reports the first broken expectation as
 * text. A refusal passes if it carries a message, and an answer without new bytes passes at once.
 * The fuzzer entry point feeds the same checks.
 */
#include "sidecar_update_properties.h"

#include "core/sidecar/sidecar_update.h"
#include "sidecar_edit_oracle.h"

namespace quillmere::testing_support {

namespace {

// The oracle reads tags byte by byte, which only works for encodings that
// keep ASCII as single bytes.
bool isAsciiCompatible(std::string_view document) {
  return document.find('\0') == std::string_view::npos;
}

} // namespace

std::string sidecarUpdateViolation(std::string_view document, int rating) {
  const auto first = updateSidecarDocument(document, rating);
  if (!first)
    return first.error().message.empty() ? "an error without a message" : std::string{};
  if (!*first)
    return {};
  const std::string& updated = **first;
  // Documents with a NUL byte, such as UTF-16 text, skip this check but still get the second
  // update.
  if (isAsciiCompatible(document)) {
    if (auto why = disallowedEdit(document, updated, static_cast<char>('0' + rating)); !why.empty())
      return "edit beyond the rating: " + why;
  }
  const auto second = updateSidecarDocument(updated, rating);
  if (!second)
    return "the updated document is refused: " + second.error().message;
  if (*second)
    return "a second update with the same rating wrote again";
  return {};
}

std::string sidecarUpdateViolationForInput(std::string_view input) {
  if (input.empty())
    return {};
  // The unsigned cast keeps the remainder from going negative, so ratings stay within 1 to 5: byte
  // 7 gives 1 + 7 % 5 = 3.
  const int rating = 1 + static_cast<unsigned char>(input.front()) % 5;
  return sidecarUpdateViolation(input.substr(1), rating);
}

} // namespace quillmere::testing_support
