#pragma once

#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/temp_tree.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace quillmere::testing_support {

/// The star ratings darktable shows (-1: rejected), by the picture's path
/// relative to the folder a session looks at, then by version (0 for the
/// picture itself, 1 and up for its duplicates).
using DarktableLibrary = std::map<std::string, std::map<int, int>>;

/// The real darktable, started afresh for each session, as darktable-cli with
/// a throw-away configuration folder and an in-memory library, so that it
/// knows nothing of earlier sessions: what it reports comes from the files
/// alone. It writes its sidecars on import, as it does by default for a
/// photographer. A session runs Lua against darktable's own API and leaves
/// through os.exit before darktable-cli would export anything; it needs no
/// display.
class DarktableSession {
public:
  /// Whether darktable-cli can be started here at all.
  [[nodiscard]] static bool isInstalled() {
    return std::system("darktable-cli --version >/dev/null 2>&1") == 0;
  }

  /// Runs \p lua, which may call import(path) (darktable.database.import) and
  /// use the darktable module as dt; then reports every picture in the library
  /// that lies under \p root. Empty with \p error set when darktable failed.
  [[nodiscard]] DarktableLibrary run(const std::string& root, const std::string& lua,
                                     std::string& error) const {
    const TempTree config;
    // darktable-cli imports its input before anything else; this placeholder
    // keeps it away from the folders under test.
    std::ofstream(config.path("placeholder.NEF")) << "raw";
    const std::string report = config.path("report.txt");
    std::ofstream(config.path("session.lua")) << script(root, report, lua);

    ChildOptions options;
    options.stdoutPath = config.path("darktable.log");
    options.stderrPath = options.stdoutPath;
    const pid_t pid = spawnProgram(
        "/usr/bin/env", {"darktable-cli", config.path("placeholder.NEF"), config.path("out.jpg"),
                         "--core", "--configdir", config.path("config"), "--cachedir",
                         config.path("cache"), "--library", ":memory:", "--conf",
                         "write_sidecar_files=on import", "--luacmd",
                         "dofile('" + config.path("session.lua") + "')"},
        options);
    const int exitCode = waitAtMost(pid, std::chrono::minutes(3));
    const std::string text = fileContents(report);
    if (exitCode != 0 || !text.ends_with("end\n")) {
      error = "darktable-cli exited with " + std::to_string(exitCode) + "; report:\n" + text +
              "\nlog:\n" + fileContents(options.stdoutPath);
      return {};
    }
    return parse(text);
  }

private:
  static std::string script(const std::string& root, const std::string& report,
                            const std::string& lua) {
    return "local dt = require 'darktable'\n"
           "local report = assert(io.open('" +
           report +
           "', 'w'))\n"
           "local function import(path) return dt.database.import(path) end\n"
           "local ok, problem = pcall(function()\n" +
           lua +
           "\nend)\n"
           "if not ok then report:write('lua error: ', tostring(problem), '\\n') "
           "report:close() os.exit(3) end\n"
           "local root = '" +
           root +
           "/'\n"
           "for _, image in ipairs(dt.database) do\n"
           "  local path = image.path .. '/' .. image.filename\n"
           "  if path:sub(1, #root) == root then\n"
           "    report:write(path:sub(#root + 1), '\\t', image.duplicate_index, '\\t', "
           "image.rating, '\\n')\n"
           "  end\n"
           "end\n"
           "report:write('end\\n')\n"
           "report:close()\n"
           "os.exit(0)\n";
  }

  static DarktableLibrary parse(const std::string& text) {
    DarktableLibrary library;
    std::istringstream lines(text);
    std::string path;
    int version = 0;
    int rating = 0;
    while (std::getline(lines, path, '\t') && lines >> version >> rating) {
      library[path][version] = rating;
      lines.ignore(1);
    }
    return library;
  }

  // darktable that hangs must fail the test, not stall the suite.
  static int waitAtMost(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
      const pid_t ended = ::waitpid(pid, &status, WNOHANG);
      if (ended == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (ended < 0 && errno != EINTR)
        return -1;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        return waitForExit(pid);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

} // namespace quillmere::testing_support
