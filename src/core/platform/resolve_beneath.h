#pragma once

#include "core/platform/file_descriptor.h"
#include "core/platform/file_error.h"
#include "core/platform/file_system.h"
#include "core/platform/file_url.h"

#include <expected>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quillmere {

// Names inside a folder the user chose are resolved against the folder's open
// descriptor, so that a symbolic link is followed only while it lands beneath
// that folder. Whether a place lies beneath it is decided by the kernel
// (openat2 with RESOLVE_BENEATH) or by the identities of the folders above the
// place, never by comparing path text.

/// A folder the user chose, held open. Names are resolved against the folder
/// that was opened, whatever its path names later.
class ChosenFolder {
public:
  /// Opens \p location, following links (a folder reached through a link is
  /// still the one chosen). Fails with the system's error, ENOTDIR for a file.
  [[nodiscard]] static std::expected<ChosenFolder, Error> open(const FileURL& location);

  [[nodiscard]] int descriptor() const { return m_fd.get(); }
  /// The path it was opened by.
  [[nodiscard]] const FileURL& location() const { return m_location; }
  [[nodiscard]] FileIdentity identity() const { return m_identity; }

private:
  ChosenFolder(FileDescriptor fd, FileURL location, FileIdentity identity)
      : m_fd(std::move(fd)), m_location(std::move(location)), m_identity(identity) {}

  FileDescriptor m_fd;
  FileURL m_location;
  FileIdentity m_identity;
};

/// Whether a link standing at the end of a path is followed.
enum class FinalLink { Follow, Keep };

/// The place a name beneath a chosen folder leads to.
struct ResolvedPlace {
  /// The folder that holds the entry (opened with O_PATH), beneath the chosen one.
  FileDescriptor folder;
  /// The entry's name in that folder; "." when the place is that folder itself.
  std::string name;
  /// The same place as a path, built from the chosen folder's path and the
  /// links' own text, so that the system resolves it as the walk did.
  FileURL location;
  /// Something other than a link stands there. A kept final link counts.
  bool exists = false;
};

/// Follows \p relative (a path relative to \p folder, not absolute) and every
/// link on the way. Fails with FileErrc::leadsOutsideFolder when the place lies
/// outside \p folder (links may pass outside on the way and come back); with
/// ELOOP after 40 links; with ENOENT or ENOTDIR when a folder on the way is
/// missing; and with the system's error when an entry cannot be looked at. A
/// missing last entry is no error: the place is where it would be made. Works
/// in a confined thread: it opens folders only with O_PATH.
[[nodiscard]] std::expected<ResolvedPlace, Error>
resolveBeneath(const ChosenFolder& folder, std::string_view relative,
               FinalLink finalLink = FinalLink::Follow);

/// Whether something stands at \p relative beneath \p folder, links followed;
/// a link that leads nowhere inside counts as nothing. Fails as resolveBeneath,
/// so a link that leads outside is an error, never a yes or a no.
[[nodiscard]] std::expected<bool, Error> existsBeneath(const ChosenFolder& folder,
                                                       std::string_view relative);

/// open(2) of \p relative beneath \p folder with \p flags (O_CLOEXEC is
/// added) and \p mode. A link at the end is followed unless \p flags hold
/// O_NOFOLLOW or O_CREAT | O_EXCL, as open(2) does. Fails with
/// FileErrc::leadsOutsideFolder when a link leads outside, otherwise with the
/// error of resolveBeneath or of the open.
[[nodiscard]] std::expected<FileDescriptor, Error>
openBeneath(const ChosenFolder& folder, std::string_view relative, int flags, mode_t mode = 0);

} // namespace quillmere
