// Another program keeps saving every sidecar (read, change a field of its own,
// write a temporary, rename it over the sidecar) while `quillmere-cli rate`
// runs over the same library, the way a RAW processor saves on every edit.
// None of its saves made before the run last looked at a file may be lost:
// each would have been written over with bytes that the run read before it.

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_tree.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing_support::ChildOptions;
using testing_support::fileBytes;
using testing_support::spawnProgram;
using testing_support::TempTree;
using testing_support::waitForExit;
namespace fs = std::filesystem;

constexpr int kRawCount = 2000;
constexpr std::string_view kCounter = "saver:saves=\"";
constexpr std::size_t kCounterDigits = 7;

// Rated 1, and saved by the other program 0 times so far.
std::string sidecar() {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:saver=\"http://example.com/saver/1.0/\"\n"
         "   xmp:Rating=\"1\"\n"
         "   saver:saves=\"0000000\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

// The other program's count of its saves in \p document; -1 when there is none.
long savesIn(const std::string& document) {
  const auto at = document.find(kCounter);
  if (at == std::string::npos)
    return -1;
  return std::stol(document.substr(at + kCounter.size(), kCounterDigits));
}

volatile std::sig_atomic_t g_stopSaving = 0;

// The other program. Each save keeps everything it read (the rating among
// it) and counts itself in the document, so that a save written over shows
// as a count lower than the one it last saved. Writes, when stopped, how many
// saves it made and how many it found lost, then the count it last saved in
// each sidecar.
[[noreturn]] void keepSaving(const std::vector<fs::path>& sidecars, const fs::path& report) {
  struct sigaction action {};
  action.sa_handler = [](int) { g_stopSaving = 1; };
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  std::vector<long> saved(sidecars.size(), 0);
  long saves = 0;
  long lost = 0;
  while (g_stopSaving == 0) {
    for (std::size_t i = 0; i < sidecars.size() && g_stopSaving == 0; ++i) {
      std::string document = fileBytes(sidecars[i]);
      const long found = savesIn(document);
      if (found < 0)
        ::_exit(2);
      lost += std::max(0L, saved[i] - found);
      saved[i] = std::max(saved[i], found) + 1;
      std::string digits = std::to_string(saved[i]);
      digits.insert(0, kCounterDigits - std::min(kCounterDigits, digits.size()), '0');
      document.replace(document.find(kCounter) + kCounter.size(), kCounterDigits, digits);
      const fs::path temporary = sidecars[i].parent_path() / ".saver.tmp";
      std::ofstream(temporary, std::ios::binary) << document;
      if (std::rename(temporary.c_str(), sidecars[i].c_str()) != 0)
        ::_exit(3);
      ++saves;
    }
  }
  std::ofstream out(report);
  out << saves << ' ' << lost << '\n';
  for (const long count : saved)
    out << count << '\n';
  out.close();
  ::_exit(0);
}

TEST(ConcurrentSavesTest, NoSaveOfAnotherProgramIsLostDuringRatingRuns) {
  // In memory: the disk's own pace would only slow both programs down.
  TempTree work{testing_support::memoryBackedTempDirectory()};
  const fs::path selects = fs::path(work.root()) / "selects";
  const fs::path raws = fs::path(work.root()) / "raw";
  fs::create_directories(selects);
  fs::create_directories(raws);
  std::vector<fs::path> sidecars;
  for (int i = 0; i < kRawCount; ++i) {
    const std::string name = "IMG_" + std::to_string(10000 + i);
    std::ofstream(selects / (name + ".jpg")) << "jpeg";
    std::ofstream(raws / (name + ".CR2")) << "raw";
    sidecars.push_back(raws / (name + ".xmp"));
    std::ofstream(sidecars.back(), std::ios::binary) << sidecar();
  }
  const fs::path report = fs::path(work.root()) / "saver.txt";

  const pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  if (saver == 0)
    keepSaving(sidecars, report);

  // Each run raises every rating, so each writes every sidecar: one on a
  // single thread, one on as many as it takes by default.
  const auto started = std::chrono::steady_clock::now();
  for (const int rating : {2, 3}) {
    ChildOptions options;
    options.stdoutPath = work.path("stdout.txt");
    options.stderrPath = work.path("stderr.txt");
    if (rating == 2)
      options.environment.emplace_back("QUILLMERE_RATING_THREADS=1");
    const int exitCode = waitForExit(spawnProgram(
        QUILLMERE_CLI_PATH, {"rate", "--rating", std::to_string(rating), selects, raws}, options));
    EXPECT_EQ(exitCode, 0) << fileBytes(options.stderrPath);
    EXPECT_EQ(fileBytes(options.stdoutPath),
              std::to_string(kRawCount) + " rated. 0 already rated this high or higher.\n");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ::kill(saver, SIGTERM);
  ASSERT_EQ(waitForExit(saver), 0);

  std::ifstream in(report);
  long saves = 0;
  long lost = 0;
  in >> saves >> lost;
  for (const fs::path& file : sidecars) {
    long saved = 0;
    in >> saved;
    lost += std::max(0L, saved - savesIn(fileBytes(file)));
  }
  std::printf("%ld saves by the other program during 2 runs over %d sidecars (%.1f s), %ld lost\n",
              saves, kRawCount, seconds, lost);
  // The other program has to have saved every sidecar while the runs went on.
  EXPECT_GT(saves, 2L * kRawCount);
  // A save can only be lost in the few system calls between the run's last
  // look at a file and its rename, which a save here lands in rarely, and more
  // often on a loaded machine; without that look, about three saves in ten are.
  EXPECT_LE(lost * 200, saves) << lost << " of " << saves << " saves lost";
}

} // namespace
} // namespace quillmere
