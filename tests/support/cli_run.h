#pragma once

#include "support/file_bytes.h"
#include "support/temp_tree.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/wait.h>

namespace quillmere::testing_support {

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string fileContents(const std::string& path) { return fileBytes(path); }

/// Runs the built command line tool from \p folder, the way a script would;
/// its output is caught in files of \p tree.
inline CliRun runCli(const TempTree& tree, const std::string& folder, std::string_view arguments) {
  const std::string out = tree.path("stdout.txt");
  const std::string err = tree.path("stderr.txt");
  const std::string command = "cd " + shellQuoted(folder) + " && " +
                              shellQuoted(QUILLMERE_CLI_PATH) + " " + std::string(arguments) +
                              " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileContents(out), fileContents(err)};
}

} // namespace quillmere::testing_support
