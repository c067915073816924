#pragma once

#include "support/file_bytes.h"

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quillmere::testing_support {

/// What an entry looks like from outside: enough to see any write to it.
struct EntryState {
  mode_t type = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;
  /// Only in a snapshot WithBytes: a file's bytes or a link's target, and the
  /// time of the last change to the entry itself (owner, mode, links, content).
  std::string bytes;
  std::int64_t statusChanged = 0;

  friend bool operator==(const EntryState&, const EntryState&) = default;
};

/// Every entry below a folder by relative path (bytes, not necessarily UTF-8).
using TreeSnapshot = std::map<std::string, EntryState>;

/// How much a snapshot holds: sizes and times, or also every byte and the
/// status-change times, for the small trees whose every change must show.
enum class SnapshotDetail { SizesAndTimes, WithBytes };

namespace detail {

// Walks by changing into each folder, so that neither the depth of the tree
// nor the length of its paths runs into a limit of the system.
inline std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

inline std::string linkTarget(const std::string& name) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
  target.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return target;
}

inline void snapshotWorkingFolder(const std::string& prefix, SnapshotDetail detail,
                                  TreeSnapshot& snapshot) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(".");
  if (folder == nullptr)
    throw std::runtime_error("cannot list " + prefix);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  ::closedir(folder);
  for (const std::string& name : names) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0)
      throw std::runtime_error("cannot look at " + prefix + name);
    const bool isFolder = S_ISDIR(status.st_mode);
    // A folder's own size and time change whenever an entry is added to it;
    // what matters is its entries, which are compared one by one.
    EntryState& state = snapshot[prefix + name];
    state.type = static_cast<mode_t>(status.st_mode & S_IFMT);
    state.size = isFolder ? 0 : status.st_size;
    state.modified = isFolder ? 0 : nanoseconds(status.st_mtim);
    if (detail == SnapshotDetail::WithBytes && !isFolder) {
      state.bytes = S_ISLNK(status.st_mode) ? linkTarget(name) : fileBytes(name);
      state.statusChanged = nanoseconds(status.st_ctim);
    }
    if (!isFolder)
      continue;
    if (::chdir(name.c_str()) != 0)
      throw std::runtime_error("cannot enter " + prefix + name);
    snapshotWorkingFolder(prefix + name + "/", detail, snapshot);
    if (::chdir("..") != 0)
      throw std::runtime_error("cannot leave " + prefix + name);
  }
}

} // namespace detail

/// Takes the snapshot of everything below \p root, links not followed.
inline TreeSnapshot snapshotTree(const std::string& root,
                                 SnapshotDetail detail = SnapshotDetail::SizesAndTimes) {
  TreeSnapshot snapshot;
  const int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (::chdir(root.c_str()) != 0)
    throw std::runtime_error("cannot enter " + root);
  detail::snapshotWorkingFolder("", detail, snapshot);
  if (previous >= 0) {
    static_cast<void>(::fchdir(previous));
    ::close(previous);
  }
  return snapshot;
}

/// The relative paths that were added, removed or changed between two snapshots.
inline std::set<std::string> changedPaths(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::set<std::string> changed;
  for (const auto& [path, state] : before) {
    const auto now = after.find(path);
    if (now == after.end() || !(now->second == state))
      changed.insert(path);
  }
  for (const auto& [path, state] : after)
    if (!before.contains(path))
      changed.insert(path);
  return changed;
}

} // namespace quillmere::testing_support
