/*
 * Feeds updateSidecarDocument documents that are built to strain an XML parser and checks how each
 * one ends. The parameterized test plants a real file, points an entity or external subset at it
 * and uses an inotify watch to show that the update leaves that file unopened. The other tests
 * cover runaway entity expansion, very deep nesting and a document of some fifty megabytes, which
 * must still be updated correctly.
 */
#include "core/sidecar/sidecar_update.h"
#include "core/xml/xml_error.h"
#include "xmp_test_support.h"

#include <array>
#include <expat.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace quillmere {
namespace {

const std::string kXmp = "http://ns.adobe.com/xap/1.0/";
const std::string kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const Error kDocumentType(SidecarErrc::cannotUpdateSafely,
                          "This XMP document cannot be safely updated.");

std::string packet(const std::string& body) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\"" + kRdf + "\">\n" + body +
         "\n </rdf:RDF>\n</x:xmpmeta>\n";
}

std::string ratedDescription(const std::string& content) {
  return "  <rdf:Description xmlns:xmp=\"" + kXmp + "\">\n   <xmp:Rating>" + content +
         "</xmp:Rating>\n  </rdf:Description>";
}

// Reports whether anything opened or read a file after the watch began.
class OpenWatch {
public:
  // The file must already exist, since inotify_add_watch fails on a missing path and isWatching
  // then reports false. IN_NONBLOCK matters to wasOpened: with no event queued, read returns an
  // error at once instead of hanging the test.
  explicit OpenWatch(const std::filesystem::path& file)
      : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    m_watch = inotify_add_watch(m_fd, file.c_str(), IN_OPEN | IN_ACCESS);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  ~OpenWatch() { close(m_fd); }

  [[nodiscard]] bool isWatching() const { return m_fd >= 0 && m_watch >= 0; }
  // Reading takes the events off the queue, so a second call reports only what came after the
  // first, although the method is const. An event for a watched file carries no name and fills 16
  // bytes, so one read holds 256.
  [[nodiscard]] bool wasOpened() const {
    std::array<char, 4096> events{};
    return read(m_fd, events.data(), events.size()) > 0;
  }

private:
  int m_fd;
  int m_watch = -1;
};

