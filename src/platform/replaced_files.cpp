#include "platform/replaced_files.h"

#include <algorithm>
#include <fcntl.h>
#include <span>
#include <system_error>
#include <thread>
#include <unistd.h>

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
  const std::span<const int> all(m_descriptors);
  const std::size_t threads =
      std::clamp<std::size_t>(all.size() / kFilesPerThread, 1, kReleaseThreads);
  const std::size_t share = (all.size() + threads - 1) / threads;
  {
    std::vector<std::jthread> helpers;
    for (std::size_t start = share; start < all.size(); start += share) {
      const auto part = all.subspan(start, std::min(share, all.size() - start));
      try {
        helpers.emplace_back(closeEach, part);
      } catch (const std::system_error&) {
        closeEach(part);
      }
    }
    closeEach(all.first(std::min(share, all.size())));
  }
  m_descriptors.clear();
}

} // namespace quillmere
