#include "core/sidecar/sidecar_update.h"
#include "core/xml/xml_error.h"
#include "core/xml/xml_well_formed.h"
#include "xmp_test_support.h"
#include "support/ci.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using testing_support::corpusDirectory;
using testing_support::readBytes;

constexpr std::string_view kXmp = "http://ns.adobe.com/xap/1.0/";

// Sidecars of the corpus that are not well-formed, kept there on purpose.
const std::set<std::string> kMalformed = {"fspot-ctrlchar-01.xmp",
                                          "malformed-fuzzed-photoshop-cs2-01.xmp"};

std::vector<fs::path> corpusFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(corpusDirectory())) {
    if (entry.path().extension() == ".xmp") {
      files.push_back(entry.path());
    }
  }
  std::ranges::sort(files);
  return files;
}

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where a rating value lies: the text of an xmp:/xap:Rating element or the
// quoted value of such an attribute. Found by plain text search, independent
// of the XML layer under test; the corpus writes the XMP basic namespace with
// these two prefixes only.
struct ValueRegion {
  std::size_t begin;
  std::size_t end;
  char terminator;
};

std::vector<ValueRegion> ratingValueRegions(std::string_view doc) {
  std::vector<ValueRegion> regions;
  for (const std::string_view name : {"xmp:Rating", "xap:Rating"}) {
    for (std::size_t p = doc.find(name); p != std::string_view::npos; p = doc.find(name, p + 1)) {
      const std::size_t after = p + name.size();
      if (p == 0 || after >= doc.size() || isNameChar(doc[after]) || doc[after] == ':') {
        continue;
      }
      if (doc[p - 1] == '<') {
        const std::size_t close = doc.find('>', after);
        if (doc[close - 1] != '/') {
          regions.push_back({close + 1, doc.find('<', close), '<'});
        }
        continue;
      }
      if (!isSpace(doc[p - 1])) {
        continue;
      }
      std::size_t q = after;
      while (isSpace(doc[q])) {
        ++q;
      }
      if (doc[q] != '=') {
        continue;
      }
      ++q;
      while (isSpace(doc[q])) {
        ++q;
      }
      regions.push_back({q + 1, doc.find(doc[q], q + 1), doc[q]});
    }
  }
  return regions;
}

// Length of a rating attribute added at the start of \p text (white space,
// an optional declaration of its prefix, "prefix:Rating=" and the quoted
// digit); 0 when \p text does not start with one.
std::size_t addedRatingLength(std::string_view text, char digit) {
  std::size_t p = 0;
  const auto space = [&] {
    const std::size_t start = p;
    while (p < text.size() && isSpace(text[p])) {
      ++p;
    }
    return p > start;
  };
  const auto literal = [&](std::string_view expected) {
    if (text.substr(p, expected.size()) != expected) {
      return false;
    }
    p += expected.size();
    return true;
  };
  const auto prefix = [&]() -> std::string {
    if (literal("xmp")) {
      return "xmp";
    }
    const std::size_t start = p;
    if (!literal("quillmere")) {
      return {};
    }
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) != 0) {
      ++p;
    }
    return p > start + 9 ? std::string(text.substr(start, p - start)) : std::string{};
  };
  const auto quoted = [&](std::string_view value) {
    const char quote = p < text.size() ? text[p] : '\0';
    if (quote != '"' && quote != '\'') {
      return false;
    }
    ++p;
    return literal(value) && literal(std::string_view(&quote, 1));
  };
  if (!space()) {
    return 0;
  }
  std::string declared;
  if (literal("xmlns:")) {
    declared = prefix();
    if (declared.empty() || !literal("=") || !quoted(kXmp) || !space()) {
      return 0;
    }
  }
  const std::string used = prefix();
  if (used.empty() || (!declared.empty() && used != declared)) {
    return 0;
  }
  if (!literal(":Rating=") || !quoted(std::string_view(&digit, 1))) {
    return 0;
  }
  return p;
}

