// Writes a rating workload: COUNT RAW placeholders with a sidecar of 2-4 KB in
// the style of a RAW processor's (rated 1) under FOLDER/existing, COUNT
// without a sidecar under FOLDER/new, and under FOLDER/both COUNT with the
// same NAME.xmp plus the NAME.EXT.xmp that darktable keeps (1-4 KB, rated 1).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Returns one attribute on its own line, indented to sit inside a start tag that the caller has
// left open. The value goes in verbatim, with no XML escaping, so callers must pass text without
// quotes, ampersands or angle brackets.
std::string attribute(const char* name, const std::string& value) {
  return std::string("   ") + name + "=\"" + value + "\"\n";
}

// Each sidecar differs a little in its settings and history, as real ones do.
std::string sidecarDocument(int index) {
  // The rdf:Description start tag stays open after the namespace declarations, so the calls below
  // can append attributes to it. Any prefix used further down, in attributes or elements, has to
  // be declared here or the document stops being well-formed.
  std::string document = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 6.0.0\">\n"
                         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                         "  <rdf:Description rdf:about=\"\"\n"
                         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                         "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
                         "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
                         "    xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\"\n"
                         "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
                         "    xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\"\n"
                         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                         "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n";
  document += attribute("xmp:ModifyDate", "2024-05-01T10:" + std::to_string(index % 60) + ":00");
  document += attribute("xmp:CreateDate", "2024-05-01T09:12:33.41");
  document += attribute("xmp:Rating", "1");
  document += attribute("tiff:Make", "Canon");
  document += attribute("tiff:Model", "Canon EOS R5");
  document += attribute("exif:ExposureTime", "1/250");
  document += attribute("exif:FNumber", "28/10");
  // Doubles from 100 up to 3200 and then starts over: index 8 gives 100 << 2, which is 400.
  document += attribute("exif:ISOSpeedRatings", std::to_string(100 << (index % 6)));
  document += attribute("aux:Lens", "RF24-70mm F2.8 L IS USM");
  document += attribute("xmpMM:DocumentID", "xmp.did:" + std::to_string(1000000 + index));
  const char* settings[] = {"Version",
                            "ProcessVersion",
                            "WhiteBalance",
                            "Temperature",
                            "Tint",
                            "Exposure2012",
                            "Contrast2012",
                            "Highlights2012",
                            "Shadows2012",
                            "Whites2012",
                            "Blacks2012",
                            "Texture",
                            "Clarity2012",
                            "Dehaze",
                            "Vibrance",
                            "Saturation",
                            "Sharpness",
                            "LuminanceSmoothing",
                            "ColorNoiseReduction",
                            "LensProfileEnable",
                            "AutoLateralCA",
                            "HasSettings",
                            "HasCrop",
                            "AlreadyApplied"};
  // Between 10 and 24 settings, depending on the index. The upper end is exactly the length of the
  // array above, so removing a name or widening the range would read past its end.
  const int settingCount = 10 + index % 15;
  // Values stay within 0 to 99 and shift with both the file and the setting: index 3 and i 2 give
  // (21 + 26) % 100 = 47.
  for (int i = 0; i < settingCount; ++i)
    document += attribute((std::string("crs:") + settings[i]).c_str(),
                          std::to_string((index * 7 + i * 13) % 100));
  // The closing bracket here ends the rdf:Description start tag; from this point on only child
  // elements may be appended, no more attributes.
  document += "   crs:ToneCurveName2012=\"Linear\">\n"
              "   <xmpMM:History>\n    <rdf:Seq>\n";
  // Three to ten history events. Because that is below 100, index * 100 + i gives no two events
  // the same instance ID, even across files: index 12 has seven events, 1200 to 1206, and index 13
  // begins at 1300.
  const int events = 3 + index % 8;
  for (int i = 0; i < events; ++i)
    document += "     <rdf:li stEvt:action=\"saved\" stEvt:instanceID=\"xmp.iid:" +
                std::to_string(index * 100 + i) +
                "\" stEvt:when=\"2024-05-02T08:00:00\" "
                "stEvt:softwareAgent=\"A RAW processor 13.2\" stEvt:changed=\"/metadata\"/>\n";
  document += "    </rdf:Seq>\n   </xmpMM:History>\n"
              "   <crs:ToneCurvePV2012>\n    <rdf:Seq>\n     <rdf:li>0, 0</rdf:li>\n"
              "     <rdf:li>255, 255</rdf:li>\n    </rdf:Seq>\n   </crs:ToneCurvePV2012>\n"
              "   <dc:subject>\n    <rdf:Bag>\n     <rdf:li>shoot</rdf:li>\n    </rdf:Bag>\n"
              "   </dc:subject>\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  return document;
}

