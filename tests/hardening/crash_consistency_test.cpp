// Kills `quillmere-cli rate` with SIGKILL at moments spread over its run, again
// and again over the same library, and judges every sidecar after each kill:
// an interruption may leave a sidecar old or new, never anything in between.

#include "sidecar_edit_oracle.h"
#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/golden_sidecar.h"
#include "support/temp_tree.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

using testing_support::ChildOptions;
using testing_support::disallowedEdit;
using testing_support::fileContents;
using testing_support::goldenNewSidecar;
using testing_support::spawnProgram;
using testing_support::TempTree;
using testing_support::waitForExit;

constexpr int kRawCount = 2000;
constexpr int kKills = 10;

// A sidecar the way a RAW processor leaves it: camera data, develop settings,
// keywords and the padding that lets it grow in place; 2 to 4 KB, rated 2.
std::string existingSidecar(int index) {
  std::string settings;
  const int settingCount = 20 + index % 40;
  for (int i = 0; i < settingCount; ++i)
    settings += "   crs:Setting" + std::to_string(i) + "=\"" +
                std::to_string((index * 7 + i) % 100) + "\"\n";
  std::string text = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
                     " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                     "  <rdf:Description rdf:about=\"\"\n"
                     "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
                     "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
                     "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                     "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                     "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
                     "   tiff:Make=\"Canon\"\n"
                     "   tiff:Model=\"Canon EOS R5\"\n"
                     "   exif:ExposureTime=\"1/250\"\n"
                     "   exif:FNumber=\"28/10\"\n"
                     "   xmp:ModifyDate=\"2024-05-0" +
                     std::to_string(1 + index % 9) +
                     "T10:00:00+02:00\"\n"
                     "   xmp:Rating=\"2\"\n" +
                     settings +
                     "   crs:HasSettings=\"True\">\n"
                     "   <dc:subject>\n"
                     "    <rdf:Bag>\n"
                     "     <rdf:li>wedding</rdf:li>\n"
                     "     <rdf:li>&amp; friends</rdf:li>\n"
                     "    </rdf:Bag>\n"
                     "   </dc:subject>\n"
                     "  </rdf:Description>\n"
                     " </rdf:RDF>\n"
                     "</x:xmpmeta>\n";
  text += std::string(static_cast<std::size_t>(800 + index % 5 * 100), ' ');
  text += "\n<?xpacket end=\"w\"?>";
  return text;
}

// A sidecar the way darktable writes it on import, under the RAW file's whole
// name; rated 2.
std::string darktableSidecar(int index) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "IMG_%05d", index);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
         "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
         "   xmp:Rating=\"2\"\n"
         "   xmpMM:DerivedFrom=\"" +
         std::string(stem) +
         ".CR2\"\n"
         "   darktable:import_timestamp=\"6393303" +
         std::to_string(8139846791 + index) +
         "\"\n"
         "   darktable:xmp_version=\"5\">\n"
         "   <darktable:history>\n"
         "    <rdf:Seq/>\n"
         "   </darktable:history>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool isOurTemporaryName(std::string_view name) {
  return name.starts_with('.') && name.find(".quillmere-") != std::string_view::npos &&
         name.ends_with(".tmp");
}

