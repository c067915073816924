#include "cli/folder_command.h"

namespace quillmere::cli {

namespace {

// The process has one thread here, so what binds it binds every thread it
// starts. A kernel without Landlock leaves it unconfined; so do folders that
// cannot be opened, where the match and the run have nothing to work on.
// The benchmark's own build leaves it out, to measure what it costs; the
// shipped program has no way to turn it off.
Confinement confineProcess(const FolderOperands& folders, std::optional<FileURL> journal) {
#ifdef QUILLMERE_UNCONFINED_FOR_BENCHMARK
  static_cast<void>(folders);
  static_cast<void>(journal);
  return {};
#else
  return confineCurrentThread(ConfinementRules{.selectsFolder = folders.selectsFolder,
                                               .rawFolder = folders.rawFolder,
                                               .journalFile = std::move(journal)})
      .value_or(Confinement{});
#endif
}

} // namespace

FolderCommand::FolderCommand(FolderOperands folders, std::optional<FileURL> journal)
    : m_confinement(confineProcess(folders, std::move(journal))) {
  m_workspace.chooseSelectsFolder(std::move(folders.selectsFolder));
  m_workspace.chooseRawFolder(std::move(folders.rawFolder));
}

bool FolderCommand::match(bool readSelectRatings) {
  const std::optional<MatchRun> run = m_workspace.beginMatch();
  if (!run)
    return false;
  WalkControl control{.stop = m_signals.token(), .onProgress = {}};
  if (m_progress.isActive())
    control.onProgress = [this](const WalkProgress& walked) {
      m_progress.show("Looking through " + groupedDigits(walked.entries) + " files\u2026");
    };
  if (readSelectRatings) {
    std::optional<RatedMatch> rated = run->runReadingSelectRatings(control);
    if (!rated)
      return false;
    m_workspace.storeMatchResult(std::move(*rated));
    m_workspace.chooseUseSelectRatings(true);
    return true;
  }
  std::optional<MatchResult> result = run->run(control);
  if (!result)
    return false;
  m_workspace.storeMatchResult(std::move(*result));
  return true;
}

RatingRunResult FolderCommand::rate(std::int64_t rating,
                                    const SidecarChangeRecorder& recordChanges) {
  m_workspace.chooseRating(rating);
  RatingProgress progress;
  if (m_progress.isActive())
    progress = [this](std::size_t done, std::size_t total) {
      m_progress.show("Rating " + groupedDigits(done) + " of " + groupedDigits(total) + "\u2026");
    };
  RatingRun run = m_workspace.beginRating();
  run.recordChanges = recordChanges;
  RatingRunResult result = run.run(progress, m_signals.token());
  m_workspace.reportRatingRun(result);
  return result;
}

RatingPreview FolderCommand::preview(std::int64_t rating) {
  m_workspace.chooseRating(rating);
  return m_workspace.beginRatingPreview().run(m_signals.token());
}

int FolderCommand::finish() {
  m_progress.finish();
  return m_signals.finish();
}

} // namespace quillmere::cli
