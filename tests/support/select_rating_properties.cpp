/*
 * Stores the given bytes in a temporary file, reads its rating twice and returns a description of
 * the first broken rule, or an empty string. Every call truncates and reuses the same file, so two
 * calls at once in one process would overwrite each other's bytes.
 */
#include "select_rating_properties.h"

#include "core/metadata/select_rating.h"
#include "core/platform/file_error.h"
#include "temp_tree.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quillmere::testing_support {

namespace {

// One file per process, removed when the process ends.
const std::string& selectPath() {
  static const std::string path = [] {
    std::string made = (memoryBackedTempDirectory() / "quillmere-select-XXXXXX").string();
    const int file = ::mkstemp(made.data());
    if (file >= 0)
      ::close(file);
    std::atexit([] { ::unlink(selectPath().c_str()); });
    return made;
  }();
  return path;
}

bool writeSelect(std::string_view bytes) {
  const int file = ::open(selectPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (file < 0)
    return false;
  std::size_t done = 0;
  // A write may take fewer bytes than asked, so the loop goes on from done. A result of zero or
  // less ends it, and the final size comparison then reports the failure.
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(file, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0)
      break;
    done += static_cast<std::size_t>(wrote);
  }
  return ::close(file) == 0 && done == bytes.size();
}

std::string describe(const std::expected<SelectRating, Error>& rating) {
  if (!rating)
    return "error \"" + rating.error().message + "\"";
  return "rating " + std::to_string(rating->value());
}

} // namespace

std::string selectRatingViolation(std::string_view bytes) {
  if (!writeSelect(bytes))
    return "the select could not be written to " + selectPath();
  const auto location = FileURL::fromPath(selectPath());
  if (!location)
    return "no absolute path for the select";
  const auto first = readSelectRating(*location);
  // Arbitrary bytes may count as corrupt, but any other error means that reading itself went
  // wrong.
  if (!first && first.error() != corruptFileError())
    return "unexpected failure: " + describe(first);
  if (first && (first->value() < -1 || first->value() > 5))
    return "rating out of range: " + describe(first);
  // Comparing the two expected objects covers both outcomes: equal ratings or equal errors.
  const auto second = readSelectRating(*location);
  if (second != first)
    return "read twice: " + describe(first) + ", then " + describe(second);
  return {};
}

} // namespace quillmere::testing_support
