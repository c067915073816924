// Runs `quillmere-cli match` and `rate` on each file system a photographer's
// files live on, mounted for the test: new sidecars, an existing NAME.xmp,
// darktable's NAME.EXT.xmp and a sidecar whose extension is in capitals, each
// checked byte for byte; then runs killed right after a chosen number of
// sidecars were put in place, which must leave each one old or new.

#include "sidecar_edit_oracle.h"
#include "support/child_process.h"
#include "support/ci.h"
#include "support/cli_run.h"
#include "support/file_bytes.h"
#include "support/golden_sidecar.h"
#include "support/mounted_file_system.h"
#include "support/temp_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

using testing_support::ChildOptions;
using testing_support::disallowedEdit;
using testing_support::fileBytes;
using testing_support::FileSystemKind;
using testing_support::goldenNewSidecar;
using testing_support::MountedFileSystem;
using testing_support::spawnProgram;
using testing_support::TempTree;
using testing_support::waitForExit;
using testing_support::writeFileBytes;
namespace fs = std::filesystem;

// What Lightroom leaves: padding to grow in place, develop settings, rated 2.
std::string lightroomSidecar(int index) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
         "   xmp:Rating=\"2\"\n"
         "   crs:Exposure2012=\"+0." +
         std::to_string(index) +
         "\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n" +
         std::string(static_cast<std::size_t>(600 + index), ' ') + "\n<?xpacket end=\"w\"?>";
}

// What darktable writes under the RAW file's whole name on import, rated 2.
std::string darktableSidecar(const std::string& rawName) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
         "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
         "   xmp:Rating=\"2\"\n"
         "   xmpMM:DerivedFrom=\"" +
         rawName +
         "\"\n"
         "   darktable:xmp_version=\"5\">\n"
         "   <darktable:history>\n"
         "    <rdf:Seq/>\n"
         "   </darktable:history>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

// \p document with its one rating of 2 raised to \p rating, every other byte
// as it was.
std::string raisedTo(std::string document, int rating) {
  const std::string two = "xmp:Rating=\"2\"";
  document.replace(document.find(two), two.size(), "xmp:Rating=\"" + std::to_string(rating) + "\"");
  return document;
}

bool isOurTemporaryName(const std::string& name) {
  return name.starts_with('.') && name.find(".quillmere-") != std::string::npos &&
         name.ends_with(".tmp");
}

// Every file below \p root by relative path, with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).string()] = fileBytes(entry.path());
  return files;
}

class FileSystemsTest : public testing::TestWithParam<FileSystemKind> {
protected:
  void SetUp() override {
    if (::geteuid() != 0)
      QUILLMERE_SKIP_UNLESS_CI("mounting file systems needs root");
    if (const auto missing = testing_support::missingPrograms(GetParam()); !missing.empty())
      QUILLMERE_SKIP_UNLESS_CI("missing " + missing.front());
    auto mounted = MountedFileSystem::mount(GetParam(), work.root());
    ASSERT_TRUE(mounted) << mounted.error();
    fileSystem = std::move(*mounted);
    library = fileSystem->root() / "shoot";
    fs::create_directories(library / "selects");
    fs::create_directories(library / "raw" / "day 2");
  }

  void TearDown() override {
    if (fileSystem) {
      EXPECT_EQ(fileSystem->unmount(), "") << "left behind after the test";
    }
  }

  [[nodiscard]] std::string raw(const std::string& relative) const {
    return (library / "raw" / relative).string();
  }
  void write(const std::string& relative, std::string_view bytes) const {
    writeFileBytes(library / relative, bytes);
  }

  [[nodiscard]] testing_support::CliRun cli(const std::string& arguments,
                                            std::vector<std::string> environment = {}) const {
    ChildOptions options;
    options.stdoutPath = work.path("stdout.txt");
    options.stderrPath = work.path("stderr.txt");
    options.environment = std::move(environment);
    std::vector<std::string> argv;
    std::string rest = arguments;
    for (std::size_t at; (at = rest.find(' ')) != std::string::npos; rest.erase(0, at + 1))
      argv.push_back(rest.substr(0, at));
    argv.push_back(rest);
    argv.push_back((library / "selects").string());
    argv.push_back((library / "raw").string());
    const int exitCode = waitForExit(spawnProgram(QUILLMERE_CLI_PATH, argv, options));
    return {exitCode, fileBytes(options.stdoutPath), fileBytes(options.stderrPath)};
  }

