#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"

#include <expected>
#include <optional>

namespace quillmere {

/// What one resource query answers about a location; a key the platform
/// cannot answer stays none.
struct ResourceValues {
  std::optional<bool> isDirectory;
  std::optional<bool> isPackage;
};

/// The platform services a drop area needs, injected so that sandboxed and
/// unsandboxed builds, and tests, share one set of acceptance rules.
class IntakePlatform {
public:
  virtual ~IntakePlatform() = default;

  /// Both keys in one query; an error when the location cannot be read at
  /// all, for example because it vanished.
  [[nodiscard]] virtual std::expected<ResourceValues, Error> resourceValues(const FileURL& url) = 0;
  /// Asks for an access grant; false when none was given.
  [[nodiscard]] virtual bool startAccessingSecurityScopedResource(const FileURL& url) = 0;
  /// Gives back one grant given by startAccessingSecurityScopedResource.
  virtual void stopAccessingSecurityScopedResource(const FileURL& url) = 0;
};

/// The unsandboxed desktop: no grants are ever given, and no directory is a
/// package because the file manager shows none as a single document.
class LocalIntakePlatform final : public IntakePlatform {
public:
  /// Fails with the system's error when the location cannot be examined
  /// (missing, no permission).
  [[nodiscard]] std::expected<ResourceValues, Error> resourceValues(const FileURL& url) override;
  /// Always false: there is no sandbox to grant access.
  [[nodiscard]] bool startAccessingSecurityScopedResource(const FileURL& url) override;
  void stopAccessingSecurityScopedResource(const FileURL& url) override;
};

} // namespace quillmere
