/*
 * Turns the words after the program name into a request to open a window, print the help or print
 * the version. Parsing takes two passes: the first looks only for help and version, the second
 * collects folders and stops at the first unknown option. It works on its input alone, so it can
 * run on the raw arguments and again on those Qt leaves. Folders stay as typed until launchFolder
 * makes them absolute.
 */
#include "gui/window/launch_arguments.h"

#include "core/platform/absolute_path.h"
#include "core/platform/command_line.h"

#include <algorithm>

namespace quillmere {

std::expected<LaunchRequest, std::string>
parseLaunchArguments(std::span<const std::string_view> arguments) {
  // Without a "--" this is the end of the arguments. For `-- --help` the options are empty, and
  // "--help" becomes a folder.
  const auto optionsEnd = std::ranges::find(arguments, std::string_view("--"));
  const std::span<const std::string_view> options(arguments.begin(), optionsEnd);
  // Tested before unknown options are, so `--bogus --help` still gives the help, as does
  // `--version --help`.
  if (std::ranges::any_of(options, [](std::string_view a) { return a == "--help" || a == "-h"; }))
    return LaunchRequest{.kind = LaunchRequest::Kind::printHelp, .folders = {}};
  if (std::ranges::find(options, std::string_view("--version")) != options.end())
    return LaunchRequest{.kind = LaunchRequest::Kind::printVersion, .folders = {}};

  LaunchRequest request;
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (!optionsEnded && argument == "--") {
      // Only the first "--" is dropped: `a -- -- -b` yields the folders "a", "--" and "-b".
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && isOption(argument))
      return std::unexpected("unknown option " + std::string(argument));
    request.folders.emplace_back(argument);
  }
  return request;
}

std::string launchUsage() {
  return "usage: quillmere [OPTION...] [SELECTS_FOLDER [RAW_FOLDER]]\n";
}

std::string launchHelp() {
  return launchUsage() +
         "\n"
         "Opens a Quillmere window. The folders given are taken as if they had been\n"
         "dropped on the Selects and RAW library areas: anything that is not a folder\n"
         "is refused there, with the reason under the area. Given more than two, the\n"
         "window takes none of them and says so under the Selects area.\n"
         "\n"
         "  -h, --help   print this text\n"
         "  --version    print the version\n"
         "  --           every argument after it is a folder\n"
         "\n"
         "Qt's own options, such as -platform NAME or -style NAME, are accepted too.\n"
         "Exit status: 0 when the last window closes, 1 without a display, 2 for a\n"
         "usage error.\n";
}

DroppedURL launchFolder(std::string_view argument) {
  // absolutePath always answers an absolute path, which every FileURL takes.
  return DroppedURL::fileLocation(*FileURL::fromPath(absolutePath(argument)));
}

} // namespace quillmere