  // What a share holds must be what its mount shows.
  void expectBackingFolderMatchesTheMount() const {
    if (fileSystem->backingFolder().empty())
      return;
    EXPECT_EQ(filesBelow(fileSystem->backingFolder()), filesBelow(fileSystem->root()));
  }

  TempTree work{testing_support::memoryBackedTempDirectory()};
  std::unique_ptr<MountedFileSystem> fileSystem;
  fs::path library;
};

TEST_P(FileSystemsTest, MatchAndRateWriteExactlyTheExpectedSidecars) {
  for (const char* select :
       {"IMG_1.jpg", "IMG_2.jpg", "IMG_3-Edit.jpg", "IMG_4.jpg", "IMG_5.jpg", "IMG_9.jpg"})
    write(std::string("selects/") + select, "jpeg");
  for (const char* rawFile :
       {"IMG_1.CR2", "IMG_2.CR2", "IMG_3.NEF", "IMG_4.CR2", "day 2/IMG_5.ARW"})
    write(std::string("raw/") + rawFile, "raw");
  const std::string lightroom = lightroomSidecar(2);
  const std::string darktable = darktableSidecar("IMG_3.NEF");
  const std::string capitals = lightroomSidecar(4);
  const std::string higher = raisedTo(lightroomSidecar(5), 5);
  write("raw/IMG_2.xmp", lightroom);
  write("raw/IMG_3.NEF.xmp", darktable);
  write("raw/IMG_4.XMP", capitals);
  write("raw/day 2/IMG_5.xmp", higher);

  const auto match = cli("match");
  EXPECT_EQ(match.exitCode, 0) << match.err;
  EXPECT_EQ(match.out, "Matched: 5\nNot found: 1\n\nMatched RAW files:\n" + raw("IMG_1.CR2") +
                           "\n" + raw("IMG_2.CR2") + "\n" + raw("IMG_3.NEF") + "\n" +
                           raw("IMG_4.CR2") + "\n" + raw("day 2/IMG_5.ARW") +
                           "\n\nNot found:\nIMG_9.jpg\n");

  const auto rate = cli("rate --rating 4");
  EXPECT_EQ(rate.exitCode, 0) << rate.err;
  EXPECT_EQ(rate.out, "4 rated. 1 already rated this high or higher.\n");

  std::map<std::string, std::string> expected = {
      {"IMG_1.CR2", "raw"},
      {"IMG_1.xmp", goldenNewSidecar(4)},
      {"IMG_2.CR2", "raw"},
      {"IMG_2.xmp", raisedTo(lightroom, 4)},
      {"IMG_3.NEF", "raw"},
      {"IMG_3.NEF.xmp", raisedTo(darktable, 4)},
      {"IMG_3.xmp", goldenNewSidecar(4)},
      {"IMG_4.CR2", "raw"},
      {"day 2/IMG_5.ARW", "raw"},
      {"day 2/IMG_5.xmp", higher},
  };
  // The sidecar in capitals is the RAW file's sidecar: updated under its own
  // spelling, and no IMG_4.xmp appears beside it, whether the two spellings
  // are one name here or two.
  expected["IMG_4.XMP"] = raisedTo(capitals, 4);
  auto found = filesBelow(library / "raw");
  EXPECT_EQ(found, expected);
  EXPECT_EQ(disallowedEdit(lightroom, found["IMG_2.xmp"], '4'), "");
  EXPECT_EQ(disallowedEdit(darktable, found["IMG_3.NEF.xmp"], '4'), "");
  expectBackingFolderMatchesTheMount();

  // What was written is read back from this file system.
  const auto before = filesBelow(library);
  const auto again = cli("rate --rating 4");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "0 rated. 5 already rated this high or higher.\n");
  EXPECT_EQ(filesBelow(library), before);
}