// A library spread over several folders; half of its RAW files have a sidecar,
// and every third one the sidecar darktable keeps under its whole name.
class Library {
public:
  explicit Library(const TempTree& tree) {
    const std::vector<std::string> folders = {"raw/", "raw/2024/05/", "raw/2024/06/",
                                              "raw/archive/day 2/"};
    for (const auto& folder : folders)
      tree.folder(folder);
    tree.folder("selects");
    for (int i = 0; i < kRawCount; ++i) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "IMG_%05d", i);
      const std::string folder = folders[static_cast<std::size_t>(i) % folders.size()];
      writeFile(tree.path("selects/" + std::string(stem) + ".jpg"), "");
      writeFile(tree.path(folder + stem + ".CR2"), "raw");
      const std::string sidecar = tree.path(folder + stem + ".xmp");
      if (i % 2 == 0) {
        m_old[sidecar] = existingSidecar(i);
        writeFile(sidecar, m_old[sidecar]);
      } else {
        m_new.push_back(sidecar);
      }
      if (i % 3 == 0) {
        const std::string kept = tree.path(folder + stem + ".CR2.xmp");
        m_old[kept] = darktableSidecar(i);
        writeFile(kept, m_old[kept]);
      }
    }
  }

  // Empty when every sidecar is old or new; otherwise what is wrong with the
  // first one that is neither.
  [[nodiscard]] std::string brokenSidecar(int& updated, int& created) const {
    updated = 0;
    created = 0;
    for (const auto& [path, old] : m_old) {
      const std::string now = fileContents(path);
      if (now == old)
        continue;
      if (const auto wrong = disallowedEdit(old, now, '4'); !wrong.empty())
        return path + ": " + wrong;
      if (now.find("xmp:Rating=\"4\"") == std::string::npos)
        return path + ": the new rating is missing";
      ++updated;
    }
    const std::string expectedNew = goldenNewSidecar(4);
    for (const auto& path : m_new) {
      std::error_code error;
      if (!std::filesystem::exists(path, error))
        continue;
      if (fileContents(path) != expectedNew)
        return path + ": a new sidecar that is not the whole new document";
      ++created;
    }
    return {};
  }

  // Back to the state before any run, so that later kills again find work.
  void restore() const {
    for (const auto& [path, old] : m_old)
      writeFile(path, old);
    for (const auto& path : m_new)
      std::filesystem::remove(path);
  }

  [[nodiscard]] int sidecarCount() const { return static_cast<int>(m_old.size() + m_new.size()); }

private:
  std::map<std::string, std::string> m_old;
  std::vector<std::string> m_new;
};

std::vector<std::string> temporariesBelow(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (isOurTemporaryName(entry.path().filename().string()))
      found.push_back(entry.path().string());
  return found;
}

class CrashConsistencyTest : public testing::Test {
protected:
  [[nodiscard]] pid_t startRate() const {
    ChildOptions options;
    options.stdoutPath = tree.path("out.txt");
    return spawnProgram(QUILLMERE_CLI_PATH,
                        {"rate", "--rating", "4", tree.path("selects"), tree.path("raw")}, options);
  }

  // The kills test the process's atomicity, not the disk's; on a memory file
  // system the run's flushes do not wait on every other writer of the disk.
  TempTree tree{testing_support::memoryBackedTempDirectory()};
};

TEST_F(CrashConsistencyTest, EverySidecarIsOldOrNewAfterEachKillAndARerunFinishes) {
  Library library(tree);

  // A match and a whole run on a twin library tell when writing starts and
  // how long it lasts here, so that the kills can be spread over the writing.
  TempTree twin{testing_support::memoryBackedTempDirectory()};
  Library twinLibrary(twin);
  const auto timed = [&](std::vector<std::string> arguments) {
    arguments.push_back(twin.path("selects"));
    arguments.push_back(twin.path("raw"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForExit(spawnProgram(QUILLMERE_CLI_PATH, arguments)), 0);
    return std::chrono::steady_clock::now() - started;
  };
  const auto matching = timed({"match"});
  const auto writing = timed({"rate", "--rating", "4"}) - matching;

  int killedMidRun = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const auto delay = matching + writing * (kill % 5 + 1) / 6;
    const pid_t pid = startRate();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    if (waitForExit(pid) == -1)
      ++killedMidRun;

    int updated = 0;
    int created = 0;
    const std::string broken = library.brokenSidecar(updated, created);
    ASSERT_EQ(broken, "") << "after kill " << kill + 1;
    std::printf("kill %d after %lld ms: %d updated, %d created so far\n", kill + 1,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()),
                updated, created);
    if (updated + created == library.sidecarCount())
      library.restore();
  }
  std::printf("%d of %d kills landed while the run was going\n", killedMidRun, kKills);
  EXPECT_GT(killedMidRun, 0);

  ASSERT_EQ(waitForExit(startRate()), 0) << fileContents(tree.path("out.txt"));
  int updated = 0;
  int created = 0;
  ASSERT_EQ(library.brokenSidecar(updated, created), "");
  EXPECT_EQ(updated + created, library.sidecarCount());
  EXPECT_EQ(temporariesBelow(tree.path("raw")), std::vector<std::string>{});

  ASSERT_EQ(waitForExit(startRate()), 0);
  EXPECT_EQ(fileContents(tree.path("out.txt")),
            "0 rated. " + std::to_string(kRawCount) + " already rated this high or higher.\n");
}

} // namespace
} // namespace quillmere
