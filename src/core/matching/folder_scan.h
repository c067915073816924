#pragma once

#include "core/matching/raw_file_list.h"
#include "core/platform/error.h"
#include "core/platform/file_url.h"
#include "core/platform/walk_control.h"

#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere {

/// The selects directly inside \p selectsFolder (subfolders are not entered,
/// hidden entries are left out), in no particular order. Fails with the
/// system's error (std::generic_category) only when the folder itself cannot
/// be listed.
[[nodiscard]] std::expected<std::vector<FileURL>, Error> scanSelects(const FileURL& selectsFolder);

/// The RAW entries at every depth below \p rawFolder whose name \p keep
/// accepts, in no fixed order (the tree is walked on walkThreadCount()
/// threads) and in compact form, for a library of a million entries. \p keep
/// is called on the walking threads, several at once. Never fails: unreadable
/// parts of the tree, or the whole of it, give no entries.
[[nodiscard]] RawFileList scanRawFileList(const FileURL& rawFolder,
                                          const std::function<bool(std::string_view name)>& keep);

/// scanRawFileList that can be stopped and tells how far the walk has come;
/// nothing when \p control stopped it before the tree was read to its end.
[[nodiscard]] std::optional<RawFileList>
scanRawFileList(const FileURL& rawFolder, const std::function<bool(std::string_view name)>& keep,
                const WalkControl& control);

} // namespace quillmere