// 24 RAW files in two folders: every other one has a sidecar rated 2, every
// third one darktable's as well; 32 sidecars to put in place.
class KillableLibrary {
public:
  KillableLibrary(const fs::path& library) : m_raw(library / "raw") {
    for (int i = 0; i < 24; ++i) {
      const std::string stem = "IMG_" + std::to_string(100 + i);
      const fs::path folder = m_raw / (i % 2 == 0 ? "" : "day 2");
      writeFileBytes(library / "selects" / (stem + ".jpg"), "jpeg");
      writeFileBytes(folder / (stem + ".CR2"), "raw");
      if (i % 2 == 0)
        m_old[folder / (stem + ".xmp")] = lightroomSidecar(i);
      else
        m_new.push_back(folder / (stem + ".xmp"));
      if (i % 3 == 0)
        m_old[folder / (stem + ".CR2.xmp")] = darktableSidecar(stem + ".CR2");
    }
    restore();
  }

  // Each file is made anew: fusefat refuses to write over an existing one.
  void restore() const {
    for (const auto& [path, old] : m_old) {
      fs::remove(path);
      writeFileBytes(path, old);
    }
    for (const auto& path : m_new)
      fs::remove(path);
  }

  // Empty when every sidecar is old or new; otherwise what is wrong with the
  // first that is neither. \p changed counts the new ones.
  [[nodiscard]] std::string brokenSidecar(int& changed) const {
    changed = 0;
    for (const auto& [path, old] : m_old) {
      const std::string now = fileBytes(path);
      if (now == old)
        continue;
      if (now != raisedTo(old, 4))
        return path.string() + ": neither old nor new: " + disallowedEdit(old, now, '4');
      ++changed;
    }
    for (const auto& path : m_new) {
      if (!fs::exists(path))
        continue;
      if (fileBytes(path) != goldenNewSidecar(4))
        return path.string() + ": a new sidecar that is not the whole new document";
      ++changed;
    }
    return {};
  }

  [[nodiscard]] int sidecarCount() const { return static_cast<int>(m_old.size() + m_new.size()); }

  [[nodiscard]] std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(m_raw))
      if (isOurTemporaryName(entry.path().filename().string()))
        found.push_back(entry.path().string());
    return found;
  }

private:
  fs::path m_raw;
  std::map<fs::path, std::string> m_old;
  std::vector<fs::path> m_new;
};

TEST_P(FileSystemsTest, ARunKilledMidwayLeavesEachSidecarOldOrNewAndARerunFinishes) {
  const KillableLibrary sidecars(library);
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  // Killed early on one thread, later on as many as the run takes by default.
  for (const auto& [moves, threads] :
       {std::pair{1, 1}, std::pair{sidecars.sidecarCount() / 2, 16}}) {
    SCOPED_TRACE("killed after " + std::to_string(moves) + " sidecars were in place, " +
                 std::to_string(threads) + " threads");
    const auto killed =
        cli("rate --rating 4",
            {std::string("LD_PRELOAD=") + QUILLMERE_KILLED_MOVE_PRELOAD,
             "QUILLMERE_TEST_KILL_AFTER_MOVES=" + std::to_string(moves),
             "QUILLMERE_RATING_THREADS=" + std::to_string(threads),
             // Preloaded ahead of a sanitized build's runtime.
             std::string("ASAN_OPTIONS=") + (asanOptions != nullptr ? asanOptions : "") +
                 ":verify_asan_link_order=0"});
    EXPECT_EQ(killed.exitCode, -1) << "the run ended by itself: " << killed.out << killed.err;
    int changed = 0;
    ASSERT_EQ(sidecars.brokenSidecar(changed), "");
    // Renames on other threads may land before the kill does.
    if (threads == 1)
      EXPECT_EQ(changed, moves);
    else
      EXPECT_GE(changed, moves);

    const auto rerun = cli("rate --rating 4");
    EXPECT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
    ASSERT_EQ(sidecars.brokenSidecar(changed), "");
    EXPECT_EQ(changed, sidecars.sidecarCount());
    EXPECT_EQ(sidecars.temporaries(), std::vector<std::string>{});
    expectBackingFolderMatchesTheMount();
    sidecars.restore();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileSystemsTest,
                         testing::Values(FileSystemKind::Btrfs, FileSystemKind::Xfs,
                                         FileSystemKind::Exfat, FileSystemKind::Fat,
                                         FileSystemKind::Ntfs, FileSystemKind::Sshfs,
                                         FileSystemKind::Rclone),
                         [](const auto& test) {
                           return std::string(testing_support::traitsOf(test.param).name);
                         });

} // namespace
} // namespace quillmere