// darktable's sidecar after import and a few edits: its history holds one
// entry per module used, with the module's parameters hex-encoded.
std::string darktableDocument(int index, const std::string& rawName) {
  // The attributes that vary by file are the RAW name, the import timestamp and history_end. The
  // last is index % 9 and must equal the number of history entries written below.
  std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
      "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
      "   exif:DateTimeOriginal=\"2024:05:01 10:12:33.000\"\n"
      "   xmp:Rating=\"1\"\n"
      "   xmpMM:DerivedFrom=\"" +
      rawName +
      "\"\n"
      "   darktable:import_timestamp=\"" +
      std::to_string(63850000000000000LL + index) +
      "\"\n"
      "   darktable:change_timestamp=\"-1\"\n"
      "   darktable:export_timestamp=\"-1\"\n"
      "   darktable:print_timestamp=\"-1\"\n"
      "   darktable:xmp_version=\"5\"\n"
      "   darktable:raw_params=\"0\"\n"
      "   darktable:auto_presets_applied=\"1\"\n"
      "   darktable:history_end=\"" +
      std::to_string(index % 9) +
      "\"\n"
      "   darktable:iop_order_version=\"4\">\n"
      "   <darktable:masks_history>\n    <rdf:Seq/>\n   </darktable:masks_history>\n"
      "   <darktable:history>\n    <rdf:Seq>\n";
  const char* modules[] = {"rawprepare", "temperature", "highlights", "demosaic",
                           "exposure",   "colorin",     "filmicrgb",  "colorout"};
  // The same index % 9 as history_end above; change both together. Indexes 0, 9, 18 and so on get
  // an empty history, and the longest has eight entries, one for each module.
  const int entries = index % 9;
  for (int i = 0; i < entries; ++i) {
    std::string params;
    // Yields 24 to 63 hex digits, counting upwards cyclically from a start that depends on file
    // and entry. Index 6 and i 2 give 24 + 8 = 32 digits beginning at 200 % 16 = 8, so
    // "89abcdef0123" and onwards.
    for (int k = 0; k < 24 + (index + i) % 40; ++k)
      params += "0123456789abcdef"[(index * 31 + i * 7 + k) % 16];
    document += "     <rdf:li\n"
                "      darktable:num=\"" +
                std::to_string(i) +
                "\"\n"
                "      darktable:operation=\"" +
                modules[i % 8] +
                "\"\n"
                "      darktable:enabled=\"1\"\n"
                "      darktable:modversion=\"2\"\n"
                "      darktable:params=\"" +
                params +
                "\"\n"
                "      darktable:multi_name=\"\"\n"
                "      darktable:multi_priority=\"0\"\n"
                "      darktable:blendop_version=\"13\"\n"
                "      darktable:blendop_params=\"gz11eJxjYIAACQYYOOHEgAZY8IgDAB/sA3E=\"/>\n";
  }
  document += "    </rdf:Seq>\n   </darktable:history>\n  </rdf:Description>\n"
              " </rdf:RDF>\n</x:xmpmeta>\n";
  return document;
}

// Replaces a file that already exists. Binary mode keeps the newlines as they are on every
// platform, and the temporary stream flushes and closes at the end of the statement. Its state is
// not checked, so a failed write passes without a message.
void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Pads to at least five digits: 42 becomes IMG_00042, while 123456 keeps all six. The longest int
// still fits the buffer.
std::string rawName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%05d", index);
  return name;
}

} // namespace

// Contents depend on the index alone, so a second run with the same arguments writes identical
// files. Nothing is deleted, though: sidecars that a rating run has since added under new stay
// there, as do files beyond a smaller COUNT. Start from an empty folder when the starting state
// matters.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER COUNT\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  // Text that is not a number becomes 0, which leaves just the three folders, with no files added.
  const int count = std::atoi(argv[2]);
  fs::create_directories(folder / "existing");
  fs::create_directories(folder / "new");
  fs::create_directories(folder / "both");
  // Six files per pass, three of them RAW placeholders, so a COUNT of 1000 writes 6000 files.
  for (int i = 0; i < count; ++i) {
    writeFile(folder / "existing" / (rawName(i) + ".CR2"), "raw");
    writeFile(folder / "existing" / (rawName(i) + ".xmp"), sidecarDocument(i));
    writeFile(folder / "new" / (rawName(i) + ".NEF"), "raw");
    writeFile(folder / "both" / (rawName(i) + ".CR2"), "raw");
    // The same document as under existing, so the two folders differ only in the second sidecar.
    writeFile(folder / "both" / (rawName(i) + ".xmp"), sidecarDocument(i));
    // Keeps the RAW extension in the sidecar's name, so IMG_00007.CR2.xmp can lie beside
    // IMG_00007.xmp without overwriting it.
    writeFile(folder / "both" / (rawName(i) + ".CR2.xmp"), darktableDocument(i, rawName(i) + ".CR2"));
  }
  return 0;
}
