// A rating run recorded with --undo-file and taken back with `undo`, and the
// preview of a run, end to end through quillmere-cli over the real sidecar
// corpus, edits made after the run, kills and damaged undo files.
#include "support/child_process.h"
#include "support/ci.h"
#include "support/cli_run.h"
#include "support/file_bytes.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing_support::ChildOptions;
using testing_support::CliRun;
using testing_support::fileBytes;
using testing_support::SnapshotDetail;
using testing_support::snapshotTree;
using testing_support::spawnProgram;
using testing_support::TempTree;
using testing_support::TreeSnapshot;
using testing_support::waitForExit;

// What undo must give back: every name, and every file's bytes.
std::map<std::string, std::string> namesAndBytes(const std::string& root) {
  std::map<std::string, std::string> out;
  // The type goes in front of the bytes so that a folder and an empty file of the same name
  // compare as different. The other fields of the state are dropped, since undo has to give back
  // content, not the rest.
  for (const auto& [path, state] : snapshotTree(root, SnapshotDetail::WithBytes))
    out.emplace(path, std::to_string(state.type) + ":" + state.bytes);
  return out;
}

// Gathers the .xmp files lying directly in the two folders, without descending into subfolders. A
// folder that does not exist adds nothing, where opening an iterator on it would throw.
std::vector<fs::path> sidecarSources() {
  std::vector<fs::path> files;
  const fs::path data = fs::path(QUILLMERE_SOURCE_DIR) / "tests" / "data" / "sidecar";
  const fs::path corpus = fs::path(QUILLMERE_SOURCE_DIR) / ".." / "shared" / "xmp-corpus";
  for (const fs::path& folder : {data, corpus}) {
    if (!fs::is_directory(folder))
      continue;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".xmp")
        files.push_back(entry.path());
  }
  // Directory iteration has no defined order. Sorting ties each index to the same source on every
  // run over the same files, so a failure reported for P7.xmp can be traced back to its source.
  std::ranges::sort(files);
  return files;
}

// Each test gets a tree of its own. What the tests compare lies under raw/, while the selects, the
// undo file and the captured output lie beside it, so that writing those never shows up as a
// change.
class UndoTest : public testing::Test {
protected:
  void SetUp() override {
    if (!fs::is_directory(fs::path(QUILLMERE_SOURCE_DIR) / ".." / "shared" / "xmp-corpus"))
      QUILLMERE_SKIP_UNLESS_CI("no sidecar corpus beside the source folder");
    fs::create_directories(tree.path("selects"));
    fs::create_directories(tree.path("raw/day"));
    const auto sources = sidecarSources();
    // At least 21 sources give 42 selects named P or D besides the five named N. The test that
    // kills a run after 40 renames needs a run long enough to get there.
    ASSERT_GT(sources.size(), 20U);
    // Each sidecar of the corpus once as NAME.xmp and once as the NAME.EXT.xmp
    // that darktable keeps (next to a NAME.xmp the run creates), and RAW
    // files with no sidecar at all.
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string plain = "raw/P" + std::to_string(i);
      const std::string kept = "raw/day/D" + std::to_string(i);
      testing_support::writeFileBytes(tree.path(plain + ".CR2"), "raw");
      testing_support::writeFileBytes(tree.path(kept + ".NEF"), "raw");
      fs::copy_file(sources[i], tree.path(plain + ".xmp"));
      fs::copy_file(sources[i], tree.path(kept + ".NEF.xmp"));
      testing_support::writeFileBytes(tree.path("selects/P" + std::to_string(i) + ".jpg"), "");
      testing_support::writeFileBytes(tree.path("selects/D" + std::to_string(i) + ".jpg"), "");
    }
    // These have no sidecar beforehand, so the run has to create N0.xmp to N4.xmp and undo has to
    // remove them again, rather than restore older bytes.
    for (int i = 0; i < 5; ++i) {
      testing_support::writeFileBytes(tree.path("raw/N" + std::to_string(i) + ".ARW"), "raw");
      testing_support::writeFileBytes(tree.path("selects/N" + std::to_string(i) + ".jpg"), "");
    }
  }

  // Every call uses the same two output paths, so the texts are read into the result before
  // another call can replace them.
  [[nodiscard]] CliRun cli(std::vector<std::string> argv, std::vector<std::string> environment = {}) const {
    ChildOptions options;
    options.stdoutPath = tree.path("stdout.txt");
    options.stderrPath = tree.path("stderr.txt");
    options.environment = std::move(environment);
    const int exitCode = waitForExit(spawnProgram(QUILLMERE_CLI_PATH, argv, options));
    return {exitCode, fileBytes(options.stdoutPath), fileBytes(options.stderrPath)};
  }

  // An empty extra is left out, as it would otherwise reach the tool as an empty argument. With
  // --undo-file the journal path must follow at once, before the two folders: rate --rating 5
  // --undo-file run.undo selects raw.
  [[nodiscard]] CliRun rate(const std::string& extra, std::vector<std::string> environment = {}) const {
    std::vector<std::string> argv = {"rate", "--rating", "5"};
    if (!extra.empty())
      argv.push_back(extra);
    if (extra == "--undo-file")
      argv.push_back(journal());
    argv.push_back(tree.path("selects"));
    argv.push_back(tree.path("raw"));
    return cli(argv, std::move(environment));
  }

  [[nodiscard]] std::string journal() const { return tree.path("run.undo"); }
  [[nodiscard]] std::map<std::string, std::string> rawFolder() const {
    return namesAndBytes(tree.path("raw"));
  }

  // The preloaded library comes ahead of the AddressSanitizer runtime, which refuses to start in
  // that order unless verify_asan_link_order is 0. The caller's own ASAN_OPTIONS are kept in
  // front, because this entry stands in for the whole variable.
  static std::vector<std::string> killedAfter(int moves) {
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + QUILLMERE_KILLED_MOVE_PRELOAD,
            "QUILLMERE_TEST_KILL_AFTER_MOVES=" + std::to_string(moves),
            std::string("ASAN_OPTIONS=") + (asanOptions != nullptr ? asanOptions : "") +
                ":verify_asan_link_order=0"};
  }

  TempTree tree{testing_support::memoryBackedTempDirectory()};
};

