#pragma once

#include "core/platform/error.h"
#include "core/sidecar/sidecar_location.h"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

/// The sidecars of folders as they are spelled on disk, so that a RAW file
/// whose sidecar is NAME.XMP has it updated instead of gaining a NAME.xmp
/// beside it (two files that collide once copied to a card, a Mac or a Windows
/// computer). Each folder is listed once, on its first lookup, and answers
/// from that listing until forget().
class SidecarSpellings {
public:
  /// The sidecar \p target is to be written to: \p target itself where a file
  /// of exactly its name is listed, where none differs from it only in the
  /// letter case of the extension "xmp", or where it is one that is only
  /// updated (NAME.EXT.xmp); otherwise the one file that differs that way
  /// (NAME.XMP, NAME.Xmp), whose spelling is kept. Fails with
  /// SidecarErrc::caseVariants, naming them, where two or more do. A folder
  /// that cannot be listed leaves \p target as it is.
  [[nodiscard]] std::expected<SidecarTarget, Error> resolve(const SidecarTarget& target);

  /// False when the listing of \p sidecar's folder holds no file of its name
  /// in any letter case of the extension: nothing stands there, and no look
  /// is needed to tell. True otherwise, and where the folder cannot be listed.
  [[nodiscard]] bool mayExist(const FileURL& sidecar);

  /// Drops every listing, so that the next lookups see the folders anew.
  void forget() { m_folders.clear(); }

private:
  // Per base name, the names of a folder's files with the extension "xmp" in
  // any letter case; none where the folder could not be listed.
  using Spellings = std::map<std::string, std::vector<std::string>, std::less<>>;
  const std::optional<Spellings>& listing(const FileURL& folder);

  std::map<std::string, std::optional<Spellings>, std::less<>> m_folders;
};

} // namespace quillmere
