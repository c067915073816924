/*
 * Picks the command named by the first argument and runs it with the arguments after that name.
 * The table kCommands drives both the lookup and the help text, so a command added there appears
 * in both. Help, version, a missing command and an unknown one are answered here; for the rest the
 * command's own return value becomes the exit status.
 */
#include "cli/arguments.h"
#include "cli/match_command.h"
#include "cli/rate_command.h"
#include "core/platform/confinement.h"
#include "cli/undo_command.h"

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quillmere::cli::kExitSuccess;
using quillmere::cli::kExitUsage;

// A row of the command table. The run function gets the arguments without the command name and
// returns the exit status.
struct Command {
  std::string_view name;
  std::string_view summary;
  int (*run)(std::span<const std::string_view> arguments);
};

// A new command is one more row here and a run function of its own.
constexpr std::array kCommands = {
    Command{"match", quillmere::cli::kMatchSummary, quillmere::cli::runMatchCommand},
    Command{"rate", quillmere::cli::kRateSummary, quillmere::cli::runRateCommand},
    Command{"undo", quillmere::cli::kUndoSummary, quillmere::cli::runUndoCommand},
};

std::string usage() {
  std::string text = "usage: quillmere-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
  // The name is not printed apart, because each summary begins with it.
  for (const Command& command : kCommands)
    text += "  " + std::string(command.summary) + "\n";
  text += "\nOptions:\n"
          "  --help      print this text (COMMAND --help explains one command)\n"
          "  --version   print the version\n";
  return text;
}

// The name must match exactly, with no abbreviations or other letter case. Null means that no
// command has it.
const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name)
      return &command;
  return nullptr;
}

} // namespace

int main(int argc, char** argv) {
  // These are views into argv, which lasts as long as the program, so commands may keep them while
  // they run.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.empty()) {
    quillmere::cli::writeAll(stderr,
                             "quillmere-cli: missing command\nTry 'quillmere-cli --help'.\n");
    return kExitUsage;
  }
  const std::string_view first = arguments.front();
  if (first == "--help" || first == "-h" || first == "help") {
    quillmere::cli::writeAll(stdout, usage());
    return kExitSuccess;
  }
  if (first == "--version") {
    // QUILLMERE_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    quillmere::cli::writeAll(stdout, "quillmere-cli " QUILLMERE_VERSION "\n" +
                                         quillmere::confinementDescription() + "\n");
    return kExitSuccess;
  }
  const Command* command = findCommand(first);
  if (command == nullptr) {
    quillmere::cli::writeAll(stderr, "quillmere-cli: unknown command " + std::string(first) +
                                         "\nTry 'quillmere-cli --help'.\n");
    return kExitUsage;
  }
  return command->run(std::span(arguments).subspan(1));
}
