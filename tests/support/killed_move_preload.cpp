// Preloaded into quillmere-cli by tests that cut a rating run short in the
// middle of putting its sidecars in place: once the number of files named by
// QUILLMERE_TEST_KILL_AFTER_MOVES has been moved into place (by rename, the
// no-replace rename or link), the process kills itself with SIGKILL, as a
// power cut or `kill -9` would at that moment, on any file system.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>

namespace {

std::atomic<long> g_moves{0};

long movesAllowed() {
  static const long allowed = [] {
    const char* text = std::getenv("QUILLMERE_TEST_KILL_AFTER_MOVES");
    return text != nullptr ? std::atol(text) : -1L;
  }();
  return allowed;
}

int counted(int result) {
  if (result == 0 && movesAllowed() >= 0 && ++g_moves >= movesAllowed())
    std::raise(SIGKILL);
  return result;
}

template <typename Function> Function real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto call = real<int (*)(const char*, const char*)>("rename");
  return counted(call(from, to));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
  static const auto call =
      real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return counted(call(fromFolder, from, toFolder, to, flags));
}

extern "C" int link(const char* from, const char* to) {
  static const auto call = real<int (*)(const char*, const char*)>("link");
  return counted(call(from, to));
}
