/*
 * Checks that a rating run can be undone from the changes it recorded, and that a bad record
 * cannot make the undo touch other files. The path is rateFiles, which hands its changes to
 * recordChanges before it writes them, then undoRatingChanges, which takes them back. The journal
 * test covers the byte form of the same SidecarChange values, from undoJournalBlock to
 * parseUndoJournal, without touching the disk. The fixture gives the other tests RAW files with
 * and without sidecars, so one run both creates and raises.
 */
#include "core/sidecar/rating_preview.h"
#include "core/sidecar/rating_run.h"
#include "core/sidecar/rating_undo.h"
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/undo_journal.h"
#include "support/file_bytes.h"
#include "support/temp_tree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using testing_support::fileBytes;
using testing_support::TempTree;
using testing_support::writeFileBytes;

constexpr std::string_view kRatedTwo =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\"/>"
    "</rdf:RDF></x:xmpmeta>";

// An oldBytes of nullopt means the sidecar did not exist before the change, which is different
// from an empty string. The results of fromPath are used unchecked, so pass only paths it accepts.
SidecarChange change(const std::string& raw, const std::string& sidecar,
                     std::optional<std::string> oldBytes, std::string newBytes) {
  return SidecarChange{.rawFile = *FileURL::fromPath(raw),
                       .sidecar = *FileURL::fromPath(sidecar),
                       .oldBytes = std::move(oldBytes),
                       .newBytes = std::move(newBytes)};
}

TEST(UndoJournalTest, ReadsWhatWasWrittenAndRefusesEveryKindOfDamage) {
  // These two entries cover what a text format would lose: a missing old sidecar, a NUL inside the
  // old bytes (hence the explicit length of 9) and empty new bytes.
  const std::vector<SidecarChange> first = {
      change("/photos/A.CR2", "/photos/A.xmp", std::nullopt, "new"),
      change("/photos/B.NEF", "/photos/B.NEF.xmp", std::string("old\0bytes", 9), "")};
  const std::vector<SidecarChange> second = {change("/p/C.ARW", "/p/C.xmp", "o", "n")};
  const std::string header = undoJournalHeader();
  const std::string one = undoJournalBlock(first);
  const std::string two = undoJournalBlock(second);
  std::vector<SidecarChange> both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(parseUndoJournal(header + one + two), both);
  // A run killed while writing its last block had renamed nothing of it.
  for (const std::size_t cut : {std::size_t{1}, std::size_t{11}, std::size_t{12}, two.size() - 1})
    EXPECT_EQ(parseUndoJournal(header + one + two.substr(0, cut)), first) << cut;
  // A header with no blocks is a valid journal of no changes, whereas a file without even the
  // header is damaged.
  EXPECT_EQ(parseUndoJournal(header), std::vector<SidecarChange>{});

  std::string flipped = header + one + two;
  // The changed byte lies in the first block and a complete second block follows, so this cannot
  // pass for a write that was cut short at the end.
  flipped[header.size() + 40] ^= 0x01;
  std::string otherVersion = header + one;
  otherVersion[header.size() - 4] = 2;
  std::string badMark = header + one;
  badMark[header.size()] = 'X';
  // The last three entries are built with undoJournalBlock itself, so their blocks are well formed
  // and only the paths can be the reason for refusing them.
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"empty", ""},
      {"not an undo file", std::string(kRatedTwo)},
      {"a byte changed", flipped},
      {"another version", otherVersion},
      {"no block mark", badMark},
      {"parent folder", header + undoJournalBlock(std::vector{
                                     change("/a/../B.NEF", "/a/B.xmp", "o", "n")})},
      {"current folder", header + undoJournalBlock(std::vector{
                                      change("/a/B.NEF", "/a/./B.xmp", "o", "n")})},
      {"NUL in a path", header + undoJournalBlock(std::vector{
                                     change(std::string("/a/B\0.NEF", 9), "/a/B.xmp", "o", "n")})},
  };
  for (const auto& [what, bytes] : damaged) {
    const auto read = parseUndoJournal(bytes);
    ASSERT_FALSE(read) << what;
    EXPECT_EQ(read.error().code, make_error_code(SidecarErrc::damagedUndoFile)) << what;
    EXPECT_EQ(read.error().message, "This undo file is damaged; nothing was changed.");
  }
}

// B.NEF starts with both of its sidecars rated 2, while A.CR2 and C.ARW have none. A run at 4
// therefore makes four changes for three RAW files: A.xmp and C.xmp are created, B.xmp and
// B.NEF.xmp are raised.
class RatingUndoTest : public testing::Test {
protected:
  RatingUndoTest() {
    tree.files({"raw/A.CR2", "raw/B.NEF", "raw/C.ARW"});
    writeFileBytes(tree.path("raw/B.xmp"), kRatedTwo);
    writeFileBytes(tree.path("raw/B.NEF.xmp"), kRatedTwo);
    writeFileBytes(tree.path("outside.txt"), "precious");
    rawFiles = {tree.url("raw/A.CR2"), tree.url("raw/B.NEF"), tree.url("raw/C.ARW")};
  }

