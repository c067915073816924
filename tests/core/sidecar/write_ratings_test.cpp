#include "core/sidecar/new_sidecar_document.h"
#include "core/sidecar/sequential_rating.h"
#include "core/sidecar/sidecar_write.h"
#include "core/sidecar/write_ratings.h"
#include "support/fail_with.h"
#include "support/scoped_system_calls.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <tuple>
#include <utility>
#include <vector>

namespace quillmere {

// Failures show which sidecar failed and how.
void PrintTo(const RatingResult& result, std::ostream* out) {
  if (result)
    *out << (*result ? "written" : "kept");
  else
    *out << result.error().sidecar.path() << ": " << result.error().error.message;
}

namespace {

using testing_support::failWith;
using testing_support::ScopedSystemCalls;
using testing_support::TempFolder;
namespace fs = std::filesystem;

// Every kind of file a run meets, with files that share one sidecar under one
// name or another (alias is a link to the folder store; NAME.EXT.xmp sidecars
// that are links, hard links, or another RAW file's NAME.xmp): the batched run
// has to see each earlier file's result.
const std::vector<std::string> kRaws = {
    "new/N1.CR2",  "new/N2.NEF",  "low.CR2",     "high.CR2",    "doctype.CR2", "folder.CR2",
    "A.CR2",       "A.DNG",       "B.CR2",       "B.NEF",       "B.ARW",       "raws/L.CR2",
    "store/S.CR2", "raws/D.CR2",  "raws/C.CR2",  "gone/X.CR2",  "new/N3.CR2",  "new/N1.DNG",
    "store/T.CR2", "alias/T.CR2", "store/N.CR2", "alias/N.CR2", "M.NEF.CR2",   "M.NEF",
    "P.NEF",       "P.NEF.CR2",   "H.CR2",       "V.CR2",       "V.DNG",       "W.CR2",
    "U.CR2",
};

void populate(const TempFolder& folder) {
  fs::create_directories(folder.path() / "new");
  fs::create_directories(folder.path() / "raws");
  folder.write("low.xmp", newSidecarDocument(1));
  folder.write("high.xmp", newSidecarDocument(5));
  folder.write("doctype.xmp", "<!DOCTYPE x>" + newSidecarDocument(1));
  fs::create_directories(folder.path() / "folder.xmp");
  folder.write("B.xmp", newSidecarDocument(1));
  folder.write("store/S.xmp", newSidecarDocument(1));
  fs::create_symlink("../store/S.xmp", folder.path() / "raws/L.xmp");
  fs::create_symlink("D.xmp", folder.path() / "raws/C.xmp");
  folder.write("store/T.xmp", newSidecarDocument(1));
  fs::create_directory_symlink("store", folder.path() / "alias");

  folder.write("low.CR2.xmp", newSidecarDocument(1));
  folder.write("high.CR2.xmp", newSidecarDocument(2));
  folder.write("A.DNG.xmp", "<!DOCTYPE x>" + newSidecarDocument(1));
  fs::create_symlink("B.xmp", folder.path() / "B.NEF.xmp");
  fs::create_symlink("B.NEF.xmp", folder.path() / "B.ARW.xmp");
  folder.write("store/S.CR2.xmp", newSidecarDocument(2));
  fs::create_symlink("../store/S.CR2.xmp", folder.path() / "raws/L.CR2.xmp");
  fs::create_symlink("N2.xmp", folder.path() / "new/N2.NEF.xmp");
  folder.write("H.xmp", newSidecarDocument(1));
  fs::create_hard_link(folder.path() / "H.xmp", folder.path() / "H.CR2.xmp");
  folder.write("store/N.CR2.xmp", newSidecarDocument(1));
  // Sidecars spelled in capitals: one that two RAW files share, two that
  // leave no choice, and one beside the exact name.
  folder.write("V.XMP", newSidecarDocument(1));
  folder.write("W.XMP", newSidecarDocument(1));
  folder.write("W.Xmp", newSidecarDocument(1));
  folder.write("U.xmp", newSidecarDocument(1));
  folder.write("U.XMP", newSidecarDocument(2));
}

std::vector<FileURL> rawFiles(const TempFolder& folder) {
  std::vector<FileURL> files;
  for (const auto& raw : kRaws)
    files.push_back(folder.url(raw));
  return files;
}

// Names, kinds and contents of everything under the folder, leftovers included.
std::map<std::string, std::string> snapshot(const TempFolder& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
    const auto name = fs::relative(entry.path(), folder.path()).string();
    if (entry.is_symlink())
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = folder.read(name);
  }
  return entries;
}

std::vector<RatingResult> batched(std::int64_t rating, const std::vector<FileURL>& files,
                                  std::size_t batchSize = kRatingBatchSize,
                                  const RatingRunControl& control = {}) {
  std::vector<RatingResult> results;
  const std::size_t handled = writeRatings(
      rating, files,
      [&](std::size_t index, const RatingResult& result) {
        EXPECT_EQ(index, results.size());
        results.push_back(result);
      },
      batchSize, control);
  EXPECT_EQ(handled, results.size());
  return results;
}

std::vector<RatingResult> oneByOne(std::int64_t rating, const std::vector<FileURL>& files) {
  std::vector<RatingResult> results;
  for (const auto& file : files)
    results.push_back(rateRawFileSequentially(rating, file));
  return results;
}

// The results with each failing sidecar named from the root of \p folder, so
// that runs in two folders compare.
std::vector<RatingResult> rerooted(const TempFolder& folder, std::vector<RatingResult> results) {
  const std::string root = folder.path().string();
  for (auto& result : results)
    if (!result)
      result.error().sidecar =
          *FileURL::fromPath(result.error().sidecar.path().substr(root.size()));
  return results;
}

// A batch size and a thread count.
class WriteRatingsTest : public testing::TestWithParam<std::tuple<std::size_t, unsigned>> {
protected:
  static std::size_t batchSize() { return std::get<0>(GetParam()); }
  static unsigned threads() { return std::get<1>(GetParam()); }
};

// The run's guarantees hold on one thread as on many.
class WriteRatingsFaultTest : public testing::TestWithParam<unsigned> {
protected:
  static RatingRunControl onThreads() {
    RatingRunControl control;
    control.threads = GetParam();
    return control;
  }
};

INSTANTIATE_TEST_SUITE_P(Threads, WriteRatingsFaultTest, testing::Values(1U, 16U),
                         [](const auto& test) { return "threads" + std::to_string(test.param); });

// What the seam's calls saw, in order, from any thread.
struct CallLog {
  static inline std::mutex mutex;
  static inline std::vector<std::string> calls;

