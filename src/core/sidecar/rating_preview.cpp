/*
 * Works out what a rating run would do while writing nothing. previewRatings walks the RAW files
 * in list order, planSidecar spells, reads and decides each sidecar, and a RatingOutcome folds the
 * answers into one tally per RAW file. Since the disk keeps its old state, PlannedWrites stands in
 * for what earlier files would have changed; it is shared by the whole loop, so the files must be
 * taken in order.
 */
#include "core/sidecar/rating_preview.h"

#include "core/platform/file_system.h"
#include "core/sidecar/rating_range.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_spelling.h"
#include "core/sidecar/sidecar_update.h"
#include "core/sidecar/sidecar_write.h"

#include <set>
#include <string>

namespace quillmere {

namespace {

// The sidecars the run would have written by the time it reaches a file, by
// name and by the file they reach: a later file's sidecar that is one of them
// holds the rating by then.
class PlannedWrites {
public:
  [[nodiscard]] bool contains(const FileURL& sidecar) const {
    // A sidecar planned as new has no file identity yet, so only its paths can match here.
    if (m_paths.contains(sidecar.path()) || m_paths.contains(resolvingSymlinks(sidecar).path()))
      return true;
    // Catches a planned file reached under a path that was not recorded, such as a hard link.
    const auto identity = fileIdentity(sidecar);
    return identity && m_files.contains(*identity);
  }

  void add(const SidecarRead& read) {
    m_paths.insert(read.sidecar.path());
    m_paths.insert(resolvingSymlinks(read.sidecar).path());
    if (read.existing)
      m_files.insert(*read.existing);
  }

private:
  std::set<std::string> m_paths;
  std::set<FileIdentity> m_files;
};

// None when the sidecar is missing and would not be created: the run leaves
// it alone without a word.
std::optional<SidecarPlan> planSidecar(std::int64_t rating, const FileURL& rawFile,
                                       const SidecarTarget& asked, SidecarSpellings& spellings,
                                       PlannedWrites& planned) {
  // The run writes a NAME.XMP that stands in for a missing NAME.xmp, so the
  // plan names the same file.
  const auto spelled =
      isValidRating(rating) ? spellings.resolve(asked) : std::expected<SidecarTarget, Error>(asked);
  const SidecarTarget& target = spelled ? *spelled : asked;
  SidecarPlan plan{.rawFile = rawFile,
                   .sidecar = target.sidecar,
                   .action = SidecarPlan::Action::Keep,
                   .from = std::nullopt,
                   .to = rating,
                   .error = std::nullopt};
  if (!spelled) {
    plan.action = SidecarPlan::Action::Fail;
    plan.error = spelled.error();
    return plan;
  }
  if (planned.contains(target.sidecar)) {
    // The disk still shows the old rating. With rating 4 and a sidecar at 2 listed twice, the
    // first plan is Raise from 2, the second Keep from 4.
    plan.from = static_cast<double>(rating);
    return plan;
  }
  auto read = readSidecar(rating, target);
  if (!read) {
    plan.action = SidecarPlan::Action::Fail;
    plan.error = read.error();
    return plan;
  }
  if (read->staysMissing())
    return std::nullopt;
  // Taken before deciding, because the document is moved away below; a plan that then fails still
  // shows the rating found.
  if (read->existing)
    plan.from = sidecarDocumentRating(read->document);
  const SidecarRead kept = SidecarRead{.sidecar = read->sidecar,
                                       .existing = read->existing,
                                       .document = {},
                                       .createdWhenMissing = read->createdWhenMissing,
                                       .version = std::nullopt,
                                       .place = std::nullopt};
  const auto write = decideSidecarWrite(rating, std::move(*read));
  // Success holding no write leaves the action at Keep, as set above.
  if (!write) {
    plan.action = SidecarPlan::Action::Fail;
    plan.error = write.error();
  } else if (*write) {
    plan.action = (*write)->kind == SidecarWrite::Kind::Create ? SidecarPlan::Action::Create
                                                                : SidecarPlan::Action::Raise;
    // Only a sidecar to be written is remembered; for a kept or failed one the disk still tells
    // later files the truth.
    planned.add(kept);
  }
  return plan;
}

} // namespace

RatingPreview previewRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                             std::stop_token stop) {
  RatingPreview preview;
  PlannedWrites planned;
  SidecarSpellings spellings;
  std::size_t next = 0;
  // Stop is looked at between files, so a RAW file's sidecars are planned together or not at all.
  for (; next < rawFiles.size() && !stop.stop_requested(); ++next) {
    RatingOutcome outcome;
    for (const SidecarTarget& target : sidecarTargets(rawFiles[next])) {
      std::optional<SidecarPlan> found = planSidecar(rating, rawFiles[next], target, spellings, planned);
      if (!found)
        continue;
      SidecarPlan& plan = *found;
      SidecarResult answer = true;
      if (plan.action == SidecarPlan::Action::Fail)
        answer = std::unexpected(*plan.error);
      else
        answer = plan.action != SidecarPlan::Action::Keep;
      outcome.add(target.sidecar, answer);
      preview.plan.push_back(std::move(plan));
    }
    const RatingResult result = outcome.result();
    // Each RAW file counts once: a Create and a Keep add one to rated, a Fail beside a Raise adds
    // one failure.
    if (!result)
      preview.result.failures.push_back(
          RatingFailure{rawFiles[next], result.error().sidecar, result.error().error});
    else if (*result)
      ++preview.result.rated;
    else
      ++preview.result.alreadyRated;
  }
  // Stopped after 3 of 10 files, next is 3 and 7 are not rated; a full pass leaves 0.
  preview.result.notRated = static_cast<std::int64_t>(rawFiles.size() - next);
  return preview;
}

} // namespace quillmere
