// Any bytes read as a select give a rating or the corrupt-file error, the same
// every time, and never a crash, a hang or a leak: the reader's own walks of
// JPEG, PNG and TIFF, libheif, zlib and expat all see the input.
#include "select_rating_properties.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto violation = quillmere::testing_support::selectRatingViolation(input);
  if (!violation.empty()) {
    std::fprintf(stderr, "property violated: %s for an input of %zu bytes\n", violation.c_str(),
                 size);
    std::abort();
  }
  return 0;
}
