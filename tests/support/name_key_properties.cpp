/*
 * Runs one input through two independent checks and returns the text of the first failure, or an
 * empty string when both pass. The whole input is first taken as a single name, and its key is
 * compared with the keys of its NFD and NFC forms. The input is then split at newlines, with the
 * last piece as the select, and the indexed search is compared with a plain count over a multimap
 * filled from the same names.
 */
#include "name_key_properties.h"

#include "core/matching/candidate_search.h"
#include "core/matching/name_key.h"
#include "core/matching/raw_file_list.h"
#include "core/matching/raw_index.h"
#include "core/text/unicode_text.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <vector>

namespace quillmere::testing_support {

namespace {

bool isWellFormedUtf8(std::string_view text) {
  // The loop has no step of its own: nextCodePoint moves offset forward and gives a negative value
  // for malformed bytes.
  for (std::size_t offset = 0; offset < text.size();)
    if (nextCodePoint(text, offset) < 0)
      return false;
  return true;
}

std::string normalized(std::string_view text, bool decompose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* form = decompose ? icu::Normalizer2::getNFDInstance(status)
                                           : icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  form->normalize(source, status).toUTF8String(out);
  return out;
}

bool isNFC(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  return icu::Normalizer2::getNFCInstance(status)->isNormalized(source, status);
}

std::string keyViolation(std::string_view name) {
  // The key is made before the name is tested, so malformed input runs through nameKeyOfName too,
  // though nothing is asserted about that result.
  const std::string key = nameKeyOfName(name);
  if (!isWellFormedUtf8(name))
    return {};
  if (!isWellFormedUtf8(key))
    return "key of a UTF-8 name is not UTF-8";
  if (!isNFC(key))
    return "key is not NFC";
  if (nameKeyOfName(normalized(name, true)) != key)
    return "NFD twin has another key";
  if (nameKeyOfName(normalized(name, false)) != key)
    return "NFC twin has another key";
  return {};
}

// Every separator position, left to right, straight from the rules.
std::size_t plainCandidateCount(const std::multimap<std::string, int>& keys, std::string_view key) {
  // A full match wins outright. Only without one are the prefixes before each separator looked up
  // and their counts summed: with S as a separator, "aSbSc" is tried whole, then as "a" and "aSb".
  if (const auto exact = keys.count(std::string(key)); exact > 0)
    return exact;
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < key.size();) {
    const std::size_t start = offset;
    if (keySeparators.contains(nextCodePoint(key, offset)))
      count += keys.count(std::string(key.substr(0, start)));
  }
  return count;
}

std::string candidateViolation(std::string_view input) {
  std::vector<std::string_view> names;
  // The bound is inclusive so that a trailing newline still yields an empty last piece: "a\n"
  // gives "a" and an empty select.
  for (std::size_t start = 0; start <= input.size();) {
    const auto end = std::min(input.find('\n', start), input.size());
    names.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (names.size() < 2)
    return {};
  const std::string_view select = names.back();
  names.pop_back();
  RawFileList raws;
  std::multimap<std::string, int> keys;
  for (const std::string_view raw : names) {
    // A skipped name must stay out of both raws and keys, or the two counts would differ for no
    // good reason.
    if (raw.empty() || raw.find('/') != std::string_view::npos)
      continue;
    raws.add("/raw/", raw);
    keys.emplace(nameKeyOfName(raw), 0);
  }
  const RawIndex index(raws);
  const std::string key = nameKeyOfName(select);
  if (findCandidates(index, key).count != plainCandidateCount(keys, key))
    return "candidate count differs from the plain search";
  return {};
}

} // namespace

std::string nameKeyViolation(std::string_view input) {
  if (std::string violation = keyViolation(input); !violation.empty())
    return violation;
  return candidateViolation(input);
}

} // namespace quillmere::testing_support
