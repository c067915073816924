#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

/// An absolute location in the file system, owning the raw bytes of its path.
///
/// Linux names are byte strings: a FileURL keeps them exactly as the file
/// system gave them, valid UTF-8 or not, so that an entry can always be found
/// again and a sidecar written beside it. Two FileURLs are equal when their
/// path bytes are equal. The path never ends in a separator, except for "/".
class FileURL {
public:
  /// Returns none unless \p path is absolute (begins with "/"). Trailing
  /// separators are dropped; nothing else is resolved or normalised.
  [[nodiscard]] static std::optional<FileURL> fromPath(std::string path);

  /// The path as plain text (the bytes, not percent-encoded).
  [[nodiscard]] const std::string& path() const { return m_path; }

  /// Always true: this type only stands for file locations. Locations of other
  /// schemes are refused before a FileURL is made.
  [[nodiscard]] static constexpr bool isFileURL() { return true; }

  /// The entry's own name; empty for "/". A view into this FileURL's bytes.
  [[nodiscard]] std::string_view lastPathComponent() const;

  /// The text after the last period of the name, where that period is not the
  /// name's first character; empty otherwise. A view into this FileURL's bytes.
  [[nodiscard]] std::string_view pathExtension() const;

  /// This location without its extension (and its period); unchanged when the
  /// name has no extension.
  [[nodiscard]] FileURL deletingPathExtension() const;

  /// This location with "." and \p extension appended to its name.
  [[nodiscard]] FileURL appendingPathExtension(std::string_view extension) const;

  /// This location with \p relativePath appended as further components.
  [[nodiscard]] FileURL appendingPathComponent(std::string_view relativePath) const;

  /// The folder that holds this entry; "/" for "/".
  [[nodiscard]] FileURL deletingLastPathComponent() const;

  friend bool operator==(const FileURL&, const FileURL&) = default;

private:
  explicit FileURL(std::string path) : m_path(std::move(path)) {}

  std::string m_path;
};

/// The extension rule on a bare name: text after the last period that is not
/// the first character; empty otherwise.
[[nodiscard]] std::string_view pathExtensionOfName(std::string_view name);

/// The name without its extension, by the same rule.
[[nodiscard]] std::string_view baseNameOfName(std::string_view name);

} // namespace quillmere

template <> struct std::hash<quillmere::FileURL> {
  std::size_t operator()(const quillmere::FileURL& url) const noexcept {
    return std::hash<std::string>{}(url.path());
  }
};
