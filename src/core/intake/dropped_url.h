#pragma once

#include "core/platform/file_url.h"

#include <optional>
#include <string>
#include <utility>

namespace quillmere {

/// A location handed over by a drop or the folder panel, of any scheme.
/// Only a file location carries a FileURL; any other keeps its text alone.
class DroppedURL {
public:
  [[nodiscard]] static DroppedURL fileLocation(FileURL url) {
    // The text is taken before the move: argument order is unspecified.
    std::string text(url.path());
    return DroppedURL(std::move(text), std::move(url));
  }
  [[nodiscard]] static DroppedURL otherScheme(std::string text) {
    return DroppedURL(std::move(text), std::nullopt);
  }

  [[nodiscard]] bool isFileURL() const { return m_fileURL.has_value(); }
  /// The file location; none unless isFileURL().
  [[nodiscard]] const std::optional<FileURL>& fileURL() const { return m_fileURL; }
  [[nodiscard]] const std::string& text() const { return m_text; }

private:
  DroppedURL(std::string text, std::optional<FileURL> fileURL)
      : m_text(std::move(text)), m_fileURL(std::move(fileURL)) {}

  std::string m_text;
  std::optional<FileURL> m_fileURL;
};

} // namespace quillmere
