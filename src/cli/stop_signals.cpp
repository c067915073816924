#include "cli/stop_signals.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace quillmere::cli {

StopSignals::StopSignals() {
  sigemptyset(&m_signals);
  sigaddset(&m_signals, SIGINT);
  sigaddset(&m_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &m_signals, &m_previousMask);
  const int signalDescriptor = ::signalfd(-1, &m_signals, SFD_CLOEXEC);
  m_wake = ::eventfd(0, EFD_CLOEXEC);
  if (signalDescriptor < 0 || m_wake < 0) {
    // Without them the command simply cannot be stopped gently; the signals
    // keep their usual effect.
    if (signalDescriptor >= 0)
      ::close(signalDescriptor);
    if (m_wake >= 0)
      ::close(m_wake);
    m_wake = -1;
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    return;
  }
  m_listener = std::thread([this, signalDescriptor] { listen(signalDescriptor, m_wake); });
}

StopSignals::~StopSignals() { finish(); }

void StopSignals::listen(int signalDescriptor, int wakeDescriptor) {
  std::array<pollfd, 2> watched{pollfd{signalDescriptor, POLLIN, 0},
                                pollfd{wakeDescriptor, POLLIN, 0}};
  for (;;) {
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (watched[1].revents != 0)
      break;
    signalfd_siginfo info{};
    if (::read(signalDescriptor, &info, sizeof info) != sizeof info)
      continue;
    // Only the first counts: a second Ctrl+C while the batch in flight is
    // finished changes nothing, the run is stopping already.
    if (m_received == 0)
      m_received = static_cast<int>(info.ssi_signo);
    m_source.request_stop();
  }
  ::close(signalDescriptor);
}

int StopSignals::finish() {
  if (!m_listener.joinable())
    return m_received;
  const std::uint64_t one = 1;
  static_cast<void>(::write(m_wake, &one, sizeof one));
  m_listener.join();
  ::close(m_wake);
  m_wake = -1;
  pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
  return m_received;
}

} // namespace quillmere::cli
