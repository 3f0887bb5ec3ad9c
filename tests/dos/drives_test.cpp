// Drive map, current drive and directories, free space, the program's own path.
#include "dos/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "support/fixture.h"

namespace {

class Drives : public qtest::TempDrives {
  protected:
    void SetUp() override {
        TempDrives::SetUp();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
    }
    void TearDown() override {
        // The working directory belongs to the whole process, and a test may have left it inside
        // the temporary tree, so it goes back before the base class tears down.
        EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
        unsetenv("QUORVEL_DRIVE_F");
        TempDrives::TearDown();
    }
    // Re-reads the drive map as if the program started in this host directory.
    void StartIn(const std::string& relative, const char* argv0 = nullptr) {
        // The directory changes before the map is read, because the starting drive and a relative
        // argv0 both depend on it.
        ASSERT_EQ(chdir(Host(relative).c_str()), 0) << relative;
        Remap(argv0);
    }
    std::string savedCwd_;
};

TEST_F(Drives, MapsLettersFromTheEnvironment) {
    EXPECT_EQ(dos::ListDrives(), "CDE");
    EXPECT_EQ(dos::DriveHostRoot('d'), Host("d"));
    setenv("QUORVEL_DRIVE_F", Host("missing").c_str(), 1);
    Remap();
    EXPECT_EQ(dos::ListDrives(), "CDE") << "a drive whose directory is missing is not listed";
    EXPECT_FALSE(dos::DriveExists('F'));
    // No Remap follows: the map keeps F: even while its directory is missing, and the directory is
    // looked for at the time of the call.
    MakeTree({{"missing/"}});
    EXPECT_TRUE(dos::DriveExists('F')) << "the directory appeared";
    unsetenv("QUORVEL_DRIVE_C");
    Remap();
    // An unset variable and an empty one differ for C:, which falls back to the host root in the
    // first case and is no drive in the second.
    EXPECT_EQ(dos::DriveHostRoot('C'), "/");
    setenv("QUORVEL_DRIVE_C", "", 1);
    Remap();
    EXPECT_FALSE(dos::DriveExists('C'));
}

TEST_F(Drives, StartsOnTheDriveThatHoldsTheWorkingDirectory) {
    MakeTree({{"d/Long Folder/SUB/"}});
    StartIn("d/Long Folder/SUB");
    EXPECT_EQ(dos::CurrentDrive(), 'D');
    // Drive 0 means the current drive, and letters count from A: as 1, so 4 is D: and 3 is C:.
    // "Long Folder" does not fit 8.3 and shows as its first six characters without the blank, then
    // ~1.
    EXPECT_EQ(dos::GetCurrentDir(0), "D:\\LONGFO~1\\SUB");
    EXPECT_EQ(dos::GetCurrentDir(4), "D:\\LONGFO~1\\SUB");
    EXPECT_EQ(dos::GetCurrentDir(3), "C:\\");
    // With C: mapped to the temporary root, D: is still the longest root holding it.
    setenv("QUORVEL_DRIVE_C", root_.c_str(), 1);
    StartIn("d/Long Folder");
    EXPECT_EQ(dos::CurrentDrive(), 'D');
    EXPECT_EQ(dos::GetCurrentDir(0), "D:\\LONGFO~1");
}

TEST_F(Drives, CurrentDirectoriesFollowDosRules) {
    MakeTree({{"c/A/B/"}, {"d/X/"}, {"c/FILE"}});
    EXPECT_EQ(dos::CurrentDrive(), 'C');
    EXPECT_TRUE(dos::ChangeDir("d:\\x"));
    EXPECT_EQ(dos::CurrentDrive(), 'C') << "changing D:'s directory keeps the current drive";
    EXPECT_EQ(dos::GetCurrentDir(4), "D:\\X");
    // The two relative steps start from C:'s own directory, and the change made on D: just before
    // has no part in them.
    EXPECT_TRUE(dos::ChangeDir("A"));
    EXPECT_TRUE(dos::ChangeDir("b"));
    EXPECT_EQ(dos::GetCurrentDir(0), "C:\\A\\B");
    EXPECT_TRUE(dos::ChangeDir(".."));
    EXPECT_EQ(dos::GetCurrentDir(0), "C:\\A");
    // These are a missing directory, a file, an unmapped drive, an empty path and a wildcard. A
    // refused change must leave the old directory standing.
    for (const char* bad : {"C:\\NOPE", "C:\\FILE", "Q:\\", "", "C:\\A*"}) {
        EXPECT_FALSE(dos::ChangeDir(bad)) << bad;
        EXPECT_EQ(dos::GetCurrentDir(0), "C:\\A") << bad;
    }
    EXPECT_EQ(dos::GetCurrentDir(17), "Q:\\")
        << "a drive that does not exist answers with its root";
    EXPECT_FALSE(dos::SetCurrentDrive('Q'));
    EXPECT_TRUE(dos::SetCurrentDrive('d'));
    // D: still has the directory it was given while C: was current.
    EXPECT_EQ(dos::GetCurrentDir(0), "D:\\X");
}

TEST_F(Drives, FreeSpaceIsCappedByTheEnvironment) {
    uint64_t bytes = 0;
    ASSERT_TRUE(dos::DiskFree('E', &bytes));
    // E: must report exactly the fixture's limit, while D: has to report more, so the host needs
    // more free space than that limit.
    EXPECT_EQ(bytes, smallDriveBytes_);
    ASSERT_TRUE(dos::DiskFree('D', &bytes));
    EXPECT_GT(bytes, smallDriveBytes_);
    EXPECT_FALSE(dos::DiskFree('Q', &bytes));
}

TEST_F(Drives, TheProgramPathIsADosPathOnItsDrive) {
    MakeTree({{"c/QUORVEL/quorvel-binary"}});
    // The relative argv0 is resolved from d, which leads over to drive C:.
    StartIn("d", "../c/QUORVEL/quorvel-binary");
    EXPECT_EQ(dos::ProgramPath(), "C:\\QUORVEL\\QUORVE~1");
    Remap("quorvel");  // no '/': the running executable, here the test program
    char self[PATH_MAX];
    // readlink adds no terminating NUL, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(dos::ProgramPath(), std::string(self, static_cast<size_t>(n)))
        << "outside every drive the host path stands";
}

}  // namespace
