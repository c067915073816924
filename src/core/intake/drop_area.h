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
/// For a web link, or anything else that did not come from a file manager.
#if defined(__APPLE__)
inline constexpr const char* kDropFromFileManagerMessage = "Please drop a folder from Finder.";
#else
inline constexpr const char* kDropFromFileManagerMessage =
    "Please drop a folder from your file manager.";
#endif
inline constexpr const char* kChooseFolderMessage =
    "Please choose a folder, rather than a file or app.";
/// For a location a file manager shows that is no folder on this computer's
/// disks: the trash, recent files, a network share that is not mounted.
inline constexpr const char* kNotOnThisComputerMessage =
    "Please choose a folder on this computer's disks, not one in the trash or on a network "
    "location.";
/// For more folders handed over at once than the window has areas.
inline constexpr const char* kOneFolderPerAreaMessage =
    "Please choose one selects folder and one RAW folder.";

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
  /// Folders were handed over for both areas together, more than there are
  /// areas, so none is taken: sets "Please choose one selects folder and one
  /// RAW folder." and changes nothing else.
  void refuseSurplusFolders() { dropError = kOneFolderPerAreaMessage; }
  /// A drop whose source offers no action the area could answer it with, so
  /// taking it would tell the source something untrue: sets the message for
  /// anything that did not come from a file manager and changes nothing else.
  void refuseUnansweredDrop() { dropError = kDropFromFileManagerMessage; }
  /// A drag carrying URLs entered (true) or left (false) the area.
  void reportHover(bool targeted) { isTargeted = targeted; }
  /// Gives back the held grant, if any; the area leaves the screen.
  void releaseScopedFolder(IntakePlatform& platform);
};

} // namespace quillmere