  TempTree tree;
  std::vector<FileURL> rawFiles;
};

TEST_F(RatingUndoTest, WritesOnlySidecarNamesOfRawFilesThatExist) {
  // Run, then point the recorded changes elsewhere, as a forged undo file could.
  std::vector<SidecarChange> recorded;
  RatingRunControl control;
  control.recordChanges = [&](std::span<const SidecarChange> changes) -> std::expected<void, Error> {
    // The span is only a view, so the changes are copied to outlive the callback.
    recorded.insert(recorded.end(), changes.begin(), changes.end());
    return {};
  };
  const RatingRunResult run = rateFiles(4, rawFiles, {}, control);
  ASSERT_EQ(run.rated, 3);
  ASSERT_EQ(recorded.size(), 4U);
  // The forged entries for existing files give the bytes those files hold now as newBytes. They
  // must be refused for their names, not because the file seems to have changed since the run.
  const std::string newBytes = fileBytes(tree.path("raw/B.xmp"));
  writeFileBytes(tree.path("raw/gone.xmp"), newBytes);
  // In turn: a file that is no sidecar, a RAW file that does not exist, and a name that does not
  // belong to B.NEF. The last names a real sidecar, but its missing oldBytes would make the undo
  // delete it.
  const std::vector<SidecarChange> forged = {
      change(tree.path("raw/B.NEF"), tree.path("outside.txt"), "x", "precious"),
      change(tree.path("raw/gone.CR2"), tree.path("raw/gone.xmp"), "x", newBytes),
      change(tree.path("raw/B.NEF"), tree.path("raw/B.xmp.xmp"), "x", newBytes),
      // The run never creates the NAME.EXT.xmp.
      change(tree.path("raw/B.NEF"), tree.path("raw/B.NEF.xmp"), std::nullopt, newBytes),
  };
  const RatingUndoResult refused = undoRatingChanges(forged);
  ASSERT_EQ(refused.failures.size(), forged.size());
  for (const RatingFailure& failure : refused.failures)
    EXPECT_EQ(failure.error.code, make_error_code(SidecarErrc::notARawFileSidecar));
  EXPECT_EQ(fileBytes(tree.path("outside.txt")), "precious");
  EXPECT_TRUE(std::filesystem::exists(tree.path("raw/B.NEF.xmp")));

  // The real changes are undone after the forged ones, which also shows that the refusals left the
  // run's sidecars as they were. B.NEF's two are restored, A.xmp and C.xmp removed.
  const RatingUndoResult undone = undoRatingChanges(recorded);
  EXPECT_EQ(undone, (RatingUndoResult{.restored = 2, .removed = 2, .changedSince = 0,
                                      .failures = {}, .notUndone = 0}));
  EXPECT_EQ(fileBytes(tree.path("raw/B.xmp")), kRatedTwo);
  EXPECT_EQ(fileBytes(tree.path("raw/B.NEF.xmp")), kRatedTwo);
  EXPECT_FALSE(std::filesystem::exists(tree.path("raw/A.xmp")));
  EXPECT_EQ(ratingUndoSummary(undone), "2 restored. 2 created by the run removed.");
}

// Changes that could not be recorded could not be undone either, so a failing callback must stop
// the write. Its error is then reported for each of the three RAW files.
TEST_F(RatingUndoTest, ARecordThatFailsKeepsTheBatchFromBeingWritten) {
  const auto before = previewRatings(4, rawFiles);
  RatingRunControl control;
  control.recordChanges = [](std::span<const SidecarChange>) -> std::expected<void, Error> {
    return std::unexpected(Error(std::make_error_code(std::errc::no_space_on_device), "full"));
  };
  const RatingRunResult run = rateFiles(4, rawFiles, {}, control);
  EXPECT_EQ(run.rated, 0);
  ASSERT_EQ(run.failures.size(), 3U);
  EXPECT_EQ(run.failures[0].error.message, "full");
  EXPECT_EQ(fileBytes(tree.path("raw/B.xmp")), kRatedTwo);
  EXPECT_FALSE(std::filesystem::exists(tree.path("raw/A.xmp")));
  // And the preview still shows the same plan: nothing changed.
  EXPECT_EQ(previewRatings(4, rawFiles).result, before.result);
  EXPECT_EQ(before.result.rated, 3);
  ASSERT_EQ(before.plan.size(), 4U);
  // A.CR2 has no sidecar to raise, so entry 1 belongs to B.NEF and starts from its rating of 2.
  EXPECT_EQ(before.plan[1].action, SidecarPlan::Action::Raise);
  EXPECT_EQ(before.plan[1].from, 2.0);
}

} // namespace
} // namespace quillmere
