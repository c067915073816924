#pragma once

#include "core/intake/dropped_url.h"
#include "core/intake/intake_platform.h"
#include "core/platform/file_url.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quillmere {

/// The refusal texts a drop area shows under its box.
inline constexpr const char* kDropOneFolderMessage = "Drop one folder at a time.";
/// For anything that is not a local location: a web link, or a share of
/// another machine (smb://, sftp://) that is not mounted.
#if defined(__APPLE__)
inline constexpr const char* kDropFromFileManagerMessage = "Please drop a folder from Finder.";
#else
inline constexpr const char* kDropFromFileManagerMessage =
    "Please drop a folder from your file manager.";
#endif
inline constexpr const char* kChooseFolderMessage =
    "Please choose a folder, rather than a file or app.";

/// The state and rules of one drop area. The first four fields come from the
/// owner on every update; the last three belong to the area on screen.
struct DropArea {
  std::string title;
  std::string placeholder;
  std::optional<FileURL> folder;
  std::function<void(const FileURL&)> onFolderSelected;
  bool isTargeted = false;
  std::optional<std::string> dropError;
  std::optional<FileURL> scopedFolder;

  /// Checks one location; on refusal sets dropError, keeps the held grant and
  /// returns false. On acceptance swaps the held grant, clears dropError and
  /// then calls onFolderSelected with the location as received.
  [[nodiscard]] bool acceptFolder(const DroppedURL& url, IntakePlatform& platform);
  /// Accepts exactly one location; with none or several sets "Drop one folder
  /// at a time." without looking at any of them and returns false.
  [[nodiscard]] bool handleDrop(std::span<const DroppedURL> urls, IntakePlatform& platform);
  /// A drag carrying URLs entered (true) or left (false) the area.
  void reportHover(bool targeted) { isTargeted = targeted; }
  /// Gives back the held grant, if any; the area leaves the screen.
  void releaseScopedFolder(IntakePlatform& platform);
};

} // namespace quillmere
