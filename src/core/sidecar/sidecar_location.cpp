#include "core/sidecar/sidecar_location.h"

namespace quillmere {

FileURL sidecarLocation(const FileURL& rawFile) {
  return rawFile.deletingPathExtension().appendingPathExtension("xmp");
}

} // namespace quillmere
