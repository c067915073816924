#include "core/text/unicode_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/utf8.h>

namespace quillmere {

namespace {

icu::StringPiece piece(std::string_view text) {
  return {text.data(), static_cast<int32_t>(text.size())};
}

// One code point alone, so that no rule looks at its neighbours: ICU's string
// mapping turns a capital sigma at a word's end into the final sigma, which
// would give "ΟΔΟΣ" and the "ΟΔΟΣ" inside "ΟΔΟΣ.edit" different keys. ICU
// reports failures through an error code; with one well-formed code point the
// only possible one is a full buffer, where keeping it unchanged is the least
// harmful answer.
void appendLowercasedCodePoint(std::string_view codePoint, std::string& out) {
  // A full mapping gives at most three code points (UTF-8: twelve bytes).
  std::array<char, 16> mapped{};
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: no Turkish or Lithuanian special cases, whatever the user's locale.
  const int32_t length = icu::CaseMap::utf8ToLower(
      "", 0, codePoint.data(), static_cast<int32_t>(codePoint.size()), mapped.data(),
      static_cast<int32_t>(mapped.size()), nullptr, status);
  out += U_SUCCESS(status) ? std::string_view(mapped.data(), static_cast<std::size_t>(length))
                           : codePoint;
}

void appendLowercasedRun(std::string_view run, std::string& out) {
  for (std::size_t offset = 0; offset < run.size();) {
    const std::size_t start = offset;
    const int c = nextCodePoint(run, offset);
    if (c >= 0 && c < 0x80)
      out += asciiLower(static_cast<char>(c));
    else
      appendLowercasedCodePoint(run.substr(start, offset - start), out);
  }
}

void appendNormalizedRun(std::string_view run, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) {
    out += run;
    return;
  }
  std::string normalized;
  icu::StringByteSink<std::string> sink(&normalized);
  nfc->normalizeUTF8(0, piece(run), sink, nullptr, status);
  out += U_SUCCESS(status) ? std::string_view(normalized) : run;
}

// Applies `transform` to each well-formed UTF-8 run and copies the bytes
// between runs as they are.
template <typename Transform>
std::string transformRuns(std::string_view text, Transform transform) {
  std::string out;
  out.reserve(text.size());
  std::size_t runStart = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t before = offset;
    if (nextCodePoint(text, offset) >= 0)
      continue;
    if (before > runStart)
      transform(text.substr(runStart, before - runStart), out);
    out += text.substr(before, offset - before);
    runStart = offset;
  }
  if (offset > runStart)
    transform(text.substr(runStart, offset - runStart), out);
  return out;
}

// Lower-cases in one pass while checking that the text is ASCII; none when it
// is not. Most camera names take this path once per RAW file of a library.
std::optional<std::string> asciiLowercased(std::string_view text) {
  // Not resize_and_overwrite: GCC 12's passes its callback the grown capacity
  // instead of the requested size, which reads past the name.
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80)
      return std::nullopt;
    out[i] = asciiLower(text[i]);
  }
  return out;
}

} // namespace

bool isAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int nextCodePoint(std::string_view text, std::size_t& offset) {
  // U8_NEXT works on 32-bit indices; names are far shorter, but a longer text
  // is decoded from a window so the index cannot overflow.
  const std::size_t window = std::min<std::size_t>(text.size() - offset, 8);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + offset);
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, i, static_cast<int32_t>(window), c);
  offset += static_cast<std::size_t>(i);
  return c;
}

std::string lowercased(std::string_view text) {
  if (auto ascii = asciiLowercased(text))
    return std::move(*ascii);
  return transformRuns(text, appendLowercasedRun);
}

std::string nfcNormalized(std::string_view text) {
  if (isAscii(text))
    return std::string(text);
  return transformRuns(text, appendNormalizedRun);
}

std::string lowercasedNFC(std::string_view text) {
  // ASCII is its own NFC form.
  if (auto ascii = asciiLowercased(text))
    return std::move(*ascii);
  return transformRuns(text, [](std::string_view run, std::string& out) {
    std::string lower;
    appendLowercasedRun(run, lower);
    appendNormalizedRun(lower, out);
  });
}

std::string nameOrderKey(std::string_view name) {
  return nfcNormalized(name);
}

} // namespace quillmere
