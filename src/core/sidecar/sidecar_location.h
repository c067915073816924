#pragma once

#include "core/platform/file_url.h"

#include <array>
#include <cstddef>

namespace quillmere {

/// The sidecar of \p rawFile: same folder, last extension replaced by a
/// lower-case "xmp" (trip.day2.NEF gives trip.day2.xmp). Looks at no file.
[[nodiscard]] FileURL sidecarLocation(const FileURL& rawFile);

/// The sidecar that darktable and digiKam keep for \p rawFile: its whole name,
/// case as given, plus ".xmp" (DSC_0001.NEF gives DSC_0001.NEF.xmp). Looks at
/// no file.
[[nodiscard]] FileURL fullNameSidecarLocation(const FileURL& rawFile);

/// One sidecar that a RAW file's rating goes to.
struct SidecarTarget {
  FileURL sidecar;
  /// False for a sidecar that only other programs create: it is updated where
  /// it exists and never created.
  bool createdWhenMissing = true;

  friend bool operator==(const SidecarTarget&, const SidecarTarget&) = default;
};

/// How many sidecars a RAW file's rating may go to.
inline constexpr std::size_t kSidecarsPerRawFile = 2;

/// The sidecars of \p rawFile in the order they are written: NAME.xmp, created
/// when missing, then NAME.EXT.xmp, updated only where it exists. Looks at no
/// file.
[[nodiscard]] std::array<SidecarTarget, kSidecarsPerRawFile> sidecarTargets(const FileURL& rawFile);

} // namespace quillmere