  static void clear() {
    const std::lock_guard lock(mutex);
    calls.clear();
  }
  static void add(const char* call) {
    const std::lock_guard lock(mutex);
    calls.emplace_back(call);
  }
  // Both ways a temporary is renamed into place log as "rename".
  static void logRenames(SystemCalls& calls) {
    calls.rename = [](const char* from, const char* to) {
      add("rename");
      return ::rename(from, to);
    };
    calls.renameNoReplace = [](const char* from, const char* to) {
      add("rename");
      return realSystemCalls().renameNoReplace(from, to);
    };
  }
};

TEST_P(WriteRatingsTest, AnswersAndWritesExactlyAsOneCallAfterAnother) {
  TempFolder sequential;
  TempFolder batch;
  TempFolder controlled;
  populate(sequential);
  populate(batch);
  populate(controlled);
  // A stop that is never requested and progress reports change nothing.
  const std::stop_source neverStopped;
  const RatingRunControl control{.stop = neverStopped.get_token(),
                                 .onBatchCommitted = [](std::size_t) {},
                                 .fileRatings = {},
                                 .rawFolder = std::nullopt,
                                 .recordChanges = {},
                                 .threads = threads()};
  RatingRunControl plain;
  plain.threads = threads();
  for (const std::int64_t rating : {3, 3, 4, 0}) {
    SCOPED_TRACE(rating);
    const auto expected = rerooted(sequential, oneByOne(rating, rawFiles(sequential)));
    EXPECT_EQ(rerooted(batch, batched(rating, rawFiles(batch), batchSize(), plain)), expected);
    EXPECT_EQ(snapshot(batch), snapshot(sequential));
    EXPECT_EQ(rerooted(controlled, batched(rating, rawFiles(controlled), batchSize(), control)),
              expected);
    EXPECT_EQ(snapshot(controlled), snapshot(sequential));
  }
}

// Each file's own rating: exactly one call after another with that rating,
// and a file rated 0 is left alone, its sidecars and their links untouched,
// even where another file shares them.
TEST_P(WriteRatingsTest, EachFilesOwnRatingAnswersAsOneCallAfterAnother) {
  TempFolder sequential;
  TempFolder batch;
  populate(sequential);
  populate(batch);
  std::vector<std::int64_t> ratings;
  for (std::size_t i = 0; i < kRaws.size(); ++i)
    ratings.push_back(static_cast<std::int64_t>(i % 6));
  std::vector<RatingResult> expected;
  const auto files = rawFiles(sequential);
  for (std::size_t i = 0; i < files.size(); ++i)
    if (ratings[i] != 0)
      expected.push_back(rateRawFileSequentially(ratings[i], files[i]));
  std::vector<RatingResult> results;
  std::vector<std::size_t> indices;
  const std::size_t handled = writeRatings(
      1, rawFiles(batch),
      [&](std::size_t index, const RatingResult& result) {
        indices.push_back(index);
        results.push_back(result);
      },
      batchSize(),
      RatingRunControl{.stop = {},
                       .onBatchCommitted = {},
                       .fileRatings = ratings,
                       .rawFolder = std::nullopt,
                       .recordChanges = {},
                       .threads = threads()});
  EXPECT_EQ(handled, kRaws.size());
  EXPECT_EQ(rerooted(batch, results), rerooted(sequential, expected));
  EXPECT_TRUE(std::ranges::is_sorted(indices));
  for (const std::size_t index : indices)
    EXPECT_NE(ratings[index], 0) << index;
  EXPECT_EQ(snapshot(batch), snapshot(sequential));
}

INSTANTIATE_TEST_SUITE_P(BatchSizesAndThreads, WriteRatingsTest,
                         testing::Combine(testing::Values(1, 2, 5, kRatingBatchSize),
                                          testing::Values(1U, 16U)));

TEST_P(WriteRatingsFaultTest, EveryTemporaryIsOnDiskBeforeAnyRename) {
  CallLog::clear();
  TempFolder folder;
  populate(folder);
  ScopedSystemCalls scope;
  scope->syncfs = [](int fd) {
    CallLog::add("syncfs");
    return ::syncfs(fd);
  };
  CallLog::logRenames(systemCalls());
  static_cast<void>(batched(3, rawFiles(folder), kRatingBatchSize, onThreads()));
  const auto& calls = CallLog::calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "syncfs");
}

