#pragma once

#include <csignal>
#include <stop_token>
#include <thread>

namespace quillmere::cli {

/// Turns SIGINT and SIGTERM into a stop request for the run in progress, so
/// that a run interrupted from the keyboard or by a service manager finishes
/// what it has in flight and reports, instead of ending at once. Construct it
/// before the run starts any thread: the signals are blocked in the calling
/// thread, which every later thread inherits, and one thread of its own waits
/// for them.
class StopSignals {
public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  /// Calls finish().
  ~StopSignals();

  /// Requested when the first of the two signals arrives.
  [[nodiscard]] std::stop_token token() const { return m_source.get_token(); }

  /// Stops listening and lets the signals act as usual again (a signal that
  /// arrives from now on ends the process). Returns the signal that asked for
  /// the stop, or 0 when none did.
  int finish();

private:
  void listen(int signalDescriptor, int wakeDescriptor);

  sigset_t m_signals{};
  sigset_t m_previousMask{};
  std::stop_source m_source;
  int m_wake = -1;
  int m_received = 0;
  std::thread m_listener;
};

/// The exit status of a command stopped by \p signal: 128 plus its number, as
/// a shell reports a command that the signal ended (130 for SIGINT, 143 for SIGTERM).
[[nodiscard]] constexpr int exitStatusForSignal(int signal) {
  return 128 + signal;
}

} // namespace quillmere::cli
