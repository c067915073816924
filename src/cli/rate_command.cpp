/*
 * Turns the rate command's arguments into one rating run, or a preview of it, and prints the
 * outcome as text or JSON. Options that carry a value are taken out first, and the rest goes
 * through the parser shared with the other commands. The rating, the folders and the option
 * combinations are checked before the undo file is created, and that file is created before
 * FolderCommand confines the process. Matching, the run or preview, and finish then follow in that
 * order, and the result is printed last. Both paths fill one RatingRunResult, which gives the JSON
 * counts and the exit status.
 */
#include "cli/rate_command.h"

#include "cli/arguments.h"
#include "cli/folder_command.h"
#include "cli/json_writer.h"
#include "cli/match_json.h"
#include "core/platform/absolute_path.h"
#include "core/sidecar/rating_range.h"
#include "core/sidecar/rating_preview.h"
#include "core/sidecar/rating_run.h"
#include "core/sidecar/undo_journal.h"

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
    "usage: quillmere-cli rate [--from-selects] --rating N [--json]\n"
    "                          [--dry-run | --undo-file FILE]\n"
    "                          SELECTS_FOLDER RAW_FOLDER\n"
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
    "               (not with --dry-run)\n"
    "  --json       print the match members of 'match --json' plus rated,\n"
    "               alreadyRated, failures [{file, sidecar, message}], notRated\n"
    "               (only when the run was stopped) and resultMessage; with\n"
    "               --from-selects also selectRatings (as 'match --json\n"
    "               --from-selects') and appliedRatings [{file, rating, from}]\n"
    "               in list order, from being select, chosen, or leftAlone\n"
    "               (rating null) for a RAW file with a rejected select\n"
    "  --dry-run    write nothing: print, for each matched RAW file and each of\n"
    "               its sidecars, what the run would do (create, raise from K to\n"
    "               N, keep, fail), then the summary the run would print; with\n"
    "               --json, a plan [{file, sidecar, action, from, to, message}]\n"
    "               and the run's counts\n"
    "  --undo-file FILE\n"
    "               before changing any sidecar, record what is about to change\n"
    "               and the old bytes in the new file FILE, for\n"
    "               'quillmere-cli undo FILE'\n"
    "  --help       print this text\n"
    "\n"
    "SIGINT (Ctrl+C) or SIGTERM stops the run: the files being written are\n"
    "finished, every sidecar is left either as it was or fully rated, and the\n"
    "summary says how many files were not rated.\n"
    "\n"
    "Exit status: 0 when no file failed, 1 when any file failed, 2 for a usage\n"
    "error (nothing is written then), 130 or 143 when SIGINT or SIGTERM stopped\n"
    "the run.\n";

// The options that take a value are left out, because the shared parser knows only bare names: it
// would refuse "--rating=3" as unknown and take the 3 of "--rating 3" for an operand.
// takeRatingOption removes both forms first.
constexpr std::array<std::string_view, 4> kOptions = {"--json", "--from-selects", "--dry-run",
                                                      "--help"};
constexpr std::string_view kRatingOption = "--rating";
constexpr std::string_view kUndoFileOption = "--undo-file";

// The arguments after takeRatingOption: rest still goes to the shared parser, and an unset
// optional means the option was not given. The members are views of the caller's arguments. When
// an option is repeated, the last value wins.
struct RateArguments {
  std::vector<std::string_view> rest;
  std::optional<std::string_view> rating;
  std::optional<std::string_view> undoFile;
};

// "--rating N" and "--rating=N" are taken out; everything else goes on to the
// shared parser. After "--" every argument is an operand.
std::expected<RateArguments, std::string>
takeRatingOption(std::span<const std::string_view> arguments) {
  RateArguments result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      // The "--" is passed on too, since the shared parser needs it to treat what follows as
      // operands. From "-- --rating 3" all three words go to rest, and no rating is set.
      result.rest.insert(result.rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                         arguments.end());
      break;
    }
    if (argument == kRatingOption) {
      if (i + 1 == arguments.size())
        return std::unexpected("--rating needs a number");
      // The next word is taken whatever it looks like, and the index moves past it. "--rating
      // --json" therefore gives the rating text "--json", which ratingFrom refuses later.
      result.rating = arguments[++i];
      continue;
    }
    if (argument.starts_with("--rating=")) {
      // The extra 1 skips the equals sign: "--rating" has 8 characters, so "--rating=4" leaves
      // "4".
      result.rating = argument.substr(kRatingOption.size() + 1);
      continue;
    }
    if (argument == kUndoFileOption) {
      if (i + 1 == arguments.size())
        return std::unexpected("--undo-file needs a file");
      result.undoFile = arguments[++i];
      continue;
    }
    if (argument.starts_with("--undo-file=")) {
      result.undoFile = argument.substr(kUndoFileOption.size() + 1);
      continue;
    }
    result.rest.push_back(argument);
  }
  return result;
}