TEST_F(UndoTest, ARunThenItsUndoLeavesTheCorpusByteForByteAndAnEditedFileAlone) {
  const auto before = rawFolder();
  const CliRun run = rate("--undo-file");
  // Exit code 1 is let through, since a rating run ends with it when some sidecars could not be
  // rated, and the corpus may hold such files.
  ASSERT_NE(run.exitCode, 2) << run.err;
  ASSERT_THAT(run.out, HasSubstr(" rated."));
  const auto rated = rawFolder();
  ASSERT_NE(rated, before);
  // Another program rates one sidecar again after the run.
  const std::string edited = tree.path("raw/N0.xmp");
  // One added newline leaves the rating as it is, so undo has to notice a change in the bytes, not
  // just in the stars.
  const std::string editedBytes = fileBytes(edited) + "\n";
  testing_support::writeFileBytes(edited, editedBytes);

  const CliRun undo = cli({"undo", journal()});
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  // The leading newline pins the count to the start of a line; without it, "11 not undone" would
  // match too.
  EXPECT_THAT(undo.out, HasSubstr("\n1 not undone: changed since the run.\n"));
  auto after = rawFolder();
  EXPECT_EQ(fileBytes(edited), editedBytes);
  // The run created N0.xmp, so it is missing from the first snapshot, and the edited file that
  // undo kept must be taken out before comparing.
  after.erase("N0.xmp");
  EXPECT_EQ(after, before);

  // Undone already: a second undo finds nothing left to do and changes nothing.
  const CliRun again = cli({"undo", "--json", journal()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("\"restored\": 0,\n  \"removed\": 0,\n  \"changedSince\": 1"));
}

TEST_F(UndoTest, ADryRunWritesNothingAndCountsWhatTheRunThenDoes) {
  const TreeSnapshot before = snapshotTree(tree.path("raw"), SnapshotDetail::WithBytes);
  const CliRun preview = rate("--dry-run");
  const TreeSnapshot after = snapshotTree(tree.path("raw"), SnapshotDetail::WithBytes);
  EXPECT_EQ(after, before);
  EXPECT_THAT(preview.out, HasSubstr("N0.ARW \xE2\x80\x94 N0.xmp: create\n"));
  EXPECT_THAT(preview.out, HasSubstr(".NEF.xmp: raise from "));

  const CliRun run = rate("");
  EXPECT_EQ(run.exitCode, preview.exitCode);
  // The preview ends with the summary the run prints.
  EXPECT_TRUE(preview.out.ends_with(run.out)) << preview.out << "\n---\n" << run.out;
  const CliRun previewAfter = rate("--dry-run");
  EXPECT_THAT(previewAfter.out, HasSubstr("N0.ARW \xE2\x80\x94 N0.xmp: keep (already 5)\n"));
}

TEST_F(UndoTest, TheUndoFileOfAKilledRunUndoesWhatTheRunDid) {
  const auto before = rawFolder();
  for (const int moves : {1, 40}) {
    SCOPED_TRACE("killed after " + std::to_string(moves) + " renames");
    // A run refuses an undo file that already exists, so the one from the previous round has to
    // go. In the first round there is none, and remove just returns false.
    fs::remove(journal());
    const CliRun killed = rate("--undo-file", killedAfter(moves));
    ASSERT_EQ(killed.exitCode, -1) << killed.out << killed.err;
    ASSERT_NE(rawFolder(), before);
    const CliRun undo = cli({"undo", journal()});
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_THAT(undo.out, testing::Not(HasSubstr("not undone")));
    EXPECT_EQ(rawFolder(), before);
  }
}

TEST_F(UndoTest, AKillDuringUndoLeavesEachSidecarOldOrRestoredAndAnotherUndoFinishes) {
  const auto before = rawFolder();
  ASSERT_EQ(rate("--undo-file").exitCode == 2, false);
  const auto rated = rawFolder();
  const CliRun killed = cli({"undo", journal()}, killedAfter(7));
  ASSERT_EQ(killed.exitCode, -1) << killed.out << killed.err;
  int restored = 0;
  const auto halfway = rawFolder();
  for (const auto& [name, bytes] : before) {
    const auto now = halfway.find(name);
    ASSERT_NE(now, halfway.end()) << name;
    // A sidecar the run left alone has the same bytes in all three snapshots. The second condition
    // keeps it from counting as restored; it passes through the other branch instead.
    if (now->second == bytes && rated.at(name) != bytes)
      ++restored;
    else
      EXPECT_EQ(now->second, rated.at(name)) << name;
  }
  // One rename per restored sidecar is expected, so a kill after seven renames must leave exactly
  // seven with their old bytes.
  EXPECT_EQ(restored, 7);
  const CliRun undo = cli({"undo", journal()});
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  EXPECT_EQ(rawFolder(), before);
}

TEST_F(UndoTest, ADamagedOrMissingUndoFileChangesNothing) {
  ASSERT_NE(rate("--undo-file").exitCode, 2);
  const auto rated = rawFolder();
  std::string bytes = fileBytes(journal());
  // Flipping one bit always changes the byte and keeps the file's length, so the damage cannot be
  // told from the size.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
  const std::string damaged = tree.path("damaged.undo");
  testing_support::writeFileBytes(damaged, bytes);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {damaged, "quillmere-cli undo: This undo file is damaged; nothing was changed.\n"},
      {tree.path("raw/P0.xmp"), "quillmere-cli undo: This undo file is damaged; nothing was changed.\n"},
      {tree.path("missing.undo"), "quillmere-cli undo: The file \xE2\x80\x9Cmissing.undo\xE2\x80\x9D"},
  };
  for (const auto& [file, message] : cases) {
    const CliRun undo = cli({"undo", file});
    EXPECT_EQ(undo.exitCode, 1) << file;
    // Only the start is compared, because the message for the missing file goes on after its name.
    EXPECT_THAT(undo.err, testing::StartsWith(message));
    EXPECT_EQ(rawFolder(), rated);
  }
  // A run never writes over an undo file, which may be all that can undo another run.
  const CliRun rerun = rate("--undo-file");
  EXPECT_EQ(rerun.exitCode, 2);
  EXPECT_EQ(rawFolder(), rated);
}

} // namespace
} // namespace quillmere
