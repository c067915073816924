// A select's own rating, read from pictures that real programs wrote: exiftool
// puts ratings into JPEG, PNG, TIFF and HEIC files (the HEIC made by heif-enc),
// and reads them back, so each case is known to hold what it says. Then the
// files that must not give a rating: damaged, hostile, not pictures at all.
#include "core/metadata/select_rating.h"
#include "core/platform/file_error.h"
#include "select_rating_printer.h"
#include "support/ci.h"
#include "support/picture_bytes.h"
#include "support/rated_selects.h"
#include "support/temp_folder.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quillmere {
namespace {

using namespace testing_support;

// Runs through a shell, so a program that is not installed shows up as a non-zero status.
bool toolRuns(const std::string& command) {
  return runTool(command + " >/dev/null 2>&1").status == 0;
}

// Where a case's rating sits, as exiftool is told to write it, and what
// exiftool reads back from the file it wrote (tag values, "-" for none).
struct Placement {
  const char* name;
  // One argument to a line, since this text goes into an argument file; two tags are therefore
  // joined with a line break, not a space.
  const char* exiftoolArguments;
  // This and the next two are text because they are compared with what exiftool prints.
  const char* xmpRating;
  const char* exifRating;
  const char* exifRatingPercent;
  // What readSelectRating must answer, which can differ from the single tags: XMP 0 beside EXIF 3
  // gives none.
  SelectRating expected;
};

// XMP decides over EXIF even with 0 or -1, and within EXIF the rating decides over the percent
// value. The last two entries write a metadata block that has no rating in it, which is not the
// same as a picture without metadata.
constexpr std::array kPlacements = {
    Placement{"xmp_only", "-XMP-xmp:Rating=4", "4", "-", "-", SelectRating::rated(4)},
    Placement{"exif_only", "-IFD0:Rating=2", "-", "2", "-", SelectRating::rated(2)},
    Placement{"both_xmp_wins", "-XMP-xmp:Rating=5\n-IFD0:Rating=1", "5", "1", "-",
              SelectRating::rated(5)},
    Placement{"xmp_zero_over_exif", "-XMP-xmp:Rating=0\n-IFD0:Rating=3", "0", "3", "-",
              SelectRating::none()},
    Placement{"xmp_rejected", "-XMP-xmp:Rating=-1\n-IFD0:Rating=4", "-1", "4", "-",
              SelectRating::rejected()},
    Placement{"exif_zero", "-IFD0:Rating=0", "-", "0", "-", SelectRating::none()},
    Placement{"exif_percent_only", "-IFD0:RatingPercent=75", "-", "-", "75",
              SelectRating::rated(4)},
    Placement{"exif_rating_over_percent", "-IFD0:Rating=1\n-IFD0:RatingPercent=99", "-", "1", "99",
              SelectRating::rated(1)},
    Placement{"xmp_without_rating", "-XMP-dc:Title=Harbour", "-", "-", "-", SelectRating::none()},
    Placement{"exif_without_rating", "-IFD0:Artist=Someone", "-", "-", "-", SelectRating::none()},
};

// Each entry serves as file extension and also picks the base picture to start from, such as
// base.jpg.
constexpr std::array<const char*, 4> kFormats = {"jpg", "png", "tif", "heic"};

struct MatrixCase {
  std::string format;
  Placement placement;
  std::string name() const { return format + "_" + placement.name; }
  // Identifies the case on disk and in exiftool's listing, for example png_xmp_only.png, so it
  // must be unique.
  std::string fileName() const { return name() + "." + format; }
};

// Four formats by ten placements, and one more for PNG, make 41 cases. The list is built anew at
// each call, so writing and checking rely on it being the same each time.
std::vector<MatrixCase> matrixCases() {
  std::vector<MatrixCase> cases;
  for (const char* format : kFormats)
    for (const Placement& placement : kPlacements)
      cases.push_back({format, placement});
  // exiftool deflates PNG text when asked: the iTXt chunk is then compressed.
  cases.push_back({"png", Placement{"xmp_compressed", "-z\n-XMP-xmp:Rating=3", "3", "-", "-",
                                    SelectRating::rated(3)}});
  return cases;
}

// All pictures are written once, by one exiftool process running every case's
// command, and read back by one more.
class PictureMatrix {
public:
  // Built at the first call and kept until the program ends, so both matrix tests share the
  // pictures and their folder.
  static PictureMatrix& instance() {
    static PictureMatrix matrix;
    return matrix;
  }