TEST_P(WriteRatingsFaultTest, FailedFileSystemFlushFallsBackToFlushingEachFile) {
  TempFolder sequential;
  TempFolder batch;
  populate(sequential);
  populate(batch);
  const auto expected = rerooted(sequential, oneByOne(3, rawFiles(sequential)));
  ScopedSystemCalls calls;
  failWith(calls->syncfs, EIO);
  EXPECT_EQ(rerooted(batch, batched(3, rawFiles(batch), kRatingBatchSize, onThreads())), expected);
  EXPECT_EQ(snapshot(batch), snapshot(sequential));
}

// A share or a card mounted through FUSE never hears of syncfs, so there
// every temporary has to be flushed on its own before the first rename.
TEST_P(WriteRatingsFaultTest, OnFuseEveryTemporaryIsFlushedOnItsOwnBeforeAnyRename) {
  CallLog::clear();
  TempFolder folder;
  populate(folder);
  ScopedSystemCalls scope;
  scope->fileSystemOf = [](int fd, struct statfs* status) {
    const int answer = ::fstatfs(fd, status);
    status->f_type = 0x65735546;
    return answer;
  };
  scope->syncfs = [](int) {
    CallLog::add("syncfs");
    return 0;
  };
  scope->fsync = [](int fd) {
    CallLog::add("fsync");
    return ::fsync(fd);
  };
  CallLog::logRenames(systemCalls());
  static_cast<void>(batched(3, rawFiles(folder), kRatingBatchSize, onThreads()));
  const auto& calls = CallLog::calls;
  EXPECT_EQ(std::ranges::count(calls, "syncfs"), 0);
  // However the batches fall, no rename comes before a flush of its own.
  std::ptrdiff_t flushes = 0;
  std::ptrdiff_t renames = 0;
  for (const std::string& call : calls) {
    flushes += call == "fsync" ? 1 : 0;
    renames += call == "rename" ? 1 : 0;
    if (call == "rename") {
      EXPECT_GE(flushes, renames);
    }
  }
  EXPECT_GT(renames, 0);
}

