// On a real, nearly full file system the batched run must rate exactly the
// files that writing one after another rates. One call after another frees
// each replaced sidecar before it writes the next; a fault seam cannot show
// what holding them all at once costs, so the test uses a small memory file
// system of its own.
#include "core/sidecar/sequential_rating.h"
#include "core/sidecar/write_ratings.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <system_error>
#include <tuple>
#include <vector>

namespace quillmere {
namespace {

using testing_support::TempTree;
namespace fs = std::filesystem;

constexpr int kRawFiles = 60;
constexpr std::size_t kFreeBytes = 100 * 1024;

/// A memory file system of its own size mounted on a fresh folder (which
/// needs root), unmounted when the object goes.
class SmallFileSystem {
public:
  explicit SmallFileSystem(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("quillmere-test", m_mountPoint.root().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0)
      m_error = std::strerror(errno);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    if (m_error.empty())
      ::umount2(m_mountPoint.root().c_str(), MNT_DETACH);
  }

  /// Empty when mounted; otherwise why it is not.
  [[nodiscard]] const std::string& error() const { return m_error; }
  [[nodiscard]] fs::path path() const { return m_mountPoint.root(); }
  [[nodiscard]] FileURL url(const std::string& name) const { return m_mountPoint.url(name); }

  [[nodiscard]] std::size_t freeBytes() const {
    struct statvfs status {};
    EXPECT_EQ(::statvfs(path().c_str(), &status), 0);
    return status.f_bavail * status.f_bsize;
  }

private:
  TempTree m_mountPoint;
  std::string m_error;
};

// A sidecar as a RAW processor leaves it, 1.2 KB, rated 1.
std::string existingSidecar() {
  std::string settings;
  for (int i = 0; i < 28; ++i)
    settings += "   crs:Setting" + std::to_string(i) + "=\"" + std::to_string(i * 3) + "\"\n";
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
         "   tiff:Make=\"Canon\"\n"
         "   tiff:Model=\"Canon EOS R5\"\n"
         "   xmp:Rating=\"1\"\n" +
         settings +
         "   crs:HasSettings=\"True\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

std::string rawName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%04d.CR2", index);
  return name;
}

void writeFile(const fs::path& path, const std::string& content) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size()) << path;
  EXPECT_EQ(std::fclose(file), 0) << path;
}

struct Outcome {
  std::vector<RatingResult> results;
  /// Every name on the file system and its bytes.
  std::map<std::string, std::string> files;
};

// 60 RAW files, every third with an existing sidecar, on a file system with
// 100 KB left: room for about two dozen new sidecars.
std::optional<Outcome> rateOnNearlyFullDisk(std::optional<std::size_t> batchSize,
                                            unsigned threads = 1) {
  SmallFileSystem disk(1024 * 1024);
  if (!disk.error().empty()) {
    if (std::getenv("CI") != nullptr)
      ADD_FAILURE() << "cannot mount a memory file system: " << disk.error();
    return std::nullopt;
  }
  std::vector<FileURL> raws;
  for (int i = 0; i < kRawFiles; ++i) {
    writeFile(disk.path() / rawName(i), "raw");
    if (i % 3 == 0)
      writeFile(disk.path() / (rawName(i).substr(0, 8) + ".xmp"), existingSidecar());
    raws.push_back(disk.url(rawName(i)));
  }
  writeFile(disk.path() / "filler", std::string(disk.freeBytes() - kFreeBytes, 'f'));
  EXPECT_EQ(disk.freeBytes(), kFreeBytes);

  Outcome outcome;
  RatingRunControl control;
  control.threads = threads;
  if (batchSize) {
    writeRatings(
        3, raws,
        [&](std::size_t, const RatingResult& result) { outcome.results.push_back(result); },
        *batchSize, control);
  } else {
    for (const FileURL& raw : raws)
      outcome.results.push_back(rateRawFileSequentially(3, raw));
  }
  // Failures name their sidecar; from the root, so that two runs compare.
  for (auto& result : outcome.results)
    if (!result)
      result.error().sidecar =
          *FileURL::fromPath(result.error().sidecar.path().substr(disk.path().string().size()));
  for (const auto& entry : fs::directory_iterator(disk.path())) {
    const auto name = entry.path().filename().string();
    if (name == "filler")
      continue;
    std::FILE* file = std::fopen(entry.path().c_str(), "rb");
    std::string content(entry.file_size(), '\0');
    EXPECT_EQ(std::fread(content.data(), 1, content.size(), file), content.size());
    std::fclose(file);
    outcome.files[name] = content;
  }
  return outcome;
}

int countRated(const std::vector<RatingResult>& results) {
  return static_cast<int>(std::ranges::count(results, RatingResult(true)));
}

// A batch size and a thread count.
class NearlyFullDiskTest : public testing::TestWithParam<std::tuple<std::size_t, unsigned>> {};

TEST_P(NearlyFullDiskTest, BatchedRunRatesWhatOneCallAfterAnotherRates) {
  const auto oneByOne = rateOnNearlyFullDisk(std::nullopt);
  if (!oneByOne)
    GTEST_SKIP() << "mounting a memory file system needs root";
  const auto batched = rateOnNearlyFullDisk(std::get<0>(GetParam()), std::get<1>(GetParam()));
  ASSERT_TRUE(batched);

  // Each sidecar takes one 4 KiB page and 25 are free. One call after
  // another updates every sidecar it meets (each frees its old page when
  // replaced) and creates 25 new ones, the last for IMG_0037; every file after
  // that fails for want of space.
  EXPECT_EQ(countRated(oneByOne->results), 38);
  EXPECT_TRUE(oneByOne->results[38].error().error.code == std::errc::no_space_on_device);
  EXPECT_TRUE(oneByOne->results.back().error().error.code == std::errc::no_space_on_device);
  EXPECT_EQ(countRated(batched->results), 38);
  EXPECT_EQ(batched->results, oneByOne->results);
  EXPECT_EQ(batched->files, oneByOne->files);
}

INSTANTIATE_TEST_SUITE_P(BatchSizesAndThreads, NearlyFullDiskTest,
                         testing::Combine(testing::Values(kRatingBatchSize, 16, 1),
                                          testing::Values(1U, 16U)));

} // namespace
} // namespace quillmere
