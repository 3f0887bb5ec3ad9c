/*
 * Runs the file helpers on DOS paths over a temporary tree and checks both their results and what
 * they leave on the host. Each test builds its own tree, so the tests do not depend on each other.
 * Within a test the order often matters, because later calls work on files that earlier ones
 * copied, renamed or unlocked.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "tools/tools.h"

namespace {

class FilesTest : public qtest::TempDrives {};

TEST_F(FilesTest, ExistenceOfFilesAndDirectories) {
    MakeTree({{"c/MUSIC/SONG.MOD", 10}, {"c/MUSIC/EMPTY/"}});
    struct Case {
        const char* path;
        bool file, dir;
    };
    const Case cases[] = {
        {"C:\\MUSIC\\SONG.MOD", true, false},
        {"c:\\music\\song.mod", true, false},
        {"C:\\MUSIC\\", false, true},
        {"C:\\MUSIC\\EMPTY\\", false, true},
        {"C:\\", false, true},
        {"D:\\", false, true},
        {"Q:\\", false, false},  // no such drive
        {"C:\\MUSIC\\NONE.MOD", false, false},
        {"C:\\NONE\\", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(DirExists(c.path), c.dir) << c.path;
    }
}

TEST_F(FilesTest, DiskHasRoomComparesFreeSpaceWithTheFileSize) {
    // The sizes sit on either side of the limit: with 4096 bytes free, a file of 4096 fits and one
    // of 4097 does not, so an exact fit counts as room.
    MakeTree({{"c/FITS.BIN", smallDriveBytes_}, {"c/BIG.BIN", smallDriveBytes_ + 1}});
    EXPECT_TRUE(DiskHasRoom('E', "C:\\FITS.BIN"));
    EXPECT_FALSE(DiskHasRoom('E', "C:\\BIG.BIN"));
    EXPECT_TRUE(DiskHasRoom('e', "C:\\FITS.BIN"));
    EXPECT_TRUE(DiskHasRoom('E', "C:\\MISSING.BIN")) << "a missing file needs no room";
    EXPECT_FALSE(DiskHasRoom('Q', "C:\\FITS.BIN")) << "a missing drive has no room";
}

// One known-free figure carried through a run gives each file the answer a fresh look at
// the drive gives, on a drive with little room as on one with plenty.
TEST_F(FilesTest, DiskHasRoomInRunAnswersAsAFreshLook) {
    MakeTree({{"c/FITS.BIN", smallDriveBytes_}, {"c/BIG.BIN", smallDriveBytes_ + 1}});
    // FITS.BIN comes back after the refused file and again after the missing one, so a carried
    // figure spoiled by either would show in the next answer.
    const char* const run[] = {"C:\\FITS.BIN", "C:\\BIG.BIN", "C:\\FITS.BIN", "C:\\MISSING.BIN",
                               "C:\\FITS.BIN"};
    for (char drive : {'E', 'C'}) {
        // Starts at 0 for each drive, so one drive's figure is not carried over to the other.
        uint64_t knownFree = 0;
        for (const char* path : run)
            EXPECT_EQ(DiskHasRoomInRun(drive, path, &knownFree), DiskHasRoom(drive, path))
                << drive << " " << path;
    }
    uint64_t knownFree = 0;
    EXPECT_FALSE(DiskHasRoomInRun('Q', "C:\\FITS.BIN", &knownFree));
    EXPECT_EQ(knownFree, 0u) << "a missing drive leaves nothing known free";
}

TEST_F(FilesTest, StringHelpers) {
    // The result keeps everything up to and including the last backslash, so a path that already
    // ends in one comes back unchanged and a bare name gives an empty string.
    EXPECT_EQ(PathDirectory("C:\\MUSIC\\SONG.MOD"), "C:\\MUSIC\\");
    EXPECT_EQ(PathDirectory("C:\\SONG.MOD"), "C:\\");
    EXPECT_EQ(PathDirectory("C:\\MUSIC\\"), "C:\\MUSIC\\");
    EXPECT_EQ(PathDirectory("SONG.MOD"), "");
    // Byte 0x84 has a capital in CP437, 0x8E, while 0x83 has none and must stay as it is, like the
    // braces and digits.
    EXPECT_EQ(UpperStr("c:\\Mix\x84\x83z{}-09"), "C:\\MIX\x8E\x83Z{}-09") << "CP437's capitals";
    EXPECT_EQ(UpCase('q'), 'Q');
    EXPECT_EQ(UpCase('\x84'), '\x8E');
    EXPECT_EQ(ListDrives(), "CDE");
}

TEST_F(FilesTest, FileFlagsReadAndSet) {
    MakeTree({{"c/RO.TXT", 3, qtest::ReadOnly}, {"c/RW.TXT", 3}, {"c/.HIDDEN", 3}});
    bool readOnly, hidden, sysFile, archive;
    GetFileFlags("C:\\RO.TXT", readOnly, hidden, sysFile, archive);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(sysFile);
    EXPECT_TRUE(archive);

    SetFileFlags("C:\\RW.TXT", true, false, false, true);
    GetFileFlags("C:\\RW.TXT", readOnly, hidden, sysFile, archive);
    EXPECT_TRUE(readOnly);

    ClearReadOnly("C:\\RO.TXT");
    GetFileFlags("C:\\RO.TXT", readOnly, hidden, sysFile, archive);
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(EraseFile("C:\\RO.TXT"));

    // A missing file must read as having no flag set, archive included, although an existing plain
    // file reports archive.
    GetFileFlags("C:\\MISSING.TXT", readOnly, hidden, sysFile, archive);
    EXPECT_FALSE(readOnly || hidden || sysFile || archive);
}

TEST_F(FilesTest, FileOperationsReportTheRuntimesResult) {
    MakeTree({{"c/A.TXT", 100}, {"c/SUB/"}, {"d/"}});
    EXPECT_TRUE(CopyFile("C:\\A.TXT", "D:\\A.TXT"));
    EXPECT_EQ(ReadHostFile("d/A.TXT"), ReadHostFile("c/A.TXT"));
    // A failed copy must not leave an empty target behind, which the host check after it confirms.
    EXPECT_FALSE(CopyFile("C:\\NONE.TXT", "D:\\NONE.TXT"));
    EXPECT_FALSE(HostExists("d/NONE.TXT"));

    EXPECT_TRUE(MoveFile("D:\\A.TXT", "C:\\SUB\\A.TXT"));
    EXPECT_FALSE(HostExists("d/A.TXT"));
    EXPECT_TRUE(HostExists("c/SUB/A.TXT"));

    EXPECT_TRUE(RenameFile("C:\\SUB\\A.TXT", "C:\\SUB\\B.TXT"));
    // The rename above took A.TXT away, so this one has no source and must fail.
    EXPECT_FALSE(RenameFile("C:\\SUB\\A.TXT", "C:\\SUB\\C.TXT"));
    EXPECT_FALSE(RemoveDir("C:\\SUB")) << "not empty";
    EXPECT_TRUE(EraseFile("C:\\SUB\\B.TXT"));
    // The second erase fails because the file is gone; SUB is now empty, so the same RemoveDir
    // that was refused above succeeds.
    EXPECT_FALSE(EraseFile("C:\\SUB\\B.TXT"));
    EXPECT_TRUE(RemoveDir("C:\\SUB"));
    EXPECT_FALSE(HostExists("c/SUB"));
}

}  // namespace