// Explains the first difference between \p original and \p updated that is
// neither a rating value set to \p digit nor one added rating attribute;
// empty when there is none and at least one rating changed.
std::string unexplainedDifference(std::string_view original, std::string_view updated, char digit) {
  const std::vector<ValueRegion> regions = ratingValueRegions(original);
  std::size_t i = 0;
  std::size_t j = 0;
  int changedValues = 0;
  int addedAttributes = 0;
  const auto sameFrom = [&](std::size_t oi, std::size_t uj) {
    const std::size_t n = std::min<std::size_t>(64, original.size() - oi);
    return updated.substr(uj, n) == original.substr(oi, n);
  };
  while (i < original.size() || j < updated.size()) {
    if (i < original.size() && j < updated.size() && original[i] == updated[j]) {
      ++i;
      ++j;
      continue;
    }
    const auto region = std::ranges::find_if(
        regions, [&](const ValueRegion& r) { return r.begin <= i && i <= r.end; });
    if (region != regions.end()) {
      const std::size_t valueStart = j - (i - region->begin);
      const std::size_t valueEnd = updated.find(region->terminator, valueStart);
      if (updated.substr(valueStart, valueEnd - valueStart) == std::string_view(&digit, 1)) {
        i = region->end;
        j = valueEnd;
        ++changedValues;
        continue;
      }
    }
    // The added text may begin with white space that also follows it, so the
    // place where the texts part can lie inside it.
    bool explained = false;
    for (std::size_t back = 0; back <= std::min<std::size_t>(j, 256) && !explained; ++back) {
      const std::size_t length = addedRatingLength(updated.substr(j - back), digit);
      if (length > 0 && sameFrom(i - back, j - back + length)) {
        i -= back;
        j += length - back;
        ++addedAttributes;
        explained = true;
      }
    }
    if (!explained) {
      return "unexplained difference at byte " + std::to_string(i) + ": was \"" +
             std::string(original.substr(i, 40)) + "\", now \"" +
             std::string(updated.substr(j, 40)) + "\"";
    }
  }
  if (changedValues + addedAttributes == 0) {
    return "no rating changed";
  }
  if (addedAttributes > 1 || (addedAttributes == 1 && changedValues > 0)) {
    return "unexpected additions";
  }
  return {};
}

// The highest rating the text search finds; -inf when there is none.
double highestExistingRating(std::string_view doc) {
  double highest = -HUGE_VAL;
  for (const ValueRegion& r : ratingValueRegions(doc)) {
    highest = std::max(
        highest, std::strtod(std::string(doc.substr(r.begin, r.end - r.begin)).c_str(), nullptr));
  }
  return highest;
}

bool isUtf16(std::string_view doc) {
  return doc.starts_with("\xFF\xFE") || doc.starts_with("\xFE\xFF");
}

// UTF-16 sidecars are compared as UTF-8; the round trip shows that the
// conversion loses nothing that the comparison would need.
std::string comparableText(std::string_view doc) {
  if (!isUtf16(doc)) {
    return std::string(doc);
  }
  const bool bigEndian = doc.starts_with("\xFE\xFF");
  std::string utf8 = testing_support::fromUtf16(doc.substr(2), bigEndian);
  EXPECT_EQ(testing_support::toUtf16(utf8, bigEndian), doc) << "UTF-16 round trip";
  return utf8;
}

TEST(SidecarCorpusTest, EveryWellFormedSidecarChangesOnlyItsRating) {
  if (!fs::is_directory(corpusDirectory())) {
    QUILLMERE_SKIP_UNLESS_CI("no sidecar corpus at " << corpusDirectory());
  }
  int roundTripped = 0;
  int keptHigher = 0;
  for (const fs::path& file : corpusFiles()) {
    SCOPED_TRACE(file.filename().string());
    const std::string original = readBytes(file);
    for (std::int64_t rating = 1; rating <= 5; ++rating) {
      SCOPED_TRACE("rating " + std::to_string(rating));
      const auto result = updateSidecarDocument(original, rating);
      if (kMalformed.contains(file.filename().string())) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code.category(), xmlCategory());
        EXPECT_TRUE(result.error().message.starts_with("line ")) << result.error().message;
        continue;
      }
      ASSERT_TRUE(result.has_value()) << result.error().message;
      const std::string before = comparableText(original);
      if (!result->has_value()) {
        EXPECT_GE(highestExistingRating(before), static_cast<double>(rating));
        ++keptHigher;
        continue;
      }
      const std::string& updated = **result;
      const auto digit = static_cast<char>('0' + rating);
      EXPECT_EQ(unexplainedDifference(before, comparableText(updated), digit), "");
      EXPECT_TRUE(checkWellFormed(updated).has_value());
      const auto again = updateSidecarDocument(updated, rating);
      ASSERT_TRUE(again.has_value()) << again.error().message;
      EXPECT_FALSE(again->has_value());
      ++roundTripped;
    }
  }
  EXPECT_GT(roundTripped, 0);
  std::printf("corpus: %d updates checked byte for byte, %d kept as already higher\n", roundTripped,
              keptHigher);
}