class ScratchFolder {
public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillmere-xml-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { std::filesystem::remove_all(m_path); }
  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

struct EntityCase {
  const char* name;
  // A function instead of a finished string, because the sentinel's path is known only once the
  // test has made its folder.
  std::string (*document)(const std::string& sentinel);
  bool refusedAsDocumentType;
};

void PrintTo(const EntityCase& c, std::ostream* out) {
  *out << c.name;
}

class ExternalEntityTest : public testing::TestWithParam<EntityCase> {};

TEST_P(ExternalEntityTest, IsNeverOpened) {
  const ScratchFolder folder;
  const auto sentinel = folder.path() / "sentinel.xml";
  testing_support::writeBytes(sentinel, "<xmp:Rating>1</xmp:Rating>");
  // The watch has to start after the sentinel is written, or that write's own open would be
  // counted.
  const OpenWatch watch(sentinel);
  ASSERT_TRUE(watch.isWatching());

  const auto result = updateSidecarDocument(GetParam().document(sentinel.string()), 3);

  ASSERT_FALSE(result.has_value());
  if (GetParam().refusedAsDocumentType) {
    EXPECT_EQ(result.error(), kDocumentType);
  } else {
    EXPECT_EQ(result.error().code.category(), xmlCategory()) << result.error().message;
  }
  EXPECT_FALSE(watch.wasOpened());
  // The watch itself sees an open, so its silence above means something.
  (void)testing_support::readBytes(sentinel);
  EXPECT_TRUE(watch.wasOpened());
}

INSTANTIATE_TEST_SUITE_P(
    Entities, ExternalEntityTest,
    testing::Values(EntityCase{"InContent",
                               [](const std::string& sentinel) {
                                 return "<!DOCTYPE x:xmpmeta [<!ENTITY ext SYSTEM \"file://" +
                                        sentinel + "\">]>\n" + packet(ratedDescription("&ext;"));
                               },
                               true},
                    EntityCase{"ExternalSubset",
                               [](const std::string& sentinel) {
                                 return "<!DOCTYPE x:xmpmeta SYSTEM \"" + sentinel + "\">\n" +
                                        packet(ratedDescription("2"));
                               },
                               true},
                    EntityCase{"ParameterEntity",
                               [](const std::string& sentinel) {
                                 return "<!DOCTYPE x:xmpmeta [<!ENTITY % pe SYSTEM \"" + sentinel +
                                        "\"> %pe;]>\n" + packet(ratedDescription("2"));
                               },
                               true},
                    EntityCase{"InAttribute",
                               [](const std::string& sentinel) {
                                 // XML forbids references to external entities in attribute
                                 // values, so this document is not well-formed. It fails with an
                                 // error of the XML category and not with the document-type
                                 // refusal, hence the false below.
                                 return "<!DOCTYPE x:xmpmeta [<!ENTITY ext SYSTEM \"" + sentinel +
                                        "\">]>\n" + packet("<rdf:Description a=\"&ext;\"/>");
                               },
                               false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SidecarUpdateHostileTest, EntityExpansionIsCutShort) {
  std::string laughs = "<!DOCTYPE x:xmpmeta [\n <!ENTITY l0 \"lol\">\n";
  // Each level refers ten times to the one before: l1 expands to 30 bytes, l2 to 300, and l9 to 3
  // billion.
  for (int level = 1; level <= 9; ++level) {
    laughs += " <!ENTITY l" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) {
      laughs += "&l" + std::to_string(level - 1) + ";";
    }
    laughs += "\">\n";
  }
  laughs += "]>\n" + packet(ratedDescription("&l9;"));

  std::string quadratic =
      "<!DOCTYPE x:xmpmeta [<!ENTITY a \"" + std::string(50'000, 'a') + "\">]>\n";
  std::string references;
  // Needs no nesting: 50,000 references to an entity of 50,000 bytes expand to 2.5 billion bytes.
  for (int i = 0; i < 50'000; ++i) {
    references += "&a;";
  }
  quadratic += packet(ratedDescription(references));

  for (const std::string& document : {laughs, quadratic}) {
    const auto result = updateSidecarDocument(document, 3);
    ASSERT_FALSE(result.has_value());
    // Both documents also carry a DOCTYPE, yet Expat's limit on amplification must be the error
    // reported, which shows that the parse was stopped and not run to its end first.
    EXPECT_EQ(result.error().code, xmlErrorCode(XML_ERROR_AMPLIFICATION_LIMIT_BREACH))
        << result.error().message;
  }
}

// The document is well-formed, so the expected answer is the ordinary one for XMP without a
// description. Code that recursed once per level could run out of stack at 200,000 levels.
TEST(SidecarUpdateHostileTest, DeepNestingHasNoDescription) {
  std::string document;
  constexpr int kDepth = 200'000;
  for (int i = 0; i < kDepth; ++i) {
    document += "<a>";
  }
  for (int i = 0; i < kDepth; ++i) {
    document += "</a>";
  }
  const auto result = updateSidecarDocument(document, 3);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, SidecarErrc::noDescription) << result.error().message;
}

TEST(SidecarUpdateHostileTest, FiftyMegabyteDocumentIsUpdated) {
  std::string keywords;
  keywords.reserve(52'000'000);
  for (int i = 0; keywords.size() < 50'000'000; ++i) {
    keywords += "     <rdf:li>keyword &amp; number " + std::to_string(i) + "</rdf:li>\n";
  }
  // The rating stands twice, as an attribute before the keywords and as an element after them, so
  // edits at both ends of the document must land in the right place.
  const auto document = [&](char first, char last) {
    return packet("  <rdf:Description xmlns:xmp=\"" + kXmp +
                  "\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"" +
                  std::string(1, first) + "\">\n   <dc:subject>\n    <rdf:Bag>\n" + keywords +
                  "    </rdf:Bag>\n   </dc:subject>\n   <xmp:Rating>" + std::string(1, last) +
                  "</xmp:Rating>\n  </rdf:Description>");
  };

  const auto result = updateSidecarDocument(document('1', '2'), 4);

  ASSERT_TRUE(result.has_value()) << result.error().message;
  ASSERT_TRUE(result->has_value());
  // Compared inside EXPECT_TRUE so that a failure does not print or diff two documents of fifty
  // megabytes.
  EXPECT_TRUE(**result == document('4', '4'));
}

} // namespace
} // namespace quillmere
