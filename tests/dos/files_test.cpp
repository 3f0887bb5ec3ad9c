#include "dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/find.h"
#include "dos/internal/listing.h"
#include "dos/internal/pending.h"
#include "dos/paths.h"
#include "support/fixture.h"

namespace {

class FilesTest : public qtest::TempDrives {
  protected:
    void TearDown() override {
        // The mount lies inside the temporary tree, so it has to go before the base class tears
        // down. MNT_DETACH takes it away even while something still uses it.
        if (mounted_) umount2(Host("e").c_str(), MNT_DETACH);
        TempDrives::TearDown();
    }

    // C:\SONG.MOD (40 bytes) and an empty D:, the drives read afresh and the fault seam set
    // for moves between file systems; fatTimes: times in FAT's 2-second steps.
    void SongToMoveAcross(bool fatTimes) {
        std::filesystem::remove_all(Host("c"));
        std::filesystem::remove_all(Host("d"));
        MakeTree({{"c/SONG.MOD", 40}, {"d/"}});
        dos::ForgetListings();
        dos::faults::Reset();
        dos::faults::MoveAcrossFileSystems();
        if (fatTimes) dos::faults::StampTimesCoarsely();
    }

    mode_t Mode(std::string_view relative) const {
        struct stat st;
        // lstat looks at the entry itself and does not follow a link. The mask below drops the
        // file type and keeps the permission bits.
        EXPECT_EQ(lstat(Host(relative).c_str(), &st), 0) << relative;
        return st.st_mode & 07777;
    }

    // Host names in a directory (relative to the root), "." and ".." left out.
    std::vector<std::string> HostNames(std::string_view relativeDir) const {
        // Names come in the order the host returns them, so comparisons with a whole list are made
        // where one name is expected. A directory that cannot be opened gives an empty list.
        std::vector<std::string> names;
        DIR* dir = opendir(Host(relativeDir).c_str());
        if (!dir) return names;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        return names;
    }

    // Asks for the DOS path instead of spelling it out, for entries whose host name is not 8.3 and
    // which therefore go by an alias.
    std::string DosPathOf(std::string_view relative) const {
        std::string dos;
        EXPECT_TRUE(dos::HostToDosPath(Host(relative), &dos)) << relative;
        return dos;
    }