  // Empty when the pictures are ready. Tests have to look here first, since after a problem the
  // files may not exist.
  [[nodiscard]] const std::string& problem() const { return m_problem; }
  [[nodiscard]] FileURL url(const MatrixCase& matrixCase) const {
    return m_folder.url(matrixCase.fileName());
  }
  [[nodiscard]] std::string exiftoolView(const MatrixCase& matrixCase) const {
    const auto found = m_views.find(matrixCase.fileName());
    // No expected line reads like this text, so a picture missing from exiftool's listing fails
    // its comparison.
    return found == m_views.end() ? "(not read)" : found->second;
  }

private:
  // Works in a fixed order: look for the tools, write the base pictures, make the HEIC from the
  // PNG, write all cases, read all back. The first step that fails leaves its reason in m_problem
  // and ends the work, so that the tests can skip with that reason.
  PictureMatrix() {
    if (!toolRuns("exiftool -ver")) {
      m_problem = "exiftool is not installed";
      return;
    }
    // The second question only asks whether the command exists, in case it answers --version with
    // a non-zero status.
    if (!toolRuns("heif-enc --version") && !toolRuns("command -v heif-enc")) {
      m_problem = "heif-enc (libheif-examples) is not installed";
      return;
    }
    m_folder.write("base.jpg", minimalJpeg());
    m_folder.write("base.png", minimalPng());
    m_folder.write("base.tif", minimalTiff());
    const std::string folder = m_folder.path().string();
    if (runTool("heif-enc -q 50 -o '" + folder + "/base.heic' '" + folder +
                   "/base.png' >/dev/null 2>&1")
            .status != 0) {
      m_problem = "heif-enc could not make a HEIC file";
      return;
    }
    std::ostringstream arguments;
    for (const MatrixCase& matrixCase : matrixCases()) {
      // One block per case: target file, tags to write, source file, and -execute to end the
      // command. Because of -o the base picture stays as it is and can serve the next case.
      arguments << "-o\n"
                << folder << "/" << matrixCase.fileName() << "\n"
                << matrixCase.placement.exiftoolArguments << "\n"
                << folder << "/base." << matrixCase.format << "\n-execute\n";
    }
    m_folder.write("arguments.txt", arguments.str());
    // Error output is joined to the text so that the problem can say what went wrong.
    const ToolOutput written = runTool("exiftool -q -@ '" + folder + "/arguments.txt' 2>&1");
    if (written.status != 0) {
      m_problem = "exiftool could not write the pictures: " + written.text;
      return;
    }
    // -T prints a line per file with tabs between the values, and -f prints a hyphen for a missing
    // tag, so each line has the same columns in the order asked for.
    const ToolOutput read =
        runTool("cd '" + folder +
                   "' && exiftool -q -f -T -FileName -XMP-xmp:Rating -IFD0:Rating "
                   "-IFD0:RatingPercent -ext jpg -ext png -ext tif -ext heic . 2>&1");
    std::istringstream lines(read.text);
    for (std::string line; std::getline(lines, line);) {
      // Splits at the first tab only: jpg_xmp_only.jpg followed by 4, - and - is stored under the
      // file name with the three values still joined by tabs, the form the test compares. A line
      // without a tab, such as a message, is left out.
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos)
        m_views[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }

  TempFolder m_folder;
  std::string m_problem;
  std::map<std::string, std::string> m_views;
};

// One test for the whole matrix, so that exiftool runs once: every case is
// checked, and each failure names its case.
TEST(SelectRatingMatrixTest, ReadsEveryTypeAndPlaceAsExiftoolWroteIt) {
  const PictureMatrix& matrix = PictureMatrix::instance();
  if (!matrix.problem().empty())
    QUILLMERE_SKIP_UNLESS_CI(matrix.problem());
  for (const MatrixCase& matrixCase : matrixCases()) {
    SCOPED_TRACE(matrixCase.name());
    const Placement& placement = matrixCase.placement;
    // Checks the picture before the reader, so a file that exiftool did not write as intended is
    // not mistaken for a reading error.
    EXPECT_EQ(matrix.exiftoolView(matrixCase), std::string(placement.xmpRating) + "\t" +
                                                   placement.exifRating + "\t" +
                                                   placement.exifRatingPercent);
    const auto rating = readSelectRating(matrix.url(matrixCase));
    if (!rating) {
      ADD_FAILURE() << rating.error().message;
      // Goes on to the next case, so one unreadable picture does not hide the others.
      continue;
    }
    EXPECT_EQ(*rating, placement.expected);
  }
}

// The same pictures cut off at a third: never a crash, never a rating that
// the whole picture did not give.
TEST(SelectRatingMatrixTest, CutOffPicturesGiveNoOtherRating) {
  const PictureMatrix& matrix = PictureMatrix::instance();
  if (!matrix.problem().empty())
    QUILLMERE_SKIP_UNLESS_CI(matrix.problem());
  TempFolder folder;
  for (const MatrixCase& matrixCase : matrixCases()) {
    SCOPED_TRACE(matrixCase.name());
    const std::string bytes = fileBytes(matrix.url(matrixCase).path());
    // Makes sure there is a whole picture to cut, as a third of an empty file would prove nothing.
    ASSERT_GT(bytes.size(), 100U);
    folder.write(matrixCase.fileName(), bytes.substr(0, bytes.size() / 3));
    const auto rating = readSelectRating(folder.url(matrixCase.fileName()));
    // An error is as welcome as none here. What a cut picture may not do is give a different
    // rating: from one with four stars, only four or none is accepted.
    if (rating) {
      EXPECT_TRUE(rating->isNone() || *rating == matrixCase.placement.expected)
          << ::testing::PrintToString(*rating);
    }
  }
}

// Pictures written here byte by byte: what exporters do that exiftool does
// not, and damage.
struct HandMadeCase {
  const char* name;
  // Holds zero bytes, so the literals behind it are built with an explicit length.
  std::string bytes;
  SelectRating expected;
};

void PrintTo(const HandMadeCase& handMadeCase, std::ostream* out) {
  *out << handMadeCase.name;
}

// The length 6 keeps the two zero bytes that belong to the EXIF prefix. The TIFF structure follows
// it directly.
std::string exifBlock(std::vector<TiffEntry> entries) {
  return std::string("Exif\0\0", 6) + tiffStructure(entries);
}

std::string compressedXmpText(std::string_view packet) {
  // The keyword takes 17 bytes. Then come its closing zero, the flag 1 for compressed, the method
  // 0 and two empty texts, each ended by a zero: 22 in all.
  return std::string("XML:com.adobe.xmp\0\1\0\0\0", 22) + storedZlib(packet);
}

// These cases fix which block counts. The first XMP segment of a JPEG wins over a second, and one
// after the image data is not read, though in a PNG it is. Damaged EXIF never spoils the answer:
// beside good XMP the XMP counts, and alone it gives none. The signed entry stores 0xFFFF, which
// is -1 in 16 bits and so means rejected. A PNG ends with a 12-byte IEND chunk, which is cut off
// so that text can go before it.
std::vector<HandMadeCase> handMadeCases() {
  const std::string packet = xmpPacket("4");
  return {
      {"jpeg_fill_bytes_before_markers", minimalJpeg("\xFF\xFF\xFF" + jpegXmpSegment(packet)),
       SelectRating::rated(4)},
      {"jpeg_second_xmp_segment_ignored",
       minimalJpeg(jpegXmpSegment(xmpPacket("2")) + jpegXmpSegment(packet)),
       SelectRating::rated(2)},
      {"jpeg_xmp_after_big_segments",
       minimalJpeg(jpegSegment(0xE2, std::string(65000, 'i')) +
                   jpegSegment(0xE2, std::string(65000, 'j')) + jpegXmpSegment(packet)),
       SelectRating::rated(4)},
      {"jpeg_big_endian_exif",
       minimalJpeg(jpegSegment(0xE1, std::string("Exif\0\0MM\0*\0\0\0\x08\0\x01"
                                                 "\x47\x46\0\x03\0\0\0\x01\0\x05\0\0\0\0\0\0",
                                                 32))),
       SelectRating::rated(5)},
      {"jpeg_signed_exif_rejected",
       minimalJpeg(jpegSegment(0xE1, exifBlock({{0x4746, 8, 1, 0xFFFF}}))),
       SelectRating::rejected()},
      {"jpeg_damaged_exif_keeps_xmp",
       minimalJpeg(jpegSegment(0xE1, std::string("Exif\0\0II*\0\xFF\xFF\xFF\xFF", 14)) +
                   jpegXmpSegment(packet)),
       SelectRating::rated(4)},
      {"jpeg_metadata_after_scan_ignored", minimalJpeg() + jpegXmpSegment(packet),
       SelectRating::none()},
      {"png_xmp_after_image_data",
       minimalPng().substr(0, minimalPng().size() - 12) + pngChunk("iTXt", pngXmpText(packet)) +
           pngChunk("IEND", ""),
       SelectRating::rated(4)},
      {"png_deflated_xmp", minimalPng(pngChunk("iTXt", compressedXmpText(packet))),
       SelectRating::rated(4)},
      {"png_exif_with_prefix", minimalPng(pngChunk("eXIf", exifBlock({{0x4746, 3, 1, 3}}))),
       SelectRating::rated(3)},
      {"png_exif_bad_checksum_ignored",
       [] {
         std::string chunk = pngChunk("eXIf", tiffStructure({{0x4746, 3, 1, 3}}));
         // A chunk ends with its checksum, so flipping one bit of the last byte spoils only that
         // and leaves the data intact.
         chunk.back() = static_cast<char>(chunk.back() ^ 1);
         return minimalPng(chunk);
       }(),
       SelectRating::none()},
      {"png_other_text_ignored",
       minimalPng(pngChunk("iTXt", std::string("Comment\0\0\0\0\0", 12) + packet)),
       SelectRating::none()},
      {"tiff_xmp_in_byte_tag",
       minimalTiff({{700, 1, static_cast<std::uint32_t>(packet.size()), tiffTrailerOffset(10) + 1}},
                   packet),
       SelectRating::rated(4)},
      {"tiff_exif_only", minimalTiff({{0x4746, 3, 1, 2}}), SelectRating::rated(2)},
  };
}

class SelectRatingHandMadeTest : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(SelectRatingHandMadeTest, ReadsTheRatingWhereItStands) {
  TempFolder folder;
  // The name has no extension, so the format can be recognised only from the bytes.
  folder.write("select", GetParam().bytes);
  const auto rating = readSelectRating(folder.url("select"));
  ASSERT_TRUE(rating.has_value()) << rating.error().message;
  EXPECT_EQ(*rating, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Structures, SelectRatingHandMadeTest, ::testing::ValuesIn(handMadeCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Damaged and hostile files: each must end in the corrupt-file error, quickly.
struct DamagedCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const DamagedCase& damagedCase, std::ostream* out) {
  *out << damagedCase.name;
}

// Each of these breaks a length, an offset or a limit, or loses the XMP that would have decided,
// and must give an error instead of the answer none.
std::vector<DamagedCase> damagedCases() {
  const std::string jpeg = minimalJpeg(jpegXmpSegment(xmpPacket("4")));
  const std::string png = minimalPng(pngChunk("iTXt", pngXmpText(xmpPacket("4"))));
  // Opens as a JPEG and goes on with 5000 one-byte segments without ever reaching image data.
  std::string segmentStorm = "\xFF\xD8";
  for (int i = 0; i < 5000; ++i)
    segmentStorm += jpegSegment(0xFE, "c");
  // The first 33 bytes are the signature of 8 and the header chunk of 25. The chunk after them
  // claims nearly 4 GB.
  std::string hugeChunk = png.substr(0, 33) + std::string("\xFF\xFF\xFF\xF0IDAT", 8);
  // A JPEG segment's length counts its own two bytes, so 0 is impossible. The TIFF with 0xFFFF
  // entries announces 65535 of them in a file of 74 bytes, and the XMP tag further down asks for
  // 4000 bytes from offset 100 in a file much shorter than that.
  return {
      {"empty", ""},
      {"garbage", std::string(3000, '\x5A')},
      {"jpeg_cut_in_xmp_segment", jpeg.substr(0, 120)},
      {"jpeg_cut_after_start", jpeg.substr(0, 4)},
      {"jpeg_segment_longer_than_file", "\xFF\xD8\xFF\xE1\xFF\xF0http://ns.adobe.com/xap/1.0/"},
      {"jpeg_zero_length_segment", std::string("\xFF\xD8\xFF\xE1\x00\x00", 6) + jpeg.substr(2)},
      {"jpeg_endless_segments", segmentStorm},
      {"png_cut_in_text_chunk", png.substr(0, 80)},
      {"png_chunk_longer_than_file", hugeChunk},
      {"png_signature_only", png.substr(0, 8)},
      {"tiff_directory_past_end", std::string("II*\0\xFF\xFF\xFF\x7F", 8) + std::string(64, '\0')},
      {"tiff_too_many_entries", std::string("II*\0\x08\0\0\0\xFF\xFF", 10) + std::string(64, '\0')},
      {"tiff_header_only", std::string("MM\0*", 4)},
      {"heif_box_only", std::string("\0\0\0\x18"
                                    "ftypheic\0\0\0\0mif1heic",
                                    24)},
      // The rating that would decide is lost with the XMP; EXIF's does not stand in.
      {"tiff_xmp_tag_past_end", minimalTiff({{700, 7, 4000, 100}, {0x4746, 3, 1, 2}})},
      {"png_xmp_bad_checksum",
       [&] {
         std::string chunk = pngChunk("iTXt", pngXmpText(xmpPacket("4")));
         // Only the XMP checksum is spoiled and the EXIF chunk is sound, yet its three stars must
         // not be given. Spoiled EXIF alone is no error, as png_exif_bad_checksum_ignored shows
         // above.
         chunk.back() = static_cast<char>(chunk.back() ^ 1);
         return minimalPng(chunk + pngChunk("eXIf", tiffStructure({{0x4746, 3, 1, 3}})));
       }()},
      {"jpeg_malformed_xmp",
       minimalJpeg(jpegSegment(0xE1, exifBlock({{0x4746, 3, 1, 3}})) +
                   jpegXmpSegment(xmpPacket("4").substr(0, xmpPacket("4").size() - 40)))},
  };
}

class SelectRatingDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(SelectRatingDamagedTest, IsTheCorruptFileError) {
  TempFolder folder;
  // All cases share the name select.jpg, PNG and TIFF bytes included, because the name has no say
  // in the format.
  folder.write("select.jpg", GetParam().bytes);
  const auto rating = readSelectRating(folder.url("select.jpg"));
  // The message is built only when the check fails, which is when there is a rating to print.
  ASSERT_FALSE(rating.has_value()) << ::testing::PrintToString(*rating);
  EXPECT_EQ(rating.error(), corruptFileError());
}

INSTANTIATE_TEST_SUITE_P(Files, SelectRatingDamagedTest, ::testing::ValuesIn(damagedCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// These errors come from the system and differ from corruptFileError(), so a caller can tell a
// file it cannot open from one with damaged content.
TEST(SelectRatingFileTest, WhatIsNotAReadableFileGivesTheSystemsError) {
  TempFolder folder;
  // Writing a file inside it creates a folder whose name ends like a picture's.
  folder.write("a folder.jpg/inside", "x");
  // Nothing ever opens the pipe for writing, so an ordinary blocking open would hang the test
  // here.
  ASSERT_EQ(::mkfifo((folder.path() / "pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(readSelectRating(folder.url("missing.jpg")).error().code,
            std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(readSelectRating(folder.url("a folder.jpg")).error().code,
            std::make_error_code(std::errc::is_a_directory));
  // A named pipe must neither block the reader nor be read.
  EXPECT_EQ(readSelectRating(folder.url("pipe.jpg")).error().code,
            std::make_error_code(std::errc::invalid_argument));
}

// A PNG named .jpg and a JPEG named .heic: a reader that went by the extension would look for the
// wrong structure and miss both ratings.
TEST(SelectRatingFileTest, ContentDecidesTheFormatNotTheName) {
  TempFolder folder;
  folder.write("IMG_0001.jpg", minimalPng(pngChunk("iTXt", pngXmpText(xmpPacket("3")))));
  folder.write("IMG_0002.heic", minimalJpeg(jpegXmpSegment(xmpPacket("-1"))));
  EXPECT_EQ(readSelectRating(folder.url("IMG_0001.jpg")), SelectRating::rated(3));
  EXPECT_EQ(readSelectRating(folder.url("IMG_0002.heic")), SelectRating::rejected());
}

} // namespace
} // namespace quillmere
