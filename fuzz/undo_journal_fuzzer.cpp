// Any bytes read as an undo file give the changes or the damaged-file error,
// never a crash, a hang or a leak; what is read writes back to the same bytes'
// meaning, and names only absolute, plain paths.
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/undo_journal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void violated(const char* what, std::size_t size) {
  std::fprintf(stderr, "property violated: %s for an input of %zu bytes\n", what, size);
  std::abort();
}

bool isPlain(const std::string& path) {
  return path.starts_with('/') && path.find("/./") == std::string::npos &&
         path.find("/../") == std::string::npos && !path.ends_with("/..") &&
         !path.ends_with("/.") && path.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmere;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto changes = parseUndoJournal(input);
  if (!changes) {
    if (changes.error().code != make_error_code(SidecarErrc::damagedUndoFile))
      violated("a refusal other than the damaged-file error", size);
    return 0;
  }
  for (const SidecarChange& change : *changes)
    if (!isPlain(change.rawFile.path()) || !isPlain(change.sidecar.path()))
      violated("a path that is not absolute and plain", size);
  const std::string rewritten = undoJournalHeader() + undoJournalBlock(*changes);
  const auto again = parseUndoJournal(rewritten);
  if (!again || *again != *changes)
    violated("the changes read do not survive being written again", size);
  return 0;
}
