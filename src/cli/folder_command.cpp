#include "cli/folder_command.h"

namespace quillmere::cli {

FolderCommand::FolderCommand(FolderOperands folders) {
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

RatingRunResult FolderCommand::rate(std::int64_t rating) {
  m_workspace.chooseRating(rating);
  RatingProgress progress;
  if (m_progress.isActive())
    progress = [this](std::size_t done, std::size_t total) {
      m_progress.show("Rating " + groupedDigits(done) + " of " + groupedDigits(total) + "\u2026");
    };
  RatingRunResult result = m_workspace.beginRating().run(progress, m_signals.token());
  m_workspace.reportRatingRun(result);
  return result;
}

int FolderCommand::finish() {
  m_progress.finish();
  return m_signals.finish();
}

} // namespace quillmere::cli