// A fault the checker must see: a changed byte outside the rating, a rating
// written into another namespace's property, or a lost line end.
TEST(SidecarCorpusTest, CheckerSeesFaults) {
  const std::string original = "<a xmp:Rating=\"1\" ms:Rating=\"1\">\r\n<xmp:Rating>2</xmp:Rating>";
  EXPECT_EQ(
      unexplainedDifference(
          original, "<a xmp:Rating=\"3\" ms:Rating=\"1\">\r\n<xmp:Rating>3</xmp:Rating>", '3'),
      "");
  EXPECT_NE(
      unexplainedDifference(
          original, "<a xmp:Rating=\"3\" ms:Rating=\"3\">\r\n<xmp:Rating>3</xmp:Rating>", '3'),
      "");
  EXPECT_NE(unexplainedDifference(
                original, "<a xmp:Rating=\"3\" ms:Rating=\"1\">\n<xmp:Rating>3</xmp:Rating>", '3'),
            "");
  EXPECT_NE(unexplainedDifference(original, original, '3'), "");
  const std::string bare = "<d a='1'\n  b='2'>\n</d>";
  EXPECT_EQ(unexplainedDifference(bare, "<d a='1'\n  b='2'\n  xmp:Rating='4'>\n</d>", '4'), "");
  EXPECT_NE(unexplainedDifference(bare, "<d a='1'\n  b=\"2\"\n  xmp:Rating='4'>\n</d>", '4'), "");
  EXPECT_NE(unexplainedDifference(bare, "<d a='1'\n  b='2'\n  xmp:Rating='4'>\n</d>", '3'), "");
}

struct ProcessOutput {
  int status = -1;
  std::string text;
};

ProcessOutput run(const std::string& command) {
  ProcessOutput output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    return output;
  }
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    output.text.append(buffer.data(), n);
  }
  output.status = pclose(pipe.release());
  return output;
}

// exiftool, a reader that shares no code with ours, sees the new rating and
// every other XMP property exactly as before.
TEST(SidecarCorpusTest, ExiftoolReadsTheNewRatingAndTheRestUnchanged) {
  if (!fs::is_directory(corpusDirectory())) {
    QUILLMERE_SKIP_UNLESS_CI("no sidecar corpus at " << corpusDirectory());
  }
  if (run("exiftool -ver 2>/dev/null").status != 0) {
    QUILLMERE_SKIP_UNLESS_CI("exiftool is not installed");
  }
  std::string pattern = (fs::temp_directory_path() / "quillmere-exiftool-XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  fs::create_directories(folder / "before");
  fs::create_directories(folder / "after");
  std::vector<std::string> written;
  for (const fs::path& file : corpusFiles()) {
    const std::string original = readBytes(file);
    const auto result = updateSidecarDocument(original, 4);
    if (!result || !result->has_value()) {
      continue;
    }
    const std::string name = file.filename().string();
    testing_support::writeBytes(folder / "before" / name, original);
    testing_support::writeBytes(folder / "after" / name, **result);
    written.push_back(name);
  }
  ASSERT_FALSE(written.empty());
  const auto properties = [&](const char* side) {
    return run("cd '" + (folder / side).string() +
               "' && exiftool -j -G1 -XMP:all -x XMP-xmp:Rating -ext xmp . 2>/dev/null")
        .text;
  };
  const std::string before = properties("before");
  EXPECT_NE(before.find("XMP-"), std::string::npos);
  EXPECT_EQ(properties("after"), before);

  const auto ratings = run("cd '" + (folder / "after").string() +
                           "' && exiftool -T -FileName -FileType -Warning -XMP-xmp:Rating "
                           "-ext xmp . 2>/dev/null");
  std::map<std::string, std::string> readingOf;
  for (std::size_t start = 0; start < ratings.text.size();) {
    const std::size_t end = ratings.text.find('\n', start);
    const std::string line = ratings.text.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    readingOf[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    start = end == std::string::npos ? ratings.text.size() : end + 1;
  }
  int read = 0;
  for (const std::string& name : written) {
    // Sidecars that exiftool cannot read as XMP at all (UTF-16, leading
    // white space) are left out; it reads their originals no better, and the
    // comparison above shows that.
    const std::string& reading = readingOf[name];
    const bool readAsXmp = reading.starts_with("XMP\t-\t") || reading.starts_with("XMP\t[minor]");
    if (!readAsXmp) {
      continue;
    }
    EXPECT_TRUE(reading.ends_with("\t4")) << name << ": " << reading;
    ++read;
  }
  EXPECT_GT(read, 0);
  std::printf("exiftool: %d of %zu updated sidecars read back with the new rating\n", read,
              written.size());
  fs::remove_all(folder);
}

} // namespace
} // namespace quillmere
