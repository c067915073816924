#pragma once

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmere::testing_support {

/// The user and group "nobody" on Debian and most other systems.
inline constexpr uid_t kNobody = 65534;

/// Exit status of a child that could not become the user it was asked to be
/// or could not start its program.
inline constexpr int kChildSetupFailed = 125;

/// True when a forked child can drop to an unprivileged user, so that
/// permissions bind it: only the superuser can do that.
[[nodiscard]] inline bool canRunUnprivileged() {
  return ::geteuid() == 0;
}

/// In a forked child: becomes \p user (with the same number as its group and
/// no supplementary groups). Returns false when the system refuses.
[[nodiscard]] inline bool becomeUser(uid_t user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(user)) == 0 &&
         ::setuid(user) == 0;
}

struct ChildOptions {
  /// Run as this user instead of the caller.
  std::optional<uid_t> user;
  /// The child's limit of open files, when it is to be lower than the caller's.
  std::optional<rlim_t> openFileLimit;
  /// Where the child's output goes; /dev/null when empty.
  std::string stdoutPath;
  std::string stderrPath;
  /// "NAME=value" entries set in the child on top of the caller's environment.
  std::vector<std::string> environment;
};

/// Starts \p program with \p arguments (argv[1..]) in a forked child and
/// returns its process id without waiting; -1 when fork fails.
inline pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const ChildOptions& options = {}) {
  // Everything exec needs is built before the fork: only async-signal-safe
  // calls may follow it.
  std::vector<char*> argv;
  std::string programCopy = program;
  std::vector<std::string> copies = arguments;
  argv.push_back(programCopy.data());
  for (std::string& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The added entries come first: a name's first entry is the one that counts.
  std::vector<std::string> environmentCopies = options.environment;
  std::vector<char*> envp;
  for (std::string& entry : environmentCopies)
    envp.push_back(entry.data());
  for (char** entry = environ; *entry != nullptr; ++entry)
    envp.push_back(*entry);
  envp.push_back(nullptr);
  const std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
  const std::string err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;

  const pid_t pid = ::fork();
  if (pid != 0)
    return pid;
  const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (outFd < 0 || errFd < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 ||
      ::dup2(errFd, STDERR_FILENO) < 0)
    ::_exit(kChildSetupFailed);
  const rlimit limit{options.openFileLimit.value_or(0), options.openFileLimit.value_or(0)};
  if (options.openFileLimit && ::setrlimit(RLIMIT_NOFILE, &limit) != 0)
    ::_exit(kChildSetupFailed);
  if (options.user && !becomeUser(*options.user))
    ::_exit(kChildSetupFailed);
  ::execve(programCopy.c_str(), argv.data(), envp.data());
  ::_exit(kChildSetupFailed);
}

/// Waits for \p pid; the exit status, or -1 when it ended by a signal.
inline int waitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Runs \p check in a forked child as \p user: whether it returned true there,
/// or none when the child could not become that user. The child's GoogleTest
/// assertions do not reach the parent, so \p check reports through its result.
template <typename Check> [[nodiscard]] std::optional<bool> holdsAsUser(uid_t user, Check check) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!becomeUser(user))
      ::_exit(kChildSetupFailed);
    ::_exit(check() ? 0 : 1);
  }
  if (pid < 0)
    return std::nullopt;
  const int exitCode = waitForExit(pid);
  if (exitCode == kChildSetupFailed)
    return std::nullopt;
  return exitCode == 0;
}

} // namespace quillmere::testing_support
