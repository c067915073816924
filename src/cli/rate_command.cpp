#include "cli/rate_command.h"

#include "cli/arguments.h"
#include "cli/folder_command.h"
#include "cli/json_writer.h"
#include "cli/match_json.h"
#include "core/sidecar/rating_range.h"
#include "core/sidecar/rating_run.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: quillmere-cli rate [--from-selects] --rating N [--json] SELECTS_FOLDER\n"
    "                          RAW_FOLDER\n"
    "\n"
    "Matches as 'quillmere-cli match' does, then writes the star rating N (1 to 5)\n"
    "into the XMP sidecar beside every matched RAW file: a new NAME.xmp where there\n"
    "is none, otherwise only the rating of the existing one changes. Where the\n"
    "NAME.EXT.xmp that darktable and digiKam keep exists, its rating changes too;\n"
    "it is never created. A rating already as high or higher is kept. Pictures\n"
    "and RAW files are never changed.\n"
    "The command line is the confirmation: nothing asks before writing.\n"
    "\n"
    "  --rating N   the number of stars, 1 to 5\n"
    "  --from-selects\n"
    "               give each RAW file the highest own rating (XMP or EXIF)\n"
    "               of the selects that matched it, and N where none carries\n"
    "               one; a RAW file with a rejected select is left alone\n"
    "  --json       print the match members of 'match --json' plus rated,\n"
    "               alreadyRated, failures [{file, sidecar, message}], notRated\n"
    "               (only when the run was stopped) and resultMessage; with\n"
    "               --from-selects also selectRatings (as 'match --json\n"
    "               --from-selects') and appliedRatings [{file, rating, from}]\n"
    "               in list order, from being select, chosen, or leftAlone\n"
    "               (rating null) for a RAW file with a rejected select\n"
    "  --help       print this text\n"
    "\n"
    "SIGINT (Ctrl+C) or SIGTERM stops the run: the files being written are\n"
    "finished, every sidecar is left either as it was or fully rated, and the\n"
    "summary says how many files were not rated.\n"
    "\n"
    "Exit status: 0 when no file failed, 1 when any file failed, 2 for a usage\n"
    "error (nothing is written then), 130 or 143 when SIGINT or SIGTERM stopped\n"
    "the run.\n";

constexpr std::array<std::string_view, 3> kOptions = {"--json", "--from-selects", "--help"};
constexpr std::string_view kRatingOption = "--rating";

struct RateArguments {
  std::vector<std::string_view> rest;
  std::optional<std::string_view> rating;
};

// "--rating N" and "--rating=N" are taken out; everything else goes on to the
// shared parser. After "--" every argument is an operand.
std::expected<RateArguments, std::string>
takeRatingOption(std::span<const std::string_view> arguments) {
  RateArguments result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      result.rest.insert(result.rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                         arguments.end());
      break;
    }
    if (argument == kRatingOption) {
      if (i + 1 == arguments.size())
        return std::unexpected("--rating needs a number");
      result.rating = arguments[++i];
      continue;
    }
    if (argument.starts_with("--rating=")) {
      result.rating = argument.substr(kRatingOption.size() + 1);
      continue;
    }
    result.rest.push_back(argument);
  }
  return result;
}

std::optional<std::int64_t> ratingFrom(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !isValidRating(value))
    return std::nullopt;
  return value;
}

std::string_view sourceName(RatingSource source) {
  switch (source) {
  case RatingSource::select: return "select";
  case RatingSource::rejected: return "leftAlone";
  case RatingSource::chosen: break;
  }
  return "chosen";
}

void appendAppliedRatings(std::string& out, const Workspace& workspace) {
  const std::vector<PlannedRating> plan = workspace.plannedRatings();
  out += ",\n  \"appliedRatings\": [";
  for (std::size_t i = 0; i < plan.size(); ++i) {
    out += i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ";
    appendJsonString(out, workspace.matchedRAWs()[i].path());
    out += ", \"rating\": ";
    out += plan[i].from == RatingSource::rejected ? "null" : std::to_string(plan[i].rating);
    out += ", \"from\": \"";
    out += sourceName(plan[i].from);
    out += "\"}";
  }
  out += plan.empty() ? "]" : "\n  ]";
}

std::string asJson(const Workspace& workspace, const RatingRunResult& run, bool fromSelects) {
  std::string out = "{\n";
  appendMatchMembers(out, workspace);
  if (fromSelects) {
    appendSelectRatingsMember(out, workspace);
    appendAppliedRatings(out, workspace);
  }
  out += ",\n  \"rated\": " + std::to_string(run.rated) +
         ",\n  \"alreadyRated\": " + std::to_string(run.alreadyRated) + ",\n  \"failures\": [";
  for (std::size_t i = 0; i < run.failures.size(); ++i) {
    out += i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ";
    appendJsonString(out, run.failures[i].rawFile.path());
    out += ", \"sidecar\": ";
    appendJsonString(out, run.failures[i].sidecar.path());
    out += ", \"message\": ";
    appendJsonString(out, run.failures[i].error.message);
    out += "}";
  }
  out += run.failures.empty() ? "]" : "\n  ]";
  if (run.notRated > 0)
    out += ",\n  \"notRated\": " + std::to_string(run.notRated);
  out += ",\n  \"resultMessage\": ";
  appendJsonString(out, workspace.resultMessage());
  out += "\n}\n";
  return out;
}

} // namespace

int runRateCommand(std::span<const std::string_view> arguments) {
  const auto split = takeRatingOption(arguments);
  if (!split)
    return usageError("rate", split.error());
  const auto parsed = readArguments("rate", split->rest, kOptions, kUsage);
  if (!parsed)
    return parsed.error();
  if (!split->rating)
    return usageError("rate", "--rating N is required");
  const auto rating = ratingFrom(*split->rating);
  if (!rating) {
    writeAll(stderr, std::string(kRatingRangeMessage) + "\n");
    return kExitUsage;
  }
  auto folders = folderOperands(parsed->operands);
  if (!folders)
    return usageError("rate", folders.error());

  FolderCommand command(std::move(*folders));
  const bool fromSelects = parsed->has("--from-selects");
  const bool matched = command.match(fromSelects);
  RatingRunResult run;
  if (matched)
    run = command.rate(*rating);
  const int stoppedBy = command.finish();
  if (!matched) {
    writeAll(stderr, "quillmere-cli rate: stopped while matching; nothing was written.\n");
    return exitStatusForSignal(stoppedBy);
  }
  const Workspace& workspace = command.workspace();
  writeAll(stdout,
           parsed->has("--json") ? asJson(workspace, run, fromSelects) : workspace.resultMessage() + "\n");
  if (std::fflush(stdout) != 0)
    return kExitFailure;
  if (stoppedBy != 0)
    return exitStatusForSignal(stoppedBy);
  return run.failures.empty() ? kExitSuccess : kExitFailure;
}

} // namespace quillmere::cli
