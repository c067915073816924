#pragma once

#include "platform/file_url.h"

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

/// \p argument made absolute against the working folder, without resolving
/// links: "." components and repeated or trailing separators are dropped, ".."
/// is kept, since it means something else behind a link.
[[nodiscard]] std::string absolutePath(std::string_view argument);

/// The folder named by \p argument as an absolute location. Fails with a
/// one-line message naming the argument when it does not exist or is not a folder.
[[nodiscard]] std::expected<FileURL, std::string> folderArgument(std::string_view argument);

} // namespace quillmere::cli
