#pragma once

// A selects folder rated by real programs: exiftool writes each select's own
// rating (heif-enc makes the HEIC first), the way a fast viewer leaves them,
// beside RAW files they match. Shared by the workspace and command-line tests
// of the whole flow.
#include "support/picture_bytes.h"
#include "support/temp_folder.h"

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace quillmere::testing_support {

struct ToolOutput {
  int status = -1;
  std::string text;
};

inline ToolOutput runTool(const std::string& command) {
  ToolOutput output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe)
    return output;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
    output.text.append(buffer.data(), n);
  output.status = ::pclose(pipe.release());
  return output;
}

/// One select, the exiftool arguments that rate it, and the RAW file it finds.
struct RatedSelect {
  const char* name;
  const char* base;
  const char* exiftoolArguments;
};

// IMG_0001: two selects, 5 in XMP and 3 in the PNG's EXIF: the higher wins.
// IMG_0002: a TIFF whose XMP (2) and EXIF (4) disagree: XMP wins, and the
//           sidecar's 3 is kept. IMG_0003: rating 0 is none: chosen stars.
// IMG_0004: one select rejected, its sibling rated 5: left alone.
// IMG_0005: a damaged select: chosen stars. IMG_0006: a HEIC rated 4.
inline constexpr std::array<RatedSelect, 8> kRatedSelects = {{
    {"IMG_0001-Edit.jpg", "jpg", "-XMP-xmp:Rating=5"},
    {"IMG_0001 (2).png", "png", "-IFD0:Rating=3"},
    {"IMG_0002.tif", "tif", "-XMP-xmp:Rating=2\n-IFD0:Rating=4"},
    {"IMG_0003.jpg", "jpg", "-XMP-xmp:Rating=0"},
    {"IMG_0004.jpg", "jpg", "-XMP-xmp:Rating=-1"},
    {"IMG_0004-Edit.jpg", "jpg", "-XMP-xmp:Rating=5"},
    {"IMG_0006.heic", "heic", "-XMP-xmp:Rating=4"},
    {"IMG_0007.jpg", "jpg", ""},
}};

/// A sidecar holding \p rating, as another program left it.
inline std::string sidecarWithRating(std::string_view rating) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
         "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"" +
         std::string(rating) + "\"/></rdf:RDF></x:xmpmeta>";
}

/// Writes "selects/" (the rated selects, a damaged IMG_0005.jpg) and "raw/"
/// (IMG_0001.CR2 to IMG_0007.CR2, IMG_0002.xmp rated 3) into \p folder.
/// Returns what went wrong, or an empty text.
inline std::string makeRatedSelects(const TempFolder& folder) {
  if (runTool("exiftool -ver >/dev/null 2>&1").status != 0)
    return "exiftool is not installed";
  if (runTool("command -v heif-enc >/dev/null 2>&1").status != 0)
    return "heif-enc (libheif-examples) is not installed";
  folder.write("base/base.jpg", minimalJpeg());
  folder.write("base/base.png", minimalPng());
  folder.write("base/base.tif", minimalTiff());
  const std::string root = folder.path().string();
  if (runTool("heif-enc -q 50 -o '" + root + "/base/base.heic' '" + root +
              "/base/base.png' >/dev/null 2>&1")
          .status != 0)
    return "heif-enc could not make a HEIC file";
  std::ostringstream arguments;
  for (const RatedSelect& select : kRatedSelects) {
    arguments << "-o\n" << root << "/selects/" << select.name << "\n";
    if (*select.exiftoolArguments != '\0')
      arguments << select.exiftoolArguments << "\n";
    else
      arguments << "-Software=none\n";
    arguments << root << "/base/base." << select.base << "\n-execute\n";
  }
  folder.write("selects/.keep", "");
  folder.write("base/arguments.txt", arguments.str());
  const ToolOutput written = runTool("exiftool -q -@ '" + root + "/base/arguments.txt' 2>&1");
  if (written.status != 0)
    return "exiftool could not write the selects: " + written.text;
  // Cut off inside its XMP segment: damaged, so it carries no rating.
  const std::string damaged = minimalJpeg(jpegXmpSegment(xmpPacket("5")));
  folder.write("selects/IMG_0005.jpg", damaged.substr(0, 60));
  for (const char* raw : {"IMG_0001", "IMG_0002", "IMG_0003", "IMG_0004", "IMG_0005", "IMG_0006",
                          "IMG_0007"})
    folder.write(std::string("raw/") + raw + ".CR2", "raw");
  folder.write("raw/IMG_0002.xmp", sidecarWithRating("3"));
  return {};
}

/// "NAME<TAB>rating" for every sidecar in \p folder, as exiftool reads them.
inline std::string sidecarRatingsByExiftool(const std::string& folder) {
  return runTool("cd '" + folder + "' && exiftool -q -f -T -FileName -XMP-xmp:Rating -ext xmp . "
                 "2>&1 | sort")
      .text;
}

} // namespace quillmere::testing_support
