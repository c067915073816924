#include "core/platform/replaced_files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace quillmere {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

std::size_t openDescriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// More files than are ever held at once, so that some are let go while others
// are still being held.
constexpr int kFiles = 600;

TEST(ReplacedFilesTest, RenamesShowTheNewFilesAndEveryHeldFileIsLetGo) {
  TempFolder folder;
  for (int i = 0; i < kFiles; ++i) {
    folder.write("old" + std::to_string(i), "old");
    folder.write("new" + std::to_string(i), "new");
  }
  const std::size_t before = openDescriptors();
  {
    ReplacedFiles replaced;
    replaced.hold(folder.url("missing"));
    for (int i = 0; i < kFiles; ++i) {
      const std::string target = "old" + std::to_string(i);
      replaced.hold(folder.url(target));
      fs::rename(folder.path() / ("new" + std::to_string(i)), folder.path() / target);
      ASSERT_EQ(folder.read(target), "new");
      if (i == 0) {
        EXPECT_EQ(openDescriptors(), before + 1) << "the replaced file is not held";
      }
    }
    replaced.release();
    replaced.wait();
    EXPECT_EQ(openDescriptors(), before);
    // Holding goes on after a release; the end lets go of the rest.
    folder.write("late", "old");
    replaced.hold(folder.url("late"));
    fs::remove(folder.path() / "late");
  }
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), kFiles);
}

} // namespace
} // namespace quillmere
