// Name keys must never crash, must be NFC, and must not depend on whether a
// name was stored composed or decomposed. The input is also split into RAW
// names and one select, whose candidates are checked against a plain search.
#include "name_key_properties.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto violation = quillmere::testing_support::nameKeyViolation(input);
  if (!violation.empty()) {
    std::fprintf(stderr, "property violated: %s for an input of %zu bytes\n", violation.c_str(),
                 size);
    std::abort();
  }
  return 0;
}
