#include "core/platform/replaced_files.h"

#include <algorithm>
#include <fcntl.h>
#include <span>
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

void closeEach(std::span<const int> descriptors) {
  for (const int fd : descriptors)
    ::close(fd);
}

} // namespace

ReplacedFiles::~ReplacedFiles() {
  release();
  wait();
}

void ReplacedFiles::hold(const FileURL& location) {
  if (m_descriptors.size() >= kMostHeld)
    release();
  // A path descriptor pins the file without reading it, and never follows a
  // link or blocks on a special file.
  const int fd = ::open(location.path().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0)
    m_descriptors.push_back(fd);
}

void ReplacedFiles::release() {
  wait();
  const std::vector<int> all = std::exchange(m_descriptors, {});
  const std::size_t threads =
      std::clamp<std::size_t>(all.size() / kFilesPerThread, 1, kReleaseThreads);
  const std::size_t share = (all.size() + threads - 1) / threads;
  for (std::size_t start = 0; start < all.size(); start += share) {
    std::vector<int> part(all.begin() + static_cast<std::ptrdiff_t>(start),
                          all.begin() +
                              static_cast<std::ptrdiff_t>(std::min(start + share, all.size())));
    try {
      m_releasing.emplace_back([part = std::move(part)] { closeEach(part); });
    } catch (const std::system_error&) {
      closeEach(part);
    }
  }
}

void ReplacedFiles::wait() {
  m_releasing.clear();
}

} // namespace quillmere
