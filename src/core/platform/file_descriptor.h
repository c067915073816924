#pragma once

#include <unistd.h>
#include <utility>

namespace quillmere {

/// Owns one open file descriptor (none when negative) and closes it when it
/// dies. Errors of that close are not seen; a writer that must hear them takes
/// the descriptor back with release() and closes it itself.
class FileDescriptor {
public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  [[nodiscard]] int get() const { return m_fd; }
  [[nodiscard]] bool isOpen() const { return m_fd >= 0; }

  /// Gives up ownership without closing.
  [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

  /// Closes the descriptor now, if one is open.
  void reset() {
    if (m_fd >= 0)
      ::close(m_fd);
    m_fd = -1;
  }

private:
  int m_fd = -1;
};

} // namespace quillmere
