/*
 * Redraws one status line in place on stderr and ends it with a single newline, however often
 * finish() is called.
 */
#include "cli/terminal_progress.h"

#include "cli/arguments.h"

#include <cstdio>
#include <unistd.h>

namespace quillmere::cli {

TerminalProgress::TerminalProgress() : m_active(::isatty(STDERR_FILENO) != 0) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::show(std::string_view line) {
  if (!m_active)
    return;
  // Carriage return, the line, then erase what a longer earlier line left.
  std::string text = "\r";
  text += line;
  text += "\x1b[K";
  writeAll(stderr, text);
  std::fflush(stderr);
  m_shown = true;
}

void TerminalProgress::finish() {
  if (!m_shown)
    return;
  writeAll(stderr, "\n");
  m_shown = false;
}

std::string groupedDigits(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: 12345 has three left at i = 2, giving 12,345.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

} // namespace quillmere::cli
