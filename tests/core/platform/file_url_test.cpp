/*
 * Checks how absolute file paths are tidied, split into last name and extension, and rebuilt from
 * parts. The extension rules run from a table of cases, while the other checks are written out one
 * by one.
 */
#include "core/platform/file_url.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The path must be absolute, since the result is dereferenced unchecked and relative or empty
// paths give none.
FileURL url(const char* path) {
  return *FileURL::fromPath(path);
}

TEST(FileURLTest, RefusesRelativePaths) {
  EXPECT_FALSE(FileURL::fromPath("").has_value());
  EXPECT_FALSE(FileURL::fromPath("photos/IMG_1.CR2").has_value());
  EXPECT_EQ(url("/a/b/").path(), "/a/b");
  EXPECT_EQ(url("/").path(), "/");
}

struct ExtensionCase {
  const char* path;
  const char* name;
  const char* extension;
  const char* withoutExtension;
};

class FileURLExtensionTest : public testing::TestWithParam<ExtensionCase> {};

TEST_P(FileURLExtensionTest, FollowsTheLeadingPeriodRule) {
  const auto& c = GetParam();
  const auto u = url(c.path);
  EXPECT_EQ(u.lastPathComponent(), c.name);
  EXPECT_EQ(u.pathExtension(), c.extension);
  EXPECT_EQ(u.deletingPathExtension().path(), c.withoutExtension);
}

// The last period starts the extension unless it is the name's first character: ".H.jpg" gives
// "jpg", ".hidden" gives none. "trailing." has an empty extension yet still loses its period, a
// period in a folder name does not count, and bytes that are not UTF-8 come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, FileURLExtensionTest,
    testing::Values(ExtensionCase{"/r/IMG_0412.CR2", "IMG_0412.CR2", "CR2", "/r/IMG_0412"},
                    ExtensionCase{"/r/trip.day2.NEF", "trip.day2.NEF", "NEF", "/r/trip.day2"},
                    ExtensionCase{"/r/.hidden", ".hidden", "", "/r/.hidden"},
                    ExtensionCase{"/r/.H.jpg", ".H.jpg", "jpg", "/r/.H"},
                    ExtensionCase{"/r/noext", "noext", "", "/r/noext"},
                    ExtensionCase{"/r/trailing.", "trailing.", "", "/r/trailing"},
                    ExtensionCase{"/r.d/name", "name", "", "/r.d/name"},
                    ExtensionCase{"/r/\xff\xfe.dng", "\xff\xfe.dng", "dng", "/r/\xff\xfe"}));

TEST(FileURLTest, BuildsSidecarAndChildLocations) {
  const auto raw = url("/r/sub/IMG_1.CR2");
  EXPECT_EQ(raw.deletingPathExtension().appendingPathExtension("xmp").path(), "/r/sub/IMG_1.xmp");
  EXPECT_EQ(url("/").appendingPathComponent("a/b").path(), "/a/b");
  EXPECT_EQ(url("/r").appendingPathComponent("a").path(), "/r/a");
  EXPECT_EQ(raw.deletingLastPathComponent().path(), "/r/sub");
  EXPECT_EQ(url("/a").deletingLastPathComponent().path(), "/");
  // The trailing slash is dropped when the URL is made, so both sides hold "/a/b".
  EXPECT_EQ(url("/a/b"), url("/a/b/"));
}

} // namespace
} // namespace quillmere
