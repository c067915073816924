// Feeds arbitrary documents to the sidecar update and checks its promises:
// only the rating changes, the result parses, and a second run is a no-op.
#include "sidecar_update_properties.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto violation = quillmere::testing_support::sidecarUpdateViolationForInput(input);
  if (!violation.empty()) {
    std::fprintf(stderr, "property violated: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}