    // A small real file system on drive E:, when this machine lets us mount one.
    bool MountSmallDrive(const char* size) {
        std::string options = std::string("size=") + size;
        // Mounting usually needs privileges the test run may not have. The callers skip their test
        // on false.
        if (mount("tmpfs", Host("e").c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
        mounted_ = true;
        Remap();
        return true;
    }

    bool mounted_ = false;
};

// The same pattern that MakeTree puts into a file of the given size: the alphabet over and over,
// so Content(28) ends in "zab". Files of different sizes therefore differ in content, which lets a
// test tell which one it is reading.
std::string Content(size_t size) {
    std::string s(size, 'a');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST_F(FilesTest, AttributesFollowTheHostEntry) {
    MakeTree({{"c/SONG.MOD", 10},
              {"c/RO.TXT", 3, qtest::ReadOnly},
              {"c/.hidden", 5},
              {"c/SUB/"},
              {"c/PIPE", 0, qtest::Fifo},
              {"c/LINK", 0, qtest::BrokenLink}});
    struct Case {
        std::string Path;
        bool Exists;
        uint8_t Attr;
        uint64_t Size;
    };
    // Hidden comes from the leading dot of the host name, and a directory carries neither archive
    // nor a size. A pipe and a broken link do exist but have no attributes and size 0.
    const Case cases[] = {
        {"C:\\SONG.MOD", true, dos::AttrArchive, 10},
        {"c:\\song.mod", true, dos::AttrArchive, 10},
        {"C:\\RO.TXT", true, dos::AttrArchive | dos::AttrReadOnly, 3},
        {DosPathOf("c/.hidden"), true, dos::AttrArchive | dos::AttrHidden, 5},
        {"C:\\SUB", true, dos::AttrDirectory, 0},
        {"C:\\SUB\\", true, dos::AttrDirectory, 0},
        {"C:\\", true, dos::AttrDirectory, 0},
        {"C:\\PIPE", true, 0, 0},
        {"C:\\LINK", true, 0, 0},
        {"C:\\SONG.MOD\\", false, 0, 0},  // a trailing backslash asks for a directory
        {"C:\\NONE.MOD", false, 0, 0},
        {"C:\\NODIR\\SONG.MOD", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The values 0xFF here and 99 below are wrong for these cases, so a call that reports
        // success without filling in its result is caught.
        uint8_t attr = 0xFF;
        EXPECT_EQ(dos::GetAttributes(c.Path, &attr), c.Exists) << c.Path;
        if (!c.Exists) continue;
        EXPECT_EQ(attr, c.Attr) << c.Path;
        uint64_t size = 99;
        EXPECT_TRUE(dos::GetFileSize(c.Path, &size)) << c.Path;
        EXPECT_EQ(size, c.Size) << c.Path;
    }
}

TEST_F(FilesTest, ReadOnlyIsTheWritePermission) {
    MakeTree({{"c/A.TXT", 1}, {"c/SUB/"}});
    chmod(Host("c/A.TXT").c_str(), 0664);
    EXPECT_TRUE(dos::SetAttributes("C:\\A.TXT", dos::AttrReadOnly | dos::AttrHidden));
    // Setting read-only clears the write bits, so 0664 becomes 0444.
    EXPECT_EQ(Mode("c/A.TXT"), 0444u);
    uint8_t attr;
    ASSERT_TRUE(dos::GetAttributes("C:\\A.TXT", &attr));
    EXPECT_EQ(attr, dos::AttrReadOnly | dos::AttrArchive);  // hidden cannot be set on the host

    EXPECT_TRUE(dos::SetAttributes("C:\\A.TXT", dos::AttrArchive));
    // Clearing it gives write permission back to the owner alone: the file ends at 0644, since the
    // group's bit from the first mode is not remembered.
    EXPECT_EQ(Mode("c/A.TXT"), 0644u);

    mode_t dirMode = Mode("c/SUB");
    // The call succeeds although it changes nothing.
    EXPECT_TRUE(dos::SetAttributes("C:\\SUB", dos::AttrReadOnly));
    EXPECT_EQ(Mode("c/SUB"), dirMode);  // directories are never read-only
    EXPECT_FALSE(dos::SetAttributes("C:\\NONE.TXT", 0));
}

TEST_F(FilesTest, EraseTakesOnlyFilesThatAreNotReadOnly) {
    MakeTree(
        {{"c/A.TXT", 1}, {"c/RO.TXT", 1, qtest::ReadOnly}, {"c/SUB/"}, {"c/PIPE", 0, qtest::Fifo}});
    EXPECT_TRUE(dos::EraseFile("C:\\A.TXT"));
    EXPECT_FALSE(HostExists("c/A.TXT"));
    EXPECT_FALSE(dos::EraseFile("C:\\A.TXT"));
    // The host lets a read-only file be deleted when its directory is writable, so this refusal
    // has to come from EraseFile.
    EXPECT_FALSE(dos::EraseFile("C:\\RO.TXT"));
    EXPECT_TRUE(HostExists("c/RO.TXT"));
    EXPECT_FALSE(dos::EraseFile("C:\\SUB"));
    EXPECT_TRUE(HostExists("c/SUB"));
    EXPECT_TRUE(dos::EraseFile("C:\\PIPE"));  // removed without being opened
    EXPECT_FALSE(HostExists("c/PIPE"));
}

TEST_F(FilesTest, RenameNeverReplacesATakenName) {
    MakeTree({{"c/A.TXT", 3}, {"c/B.TXT", 5}, {"c/SUB/"}});
    // A plain host rename would silently replace B.TXT.
    EXPECT_FALSE(dos::RenameEntry("C:\\A.TXT", "C:\\B.TXT"));
    // On a host that tells case apart b.txt is a free name, so the taken name has to be found by
    // DOS rules.
    EXPECT_FALSE(dos::RenameEntry("C:\\A.TXT", "C:\\b.txt"));
    EXPECT_EQ(ReadHostFile("c/A.TXT"), Content(3));
    EXPECT_EQ(ReadHostFile("c/B.TXT"), Content(5));

    EXPECT_TRUE(dos::RenameEntry("C:\\A.TXT", "C:\\NEW.TXT"));
    EXPECT_FALSE(HostExists("c/A.TXT"));
    EXPECT_EQ(ReadHostFile("c/NEW.TXT"), Content(3));
    EXPECT_TRUE(dos::RenameEntry("C:\\SUB", "C:\\DIR2"));
    EXPECT_TRUE(HostExists("c/DIR2"));
    EXPECT_FALSE(dos::RenameEntry("C:\\NONE.TXT", "C:\\X.TXT"));
    EXPECT_FALSE(dos::RenameEntry("C:\\", "C:\\ROOT"));
}

TEST_F(FilesTest, RemoveDirTakesOnlyAnEmptyDirectory) {
    // The only entry in FULL is a hidden one, which still makes the directory not empty.
    MakeTree({{"c/EMPTY/"}, {"c/FULL/.hidden", 1}});
    EXPECT_FALSE(dos::RemoveDir("C:\\FULL"));
    EXPECT_TRUE(HostExists("c/FULL/.hidden"));
    EXPECT_TRUE(dos::RemoveDir("C:\\EMPTY"));
    EXPECT_FALSE(HostExists("c/EMPTY"));
    EXPECT_FALSE(dos::RemoveDir("C:\\"));
    EXPECT_TRUE(HostExists("c"));
}

TEST_F(FilesTest, CopyKeepsBytesPermissionsAndTime) {
    std::string bytes = Content(300000);
    // A NUL and a Ctrl-Z early in the file show that the copy treats it as bytes: neither ends it,
    // though Ctrl-Z ends a text file for TextReader.
    bytes[7] = '\0';
    bytes[8] = '\x1A';
    WriteHostFile("c/SONG.MOD", bytes);
    chmod(Host("c/SONG.MOD").c_str(), 0444);
    // The first entry is the access time and the second the modification time, which is the one
    // checked on the copy.
    struct timespec times[2] = {{1000000, 0}, {1234567890, 0}};
    utimensat(AT_FDCWD, Host("c/SONG.MOD").c_str(), times, 0);

    EXPECT_TRUE(dos::CopyFile("C:\\SONG.MOD", "D:\\COPY.MOD"));
    EXPECT_EQ(ReadHostFile("d/COPY.MOD"), bytes);
    EXPECT_EQ(Mode("d/COPY.MOD"), 0444u);
    struct stat st;
    ASSERT_EQ(stat(Host("d/COPY.MOD").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(ReadHostFile("c/SONG.MOD"), bytes);
    // The exact list also shows that no temporary name is left beside the copy.
    EXPECT_EQ(HostNames("d"), std::vector<std::string>{"COPY.MOD"});
}

// The copy has the source's permissions whatever the umask would take from a new file.
TEST_F(FilesTest, CopyKeepsPermissionsThatTheUmaskWouldTakeAway) {
    // A mask of 027 would turn 0666 into 0640 and 0604 into 0600, so a copy that relied on the
    // mode given at creation would fail here.
    mode_t umaskBefore = umask(027);
    for (mode_t mode : {0666, 0640, 0604, 0700}) {
        SCOPED_TRACE(mode);
        WriteHostFile("c/A.TXT", "a");
        chmod(Host("c/A.TXT").c_str(), mode);
        EXPECT_TRUE(dos::CopyFile("C:\\A.TXT", "D:\\A.TXT"));
        EXPECT_EQ(Mode("d/A.TXT"), mode);
        unlink(Host("d/A.TXT").c_str());
    }
    // The mask belongs to the whole process and would otherwise change the files made by later
    // tests.
    umask(umaskBefore);
}

// A file system that keeps no Unix permissions answers chmod so: the copy is a copy all the
// same, with the bytes and the time; a moved read-only file is made read-only as the file
// system can hold it. A chmod that fails otherwise fails the copy, and leaves nothing.
TEST_F(FilesTest, ACopyOntoAFileSystemWithoutPermissionsKeepsBytesAndTime) {
    using dos::faults::Call;
    struct Case {
        const char* what;
        bool move;
        int first, second;  // errors of the first and second chmod (0: made)
        bool done;
        mode_t mode;  // of the target
    } cases[] = {
        {"copy, ENOSYS", false, ENOSYS, 0, true, 0600},
        {"copy, EOPNOTSUPP", false, EOPNOTSUPP, 0, true, 0600},
        {"copy, EPERM", false, EPERM, 0, true, 0600},
        {"move, the read-only flag as held", true, EPERM, 0, true, 0400},
        {"move, no flag can be held", true, ENOSYS, ENOSYS, true, 0600},
        {"move, EOPNOTSUPP then EPERM", true, EOPNOTSUPP, EPERM, true, 0600},
        {"copy, EIO", false, EIO, 0, false, 0},
        {"move, the flag fails otherwise", true, EPERM, EIO, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Host("c"));
        std::filesystem::remove_all(Host("d"));
        MakeTree({{"c/SONG.MOD", 5000, qtest::ReadOnly}, {"d/"}});
        struct timespec times[2] = {{1000000, 0}, {1234567890, 0}};
        utimensat(AT_FDCWD, Host("c/SONG.MOD").c_str(), times, 0);
        dos::ForgetListings();
        dos::faults::Reset();
        // A temporary with a name, made with the owner's permissions alone, as on FAT.
        dos::faults::FailCall(Call::Create, 1, EOPNOTSUPP);
        if (c.move) dos::faults::MoveAcrossFileSystems();
        dos::faults::FailCall(Call::Chmod, 1, c.first);
        if (c.second) dos::faults::FailCall(Call::Chmod, 2, c.second);
        bool done = c.move ? dos::MoveFile("C:\\SONG.MOD", "D:\\SONG.MOD")
                           : dos::CopyFile("C:\\SONG.MOD", "D:\\SONG.MOD");
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(HostExists("c/SONG.MOD"), !(c.move && c.done));
        if (!c.done) {
            EXPECT_TRUE(HostNames("d").empty());
            continue;
        }
        EXPECT_EQ(HostNames("d"), std::vector<std::string>{"SONG.MOD"});
        EXPECT_EQ(ReadHostFile("d/SONG.MOD"), Content(5000));
        EXPECT_EQ(Mode("d/SONG.MOD"), c.mode);
        struct stat st;
        ASSERT_EQ(stat(Host("d/SONG.MOD").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    }
}

TEST_F(FilesTest, CopyRefusesAnExistingTargetAndAnythingButARegularFile) {
    MakeTree({{"c/A.TXT", 3},
              {"d/A.TXT", 9},
              {"c/PIPE", 0, qtest::Fifo},
              {"c/LINK", 0, qtest::BrokenLink},
              {"c/SUB/"}});
    EXPECT_FALSE(dos::CopyFile("C:\\A.TXT", "D:\\A.TXT"));
    EXPECT_EQ(ReadHostFile("d/A.TXT"), Content(9));
    EXPECT_FALSE(dos::CopyFile("C:\\A.TXT", "C:\\A.TXT"));
    EXPECT_EQ(ReadHostFile("c/A.TXT"), Content(3));
    // A pipe with no writer would block whoever opens it: refused without a hang.
    EXPECT_FALSE(dos::CopyFile("C:\\PIPE", "D:\\PIPE"));
    EXPECT_FALSE(dos::CopyFile("C:\\LINK", "D:\\LINK"));
    EXPECT_FALSE(dos::CopyFile("C:\\SUB", "D:\\SUB"));
    EXPECT_FALSE(dos::CopyFile("C:\\NONE.TXT", "D:\\NONE.TXT"));
    EXPECT_FALSE(dos::CopyFile("C:\\A.TXT", "D:\\NODIR\\A.TXT"));
    // One check covers the refused copies above: none of them left a name on D:.
    EXPECT_EQ(HostNames("d"), std::vector<std::string>{"A.TXT"});
}

TEST_F(FilesTest, CopyUnderTheSameNameKeepsTheLongHostName) {
    MakeTree({{"c/Long Song Name.mod", 4}});
    std::string source = DosPathOf("c/Long Song Name.mod");
    std::string name = source.substr(source.rfind('\\') + 1);
    // The target is given under the source's alias, which means the same name, so the copy gets
    // the long host name. A different name, as SHORT.MOD below, is used as typed.
    EXPECT_TRUE(dos::CopyFile(source, "D:\\" + name));
    EXPECT_EQ(HostNames("d"), std::vector<std::string>{"Long Song Name.mod"});
    EXPECT_TRUE(dos::CopyFile(source, "D:\\SHORT.MOD"));
    EXPECT_TRUE(HostExists("d/SHORT.MOD"));
}

TEST_F(FilesTest, ATransferAfterItsTargetWasNamedNeverTakesAFileThatCameSince) {
    // A run names each file's target in its progress box, then moves or copies it. Between
    // the two another program puts a file of the target's name there, or takes the source
    // away: the transfer fails and the other program's file keeps its bytes.
    using Transfer = bool (*)(std::string_view, std::string_view, std::string*, std::string*,
                              const dos::RoomCheck&);
    for (Transfer transfer : {dos::CopyFile, dos::MoveFile}) {
        for (bool sourceGoes : {false, true}) {
            SCOPED_TRACE(std::string(transfer == dos::CopyFile ? "copy" : "move") +
                         (sourceGoes ? ", the source taken away" : ", a target put there"));
            std::filesystem::remove_all(Host("c"));
            std::filesystem::remove_all(Host("d"));
            MakeTree({{"c/SONG.MOD", 4}, {"d/"}});
            dos::ForgetListings();  // the drives' roots are new folders
            std::string named;
            ASSERT_TRUE(dos::TransferTargetName("C:\\SONG.MOD", "D:\\SONG.MOD", &named));
            EXPECT_EQ(named, "D:\\SONG.MOD");
            if (sourceGoes) {
                std::filesystem::remove(Host("c/SONG.MOD"));
            } else {
                WriteHostFile("d/SONG.MOD", Content(9));
            }
            EXPECT_FALSE(transfer("C:\\SONG.MOD", "D:\\SONG.MOD", nullptr, nullptr, {}));
            if (sourceGoes) {
                EXPECT_EQ(HostNames("d"), std::vector<std::string>{});
            } else {
                EXPECT_EQ(ReadHostFile("d/SONG.MOD"), Content(9));
                EXPECT_EQ(ReadHostFile("c/SONG.MOD"), Content(4));
            }
        }
    }
    // Where nothing came between, the transfer makes the file the box named.
    std::filesystem::remove_all(Host("d"));
    MakeTree({{"c/SONG.MOD", 4}, {"d/"}});
    dos::ForgetListings();
    std::string named, made;
    ASSERT_TRUE(dos::TransferTargetName("C:\\SONG.MOD", "D:\\SONG.MOD", &named));
    EXPECT_TRUE(dos::MoveFile("C:\\SONG.MOD", "D:\\SONG.MOD", &made));
    EXPECT_EQ(made, named);
    EXPECT_EQ(ReadHostFile("d/SONG.MOD"), Content(4));
}

TEST_F(FilesTest, AnAliasOfAnotherLongNameIsNoTargetOfTheCopy) {
    // Both long names are MYSONG~1.MOD in their own directories: the copy of the final song
    // is "my song - final.mod" on D:, beside the demo, which it never touches.
    MakeTree({{"c/my song - final.mod", 5}, {"d/my song - demo.mod", 3}});
    std::string source = DosPathOf("c/my song - final.mod");
    std::string demo = DosPathOf("d/my song - demo.mod");
    std::string target = "D:\\" + source.substr(source.rfind('\\') + 1);
    // The test depends on this clash: the path asked for on D: is, letter for letter, the path of
    // the demo.
    ASSERT_EQ(target, demo);
    std::string existing;
    // Although the target path names an existing file, the host name the copy would take is still
    // free, so there is nothing to replace.
    EXPECT_FALSE(dos::FindTransferTarget(source, target, &existing));
    std::string made;
    // The caller learns the copy's real DOS path through made, because the alias it asked for
    // already belongs to the demo.
    EXPECT_TRUE(dos::CopyFile(source, target, &made));
    EXPECT_EQ(ReadHostFile("d/my song - final.mod"), Content(5));
    EXPECT_EQ(ReadHostFile("d/my song - demo.mod"), Content(3));
    EXPECT_EQ(made, DosPathOf("d/my song - final.mod"));
    EXPECT_NE(made, demo);

    // Now the host name is there: it is the one target, under whatever alias it has.
    EXPECT_TRUE(dos::FindTransferTarget(source, target, &existing));
    EXPECT_EQ(existing, made);
    // A copy or move refused by it finds it as well.
    for (auto transfer : {dos::CopyFile, dos::MoveFile}) {
        std::string found;
        // Called through a pointer, the functions have no default arguments, so the unused result
        // is passed as nullptr and the missing room check as {}.
        EXPECT_FALSE(transfer(source, target, nullptr, &found, {}));
        EXPECT_EQ(found, made);
    }
    // A new size, 8 instead of 5, makes it visible below that the overwrite took place.
    WriteHostFile("c/my song - final.mod", Content(8));
    EXPECT_TRUE(dos::CopyOver(source, existing));
    EXPECT_EQ(ReadHostFile("d/my song - final.mod"), Content(8));
    EXPECT_EQ(ReadHostFile("d/my song - demo.mod"), Content(3));
    // The target still spells the demo's alias, yet the move must land on the file with the
    // source's long name and report that file's alias.
    EXPECT_TRUE(dos::MoveOver(source, target, &made));
    EXPECT_EQ(made, existing);
    EXPECT_FALSE(HostExists("c/my song - final.mod"));
    EXPECT_EQ(ReadHostFile("d/my song - demo.mod"), Content(3));
}

// A copy or move given a room check asks it with the source's size before anything else: a
// refusal leaves everything as it was, an existing target not even looked at.
TEST_F(FilesTest, ATransferAsksForRoomFirstAndMakesNothingWhenRefused) {
    MakeTree({{"c/A.TXT", 7}, {"d/A.TXT", 1}});
    for (auto transfer : {dos::CopyFile, dos::MoveFile}) {
        std::vector<uint64_t> asked;
        std::string found;
        // Cleared first, so that ENOSPC from an earlier call cannot satisfy the check below.
        errno = 0;
        EXPECT_FALSE(transfer("C:\\A.TXT", "D:\\B.TXT", nullptr, &found, [&](uint64_t bytes) {
            asked.push_back(bytes);
            return false;
        }));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_FALSE(transfer("C:\\A.TXT", "D:\\A.TXT", nullptr, &found, [&](uint64_t bytes) {
            asked.push_back(bytes);
            return false;
        }));
        EXPECT_EQ(found, "") << "the target is not looked at";
        // One question for each of the two calls, with the source's 7 bytes, although in the
        // second call the target name was already taken.
        EXPECT_EQ(asked, (std::vector<uint64_t>{7, 7}));
        EXPECT_EQ(HostNames("d"), std::vector<std::string>{"A.TXT"});
        EXPECT_EQ(ReadHostFile("c/A.TXT"), Content(7));
    }
    // This comes last because a move that is allowed uses up the source.
    EXPECT_TRUE(dos::MoveFile("C:\\A.TXT", "D:\\B.TXT", nullptr, nullptr,
                              [](uint64_t bytes) { return bytes == 7; }));
    EXPECT_EQ(ReadHostFile("d/B.TXT"), Content(7));
}

// A directory in the way is no file to replace: the transfer fails and finds nothing.
TEST_F(FilesTest, ADirectoryInTheWayIsNotFoundAsATarget) {
    MakeTree({{"c/A.TXT", 1}, {"d/A.TXT/"}});
    for (auto transfer : {dos::CopyFile, dos::MoveFile}) {
        std::string found;
        EXPECT_FALSE(transfer("C:\\A.TXT", "D:\\A.TXT", nullptr, &found, {}));
        EXPECT_EQ(found, "");
    }
    EXPECT_TRUE(HostExists("c/A.TXT"));
}

TEST_F(FilesTest, AnEightThreeNameMeetsItsCaseTwinAsDosDoes) {
    MakeTree({{"c/song.mod", 5}, {"d/SONG.MOD", 3}});
    std::string existing;
    // The host names song.mod and SONG.MOD differ, but as 8.3 names they are one, so the copy has
    // a target. Overwriting it keeps the spelling already on D: and leaves no second file beside
    // it.
    EXPECT_TRUE(dos::FindTransferTarget("C:\\SONG.MOD", "D:\\SONG.MOD", &existing));
    EXPECT_EQ(existing, "D:\\SONG.MOD");
    EXPECT_FALSE(dos::CopyFile("C:\\SONG.MOD", "D:\\SONG.MOD"));
    EXPECT_TRUE(dos::CopyOver("C:\\SONG.MOD", "D:\\SONG.MOD"));
    EXPECT_EQ(HostNames("d"), std::vector<std::string>{"SONG.MOD"});
    EXPECT_EQ(ReadHostFile("d/SONG.MOD"), Content(5));
}

// The target is the source itself under another path: a hard link, a symbolic link either
// way, a link to a link. Nothing may change: replacing the one by the other would empty the
// file or make a link point at itself.
TEST_F(FilesTest, OneFileUnderTwoPathsIsNeverItsOwnTarget) {
    enum Kind { HardLink, TargetLinksToSource, SourceLinksToTarget, LinkToLink };
    for (Kind kind : {HardLink, TargetLinksToSource, SourceLinksToTarget, LinkToLink}) {
        for (bool across : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (across ? " across" : ""));
            // The links made in one round would get in the way of the next, so both drives are
            // emptied and built again.
            std::filesystem::remove_all(Host("c"));
            std::filesystem::remove_all(Host("d"));
            MakeTree({{"c/"}, {"d/"}});
            // The first path holds the bytes and the other is the link to them. When the source is
            // the link, the file itself sits on D:.
            std::string real = kind == SourceLinksToTarget ? "d/SONG.MOD" : "c/SONG.MOD";
            std::string other = kind == SourceLinksToTarget ? "c/SONG.MOD" : "d/SONG.MOD";
            WriteHostFile(real, Content(50));
            if (kind == HardLink) {
                ASSERT_EQ(link(Host(real).c_str(), Host(other).c_str()), 0);
            } else if (kind == LinkToLink) {
                // The chain runs from d/SONG.MOD over d/MID to the file on C:, so looking one link
                // deep would not show that both are the same file.
                ASSERT_EQ(symlink(Host(real).c_str(), Host("d/MID").c_str()), 0);
                ASSERT_EQ(symlink(Host("d/MID").c_str(), Host(other).c_str()), 0);
            } else {
                ASSERT_EQ(symlink(Host(real).c_str(), Host(other).c_str()), 0);
            }
            // The tree was changed by host calls, so listings remembered from the round before no
            // longer match it.
            dos::ForgetListings();
            dos::faults::Reset();
            // The second half of the rounds makes a move take the path that copies and then
            // removes the source, where an unnoticed link would cost the only copy.
            if (across) dos::faults::MoveAcrossFileSystems();
            EXPECT_TRUE(dos::SameEntry("C:\\SONG.MOD", "D:\\SONG.MOD"));
            EXPECT_FALSE(dos::CopyOver("C:\\SONG.MOD", "D:\\SONG.MOD"));
            EXPECT_FALSE(dos::MoveOver("C:\\SONG.MOD", "D:\\SONG.MOD"));
            EXPECT_EQ(ReadHostFile("c/SONG.MOD"), Content(50));
            EXPECT_EQ(ReadHostFile("d/SONG.MOD"), Content(50));
        }
    }
}

TEST_F(FilesTest, CopyThatFillsTheDiskLeavesNoPartialTarget) {
    WriteHostFile("c/BIG.MOD", Content(200000));
    // The fault comes after 150000 of 200000 bytes, so part of the target has been written by
    // then.
    dos::faults::FailWriteAfterBytes(150000);
    EXPECT_FALSE(dos::CopyFile("C:\\BIG.MOD", "D:\\BIG.MOD"));
    EXPECT_TRUE(HostNames("d").empty());
    EXPECT_EQ(ReadHostFile("c/BIG.MOD"), Content(200000));

    // The write limit is lifted so that the next copy gets as far as its rename. It fails there
    // with its data complete, and still nothing may stay behind.
    dos::faults::Reset();
    dos::faults::FailRenameOnce();
    EXPECT_FALSE(dos::CopyFile("C:\\BIG.MOD", "D:\\BIG.MOD"));
    EXPECT_TRUE(HostNames("d").empty());
    EXPECT_TRUE(dos::CopyFile("C:\\BIG.MOD", "D:\\BIG.MOD"));  // the fault was for one rename
}

TEST_F(FilesTest, CopyAndMoveOntoARealFullDisk) {
    if (!MountSmallDrive("256k")) GTEST_SKIP() << "cannot mount a small file system here";
    // The file has 1048576 bytes and the drive 262144, so it cannot fit, however the file system
    // rounds.
    WriteHostFile("c/BIG.MOD", Content(1 << 20));
    chmod(Host("c/BIG.MOD").c_str(), 0444);
    EXPECT_FALSE(dos::CopyFile("C:\\BIG.MOD", "E:\\BIG.MOD"));
    EXPECT_TRUE(HostNames("e").empty());
    EXPECT_FALSE(dos::MoveFile("C:\\BIG.MOD", "E:\\BIG.MOD"));
    EXPECT_TRUE(HostNames("e").empty());
    EXPECT_EQ(ReadHostFile("c/BIG.MOD"), Content(1 << 20));
    // The failed move must not have changed the read-only source, neither its bytes nor its mode.
    EXPECT_EQ(Mode("c/BIG.MOD"), 0444u);

    WriteHostFile("c/SMALL.MOD", Content(1000));
    EXPECT_TRUE(dos::MoveFile("C:\\SMALL.MOD", "E:\\SMALL.MOD"));  // between file systems
    EXPECT_FALSE(HostExists("c/SMALL.MOD"));
    EXPECT_EQ(ReadHostFile("e/SMALL.MOD"), Content(1000));
}

TEST_F(FilesTest, MoveOnOneFileSystemRenames) {
    MakeTree({{"c/A.MOD", 3, qtest::ReadOnly}, {"c/B.MOD", 4}, {"d/B.MOD", 5}});
    struct stat before, after;
    ASSERT_EQ(stat(Host("c/A.MOD").c_str(), &before), 0);
    EXPECT_TRUE(dos::MoveFile("C:\\A.MOD", "D:\\A.MOD"));
    ASSERT_EQ(stat(Host("d/A.MOD").c_str(), &after), 0);
    // The same inode number on both sides shows that the file was renamed and not copied.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_FALSE(HostExists("c/A.MOD"));

    EXPECT_FALSE(dos::MoveFile("C:\\B.MOD", "D:\\B.MOD"));
    EXPECT_EQ(ReadHostFile("c/B.MOD"), Content(4));
    EXPECT_EQ(ReadHostFile("d/B.MOD"), Content(5));
}

TEST_F(FilesTest, MoveBetweenFileSystemsThatFailsKeepsTheSource) {
    MakeTree({{"c/A.MOD", 100000, qtest::ReadOnly}, {"c/Long Name.mod", 7}});
    // C: and D: share one host file system in these tests, so the fault is needed to make the move
    // copy.
    dos::faults::MoveAcrossFileSystems();
    dos::faults::FailWriteAfterBytes(50000);
    EXPECT_FALSE(dos::MoveFile("C:\\A.MOD", "D:\\A.MOD"));
    EXPECT_TRUE(HostNames("d").empty());
    EXPECT_EQ(ReadHostFile("c/A.MOD"), Content(100000));
    EXPECT_EQ(Mode("c/A.MOD"), 0444u);

    // This lifts only the write limit. Reset would also end the pretence of two file systems, and
    // the move would turn into a rename.
    dos::faults::FailWriteAfterBytes(UINT64_MAX);
    EXPECT_TRUE(dos::MoveFile("C:\\A.MOD", "D:\\A.MOD"));
    EXPECT_FALSE(HostExists("c/A.MOD"));
    EXPECT_EQ(ReadHostFile("d/A.MOD"), Content(100000));
    EXPECT_EQ(Mode("d/A.MOD"), 0444u);

    std::string source = DosPathOf("c/Long Name.mod");
    // A move that has to copy keeps the long host name too.
    EXPECT_TRUE(dos::MoveFile(source, "D:\\" + source.substr(source.rfind('\\') + 1)));
    EXPECT_EQ(ReadHostFile("d/Long Name.mod"), Content(7));
}

TEST_F(FilesTest, AMoveKeepsASourceThatAnotherProgramSavedOverMeanwhile) {
    // An editor's save: a new file written beside the source and renamed over it. Tried
    // before each host call of a move between file systems in turn; whenever it lands, the
    // new version stays, and the move reports success only when the source it removed was
    // the file it copied.
    SongToMoveAcross(false);
    dos::faults::CountCalls();
    ASSERT_TRUE(dos::MoveFile("C:\\SONG.MOD", "D:\\SONG.MOD"));
    const std::vector<dos::faults::Call> trace = dos::faults::CallTrace();
    std::map<dos::faults::Call, int> seen;
    for (dos::faults::Call kind : trace) {
        int nth = ++seen[kind];
        SCOPED_TRACE(testing::Message()
                     << "saved before " << dos::faults::CallName(kind) << " " << nth);
        SongToMoveAcross(false);
        bool saved = false;
        dos::faults::BeforeCall(kind, nth, [&] {
            WriteHostFile("c/.new", "the new version");
            ASSERT_EQ(rename(Host("c/.new").c_str(), Host("c/SONG.MOD").c_str()), 0);
            saved = true;
        });
        bool moved = dos::MoveFile("C:\\SONG.MOD", "D:\\SONG.MOD");
        ASSERT_TRUE(saved);
        std::string atSource = HostExists("c/SONG.MOD") ? ReadHostFile("c/SONG.MOD") : "";
        std::string atTarget = HostExists("d/SONG.MOD") ? ReadHostFile("d/SONG.MOD") : "";
        EXPECT_TRUE(atSource == "the new version" || (moved && atTarget == "the new version"))
            << "source: " << atSource.substr(0, 20) << ", target: " << atTarget.substr(0, 20);
        EXPECT_TRUE(atTarget.empty() || atTarget == Content(40) || atTarget == "the new version");
        for (const char* dir : {"c", "d"})
            for (const std::string& name : HostNames(dir)) EXPECT_EQ(name, "SONG.MOD") << dir;
    }
}

TEST_F(FilesTest, AMoveNeverRemovesASourceEditedInPlace) {
    // A tag editor's save: the same size, the bytes changed in place; on a FAT volume with
    // the time set back, all within one 2-second step of the volume's times, elsewhere as an
    // editor saves, with the time of the save. Tried before each host call of a move between
    // file systems in turn, alone and in a run; wherever it lands, the edit is never lost: a
    // source removed is one whose copy holds the edit.
    for (bool fat : {true, false}) {
        const std::string edited = "EDITED" + Content(40).substr(6);
        for (bool run : {false, true}) {
            auto move = [&] {
                if (run) dos::BeginMoveRun();
                bool moved = dos::MoveFile("C:\\SONG.MOD", "D:\\SONG.MOD");
                if (run) dos::EndMoveRun();
                std::string failed;
                return moved && !dos::TakeFailedMove(&failed);
            };
            SongToMoveAcross(fat);
            dos::faults::CountCalls();
            ASSERT_TRUE(move());
            const std::vector<dos::faults::Call> trace = dos::faults::CallTrace();
            std::map<dos::faults::Call, int> seen;
            for (dos::faults::Call kind : trace) {
                int nth = ++seen[kind];
                SCOPED_TRACE(testing::Message()
                             << (fat ? "FAT, " : "") << (run ? "in a run, " : "")
                             << "edited before " << dos::faults::CallName(kind) << " " << nth);
                SongToMoveAcross(fat);
                bool saved = false;
                dos::faults::BeforeCall(kind, nth, [&] {
                    if (!HostExists("c/SONG.MOD")) return;  // already set aside or gone
                    struct stat st;
                    ASSERT_EQ(stat(Host("c/SONG.MOD").c_str(), &st), 0);
                    int fd = open(Host("c/SONG.MOD").c_str(), O_WRONLY);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(pwrite(fd, edited.data(), 6, 0), 6);
                    const struct timespec times[2] = {st.st_atim, st.st_mtim};
                    if (fat) futimens(fd, times);
                    close(fd);
                    saved = true;
                });
                bool moved = move();
                if (!saved) continue;
                std::string atSource = HostExists("c/SONG.MOD") ? ReadHostFile("c/SONG.MOD") : "";
                std::string atTarget = HostExists("d/SONG.MOD") ? ReadHostFile("d/SONG.MOD") : "";
                EXPECT_TRUE(atSource == edited || atTarget == edited)
                    << "moved: " << moved << ", source: " << atSource.substr(0, 8)
                    << ", target: " << atTarget.substr(0, 8);
                if (moved) {
                    EXPECT_EQ(atTarget, edited);
                }
                for (const char* dir : {"c", "d"})
                    for (const std::string& name : HostNames(dir))
                        EXPECT_EQ(name, "SONG.MOD") << dir;
            }
        }
    }
}

TEST_F(FilesTest, ASignalThatEndsTheProgramLeavesNoNameOfItsOwn) {
    // Where the program holds a file under a name of its own, a signal that ends it there
    // must not leave that name behind: an overwrite's complete copy just before its rename
    // over the old file; a copy written under a temporary name on a host without files that
    // have none; a moved file's source set aside for its last check, which gets its name back.
    using dos::faults::Call;
    struct Case {
        const char* what;
        bool move;
        Call before;     // the signal comes just before the first call of this kind
        bool noUnnamed;  // the host makes no files without a name
    } cases[] = {
        {"overwrite, before the rename over the old file", false, Call::Rename, false},
        {"copy on a host without unnamed files, while writing", false, Call::Read, true},
        {"move, its source set aside", true, Call::Unlink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Host("c"));
        std::filesystem::remove_all(Host("d"));
        MakeTree({{"c/SONG.MOD", 3000}, {"d/SONG.MOD", 10}});
        dos::ForgetListings();
        // The signal ends a child process, so the test itself lives on to look at what the child
        // left on the host.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct sigaction sa {};
            sa.sa_handler = [](int) {
                dos::SettlePendingOnSignal();
                // Status 3 tells the parent that the handler ran. A child whose signal never came
                // leaves with 0 below. _exit skips the exit handlers and buffered output inherited
                // from the test process.
                _exit(3);
            };
            sigaction(SIGTERM, &sa, nullptr);
            // Without this the move would be a plain rename and would not reach the Unlink that
            // the signal waits for.
            if (c.move) dos::faults::MoveAcrossFileSystems();
            // Failing the first Create with EOPNOTSUPP imitates a host without unnamed files and
            // sends the copy to its temporary name.
            if (c.noUnnamed) dos::faults::FailCall(Call::Create, 1, EOPNOTSUPP);
            // raise delivers the signal within this process before it returns, so the named call
            // itself is never made.
            dos::faults::BeforeCall(c.before, 1, [] { raise(SIGTERM); });
            if (c.move) {
                dos::MoveOver("C:\\SONG.MOD", "D:\\SONG.MOD");
            } else {
                dos::CopyOver("C:\\SONG.MOD", "D:\\SONG.MOD");
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "ended by the signal";
        EXPECT_EQ(HostNames("c"), std::vector<std::string>{"SONG.MOD"});
        EXPECT_EQ(HostNames("d"), std::vector<std::string>{"SONG.MOD"});
        // In the move case too the source is back under its own name with its 3000 bytes.
        EXPECT_EQ(ReadHostFile("c/SONG.MOD"), Content(3000));
        std::string target = ReadHostFile("d/SONG.MOD");
        // The signal may leave the old target or the finished new one, but nothing in between.
        EXPECT_TRUE(target == Content(10) || target == Content(3000));
    }
}

TEST_F(FilesTest, TextReaderLineEndsAndCtrlZ) {
    struct Case {
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    const std::string longLine(10000, 'x');
    // CR, LF and the pair CR LF each end a line. In "a\r\r\nb" the first CR ends "a", and the pair
    // after it ends an empty line. Ctrl-Z ends the file wherever it stands, and what precedes it
    // counts as a line only if it is not empty. One literal is split after \x1A because the b
    // would otherwise be read as part of the hex number, and the one with a NUL needs its length
    // given.
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\n\r\n", {"a", "b", ""}},
        {"\r\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\x1A"
         "b\r\nc",
         {"a"}},
        {"x\r\n\x1Arest\r\n", {"x"}},
        {"x\r\x1A", {"x"}},
        {std::string("a\0b\xFF\x01\r\n", 7), {std::string("a\0b\xFF\x01", 5)}},
        {longLine + "\r\nend", {longLine, "end"}},
    };
    for (const Case& c : cases) {
        WriteHostFile("c/T.TXT", c.Bytes);
        dos::TextReader reader;
        ASSERT_TRUE(reader.Open("C:\\T.TXT"));
        std::vector<std::string> lines;
        std::string line;
        while (reader.ReadLine(&line)) lines.push_back(line);
        EXPECT_EQ(lines, c.Lines) << "input: " << c.Bytes.substr(0, 40);
        // Reading again after the end keeps failing and does not start over.
        EXPECT_FALSE(reader.ReadLine(&line));
    }
}

TEST_F(FilesTest, TextReaderRefusesWhatIsNoRegularFile) {
    MakeTree({{"c/PIPE", 0, qtest::Fifo}, {"c/SUB/"}});
    dos::TextReader reader;
    EXPECT_FALSE(reader.Open("C:\\PIPE"));
    EXPECT_FALSE(reader.Open("C:\\SUB"));
    EXPECT_FALSE(reader.Open("C:\\NONE.TXT"));
    std::string line;
    // After failed opens there is nothing to read, and the call reports that by returning false.
    EXPECT_FALSE(reader.ReadLine(&line));
}

TEST_F(FilesTest, TextWriterWritesCrLfLinesAndEmptiesAnOldFile) {
    WriteHostFile("c/OUT.LST", "an older and longer content");
    dos::TextWriter writer;
    ASSERT_TRUE(writer.Create("C:\\OUT.LST"));
    EXPECT_TRUE(writer.WriteLine("C:\\MUSIC\\A.MOD"));
    EXPECT_TRUE(writer.WriteLine(""));
    EXPECT_TRUE(writer.Close());
    // The old content was longer than the new, so a file that was not emptied would show its tail
    // here. An empty line is written as a bare CR LF.
    EXPECT_EQ(ReadHostFile("c/OUT.LST"), "C:\\MUSIC\\A.MOD\r\n\r\n");

    MakeTree({{"c/RO.LST", 4, qtest::ReadOnly}, {"c/PIPE", 0, qtest::Fifo}, {"c/SUB/"}});
    EXPECT_FALSE(writer.Create("C:\\RO.LST"));
    EXPECT_EQ(ReadHostFile("c/RO.LST"), Content(4));
    EXPECT_FALSE(writer.Create("C:\\PIPE"));
    EXPECT_FALSE(writer.Create("C:\\SUB"));
    EXPECT_FALSE(writer.Create("C:\\NODIR\\X.LST"));
    // The failed Create calls left the writer without a file, so both writing and closing report
    // failure.
    EXPECT_FALSE(writer.WriteLine("lost"));
    EXPECT_FALSE(writer.Close());
}

TEST_F(FilesTest, TextWriterReportsAFullDisk) {
    if (!MountSmallDrive("8k")) GTEST_SKIP() << "cannot mount a small file system here";
    dos::TextWriter writer;
    ASSERT_TRUE(writer.Create("E:\\LIST.LST"));
    std::string line(200, 'p');
    // The lines come to 100 times 202 bytes, or 20200, on a drive of 8192. The single results are
    // ignored because a line may still wait in a buffer; Close has to report the loss at the
    // latest.
    for (int i = 0; i < 100; ++i) writer.WriteLine(line);
    EXPECT_FALSE(writer.Close());
}

}  // namespace
