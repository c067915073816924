/*
 * Checks that RawFileList gives back names and paths unchanged however many are added, and that
 * RawIndex finds them by key. Files are numbered from 0 in the order they were added, and both
 * classes speak of them by that number.
 */
#include "core/matching/raw_file_list.h"
#include "core/matching/raw_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

using testing::ElementsAre;

// Adds 0 to 36 letters x: number 38 gives IMG_38x.CR2.
std::string nameOf(std::uint32_t number) {
  // Lengths vary so that names end at every offset of a storage chunk.
  return "IMG_" + std::to_string(number) + std::string(number % 37, 'x') + ".CR2";
}

// Enough entries and name bytes to cross several storage chunks of both kinds.
TEST(RawFileListTest, KeepsEveryEntryAcrossStorageChunks) {
  // At 300 files a folder this fills the folders 0 to 499, which is why the last path below starts
  // with /lib/499/.
  constexpr std::uint32_t kCount = 150'000;
  RawFileList raws;
  for (std::uint32_t number = 0; number < kCount; ++number)
    raws.add("/lib/" + std::to_string(number / 300) + "/", nameOf(number));
  ASSERT_EQ(raws.size(), kCount);
  // 997 shares no factor with 300 or 37, so the samples fall on changing places in a folder and on
  // changing name lengths.
  for (std::uint32_t number = 0; number < kCount; number += 997) {
    ASSERT_EQ(raws.name(number), nameOf(number));
    ASSERT_EQ(raws.url(number).path(),
              "/lib/" + std::to_string(number / 300) + "/" + nameOf(number));
  }
  EXPECT_EQ(raws.urls().back().path(), "/lib/499/" + nameOf(kCount - 1));
}

TEST(RawFileListTest, IndexGroupsFilesOfOneKeyInListOrder) {
  RawFileList raws;
  raws.add("/a/", "IMG_1.CR2");
  raws.add("/a/", "IMG_2.CR2");
  raws.add("/b/", "img_1.NEF");
  raws.add("/c/", "IMG_1.dng");
  // Built once the list is complete.
  const RawIndex index(raws);
  EXPECT_THAT(index.filesWithKey("img_1"), ElementsAre(0u, 2u, 3u));
  EXPECT_THAT(index.filesWithKey("img_2"), ElementsAre(1u));
  // The index answers whole keys only; cutting a key at separators is left to the caller.
  EXPECT_TRUE(index.filesWithKey("img").empty());
  EXPECT_TRUE(index.filesWithKey("").empty());
  EXPECT_EQ(raws.url(2).path(), "/b/img_1.NEF");
}

} // namespace
} // namespace quillmere
