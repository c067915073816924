#include "core/platform/file_error.h"

#include <system_error>

namespace quillmere {

FileError posixError(int errorNumber) {
  return FileError{"POSIX", errorNumber, std::generic_category().message(errorNumber)};
}

} // namespace quillmere
