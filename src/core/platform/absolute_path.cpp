/*
 * Makes a path absolute by text alone: a relative argument is put after the working folder, then
 * empty and "." components are dropped. With /w as working folder, "a//./b" becomes "/w/a/b"; ".."
 * components stay.
 */
#include "core/platform/absolute_path.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quillmere {

namespace {

std::string workingFolder() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      return "/";
    // ERANGE means the path did not fit, so the call is repeated with twice the room.
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

} // namespace

std::string absolutePath(std::string_view argument) {
  std::string joined = argument.starts_with('/') ? std::string() : workingFolder();
  joined += '/';
  joined += argument;

  std::string path;
  for (std::size_t start = 0; start <= joined.size();) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos)
      end = joined.size();
    const std::string_view component = std::string_view(joined).substr(start, end - start);
    if (!component.empty() && component != ".") {
      path += '/';
      path += component;
    }
    start = end + 1;
  }
  return path.empty() ? std::string("/") : path;
}

} // namespace quillmere
