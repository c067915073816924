#include "core/sidecar/write_ratings.h"

#include "core/platform/parallel_work.h"
#include "core/platform/resolve_beneath.h"
#include "core/sidecar/rating_batch.h"
#include "core/sidecar/sidecar_location.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace quillmere {

namespace {

// Chosen on a 2-core machine (see the README's performance section): on a
// share every request waits for the server, and this many in flight bring a
// run of existing sidecars within a few times the floor of one folder's
// creates and renames, which the kernel takes one at a time; on the local
// disk the threads mostly wait for one another, at no cost to the run.
constexpr unsigned kDefaultRatingThreads = 16;

// The sidecars of one RAW file, read ahead and taken into the batch together.
struct FileJobs {
  std::size_t index = 0;
  // The file's own 0: no sidecar is touched, yet the file counts as done.
  bool leftAlone = false;
  std::vector<SidecarJob> sidecars;
  // How many of them the batch has taken.
  std::size_t taken = 0;
};

// A batch this full is committed once the files read ahead are taken, rather
// than topped up by ever fewer sidecars read at once.
bool isNearlyFull(const RatingBatch& batch, std::size_t batchSize) {
  return batch.size() * 2 >= batchSize;
}

} // namespace

unsigned ratingThreadCount() {
  return threadCountSetting("QUILLMERE_RATING_THREADS", kDefaultRatingThreads, kMaxRatingThreads);
}

std::size_t writeRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                         const RatingResultHandler& onResult, std::size_t batchSize,
                         const RatingRunControl& control) {
  const unsigned threads =
      control.threads != 0 ? std::min(control.threads, kMaxRatingThreads) : ratingThreadCount();
  // Results come out in list order, so their count is how far the run has come.
  std::size_t delivered = 0;
  const RatingResultHandler counted = [&](std::size_t index, const RatingResult& result) {
    ++delivered;
    onResult(index, result);
  };
  // Opened once, so that every sidecar is resolved against the folder that was
  // chosen, whatever its path names while the run goes on.
  std::optional<ChosenFolder> rawFolder;
  if (control.rawFolder)
    if (auto opened = ChosenFolder::open(*control.rawFolder))
      rawFolder = std::move(*opened);
  const ChosenFolder* folder = rawFolder ? &*rawFolder : nullptr;
  const ChangeRecording recording{.record = control.recordChanges, .rawFiles = rawFiles};
  RatingBatch batch(counted, folder, control.recordChanges ? &recording : nullptr, threads);
  // Files left alone get no result, yet count as done once the files before
  // them are.
  std::size_t leftAlone = 0;
  std::size_t reported = 0;
  const auto commit = [&] {
    batch.commit();
    const std::size_t done = delivered + leftAlone;
    if (control.onBatchCommitted && done > reported)
      control.onBatchCommitted(done);
    reported = done;
  };

  // Files are read ahead, many sidecars at once, and taken into the batch in
  // list order. A commit changes files, so whatever was read ahead of it and
  // not yet taken is read again.
  std::deque<FileJobs> ahead;
  std::size_t handled = 0;
  std::size_t nextToRead = 0;
  std::size_t queued = 0;
  bool stopped = false;
  while (!stopped) {
    // Most RAW files have one sidecar of the two looked for, and a sidecar
    // that stays missing takes no room: twice the room is read ahead.
    const std::size_t room = batchSize > batch.size() ? batchSize - batch.size() : 1;
    for (; nextToRead < rawFiles.size() && queued < 2 * room && !control.stop.stop_requested();
         ++nextToRead) {
      FileJobs file{.index = nextToRead, .leftAlone = false, .sidecars = {}, .taken = 0};
      // Only a file's own 0 leaves it alone: the run's rating is the writer's to judge.
      const std::int64_t fileRating =
          control.fileRatings.empty() ? rating : control.fileRatings[nextToRead];
      file.leftAlone = !control.fileRatings.empty() && fileRating == 0;
      if (!file.leftAlone) {
        const auto targets = sidecarTargets(rawFiles[nextToRead]);
        for (const SidecarTarget& target : targets)
          file.sidecars.push_back({.index = nextToRead,
                                   .rating = fileRating,
                                   .target = target,
                                   .closesRawFile = &target == &targets.back(),
                                   .spelled = std::nullopt,
                                   .read = std::nullopt,
                                   .unlisted = false});
        queued += file.sidecars.size();
      }
      ahead.push_back(std::move(file));
    }
    if (ahead.empty())
      break;

    // Once a stop is requested no more is read, except what is left of a RAW
    // file the batch has begun: a stop comes between RAW files, never between
    // the sidecars of one. Those come first.
    std::vector<SidecarJob*> unread;
    std::size_t mustRead = 0;
    for (FileJobs& file : ahead)
      for (std::size_t i = file.taken; i < file.sidecars.size(); ++i)
        if (!file.sidecars[i].spelled) {
          batch.spell(file.sidecars[i]);
          unread.push_back(&file.sidecars[i]);
          mustRead += file.taken > 0 ? 1 : 0;
        }
    forEachInParallel(unread.size(), threads, [&](std::size_t i) {
      if (i < mustRead || !control.stop.stop_requested())
        RatingBatch::read(*unread[i], folder);
    });

    // After a stop, the files read so far go into the last batch.
    bool committed = false;
    while (!ahead.empty() && !committed) {
      FileJobs& file = ahead.front();
      if (file.taken == 0 && control.stop.stop_requested() &&
          (file.leftAlone || !std::ranges::all_of(file.sidecars, &SidecarJob::isReady))) {
        stopped = true;
        break;
      }
      for (; file.taken < file.sidecars.size(); ++file.taken) {
        SidecarJob& job = file.sidecars[file.taken];
        if (batch.touchesPending(job)) {
          commit();
          committed = true;
          break;
        }
        batch.add(job);
        --queued;
      }
      if (committed)
        break;
      leftAlone += file.leftAlone ? 1 : 0;
      ++handled;
      ahead.pop_front();
      if (batch.isFull(batchSize)) {
        commit();
        committed = true;
      }
    }
    if (committed) {
      for (FileJobs& file : ahead)
        for (std::size_t i = file.taken; i < file.sidecars.size(); ++i)
          file.sidecars[i].forget();
    } else if (!stopped && isNearlyFull(batch, batchSize)) {
      commit();
    }
  }
  commit();
  return handled;
}

} // namespace quillmere
