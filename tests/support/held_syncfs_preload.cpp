// Preloaded into quillmere-cli by tests that interrupt a rating run at a moment
// of their choosing: while the file named by QUILLMERE_TEST_SYNCFS_HOLD exists,
// every syncfs waits (a minute at most) before it flushes. A run is then held
// with its first batch staged and not yet in place.
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

extern "C" int syncfs(int fd) {
  using Syncfs = int (*)(int);
  static const auto real = reinterpret_cast<Syncfs>(::dlsym(RTLD_NEXT, "syncfs"));
  if (const char* hold = std::getenv("QUILLMERE_TEST_SYNCFS_HOLD")) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (::access(hold, F_OK) == 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return real(fd);
}