TEST_P(WriteRatingsFaultTest, FailuresLeaveEverySidecarOldAndNoTemporary) {
  using Inject = void (*)(SystemCalls&);
  const Inject faults[] = {
      [](SystemCalls& c) {
        failWith(c.syncfs, EIO);
        failWith(c.fsync, EIO);
      },
      [](SystemCalls& c) {
        failWith(c.rename, EIO);
        failWith(c.renameNoReplace, EIO);
      },
      [](SystemCalls& c) {
        failWith(c.write, EIO);
      },
  };
  for (const Inject inject : faults) {
    TempFolder folder;
    populate(folder);
    const auto before = snapshot(folder);
    std::vector<RatingResult> results;
    {
      ScopedSystemCalls calls;
      inject(systemCalls());
      results = batched(3, rawFiles(folder), kRatingBatchSize, onThreads());
    }
    EXPECT_EQ(snapshot(folder), before);
    const auto failedWithInjectedError =
        std::ranges::count_if(results, [](const RatingResult& r) {
          return !r && r.error().error.code == std::errc::io_error;
        });
    // Everything that would have been written failed with the injected error:
    // all 31 but doctype (refused), folder and gone (no file to write) and W
    // (two case variants); high keeps its NAME.xmp but has a lower
    // NAME.EXT.xmp to raise.
    EXPECT_EQ(failedWithInjectedError, 27);
    EXPECT_FALSE(std::ranges::any_of(results, [](const RatingResult& r) { return r && *r; }));
  }
}

// Another program's save of a sidecar, the \p count th, rated \p rating.
std::string theirSave(int rating, int count) {
  std::string document = newSidecarDocument(rating);
  const std::string about = "rdf:about=\"\"\n";
  document.insert(document.find(about) + about.size(),
                  "      xmp:Label=\"save " + std::to_string(count) + "\"\n");
  return document;
}

// Another program that saves a sidecar (a new file renamed over it) each time
// the run starts writing that sidecar's temporary: after the run has read the
// sidecar, before it renames over it.
struct Interloper {
  // Per sidecar name: the rating it saves, and how many saves it has left.
  static inline std::map<std::string, std::pair<int, int>> plans;
  static inline std::map<std::string, int> saves;
  static inline std::mutex mutex;

  static int open(const char* path, int flags, mode_t mode) {
    const fs::path temporary(path);
    const std::string name = temporary.filename().string();
    const auto infix = name.find(".quillmere-");
    if ((flags & O_CREAT) != 0 && name.starts_with('.') && infix != std::string::npos) {
      const std::lock_guard lock(mutex);
      const std::string sidecar = name.substr(1, infix - 1);
      if (auto plan = plans.find(sidecar); plan != plans.end() && plan->second.second > 0) {
        --plan->second.second;
        const fs::path theirs = temporary.parent_path() / (".their-" + sidecar + ".tmp");
        std::ofstream(theirs, std::ios::binary) << theirSave(plan->second.first, ++saves[sidecar]);
        fs::rename(theirs, temporary.parent_path() / sidecar);
      }
    }
    return realSystemCalls().open(path, flags, mode);
  }
};

std::string raisedFrom1(std::string document, char rating) {
  document[document.find("xmp:Rating=\"1\"") + 12] = rating;
  return document;
}

