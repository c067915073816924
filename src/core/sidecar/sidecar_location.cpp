#include "core/sidecar/sidecar_location.h"

namespace quillmere {

FileURL sidecarLocation(const FileURL& rawFile) {
  return rawFile.deletingPathExtension().appendingPathExtension("xmp");
}

FileURL fullNameSidecarLocation(const FileURL& rawFile) {
  return rawFile.appendingPathExtension("xmp");
}

std::array<SidecarTarget, kSidecarsPerRawFile> sidecarTargets(const FileURL& rawFile) {
  // Programs that keep NAME.EXT.xmp read only that one once they have it, so
  // a rating must reach it too; but creating it would make them skip the
  // NAME.xmp they read on their first import.
  return {SidecarTarget{sidecarLocation(rawFile), true},
          SidecarTarget{fullNameSidecarLocation(rawFile), false}};
}

} // namespace quillmere
