#pragma once

#include <cerrno>
#include <cstddef>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <thread>
#include <utility>

namespace quillmere::testing_support {

/// Runs \p work on a new thread and waits for it. Confinement and system call
/// filters bind a thread for the rest of its life, so each case that sets one
/// gets a thread of its own and leaves the test's thread as it was.
/// GoogleTest's EXPECT_ macros work there; an ASSERT_ ends only \p work.
template <typename Work> void inFreshThread(Work&& work) {
  std::thread thread(std::forward<Work>(work));
  thread.join();
}

/// On the calling thread (and the threads it starts afterwards): makes the
/// system call \p number fail with \p errorNumber without reaching the kernel,
/// as on a kernel that lacks it or a container that filters it. Returns false
/// when the filter cannot be installed.
[[nodiscard]] inline bool refuseSystemCall(long number, int errorNumber) {
#if defined(__x86_64__)
  constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO | (static_cast<unsigned>(errorNumber) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
  static_cast<void>(number);
  static_cast<void>(errorNumber);
  return false;
#endif
}

} // namespace quillmere::testing_support
