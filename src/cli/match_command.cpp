/*
 * Runs the match command: reads the arguments, matches the two folders through FolderCommand, and
 * prints the result as text or JSON. Arguments and folders are checked before a FolderCommand
 * exists, because constructing one confines the process and starts signal handling. The result is
 * printed only after finish has ended the progress line and the signal handling.
 */
#include "cli/match_command.h"

#include "cli/arguments.h"
#include "cli/folder_command.h"
#include "cli/match_json.h"

#include <array>
#include <cstdio>
#include <string>

namespace quillmere::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: quillmere-cli match [--json] [--from-selects] SELECTS_FOLDER RAW_FOLDER\n"
    "\n"
    "Pairs every picture directly inside SELECTS_FOLDER (jpg, jpeg, tif, tiff,\n"
    "png, heic) with the RAW file of the same base name anywhere below RAW_FOLDER\n"
    "(cr2, cr3, nef, arw, raf, dng, iiq, orf, rw2), ignoring letter case. A select\n"
    "named IMG_0001-Edit.jpg also finds IMG_0001.CR2. A select counts as matched\n"
    "only when exactly one RAW file answers. Nothing is written.\n"
    "\n"
    "  --json   print one JSON object: matchedCount, notFoundCount,\n"
    "           unmatchedFiles (names), matchedRAWs (absolute paths); each\n"
    "           byte of a name that is not valid UTF-8 is written as \\uEFxx\n"
    "           (U+EF00 + byte)\n"
    "  --from-selects\n"
    "           also read each matched select's own rating (XMP or EXIF);\n"
    "           with --json, selectRatings maps the name of every matched\n"
    "           select carrying one to its rating (-1: rejected)\n"
    "  --help   print this text\n"
    "\n"
    "Exit status: 0 after a match, 1 when the output cannot be written, 2 for a\n"
    "usage error or a folder argument that does not exist or is not a folder,\n"
    "130 or 143 when SIGINT or SIGTERM stopped the match (nothing is printed\n"
    "then on standard output).\n";

// This is the whole set the parser accepts for this command; an option missing here is refused as
// unknown.
constexpr std::array<std::string_view, 3> kOptions = {"--json", "--from-selects", "--help"};

std::string asJson(const Workspace& workspace, bool fromSelects) {
  std::string out = "{\n";
  // The members come without a trailing newline or comma. That lets the ratings member add its own
  // leading comma, and the newline before the closing brace fits in both cases.
  appendMatchMembers(out, workspace);
  if (fromSelects)
    appendSelectRatingsMember(out, workspace);
  out += "\n}\n";
  return out;
}

// Names go out as the bytes they are: this output is for reading, --json for programs.
std::string asText(const Workspace& workspace) {
  std::string out = "Matched: " + std::to_string(workspace.matchedCount()) + "\n" +
                    "Not found: " + std::to_string(workspace.notFoundCount()) + "\n";
  out += "\nMatched RAW files:\n";
  for (const FileURL& raw : workspace.matchedRAWs())
    out += raw.path() + "\n";
  out += "\nNot found:\n";
  for (const std::string& name : workspace.unmatchedFiles())
    out += name + "\n";
  return out;
}

} // namespace

int runMatchCommand(std::span<const std::string_view> arguments) {
  const auto parsed = readArguments("match", arguments, kOptions, kUsage);
  if (!parsed)
    return parsed.error();
  auto folders = folderOperands(parsed->operands);
  if (!folders)
    return usageError("match", folders.error());

  FolderCommand command(std::move(*folders));
  const bool fromSelects = parsed->has("--from-selects");
  const bool matched = command.match(fromSelects);
  // finish must come before any output, so that the progress line does not mix with it on a
  // terminal. It also tells which signal, if any, asked for a stop.
  const int stoppedBy = command.finish();
  // match gives false only when a signal stopped it, so stoppedBy holds that signal and the status
  // tells which one it was.
  if (!matched) {
    writeAll(stderr, "quillmere-cli match: stopped; nothing was matched.\n");
    return exitStatusForSignal(stoppedBy);
  }
  const Workspace& workspace = command.workspace();
  writeAll(stdout, parsed->has("--json") ? asJson(workspace, fromSelects) : asText(workspace));
  // Output may still sit in the stdio buffer. Flushing here lets a write that fails at this point,
  // as on a full disk, end in kExitFailure; this takes precedence over the signal's status.
  if (std::fflush(stdout) != 0)
    return kExitFailure;
  // A signal can arrive after the match is complete. The full result is printed then, but the
  // status still reports the signal.
  return stoppedBy != 0 ? exitStatusForSignal(stoppedBy) : kExitSuccess;
}

} // namespace quillmere::cli
