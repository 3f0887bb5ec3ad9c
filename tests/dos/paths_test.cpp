// DOS paths: making them full, resolving them to host paths and back.
#include "dos/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/drives.h"
#include "support/fixture.h"

namespace {

// Each test lays out a small host tree in which the c and d directories back drives C: and D:,
// then checks one direction of the path translation, or both. MakeTree runs before the lookups
// because directory changes and short names depend on what is on disk. Most checks compare a
// status or flag as well as the path, so a wrong outcome shows even when the text looks right.
class Paths : public qtest::TempDrives {};

TEST_F(Paths, FullPathsResolveDotsAndUseEachDrivesCurrentDirectory) {
    MakeTree({{"c/MUSIC/ROCK/"}, {"d/SUB/"}});
    ASSERT_TRUE(dos::ChangeDir("C:\\MUSIC\\ROCK"));
    ASSERT_TRUE(dos::ChangeDir("D:\\SUB"));
    // Paths without a drive letter start from this drive's directory; "d:a" still starts from
    // D:\SUB while C: is current.
    ASSERT_TRUE(dos::SetCurrentDrive('C'));
    const std::pair<const char*, const char*> cases[] = {
        {"SONG.MOD", "C:\\MUSIC\\ROCK\\SONG.MOD"},
        {"..\\X", "C:\\MUSIC\\X"},
        {".\\.\\Y", "C:\\MUSIC\\ROCK\\Y"},
        {"\\..\\..\\X", "C:\\X"},
        {"c:..\\..\\..\\..", "C:\\"},
        {"d:a", "D:\\SUB\\a"},
        {"D:..\\B", "D:\\B"},
        {"D:", "D:\\SUB"},
        {"C:\\\\A\\\\B\\", "C:\\A\\B"},
        {"C:/a/b", "C:\\a\\b"},
        {"", "C:\\MUSIC\\ROCK"},
    };
    // None of the files named here was created, so making a path full must not depend on its
    // existence.
    for (const auto& [path, expected] : cases) {
        std::string full;
        EXPECT_TRUE(dos::FullDosPath(path, &full)) << path;
        EXPECT_EQ(full, expected) << path;
    }
    std::string full;
    EXPECT_FALSE(dos::FullDosPath("Q:\\X", &full));
    EXPECT_FALSE(dos::FullDosPath("1:\\X", &full));
}

TEST_F(Paths, ResolvesNamesIgnoringCaseAndNewNamesAsGiven) {
    MakeTree({{"c/Music/Long Song Name.mod"}, {"c/Music/short.mod"}});
    std::string host;
    bool exists = false;
    // The alias drops the spaces and keeps six letters: "Long Song Name" gives LONGSO~1.
    EXPECT_EQ(dos::ResolveHostPath("c:\\music\\LONGSO~1.MOD", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/Music/Long Song Name.mod"));
    EXPECT_TRUE(exists);
    EXPECT_EQ(dos::ResolveHostPath("C:\\MUSIC\\SHORT.MOD", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/Music/short.mod"));
    // A missing last name still succeeds as long as its directory exists: the directory takes its
    // host spelling, Music, and the new name stays as typed.
    EXPECT_EQ(dos::ResolveHostPath("C:\\MUSIC\\NEW.MOD", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/Music/NEW.MOD"));
    EXPECT_FALSE(exists);
    EXPECT_EQ(dos::ResolveHostPath("C:\\MUSIC\\CAF\x82.TXT", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/Music/CAF\xc3\xa9.TXT")) << "CP437 bytes become UTF-8";
    EXPECT_EQ(dos::ResolveHostPath("C:\\MUSIC\\NEW.", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/Music/NEW"));
    EXPECT_EQ(dos::ResolveHostPath("C:\\MUSIC\\LONGFILENAME.TEXT", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/Music/LONGFILE.TEX")) << "names are cut to 8.3 as DOS cuts them";
    EXPECT_EQ(dos::ResolveHostPath("C:\\", &host, &exists), 0);
    EXPECT_EQ(host, Host("c"));
    EXPECT_TRUE(exists);
}

TEST_F(Paths, ReportsMissingDirectoriesDrivesAndBadNames) {
    MakeTree({{"c/FILE.TXT", 3}, {"c/DIR/"}});
    std::string host;
    EXPECT_EQ(dos::ResolveHostPath("C:\\NODIR\\X.TXT", &host), dos::ErrPathNotFound);
    EXPECT_EQ(dos::ResolveHostPath("C:\\FILE.TXT\\X.TXT", &host), dos::ErrPathNotFound);
    EXPECT_EQ(dos::ResolveHostPath("Q:\\X.TXT", &host), dos::ErrPathNotFound);
    // A wildcard in a directory part is a path error, although D* would match DIR; in the last
    // name, below, it is a file error.
    EXPECT_EQ(dos::ResolveHostPath("C:\\D*\\X.TXT", &host), dos::ErrPathNotFound);
    EXPECT_EQ(dos::ResolveHostPath("C:\\DIR\\*.TXT", &host), dos::ErrFileNotFound);
    EXPECT_EQ(dos::ResolveHostPath("C:\\DIR\\A.B.C", &host), dos::ErrFileNotFound);
    EXPECT_EQ(dos::ResolveHostPath("C:\\DIR\\A B", &host), dos::ErrFileNotFound);
}

TEST_F(Paths, DotDotNeverLeavesTheDrive) {
    MakeTree({{"c/A/"}, {"secret.txt", 1}});
    std::string host;
    // Starts true so that the later EXPECT_FALSE proves the call wrote it.
    bool exists = true;
    // The surplus ".." is dropped at the root, giving C:\SECRET.TXT. The real secret.txt lies one
    // level above the drive, so finding it would mean the path had escaped.
    EXPECT_EQ(dos::ResolveHostPath("C:\\..\\SECRET.TXT", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/SECRET.TXT"));
    EXPECT_FALSE(exists);
    ASSERT_TRUE(dos::ChangeDir("C:\\A"));
    EXPECT_EQ(dos::ResolveHostPath("..\\..\\..\\SECRET.TXT", &host, &exists), 0);
    EXPECT_EQ(host, Host("c/SECRET.TXT"));
    EXPECT_TRUE(dos::ChangeDir("C:\\A\\..\\.."));
    EXPECT_EQ(dos::GetCurrentDir(3), "C:\\");
}

TEST_F(Paths, HostPathsRoundTripThroughDosPaths) {
    MakeTree({{"c/Some Dir/sub.dir/Long Name.flac"}, {"c/Some Dir/sub.dir/X.MOD"}, {"d/Y/"}});
    const char* hostPaths[] = {"c/Some Dir/sub.dir/Long Name.flac", "c/Some Dir/sub.dir/X.MOD",
                               "c/Some Dir", "d/Y", "d"};
    // "Some Dir" needs an alias because of its space, though seven letters would fit; sub.dir
    // already fits 8.3 and is only put in upper case.
    const char* dosPaths[] = {"C:\\SOMEDI~1\\SUB.DIR\\LONGNA~1.FLA", "C:\\SOMEDI~1\\SUB.DIR\\X.MOD",
                              "C:\\SOMEDI~1", "D:\\Y", "D:\\"};
    for (size_t i = 0; i < std::size(hostPaths); ++i) {
        std::string dosPath, host;
        ASSERT_TRUE(dos::HostToDosPath(Host(hostPaths[i]), &dosPath)) << hostPaths[i];
        EXPECT_EQ(dosPath, dosPaths[i]);
        EXPECT_EQ(dos::ResolveHostPath(dosPath, &host), 0);
        EXPECT_EQ(host, Host(hostPaths[i]));
    }
    std::string dosPath;
    EXPECT_TRUE(dos::HostToDosPath(Host("c/Some Dir/./sub.dir/../sub.dir"), &dosPath));
    EXPECT_EQ(dosPath, "C:\\SOMEDI~1\\SUB.DIR");
    EXPECT_FALSE(dos::HostToDosPath(Host("c/missing"), &dosPath));
    EXPECT_FALSE(dos::HostToDosPath("relative/path", &dosPath));
    EXPECT_FALSE(dos::HostToDosPath(root_, &dosPath)) << "no drive holds the temporary root";
}

TEST_F(Paths, TheLongestRootHoldsAHostPath) {
    // C: now covers the whole temporary root, including D:'s directory, so d/SUB could be C:\D\SUB
    // or D:\SUB. The deeper root must win. Remap follows so that the drives pick up the new
    // setting.
    setenv("QUORVEL_DRIVE_C", root_.c_str(), 1);
    MakeTree({{"d/SUB/"}});
    Remap();
    std::string dosPath;
    ASSERT_TRUE(dos::HostToDosPath(Host("d/SUB"), &dosPath));
    EXPECT_EQ(dosPath, "D:\\SUB");
    ASSERT_TRUE(dos::HostToDosPath(Host("c"), &dosPath));
    EXPECT_EQ(dosPath, "C:\\C");
}

}  // namespace