// E's sidecar is saved once by the other program, F's raised to 5 (nothing
// left to write), G's whole-name sidecar saved once, and K's saved again and
// again: each is read again, and no save is written over with bytes read
// before it. Batched and one by one alike.
TEST_P(WriteRatingsFaultTest, ASaveBetweenTheReadAndTheRenameIsReadAgain) {
  for (const bool batch : {true, false}) {
    SCOPED_TRACE(batch ? "batched" : "one by one");
    TempFolder folder;
    for (const char* name : {"E.xmp", "F.xmp", "G.CR2.xmp", "K.xmp"})
      folder.write(name, newSidecarDocument(1));
    folder.write("G.xmp", newSidecarDocument(5));
    const std::vector<FileURL> files = {folder.url("E.CR2"), folder.url("F.CR2"),
                                        folder.url("G.CR2"), folder.url("K.CR2")};
    Interloper::plans = {{"E.xmp", {1, 1}},
                         {"F.xmp", {5, 1}},
                         {"G.CR2.xmp", {1, 1}},
                         {"K.xmp", {1, 1000}}};
    Interloper::saves.clear();
    std::vector<RatingResult> results;
    {
      ScopedSystemCalls calls;
      calls->open = &Interloper::open;
      results = batch ? batched(3, files, kRatingBatchSize, onThreads()) : oneByOne(3, files);
    }
    ASSERT_EQ(results.size(), 4U);
    EXPECT_EQ(results[0], true);
    EXPECT_EQ(results[1], false);
    EXPECT_EQ(results[2], true);
    ASSERT_FALSE(results[3].has_value());
    EXPECT_EQ(results[3].error().sidecar, folder.url("K.xmp"));
    EXPECT_EQ(results[3].error().error.code, FileErrc::changedSinceRead);
    EXPECT_EQ(results[3].error().error.message,
              "The file \u201CK.xmp\u201D couldn\u2019t be saved because another program kept "
              "changing it.");

    EXPECT_EQ(folder.read("E.xmp"), raisedFrom1(theirSave(1, 1), '3'));
    EXPECT_EQ(folder.read("F.xmp"), theirSave(5, 1));
    EXPECT_EQ(folder.read("G.CR2.xmp"), raisedFrom1(theirSave(1, 1), '3'));
    EXPECT_EQ(folder.read("G.xmp"), newSidecarDocument(5));
    EXPECT_EQ(folder.read("K.xmp"), theirSave(1, Interloper::saves["K.xmp"]));
    // One look per attempt, and the batch's own first one.
    EXPECT_EQ(Interloper::saves["K.xmp"], kMostSidecarRereads + (batch ? 1 : 0));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"E.xmp", "F.xmp", "G.CR2.xmp", "G.xmp",
                                                     "K.xmp"}));
  }
}

TEST(WriteRatingsTest, RemovesOldLeftoversOnlyWhereItWrites) {
  TempFolder folder;
  const char* leftover = ".A.xmp.quillmere-Ab3dE9.tmp";
  folder.write(std::string("raws/") + leftover, "half");
  folder.write(std::string("untouched/") + leftover, "half");
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(folder.path() / "raws" / leftover, longAgo);
  fs::last_write_time(folder.path() / "untouched" / leftover, longAgo);

  EXPECT_EQ(batched(2, {folder.url("raws/A.CR2")}), std::vector<RatingResult>{true});
  EXPECT_EQ(folder.names("raws"), (std::set<std::string>{"A.xmp"}));
  EXPECT_EQ(folder.names("untouched"), (std::set<std::string>{leftover}));
}

// A run killed a moment ago leaves fresh temporaries: the next run clears them
// from the folders it writes to, and never its own, batch after batch.
TEST(WriteRatingsTest, RemovesFreshLeftoversOfAKilledRunButNotItsOwnTemporaries) {
  TempFolder folder;
  const char* leftover = ".A.xmp.quillmere-Ab3dE9.tmp";
  folder.write(std::string("raws/") + leftover, "half");
  std::vector<FileURL> raws;
  std::set<std::string> sidecars;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    raws.push_back(folder.url(std::string("raws/") + name + ".CR2"));
    sidecars.insert(std::string(name) + ".xmp");
  }

  EXPECT_EQ(batched(2, raws), std::vector<RatingResult>(raws.size(), true));
  EXPECT_EQ(folder.names("raws"), sidecars);
}

