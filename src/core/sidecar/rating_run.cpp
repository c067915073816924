/*
 * Runs a rating over a list of files and turns the outcome into text for a person. The handler
 * given to writeRatings sorts each answer into the tallies as it arrives, and the counts that need
 * the number of files handled are filled in once the call returns. ratingSummary then reads the
 * finished tallies and builds its failure lines with failureLine.
 */
#include "core/sidecar/rating_run.h"

#include "core/platform/file_error.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/write_ratings.h"

#include <algorithm>

namespace quillmere {

namespace {

constexpr std::size_t kListedFailures = 5;

} // namespace

RatingRunResult rateFiles(std::int64_t rating, std::span<const FileURL> rawFiles,
                          const RatingProgress& progress, RatingRunControl control) {
  RatingRunResult result;
  // The control is this call's own copy, so the caller's callback is not replaced. The lambda
  // holds references to the locals here and must not outlive the call.
  if (progress)
    control.onBatchCommitted = [&](std::size_t done) { progress(done, rawFiles.size()); };
  const std::size_t handled = writeRatings(
      rating, rawFiles,
      [&](std::size_t index, const RatingResult& answer) {
        if (!answer)
          result.failures.push_back(
              RatingFailure{rawFiles[index], answer.error().sidecar, answer.error().error});
        else if (*answer)
          ++result.rated;
        else
          ++result.alreadyRated;
      },
      kRatingBatchSize, control);
  // With 10 files and 4 handled, 6 are not rated. A file rating of 0 marks a file left alone; only
  // the handled ones count, so fileRatings, when given, must hold at least that many entries.
  result.notRated = static_cast<std::int64_t>(rawFiles.size() - handled);
  if (!control.fileRatings.empty())
    result.leftAlone = std::ranges::count(control.fileRatings.first(handled), std::int64_t{0});
  return result;
}

std::string failureLine(const RatingFailure& failure) {
  std::string line(failure.rawFile.lastPathComponent());
  line += " \u2014 ";
  // Only NAME.xmp goes without saying: it is the sidecar everyone expects.
  // The file layer's messages name the sidecar themselves; the XML layer's
  // name no file.
  const std::string quotedName =
      "\u201C" + std::string(failure.sidecar.lastPathComponent()) + "\u201D";
  // The quotes are part of the search, so a longer file name that merely ends in this one does not
  // count as naming it.
  if (failure.sidecar != sidecarLocation(failure.rawFile) &&
      failure.error.message.find(quotedName) == std::string::npos) {
    line += failure.sidecar.lastPathComponent();
    line += ": ";
  }
  line += failure.error.message;
  return line;
}

std::string ratingSummary(const RatingRunResult& result) {
  std::string summary = std::to_string(result.rated) + " rated. " +
                        std::to_string(result.alreadyRated) + " already rated this high or higher.";
  if (!result.failures.empty()) {
    summary += '\n';
    summary += std::to_string(result.failures.size());
    summary += " failed.";
    // Eight failures give "8 failed." and five lines.
    const auto listed = std::min(result.failures.size(), kListedFailures);
    for (std::size_t i = 0; i < listed; ++i) {
      summary += '\n';
      summary += failureLine(result.failures[i]);
    }
  }
  if (result.notRated > 0)
    summary += '\n' + std::to_string(result.notRated) + " not rated: the run was stopped.";
  if (result.leftAlone > 0)
    summary += '\n' + std::to_string(result.leftAlone) + " left alone: rejected in the selects.";
  return summary;
}

} // namespace quillmere