std::optional<std::int64_t> ratingFrom(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number. "5x" stops before its end, an empty text or " 5" does not
  // parse, and a value too large for 64 bits sets the error. Only then does isValidRating judge
  // the range.
  if (error != std::errc{} || end != text.data() + text.size() || !isValidRating(value))
    return std::nullopt;
  return value;
}

std::string_view sourceName(RatingSource source) {
  switch (source) {
  case RatingSource::select: return "select";
  case RatingSource::rejected: return "leftAlone";
  // The break leads to the return after the switch, so chosen is also the answer for a value
  // outside the enumeration.
  case RatingSource::chosen: break;
  }
  return "chosen";
}

void appendAppliedRatings(std::string& out, const Workspace& workspace) {
  // The plan has one entry per matched RAW file in the same order, which is why its index also
  // selects the file's path below.
  const std::vector<PlannedRating> plan = workspace.plannedRatings();
  out += ",\n  \"appliedRatings\": [";
  for (std::size_t i = 0; i < plan.size(); ++i) {
    out += i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ";
    appendJsonString(out, workspace.matchedRAWs()[i].path());
    out += ", \"rating\": ";
    // A rejected select means the RAW file is not rated, so null stands in place of a number.
    out += plan[i].from == RatingSource::rejected ? "null" : std::to_string(plan[i].rating);
    out += ", \"from\": \"";
    out += sourceName(plan[i].from);
    out += "\"}";
  }
  out += plan.empty() ? "]" : "\n  ]";
}

std::string_view actionName(SidecarPlan::Action action) {
  switch (action) {
  case SidecarPlan::Action::Create:
    return "create";
  case SidecarPlan::Action::Raise:
    return "raise";
  case SidecarPlan::Action::Keep:
    return "keep";
  case SidecarPlan::Action::Fail:
    return "fail";
  }
  // A value outside the enumeration is reported as a failure and not as a change.
  return "fail";
}

// A whole rating as the digits, anything else as printf's %g.
std::string ratingText(double value) {
  // %g prints at most six significant digits, so even -1.23457e+308, with 13 characters, fits with
  // its terminator. 3.0 comes out as 3 and 3.5 as 3.5.
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%g", value);
  return buffer.data();
}

void appendPlan(std::string& out, std::span<const SidecarPlan> plan) {
  out += ",\n  \"plan\": [";
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const SidecarPlan& step = plan[i];
    out += i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ";
    appendJsonString(out, step.rawFile.path());
    out += ", \"sidecar\": ";
    appendJsonString(out, step.sidecar.path());
    out += ", \"action\": \"" + std::string(actionName(step.action)) + "\", \"from\": ";
    // null means that the plan holds no earlier rating for this sidecar, which differs from a
    // rating of 0.
    out += step.from ? ratingText(*step.from) : "null";
    out += ", \"to\": " + std::to_string(step.to) + ", \"message\": ";
    if (step.error)
      appendJsonString(out, step.error->message);
    else
      out += "null";
    out += "}";
  }
  out += plan.empty() ? "]" : "\n  ]";
}

// One line per sidecar: the RAW file, the sidecar's name, and what would happen.
std::string planText(std::span<const SidecarPlan> plan) {
  std::string out;
  for (const SidecarPlan& step : plan) {
    out += step.rawFile.path();
    out += " \u2014 ";
    out += step.sidecar.lastPathComponent();
    out += ": ";
    switch (step.action) {
    case SidecarPlan::Action::Create:
      out += "create";
      break;
    case SidecarPlan::Action::Raise:
      // A sidecar without a rating of its own reads "raise from none to 4".
      out += "raise from " + (step.from ? ratingText(*step.from) : std::string("none")) + " to " +
             std::to_string(step.to);
      break;
    case SidecarPlan::Action::Keep:
      out += "keep (already " + (step.from ? ratingText(*step.from) : std::string("none")) + ")";
      break;
    case SidecarPlan::Action::Fail:
      // A step whose action is Fail must carry an error, because it is read here without a check.
      // The JSON form writes null when there is none.
      out += "fail: " + step.error->message;
      break;
    }
    out += '\n';
  }
  return out;
}

