#pragma once

#include "core/intake/dropped_url.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

/// What `quillmere [OPTION...] [SELECTS_FOLDER [RAW_FOLDER]]` asks for, once
/// Qt has taken its own options out of the arguments.
struct LaunchRequest {
  enum class Kind { openWindow, printHelp, printVersion };
  Kind kind = Kind::openWindow;
  /// The folder arguments as given, the selects folder first. More than two
  /// (a file manager opening a selection with the application) are all kept:
  /// the window takes none of them and says why.
  std::vector<std::string> folders;
};

/// Reads the arguments after the program name. "--help" ("-h") or
/// "--version" anywhere before "--" wins over everything else, so that both
/// can be answered before Qt, and a display, are there. Otherwise "--" ends the
/// options and every other argument that starts with "-" is an unknown option.
/// Fails with a one-line message.
[[nodiscard]] std::expected<LaunchRequest, std::string>
parseLaunchArguments(std::span<const std::string_view> arguments);

/// The usage line, "usage: quillmere ...", with its newline.
[[nodiscard]] std::string launchUsage();

/// The text of --help.
[[nodiscard]] std::string launchHelp();

/// A folder argument as a drop of that one location would carry it: the path
/// made absolute against the working folder, links left as they are.
[[nodiscard]] DroppedURL launchFolder(std::string_view argument);

} // namespace quillmere
