/*
 * Checks the sentence and the error code that fileError builds from an errno value, an action and
 * a file name. A table pairs each errno and action with the full text expected, and a single test
 * walks it row by row, calling fileError with the same file name each time. The rows share no
 * state, so their order does not matter and a new cause needs only a new row.
 */
#include "core/platform/file_error.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

// The action is part of the key because one errno can need different words: EINVAL reads as an
// unsupported operation when saving, but as "isn't an ordinary file" when opening.
struct Wording {
  int error;
  FileAction action;
  // The complete sentence, compared character for character, so typographic quotes and apostrophes
  // count. It has to contain IMG_1.xmp, the name the test passes for every row. The ESTALE row
  // also quotes the system's own description, so it holds only where the C library words that
  // error the same way.
  const char* message;
};

// Every cause a person can act on, in the words they read; the code stays
// the system's number, so that callers still compare by value.
const Wording kWordings[] = {
    {EROFS, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because the volume is read only."},
    {EACCES, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because you don\u2019t have "
     "permission to write in its folder."},
    {EPERM, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because you don\u2019t have "
     "permission to write in its folder."},
    {EACCES, FileAction::Open,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be opened because you don\u2019t have "
     "permission to view it."},
    {ENOSPC, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because there isn\u2019t enough "
     "space on the volume."},
    {EDQUOT, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because your storage quota on the "
     "volume is used up."},
    {ENAMETOOLONG, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because its name or path is too "
     "long."},
    {EIO, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because the disk or share reported "
     "an input/output error."},
    {EIO, FileAction::Open,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be opened because the disk or share reported "
     "an input/output error."},
    {EOPNOTSUPP, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because the volume doesn\u2019t "
     "support the operation."},
    {ENOTSUP, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because the volume doesn\u2019t "
     "support the operation."},
    {ENOSYS, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because the volume doesn\u2019t "
     "support the operation."},
    {EINVAL, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because the volume doesn\u2019t "
     "support the operation."},
    {EINVAL, FileAction::Open,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be opened because it isn\u2019t an ordinary "
     "file."},
    {EEXIST, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because a file with the same name "
     "already exists."},
    {ENOENT, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because its folder no longer "
     "exists."},
    {ENOENT, FileAction::Open,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be opened because there is no such file."},
    {EISDIR, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because a folder has the same "
     "name."},
    {EISDIR, FileAction::Open,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be opened because it is a folder."},
    {ENOTCONN, FileAction::Open,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be opened because the network share is no "
     "longer connected."},
    // A cause without words of its own still names the file, in the system's words.
    {ESTALE, FileAction::Save,
     "The file \u201CIMG_1.xmp\u201D couldn\u2019t be saved because of an error the system "
     "calls \u201CStale file handle\u201D."},
};

TEST(FileErrorTest, NamesTheFileAndTheCauseAndKeepsTheSystemsCode) {
  for (const Wording& w : kWordings) {
    // All rows run inside one test, so the trace tells which row a failure belongs to; the code
    // check alone would not show the action.
    SCOPED_TRACE(w.message);
    const Error error = fileError(w.error, w.action, "IMG_1.xmp");
    // Equality of std::error_code covers the category as well as the number: EROFS in
    // std::system_category would fail here despite having the same value.
    EXPECT_EQ(error.code, std::error_code(w.error, std::generic_category()));
    // Both checks are EXPECT rather than ASSERT, so one wrong wording does not hide mismatches in
    // later rows.
    EXPECT_EQ(error.message, w.message);
  }
}

} // namespace
} // namespace quillmere
