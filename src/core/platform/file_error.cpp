#include "core/platform/file_error.h"

#include <cerrno>
#include <string>

namespace quillmere {

namespace {

class FileCategory final : public std::error_category {
public:
  [[nodiscard]] const char* name() const noexcept override { return "File"; }

  [[nodiscard]] std::string message(int code) const override {
    if (code == static_cast<int>(FileErrc::corruptFile))
      return "The file could not be read because its content is not in the expected format.";
    return "Unknown file error " + std::to_string(code) + ".";
  }
};

} // namespace

const std::error_category& fileCategory() {
  static const FileCategory category;
  return category;
}

std::error_code make_error_code(FileErrc code) {
  return {static_cast<int>(code), fileCategory()};
}

Error posixError(int errorNumber) {
  return Error(std::error_code(errorNumber, std::generic_category()));
}

Error corruptFileError() {
  return Error(FileErrc::corruptFile);
}

bool isOutOfSpace(const Error& error) {
  return error.code == std::errc::no_space_on_device ||
         error.code == std::error_code(EDQUOT, std::generic_category());
}

} // namespace quillmere