// A sidecar name may use nearly the whole 255-byte limit (a 250-byte RAW name
// gives sidecar names of 250 and 254 bytes); the temporary beside it must still fit, for
// a new sidecar and for an update, in ASCII and in two-byte characters.
TEST(WriteRatingsTest, RatesRawFilesWithTheLongestNames) {
  std::string accented;
  for (int i = 0; i < 123; ++i)
    accented += "\xC3\x89";
  const std::vector<std::string> bases = {std::string(246, 'N'), std::string(246, 'E'), accented,
                                          "e" + accented.substr(2) + "e"};
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batched" : "one call after another");
    TempFolder folder;
    std::vector<FileURL> raws;
    for (const auto& base : bases) {
      ASSERT_EQ((base + ".CR2").size(), 250u);
      folder.write(base + ".CR2", "raw");
      raws.push_back(folder.url(base + ".CR2"));
    }
    folder.write(bases[1] + ".xmp", newSidecarDocument(1));
    folder.write(bases[3] + ".xmp", newSidecarDocument(1));
    // The other sidecar's name, NAME.EXT.xmp, has 254 bytes.
    folder.write(bases[1] + ".CR2.xmp", newSidecarDocument(1));

    const auto results = batch ? batched(4, raws) : oneByOne(4, raws);
    EXPECT_EQ(results, std::vector<RatingResult>(raws.size(), true));
    std::set<std::string> expected;
    for (const auto& base : bases) {
      EXPECT_EQ(folder.read(base + ".xmp"), newSidecarDocument(4));
      expected.insert({base + ".CR2", base + ".xmp"});
    }
    EXPECT_EQ(folder.read(bases[1] + ".CR2.xmp"), newSidecarDocument(4));
    expected.insert(bases[1] + ".CR2.xmp");
    EXPECT_EQ(folder.names(), expected);
  }
}

// Each folder written to in a batch holds a descriptor until the batch is
// committed; a batch spread over many folders must not starve the temporaries.
TEST(WriteRatingsTest, ABatchOverManyFoldersStaysWithinFewDescriptors) {
  TempFolder folder;
  std::vector<FileURL> raws;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "shoot" + std::to_string(i);
    fs::create_directories(folder.path() / name);
    raws.push_back(folder.url(name + "/A.CR2"));
  }
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit lowered = original;
  lowered.rlim_cur = 128;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const auto results = batched(2, raws);
  ::setrlimit(RLIMIT_NOFILE, &original);
  EXPECT_EQ(results, std::vector<RatingResult>(raws.size(), true));
}

TEST(WriteRatingsControlTest, ReportsEachCommittedBatchOnceItsResultsAreOut) {
  TempFolder folder;
  populate(folder);
  std::vector<std::size_t> reports;
  std::size_t resultsOut = 0;
  writeRatings(
      3, rawFiles(folder), [&](std::size_t, const RatingResult&) { ++resultsOut; }, 5,
      RatingRunControl{.stop = {}, .onBatchCommitted = [&](std::size_t done) {
                         EXPECT_EQ(done, resultsOut);
                         reports.push_back(done);
                       }, .fileRatings = {}, .rawFolder = std::nullopt, .recordChanges = {}});
  ASSERT_GE(reports.size(), 5U) << "22 files in batches of at most 5";
  EXPECT_EQ(std::ranges::adjacent_find(reports, std::greater_equal<>{}), reports.end())
      << "each report counts more files than the one before";
  EXPECT_EQ(reports.back(), kRaws.size());
}

