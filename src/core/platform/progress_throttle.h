#pragma once

#include <chrono>

namespace quillmere {

/// How often a long run tells its caller how far it has come: often enough
/// for a display to look alive, seldom enough to cost nothing.
inline constexpr std::chrono::milliseconds kProgressInterval{50};

/// Says when the next progress report is due. Asks the clock only when called,
/// so a caller that reports nothing never pays for it.
class ProgressThrottle {
public:
  explicit ProgressThrottle(std::chrono::steady_clock::duration interval = kProgressInterval)
      : m_interval(interval) {}

  /// True at the first call and then at most once per interval.
  [[nodiscard]] bool isDue() {
    const auto now = std::chrono::steady_clock::now();
    if (m_reported && now - m_last < m_interval)
      return false;
    m_reported = true;
    m_last = now;
    return true;
  }

private:
  std::chrono::steady_clock::duration m_interval;
  std::chrono::steady_clock::time_point m_last;
  bool m_reported = false;
};

} // namespace quillmere
