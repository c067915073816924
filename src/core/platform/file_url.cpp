/*
 * Derives locations from an absolute path by editing its text alone; the file system is never
 * asked, so links, "." and ".." stay as written. fromPath is the checked way in, while the
 * deriving methods call the private constructor, which checks nothing, and so must keep the path
 * absolute themselves.
 */
#include "core/platform/file_url.h"

namespace quillmere {

namespace {

constexpr std::string_view kSeparator = "/";

// Index just past the last slash: 3 for "/a/b", 1 for "/a" and for "/", where the name is empty.
std::size_t nameStart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

std::optional<FileURL> FileURL::fromPath(std::string path) {
  if (path.empty() || path.front() != '/')
    return std::nullopt;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return FileURL(std::move(path));
}

std::string_view FileURL::lastPathComponent() const {
  return std::string_view(m_path).substr(nameStart(m_path));
}

std::string_view pathExtensionOfName(std::string_view name) {
  const auto dot = name.rfind('.');
  // A leading period marks a hidden name, not an extension separator.
  if (dot == std::string_view::npos || dot == 0)
    return {};
  return name.substr(dot + 1);
}

std::string_view baseNameOfName(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return name;
  return name.substr(0, dot);
}

std::string_view FileURL::pathExtension() const {
  return pathExtensionOfName(lastPathComponent());
}

FileURL FileURL::deletingPathExtension() const {
  const auto name = lastPathComponent();
  const auto base = baseNameOfName(name);
  // Equal lengths mean that nothing was cut. Only the last name is searched, so "/a.b/c" stays
  // whole and "/a.b/c.tar.gz" becomes "/a.b/c.tar".
  if (base.size() == name.size())
    return *this;
  return FileURL(m_path.substr(0, nameStart(m_path) + base.size()));
}

FileURL FileURL::appendingPathExtension(std::string_view extension) const {
  std::string path = m_path;
  path += '.';
  path += extension;
  return FileURL(std::move(path));
}

FileURL FileURL::appendingPathComponent(std::string_view relativePath) const {
  // Leading slashes go first, so that an absolute-looking argument still lands below this
  // location.
  while (!relativePath.empty() && relativePath.front() == '/')
    relativePath.remove_prefix(1);
  std::string path = m_path;
  if (path != kSeparator)
    path += kSeparator;
  path += relativePath;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return FileURL(std::move(path));
}

FileURL FileURL::deletingLastPathComponent() const {
  const auto start = nameStart(m_path);
  // "/" and "/a" both start their name at 1 and give "/"; cutting before the slash would leave an
  // empty path.
  if (start <= 1)
    return FileURL(std::string(kSeparator));
  return FileURL(m_path.substr(0, start - 1));
}

} // namespace quillmere
