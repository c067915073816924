/*
 * Splits a command's arguments into options and operands, checks folder operands, and prints usage
 * errors in one shared form. readArguments is the step a command takes first: it runs
 * parseArguments and either passes the result on or hands back an exit status. folderOperands then
 * works on the operands left over. The parsed options and operands are views, so the argument text
 * must outlive them.
 */
#include "cli/arguments.h"

#include "core/platform/absolute_path.h"
#include "core/platform/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quillmere::cli {

bool ParsedArguments::has(std::string_view option) const {
  return std::ranges::find(options, option) != options.end();
}

std::expected<ParsedArguments, std::string>
parseArguments(std::span<const std::string_view> arguments,
               std::span<const std::string_view> knownOptions) {
  ParsedArguments parsed;
  // Once set, it stays set: in "-- --json" the second word becomes an operand, and so would a
  // second "--".
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (optionsEnded || !isOption(argument)) {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (std::ranges::find(knownOptions, argument) == knownOptions.end())
      return std::unexpected("unknown option " + std::string(argument));
    parsed.options.push_back(argument);
  }
  return parsed;
}

std::expected<ParsedArguments, int> readArguments(std::string_view command,
                                                  std::span<const std::string_view> arguments,
                                                  std::span<const std::string_view> knownOptions,
                                                  std::string_view usage) {
  auto parsed = parseArguments(arguments, knownOptions);
  if (!parsed)
    return std::unexpected(usageError(command, parsed.error()));
  // This comes before operands are counted, so "match --help" needs no folders. An unknown option
  // beside --help is still a usage error, because parsing has already failed.
  if (parsed->has("--help")) {
    writeAll(stdout, usage);
    // A status of 0 travels in the error slot here, so callers must return error() as it is and
    // not treat it as a failure.
    return std::unexpected(kExitSuccess);
  }
  return std::move(*parsed);
}

std::expected<FileURL, std::string> folderArgument(std::string_view argument) {
  const std::string path = absolutePath(argument);
  struct stat status {};
  // stat follows symbolic links, so a link that leads to a folder is accepted.
  if (::stat(path.c_str(), &status) != 0) {
    // ENOTDIR means that a part of the path before its end is not a folder, as in "photo.jpg/raw",
    // so nothing can exist there.
    if (errno == ENOENT || errno == ENOTDIR)
      return std::unexpected("no such folder: " + std::string(argument));
    return std::unexpected("cannot open folder " + std::string(argument) + ": " +
                           std::strerror(errno));
  }
  if (!S_ISDIR(status.st_mode))
    return std::unexpected("not a folder: " + std::string(argument));
  return *FileURL::fromPath(path);
}

std::expected<FolderOperands, std::string>
folderOperands(std::span<const std::string_view> operands) {
  if (operands.size() != 2)
    return std::unexpected("expected SELECTS_FOLDER and RAW_FOLDER");
  // The selects folder is checked first, so when both are bad the message names that one.
  auto selectsFolder = folderArgument(operands[0]);
  if (!selectsFolder)
    return std::unexpected(selectsFolder.error());
  auto rawFolder = folderArgument(operands[1]);
  if (!rawFolder)
    return std::unexpected(rawFolder.error());
  return FolderOperands{std::move(*selectsFolder), std::move(*rawFolder)};
}

void writeAll(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int usageError(std::string_view command, std::string_view message) {
  writeAll(stderr, "quillmere-cli " + std::string(command) + ": " + std::string(message) +
                       "\nTry 'quillmere-cli " + std::string(command) + " --help'.\n");
  return kExitUsage;
}

} // namespace quillmere::cli
