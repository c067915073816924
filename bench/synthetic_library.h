#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The library the in-memory benchmarks pretend to walk: RAW file `number` is
// IMG_<number>.CR3, in folders of kFilesPerFolder.
inline constexpr std::uint32_t kFilesPerFolder = 300;

inline std::string rawName(std::uint32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%07u.CR3", number);
  return name;
}

/// The folder of RAW file \p number, ending in "/".
inline std::string folderOf(std::uint32_t number) {
  return "/photos/" + std::to_string(number / kFilesPerFolder) + "/";
}
