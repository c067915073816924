#pragma once

#include "core/intake/intake_platform.h"
#include "core/platform/file_error.h"

#include <cerrno>
#include <map>
#include <string>

namespace quillmere {

/// An intake platform that answers from a table and counts every grant, so
/// that tests can prove each given grant is given back exactly once.
class CountingIntakePlatform final : public IntakePlatform {
public:
  enum class Kind { Folder, File, Package, NoDirectoryKey, Unreadable };

  void add(const std::string& path, Kind kind) { m_kinds[path] = kind; }
  void setGrantsGiven(bool given) { m_grantsGiven = given; }

  std::expected<ResourceValues, Error> resourceValues(const FileURL& url) override {
    const auto found = m_kinds.find(url.path());
    const Kind kind = found == m_kinds.end() ? Kind::Unreadable : found->second;
    switch (kind) {
    case Kind::Folder:
      return ResourceValues{true, false};
    case Kind::File:
      return ResourceValues{false, false};
    case Kind::Package:
      return ResourceValues{true, true};
    case Kind::NoDirectoryKey:
      return ResourceValues{std::nullopt, std::nullopt};
    case Kind::Unreadable:
      break;
    }
    return std::unexpected(posixError(ENOENT));
  }

  bool startAccessingSecurityScopedResource(const FileURL& url) override {
    ++startCalls;
    if (m_grantsGiven) {
      ++held[url.path()];
      if (heldOutside) {
        ++*heldOutside;
      }
    }
    return m_grantsGiven;
  }

  void stopAccessingSecurityScopedResource(const FileURL& url) override {
    ++stopCalls;
    --held[url.path()];
    if (heldOutside) {
      --*heldOutside;
    }
  }

  /// Grants given and not yet given back, over all locations.
  [[nodiscard]] int heldTotal() const {
    int total = 0;
    for (const auto& [path, count] : held) {
      total += count;
    }
    return total;
  }
  [[nodiscard]] int heldFor(const std::string& path) const {
    const auto found = held.find(path);
    return found == held.end() ? 0 : found->second;
  }

  int startCalls = 0;
  int stopCalls = 0;
  std::map<std::string, int> held;
  /// Also counts held grants here, to be read after the platform is gone.
  int* heldOutside = nullptr;

private:
  std::map<std::string, Kind> m_kinds;
  bool m_grantsGiven = true;
};

} // namespace quillmere