// plan is null except in a dry run, and then no plan member is written. The counts come from run
// in both cases, so a dry run reports what the real run would count.
std::string asJson(const Workspace& workspace, const RatingRunResult& run, bool fromSelects,
                   const std::string& message, const std::vector<SidecarPlan>* plan = nullptr) {
  std::string out = "{\n";
  appendMatchMembers(out, workspace);
  if (fromSelects) {
    appendSelectRatingsMember(out, workspace);
    appendAppliedRatings(out, workspace);
  }
  if (plan != nullptr)
    appendPlan(out, *plan);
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
  // Left out when zero, so a reader must take a missing notRated as none.
  if (run.notRated > 0)
    out += ",\n  \"notRated\": " + std::to_string(run.notRated);
  out += ",\n  \"resultMessage\": ";
  appendJsonString(out, message);
  out += "\n}\n";
  return out;
}

} // namespace

int runRateCommand(std::span<const std::string_view> arguments) {
  // This has to run before the shared parser, which does not know the options with values.
  const auto split = takeRatingOption(arguments);
  if (!split)
    return usageError("rate", split.error());
  // Help is answered here, before the check for a missing rating, so "rate --help" works alone.
  const auto parsed = readArguments("rate", split->rest, kOptions, kUsage);
  if (!parsed)
    return parsed.error();
  if (!split->rating)
    return usageError("rate", "--rating N is required");
  const auto rating = ratingFrom(*split->rating);
  if (!rating) {
    // The range message goes out as it stands, without the command prefix and help hint that
    // usageError adds.
    writeAll(stderr, std::string(kRatingRangeMessage) + "\n");
    return kExitUsage;
  }
  auto folders = folderOperands(parsed->operands);
  if (!folders)
    return usageError("rate", folders.error());
  const bool dryRun = parsed->has("--dry-run");
  const bool fromSelects = parsed->has("--from-selects");
  // The preview plans one rating for the whole list; a plan from each
  // select's own rating is not what it would show.
  if (dryRun && fromSelects)
    return usageError("rate", "--dry-run previews one rating, so it takes no --from-selects");
  if (dryRun && split->undoFile)
    return usageError("rate", "--dry-run writes nothing, so it takes no --undo-file");
  // Declared before command and so destroyed after it: the recorder taken from the journal is used
  // while command runs.
  std::optional<UndoJournal> journal;
  std::optional<FileURL> journalLocation;
  // The file is created only after the checks above, so a bad rating or folder leaves no undo file
  // behind. Failing here ends the command before any sidecar is touched.
  if (split->undoFile) {
    const auto location = FileURL::fromPath(absolutePath(*split->undoFile));
    journalLocation = location;
    // A path that gives no location becomes an invalid_argument error, so both kinds of failure
    // take the same way out below.
    auto created = location ? UndoJournal::create(*location)
                            : std::unexpected(Error(std::make_error_code(std::errc::invalid_argument)));
    if (!created) {
      writeAll(stderr, "quillmere-cli rate: " + created.error().message + "\n");
      return kExitUsage;
    }
    journal.emplace(std::move(*created));
  }

  // From here on the process is confined to the two folders, so the undo file's location goes
  // along as the one other file it may write.
  FolderCommand command(std::move(*folders), std::move(journalLocation));
  const bool matched = command.match(fromSelects);
  // It keeps its default value when matching was stopped, and the command returns before using it.
  RatingRunResult run;
  std::optional<RatingPreview> preview;
  if (matched && dryRun) {
    preview = command.preview(*rating);
    // Copying the preview's result lets the output and the exit status below treat both paths
    // alike.
    run = preview->result;
  } else if (matched) {
    // Without a journal the recorder is empty, and the run records nothing.
    run = command.rate(*rating, journal ? journal->recorder() : SidecarChangeRecorder{});
  }
  // As in the match command, the progress line must end before the result is printed.
  const int stoppedBy = command.finish();
  if (!matched) {
    writeAll(stderr, "quillmere-cli rate: stopped while matching; nothing was written.\n");
    return exitStatusForSignal(stoppedBy);
  }
  const Workspace& workspace = command.workspace();
  // A preview leaves the workspace's result untouched, so its summary is built from run. A real
  // run has been reported to the workspace, which then holds the message.
  const std::string message = preview ? ratingSummary(run) : workspace.resultMessage();
  if (parsed->has("--json"))
    writeAll(stdout, asJson(workspace, run, fromSelects, message, preview ? &preview->plan : nullptr));
  else
    writeAll(stdout, (preview ? planText(preview->plan) : std::string()) + message + "\n");
  if (std::fflush(stdout) != 0)
    return kExitFailure;
  // A stop by signal outranks failed files: a run that was stopped and also had failures ends with
  // the signal's status.
  if (stoppedBy != 0)
    return exitStatusForSignal(stoppedBy);
  // In a dry run these are the predicted failures, so a preview with a failing step also ends with
  // kExitFailure.
  return run.failures.empty() ? kExitSuccess : kExitFailure;
}

} // namespace quillmere::cli
