/*
 * Runs one undo from the command line: the arguments yield a single journal path, readUndoJournal
 * reads the recorded changes, and undoRatingChanges applies them with a stop token and an optional
 * progress callback. The result is then printed as JSON or as a plain summary, and the exit status
 * is chosen last. SIGINT and SIGTERM are held from the first statement until the undo returns, so
 * Ctrl+C becomes a stop request and the result is still printed.
 */
#include "cli/undo_command.h"

#include "cli/arguments.h"
#include "cli/json_writer.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "core/platform/absolute_path.h"
#include "core/sidecar/rating_undo.h"
#include "core/sidecar/undo_journal.h"

#include <array>
#include <cstdio>
#include <string>

namespace quillmere::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: quillmere-cli undo [--json] UNDO_FILE\n"
    "\n"
    "Undoes the rating run that 'quillmere-cli rate --undo-file UNDO_FILE' recorded,\n"
    "also one that was stopped or killed: every sidecar the run changed gets its\n"
    "old bytes back and every sidecar it created is removed, but only where the\n"
    "file still holds exactly what the run wrote. A sidecar changed since is left\n"
    "alone and counted. Only sidecars of RAW files that exist are written, each\n"
    "replaced atomically; a damaged undo file changes nothing.\n"
    "\n"
    "  --json   print restored, removed, changedSince, failures [{file, sidecar,\n"
    "           message}], notUndone (only when stopped) and resultMessage\n"
    "  --help   print this text\n"
    "\n"
    "Exit status: 0 when every sidecar was undone or left alone, 1 when the undo\n"
    "file cannot be read or is damaged or any sidecar failed, 2 for a usage\n"
    "error, 130 or 143 when SIGINT or SIGTERM stopped the undo.\n";

constexpr std::array<std::string_view, 2> kOptions = {"--json", "--help"};

std::string asJson(const RatingUndoResult& result) {
  std::string out = "{\n  \"restored\": " + std::to_string(result.restored) +
                    ",\n  \"removed\": " + std::to_string(result.removed) +
                    ",\n  \"changedSince\": " + std::to_string(result.changedSince) +
                    ",\n  \"failures\": [";
  // The comma goes before each entry but the first, so none trails; an empty list closes on the
  // same line as [].
  for (std::size_t i = 0; i < result.failures.size(); ++i) {
    out += i == 0 ? "\n    {\"file\": " : ",\n    {\"file\": ";
    appendJsonString(out, result.failures[i].rawFile.path());
    out += ", \"sidecar\": ";
    appendJsonString(out, result.failures[i].sidecar.path());
    out += ", \"message\": ";
    appendJsonString(out, result.failures[i].error.message);
    out += "}";
  }
  out += result.failures.empty() ? "]" : "\n  ]";
  if (result.notUndone > 0)
    out += ",\n  \"notUndone\": " + std::to_string(result.notUndone);
  out += ",\n  \"resultMessage\": ";
  appendJsonString(out, ratingUndoSummary(result));
  out += "\n}\n";
  return out;
}

} // namespace

int runUndoCommand(std::span<const std::string_view> arguments) {
  StopSignals signals;
  const auto parsed = readArguments("undo", arguments, kOptions, kUsage);
  if (!parsed) {
    signals.finish();
    return parsed.error();
  }
  if (parsed->operands.size() != 1) {
    signals.finish();
    return usageError("undo", "expected one undo file");
  }
  const auto location = FileURL::fromPath(absolutePath(parsed->operands.front()));
  // A path that FileURL refuses takes the same route as a journal that cannot be read: one message
  // on stderr and kExitFailure.
  auto changes = location ? readUndoJournal(*location)
                          : std::unexpected(Error(std::make_error_code(std::errc::invalid_argument)));
  if (!changes) {
    signals.finish();
    writeAll(stderr, "quillmere-cli undo: " + changes.error().message + "\n");
    return kExitFailure;
  }
  TerminalProgress progress;
  RatingUndoControl control{.stop = signals.token(), .onProgress = {}};
  // Without a terminal the callback stays empty, which spares formatting lines that show() would
  // drop.
  if (progress.isActive())
    control.onProgress = [&](std::size_t done, std::size_t total) {
      progress.show("Undoing " + groupedDigits(done) + " of " + groupedDigits(total) + "\u2026");
    };
  const RatingUndoResult result = undoRatingChanges(*changes, control);
  progress.finish();
  // Called before printing, so that a signal can end the process as usual if writing to stdout
  // blocks.
  const int stoppedBy = signals.finish();
  writeAll(stdout, parsed->has("--json") ? asJson(result) : ratingUndoSummary(result) + "\n");
  // stdout may be buffered, so a failed write, to a full disk for instance, can surface only here;
  // it outranks the signal status.
  if (std::fflush(stdout) != 0)
    return kExitFailure;
  // A stop outranks failed sidecars: SIGINT gives 130 even when result.failures is not empty.
  if (stoppedBy != 0)
    return exitStatusForSignal(stoppedBy);
  return result.failures.empty() ? kExitSuccess : kExitFailure;
}

} // namespace quillmere::cli
