#pragma once

#include "core/platform/file_url.h"

#include <cstdio>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::cli {

/// Exit statuses shared by every command.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,
  kExitUsage = 2,
};

/// A command's arguments split into options ("--name") and operands.
struct ParsedArguments {
  std::vector<std::string_view> options;
  std::vector<std::string_view> operands;

  [[nodiscard]] bool has(std::string_view option) const;
};

/// Splits \p arguments; "--" ends the options. Fails with a one-line message
/// naming the first option that is not in \p knownOptions.
[[nodiscard]] std::expected<ParsedArguments, std::string>
parseArguments(std::span<const std::string_view> arguments,
               std::span<const std::string_view> knownOptions);

/// The start every command shares: \p arguments split against \p knownOptions,
/// and "--help" answered with \p usage on stdout. The options and operands, or
/// the exit status to end with at once: kExitSuccess after the help text,
/// kExitUsage after a usage error on stderr.
[[nodiscard]] std::expected<ParsedArguments, int>
readArguments(std::string_view command, std::span<const std::string_view> arguments,
              std::span<const std::string_view> knownOptions, std::string_view usage);

/// The folder named by \p argument as an absolute location. Fails with a
/// one-line message naming the argument when it does not exist or is not a folder.
[[nodiscard]] std::expected<FileURL, std::string> folderArgument(std::string_view argument);

/// The operands SELECTS_FOLDER and RAW_FOLDER of a command.
struct FolderOperands {
  FileURL selectsFolder;
  FileURL rawFolder;
};

/// Exactly two folder operands, each checked by folderArgument. Fails with a
/// one-line message.
[[nodiscard]] std::expected<FolderOperands, std::string>
folderOperands(std::span<const std::string_view> operands);

/// Writes \p text to \p stream as the bytes it is.
void writeAll(std::FILE* stream, std::string_view text);

/// Prints "quillmere-cli COMMAND: MESSAGE" and where to find help on stderr,
/// and returns kExitUsage.
[[nodiscard]] int usageError(std::string_view command, std::string_view message);

} // namespace quillmere::cli
