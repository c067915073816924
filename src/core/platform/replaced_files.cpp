#include "core/platform/replaced_files.h"

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace quillmere {

namespace {

// Descriptors are a limited resource shared with the rest of the program.
constexpr std::size_t kMostHeld = 256;
// Discards of different files overlap in the device queue; a few threads are
// enough to keep it busy.
constexpr std::size_t kReleaseThreads = 8;
constexpr std::size_t kFilesPerThread = 16;

} // namespace

ReplacedFiles::~ReplacedFiles() {
  release();
  wait();
}

std::optional<FileVersion> ReplacedFiles::hold(const FileURL& location) {
  // A path descriptor pins the file without reading it, and never follows a
  // link or blocks on a special file.
  FileDescriptor fd(::open(location.path().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.isOpen())
    return std::nullopt;
  // The version of the very file held: whatever replaces it after this look
  // is a different inode, not a change to this one going unnoticed.
  struct stat status {};
  const bool looked = ::fstat(fd.get(), &status) == 0;
  {
    const std::lock_guard lock(m_mutex);
    if (m_descriptors.size() >= kMostHeld)
      releaseHeld();
    m_descriptors.push_back(std::move(fd));
  }
  if (!looked)
    return std::nullopt;
  return fileVersionOf(status);
}

void ReplacedFiles::release() {
  const std::lock_guard lock(m_mutex);
  releaseHeld();
}

void ReplacedFiles::releaseHeld() {
  waitForReleased();
  std::vector<FileDescriptor> all = std::exchange(m_descriptors, {});
  const std::size_t threads =
      std::clamp<std::size_t>(all.size() / kFilesPerThread, 1, kReleaseThreads);
  const std::size_t share = (all.size() + threads - 1) / threads;
  for (std::size_t start = 0; start < all.size(); start += share) {
    std::vector<FileDescriptor> part(
        std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(start)),
        std::make_move_iterator(all.begin() +
                                static_cast<std::ptrdiff_t>(std::min(start + share, all.size()))));
    // Where no thread can be started, the part is let go here, as the
    // function that was to carry it dies.
    try {
      m_releasing.emplace_back([part = std::move(part)]() mutable { part.clear(); });
    } catch (const std::system_error&) {
    }
  }
}

void ReplacedFiles::wait() {
  const std::lock_guard lock(m_mutex);
  waitForReleased();
}

void ReplacedFiles::waitForReleased() {
  m_releasing.clear();
}

} // namespace quillmere
