// Many selects read on several threads answer in the order they were given,
// each with its own file's rating or failure, whatever the thread count.
#include "core/metadata/select_ratings.h"
#include "core/platform/file_error.h"
#include "select_rating_printer.h"
#include "support/picture_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using namespace testing_support;

// Rating i % 7 - 1 for select i: rejected, none, 1 to 5; every eleventh is
// damaged and every thirteenth missing.
struct Library {
  TempFolder folder;
  std::vector<FileURL> selects;

  explicit Library(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "IMG_" + std::to_string(i) + ".jpg";
      if (i % 13 != 12) {
        folder.write(name, i % 11 == 10
                               ? std::string("\xFF\xD8\xFF\xE1", 4)
                               : minimalJpeg(jpegXmpSegment(xmpPacket(std::to_string(i % 7 - 1)))));
      }
      selects.push_back(folder.url(name));
    }
  }

  static std::expected<SelectRating, Error> expected(int i) {
    if (i % 13 == 12)
      return std::unexpected(posixError(ENOENT));
    if (i % 11 == 10)
      return std::unexpected(corruptFileError());
    return SelectRating::fromNumber(i % 7 - 1);
  }
};

class SelectRatingsTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(SelectRatingsTest, AnswersInInputOrder) {
  for (const int count : {0, 1, 5, 300}) {
    const Library library(count);
    const auto ratings = readSelectRatings(library.selects, GetParam());
    ASSERT_EQ(ratings.size(), library.selects.size());
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(ratings[static_cast<std::size_t>(i)], Library::expected(i))
          << "select " << i << " of " << count << " on " << GetParam() << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, SelectRatingsTest, ::testing::Values(0U, 1U, 3U, 16U, 64U));

} // namespace
} // namespace quillmere
