#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::cli {

/// A one-line progress display on stderr, redrawn in place. It shows only
/// when stderr is a terminal, so that logs and pipes stay clean.
class TerminalProgress {
public:
  TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;
  /// Calls finish().
  ~TerminalProgress();

  /// Whether lines are shown at all.
  [[nodiscard]] bool isActive() const { return m_active; }

  /// Replaces the line shown with \p line.
  void show(std::string_view line);

  /// Ends the line, so that what is written next starts on a line of its own.
  void finish();

private:
  bool m_active;
  bool m_shown = false;
};

/// \p count in decimal with a comma between groups of three digits: "12,345".
[[nodiscard]] std::string groupedDigits(std::uint64_t count);

} // namespace quillmere::cli