// A stop requested while the first batch is committed: that batch is
// finished exactly as a run of its files alone would leave it, and nothing
// after it is touched.
TEST(WriteRatingsControlTest, AStopFinishesTheBatchInFlightAndTouchesNothingAfterIt) {
  TempFolder sequential;
  TempFolder stopped;
  populate(sequential);
  populate(stopped);
  const auto files = rawFiles(stopped);
  std::stop_source stop;
  std::vector<RatingResult> results;
  const std::size_t handled = writeRatings(
      3, files,
      [&](std::size_t, const RatingResult& result) {
        results.push_back(result);
        stop.request_stop();
      },
      5, RatingRunControl{.stop = stop.get_token(), .onBatchCommitted = {},
                                       .fileRatings = {}, .rawFolder = std::nullopt, .recordChanges = {}});
  ASSERT_EQ(handled, results.size());
  ASSERT_GT(handled, 0U);
  ASSERT_LT(handled, files.size());
  auto firstBatch = rawFiles(sequential);
  firstBatch.erase(firstBatch.begin() + static_cast<std::ptrdiff_t>(handled), firstBatch.end());
  EXPECT_EQ(rerooted(stopped, results), rerooted(sequential, oneByOne(3, firstBatch)));
  EXPECT_EQ(snapshot(stopped), snapshot(sequential));
}

// Requests a stop as the run reads its seventh existing sidecar.
struct StopWhileReading {
  static inline std::stop_source* stop = nullptr;
  static inline std::atomic<int> reads = 0;

  static int open(const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) == 0 && std::string_view(path).ends_with(".xmp") &&
        reads.fetch_add(1) == 6)
      stop->request_stop();
    return realSystemCalls().open(path, flags, mode);
  }
};

// Files are read ahead of the batch; a stop among those reads commits the
// files read so far, as one call after another would have left them, and
// touches nothing after them.
TEST_P(WriteRatingsFaultTest, AStopWhileReadingAheadCommitsTheFilesReadSoFar) {
  TempFolder sequential;
  TempFolder stopped;
  populate(sequential);
  populate(stopped);
  std::stop_source stop;
  StopWhileReading::stop = &stop;
  StopWhileReading::reads = 0;
  RatingRunControl control = onThreads();
  control.stop = stop.get_token();
  std::vector<RatingResult> results;
  {
    ScopedSystemCalls calls;
    calls->open = &StopWhileReading::open;
    results = batched(3, rawFiles(stopped), kRatingBatchSize, control);
  }
  ASSERT_TRUE(stop.stop_requested());
  ASSERT_GT(results.size(), 0U);
  ASSERT_LT(results.size(), kRaws.size());
  auto readSoFar = rawFiles(sequential);
  readSoFar.erase(readSoFar.begin() + static_cast<std::ptrdiff_t>(results.size()), readSoFar.end());
  EXPECT_EQ(rerooted(stopped, results), rerooted(sequential, oneByOne(3, readSoFar)));
  EXPECT_EQ(snapshot(stopped), snapshot(sequential));
}

TEST(WriteRatingsControlTest, AStopRequestedBeforehandTouchesNothing) {
  TempFolder folder;
  populate(folder);
  const auto before = snapshot(folder);
  std::stop_source stop;
  stop.request_stop();
  std::vector<std::size_t> reports;
  EXPECT_EQ(batched(3, rawFiles(folder), kRatingBatchSize,
                    RatingRunControl{.stop = stop.get_token(),
                                     .onBatchCommitted =
                                         [&](std::size_t done) { reports.push_back(done); },
                                     .fileRatings = {}, .rawFolder = std::nullopt, .recordChanges = {}}),
            std::vector<RatingResult>{});
  EXPECT_EQ(snapshot(folder), before);
  EXPECT_TRUE(reports.empty());
}

// The setting is for measuring: a count out of range falls back to the default.
TEST(RatingThreadCountTest, TakesTheSettingOnlyWhenItIsAWholeNumberInRange) {
  ::unsetenv("QUILLMERE_RATING_THREADS");
  const unsigned byDefault = ratingThreadCount();
  const std::pair<const char*, unsigned> cases[] = {
      {"1", 1}, {"64", kMaxRatingThreads}, {"0", byDefault}, {"65", byDefault}, {"4x", byDefault}};
  for (const auto& [setting, expected] : cases) {
    ::setenv("QUILLMERE_RATING_THREADS", setting, 1);
    EXPECT_EQ(ratingThreadCount(), expected) << setting;
  }
  ::unsetenv("QUILLMERE_RATING_THREADS");
  EXPECT_GT(byDefault, 1U);
  EXPECT_LE(byDefault, kMaxRatingThreads);
}

} // namespace
} // namespace quillmere
