#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace quillmere {

/// Why an operation failed, in every layer of the core. Callers test `code`
/// by value: against a std::errc for the system's errors, or against the
/// error enum of the layer that raised it (FileErrc, XmlErrc, SidecarErrc);
/// the code's category names that layer. `message` is the text for people,
/// shown as it is.
struct Error {
  std::error_code code;
  std::string message;

  Error() = default;
  /// \p errorCode with its category's own text.
  explicit Error(std::error_code errorCode) : code(errorCode), message(errorCode.message()) {}
  /// \p errorCode with a text of its own, such as one that names a place in a document.
  Error(std::error_code errorCode, std::string text) : code(errorCode), message(std::move(text)) {}

  friend bool operator==(const Error&, const Error&) = default;
};

} // namespace quillmere
