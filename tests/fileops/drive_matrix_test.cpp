// The file commands on real file systems, one cell each: D: is a fresh mount of the cell's
// file system (a small loop image, overlayfs, tmpfs, FAT and exFAT through FUSE, a FUSE
// pass-through, sshfs), C: the test's own folder on another. Each cell copies, moves (from C:
// and within D:), renames and deletes, single and tagged, with an overwrite, and checks the
// bytes, the names, what the user was shown and that nothing is left behind. FAT meets case
// twins as one name, refuses names with '?', keeps no Unix permissions and reports its own
// free space. A cell that this machine cannot make (not root, a tool missing, the mount
// refused) is skipped with the reason. Each cell prints one line: ran, or skipped and why.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/faults.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

struct Cell {
    const char* Name;
    const char* Tools;  // programs the cell needs, blank-separated
    // Makes the file system at the mount point %D: %I is a work area beside it (an image, a
    // folder), %S the folder that holds the drive's first files.
    const char* Make;
    bool Fat = false;           // case twins are one name, '?' is refused
    bool SeedIsLower = false;   // %S is the mount's own lower layer, not copied in
    const char* Undo = "";      // once the mount is gone (a loop device let go)
    const char* Ready = "";     // a command that must succeed before Make is tried
    const char* NotReady = "";  // why the cell is skipped when Ready fails
};

const Cell Cells[] = {
    {"ext4", "mkfs.ext4", "truncate -s 64M %I && mkfs.ext4 -q -F %I && mount -o loop %I %D"},
    {"xfs", "mkfs.xfs", "truncate -s 320M %I && mkfs.xfs -q -f %I && mount -o loop %I %D"},
    {"btrfs", "mkfs.btrfs",
     "truncate -s 128M %I && mkfs.btrfs -q -f %I >/dev/null && mount -o loop %I %D"},
    // As containers use it: the first files in the lower layer, every change in the upper.
    {.Name = "overlayfs",
     .Tools = "",
     .Make = "mkdir -p %I/upper %I/work && mount -t overlay overlay "
             "-o lowerdir=%S,upperdir=%I/upper,workdir=%I/work %D",
     .SeedIsLower = true},
    {"tmpfs", "", "mount -t tmpfs -o size=64m tmpfs %D"},
    {.Name = "vfat",
     .Tools = "mkfs.vfat fusefat",
     .Make = "truncate -s 64M %I && mkfs.vfat %I >/dev/null && fusefat -o rw+ %I %D",
     .Fat = true},
    // exfat-fuse wants a block device: a loop device, let go once the mount is.
    {.Name = "exfat",
     .Tools = "mkfs.exfat mount.exfat-fuse losetup",
     .Make = "truncate -s 64M %I && mkfs.exfat %I >/dev/null && losetup -f --show %I >%I.loop && "
             "mount.exfat-fuse $(cat %I.loop) %D >/dev/null",
     .Fat = true,
     .Undo = "losetup -d $(cat %I.loop)"},
    {"bindfs", "bindfs", "mkdir -p %I && bindfs %I %D"},
    {.Name = "sshfs",
     .Tools = "sshfs ssh",
     .Make = "mkdir -p %I && sshfs -o BatchMode=yes localhost:%I %D",
     .Ready = "ssh -o BatchMode=yes -o ConnectTimeout=2 localhost true",
     .NotReady = "no ssh login to localhost without a password"},
};

// A cell by its name in the test's name and messages.
void PrintTo(const Cell& cell, std::ostream* out) {
    *out << cell.Name;
}

// The drive's first files: an old file a copy replaces, an old file in the folder a tagged
// move replaces one in, a file moved within the drive and one moved off it.
const std::vector<TreeItem> FirstFilesOfD = {{"SUB/"},       {"B.MOD", 7},     {"SUB/Z.MOD", 5},
                                             {"OLD.MOD", 3}, {"EDIT.MOD", 40}, {"KEPT.MOD", 8}};

std::vector<TreeItem> Under(const std::string& folder, std::vector<TreeItem> items) {
    for (TreeItem& item : items) item.Path = folder + "/" + item.Path;
    return items;
}

const char* const OverwriteQuestion = "Overwrite?";
const char* const ShownTexts[] = {OverwriteQuestion,     "Copy failed.",    "Move failed.",
                                  "Delete failed.",      "Rename failed.",  "Path too long.",
                                  "Insufficient space.", "already exists.", "Invalid directory."};

std::vector<std::string> shown;

// Called whenever the shell waits with no key queued, for a key or for the next tick of a
// notice it holds: what the screen shows is noted, a question to replace a file answered
// with y and a notice ended with a key that nothing takes.
void AnswerWhatIsShown() {
    if (dos::PendingKeys() > 0) return;
    for (int y = 11; y <= 16; ++y)
        for (const char* text : ShownTexts)
            if (Row(y).find(text) != std::string::npos) {
                shown.push_back(text);
                dos::PushKey(std::string_view(text) == OverwriteQuestion ? dos::Ordinary('y')
                                                                         : ProbeKey);
                return;
            }
}

std::string Bytes(size_t size) {
    std::string s(size, 'a');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

bool Succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class DriveMatrixTest : public SingleEntryTest, public ::testing::WithParamInterface<Cell> {
  protected:
    void TearDown() override {
        // Out of the mount first, so that it can go and the tree be removed beneath it;
        // detached when the shell still holds something in it.
        EXPECT_EQ(chdir(Host("c").c_str()), 0);
        if (mounted_ && umount2(Host("d").c_str(), 0) != 0) umount2(Host("d").c_str(), MNT_DETACH);
        if (*GetParam().Undo) Succeeds(Made(GetParam().Undo));
        SingleEntryTest::TearDown();
    }

    std::string Made(const char* command) const {
        return Replaced(Replaced(Replaced(command, "%I", Host("work")), "%S", Host("first")), "%D",
                        Host("d"));
    }

    // Why the cell cannot be made here, or "" once D: is its mount holding its first files.
    std::string MountCell(const Cell& cell) {
        if (geteuid() != 0) return "needs root to mount";
        // The commands' own working folder must exist: bindfs spins without one, and the
        // last test's folder is gone.
        EXPECT_EQ(chdir("/"), 0);
        std::istringstream tools(cell.Tools);
        for (std::string tool; tools >> tool;)
            if (!Succeeds("command -v " + tool)) return "no " + tool + " on this machine";
        if (*cell.Ready && !Succeeds(cell.Ready)) return cell.NotReady;
        MakeTree(Under("first", FirstFilesOfD));
        if (!Succeeds(Made(cell.Make))) return std::string("the mount was refused: ") + cell.Make;
        mounted_ = true;
        if (!cell.SeedIsLower) MakeTree(Under("d", FirstFilesOfD));
        return "";
    }

    // Runs a command's keys; what the user was shown meanwhile (AnswerWhatIsShown).
    std::vector<std::string> Keys(std::string_view typed) {
        shown.clear();
        dos::SetScriptedKeyHook(AnswerWhatIsShown);
        dos::SetIdleHook(AnswerWhatIsShown);
        Type(typed);
        dos::SetScriptedKeyHook(nullptr);
        dos::SetIdleHook(nullptr);
        return shown;
    }
    std::vector<std::string> Command(dos::KeyCode key, std::string_view typed) {
        dos::PushKey(key);
        return Keys(typed);
    }

    void Tag(std::string_view name) {
        BarTo(name);
        Press({dos::Ordinary(' ')});
    }

    int IndexOf(std::string_view name) const {
        for (int i = 1; i <= EntryCount; ++i)
            if (EntryTable[i].Name == name) return i;
        return 0;
    }

    // Every file and folder under a host folder (relative to the root) with its bytes;
    // folders end in '/'.
    std::map<std::string, std::string> Contents(std::string_view relative) const {
        std::map<std::string, std::string> contents;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Host(relative))) {
            std::string name = std::filesystem::relative(e.path(), Host(relative)).string();
            if (e.is_directory())
                contents[name + "/"] = "";
            else
                contents[name] = ReadHostFile(std::string(relative) + "/" + name);
        }
        contents.erase("lost+found/");  // ext4's own
        return contents;
    }

    bool mounted_ = false;
};

using Shown = std::vector<std::string>;

TEST_P(DriveMatrixTest, CopyMoveRenameDelete) {
    const Cell& cell = GetParam();
    std::string why = MountCell(cell);
    if (!why.empty()) {
        std::printf("cell %s: skipped (%s)\n", cell.Name, why.c_str());
        GTEST_SKIP() << why;
    }
    MakeTree({{"c/SRC/A.MOD", 100},
              {"c/SRC/B.MOD", 200},
              {"c/SRC/X.MOD", 300},
              {"c/SRC/Y.MOD", 400},
              {"c/SRC/Z.MOD", 500},
              {"c/SRC/Song One.mod", 600},
              {"c/SRC/song.mod", 10},
              {"c/SRC/SONG.MOD", 20},
              {"c/SRC/what?.mod", 30}});
    if (cell.Fat) {
        // More than the 64 MB image holds: a sparse file, refused before a byte is written.
        int fd = open(Host("c/SRC/BIG.MOD").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 128 << 20), 0);
        close(fd);
    }
    // An odd second, which FAT's 2-second times cannot hold.
    const struct timespec stamp[2] = {{1600000001, 0}, {1600000001, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host("c/SRC/A.MOD").c_str(), stamp, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, Host("d/KEPT.MOD").c_str(), stamp, 0), 0);
    StartIn("c/SRC");
    const Shown none, overwrite{OverwriteQuestion};

    // From C: onto the cell's file system.
    BarTo("A.MOD");
    EXPECT_EQ(Keys("cyd:\\\r"), none) << "copy";
    struct stat copy;
    ASSERT_EQ(stat(Host("d/A.MOD").c_str(), &copy), 0);
    EXPECT_LE(std::abs(copy.st_mtim.tv_sec - stamp[1].tv_sec), 2) << "the copy keeps its time";
    BarTo("B.MOD");
    EXPECT_EQ(Keys("cyd:\\\r"), overwrite) << "copy over an old file";
    BarTo("X.MOD");
    EXPECT_EQ(Keys("myd:\\sub\r"), none) << "move";
    BarTo(DosNameOf("c/SRC/what?.mod"));
    EXPECT_EQ(Keys("cyd:\\\r"), cell.Fat ? Shown{"Copy failed."} : none) << "a name with '?'";
    if (cell.Fat) {
        BarTo("BIG.MOD");
        EXPECT_EQ(Keys("cyd:\\\r"), Shown{"Insufficient space."}) << "a file past the free space";
        EXPECT_EQ(std::filesystem::file_size(Host("c/SRC/BIG.MOD")), 128u << 20);
        ASSERT_EQ(unlink(Host("c/SRC/BIG.MOD").c_str()), 0);
    }
    Tag("Y.MOD");
    Tag("Z.MOD");
    EXPECT_EQ(Command(dos::Special(dos::scan::AltM), "yd:\\sub\r"), overwrite) << "tagged move";
    // Case twins: one name on FAT, where the second to be copied replaces the first.
    std::string lowerTwin = DosNameOf("c/SRC/song.mod");
    std::string secondTwin = IndexOf("SONG.MOD") > IndexOf(lowerTwin) ? "SONG.MOD" : "song.mod";
    Tag("SONG.MOD");
    Tag(lowerTwin);
    Tag(DosNameOf("c/SRC/Song One.mod"));
    EXPECT_EQ(Command(dos::Special(dos::scan::AltC), "yd:\\\r"), cell.Fat ? overwrite : none)
        << "tagged copy";
    if (cell.Fat) {
        std::map<std::string, std::string> onD = Contents("d");
        std::string twin = onD.count("SONG.MOD") ? "SONG.MOD" : "song.mod";
        EXPECT_EQ(onD.count("SONG.MOD") + onD.count("song.mod"), 1u) << "the twins are one name";
        EXPECT_EQ(onD[twin], ReadHostFile("c/SRC/" + secondTwin));
    }

    // Off the cell's file system, a file last written long ago (FAT through FUSE stamps a
    // renamed file anew, also the source set aside for its removal).
    Type("ld");
    BarTo("KEPT.MOD");
    EXPECT_EQ(Keys("myc:\\src\r"), none) << "move off the cell";

    // Off the cell's file system, the source saved over in place by another program between
    // the copy and the source's removal, its size and times kept: within FAT's 2-second
    // times, only its bytes tell. It stays, beside the copy of what was read.
    BarTo("EDIT.MOD");
    const std::string edited = "EDITED" + Bytes(40).substr(6);
    bool saved = false;
    auto saveOver = [&] {
        if (saved || ReadHostFile("c/SRC/EDIT.MOD") != Bytes(40)) return;  // no copy yet
        struct stat st;
        ASSERT_EQ(stat(Host("d/EDIT.MOD").c_str(), &st), 0);
        int fd = open(Host("d/EDIT.MOD").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        saved = pwrite(fd, edited.data(), 6, 0) == 6 && futimens(fd, times) == 0;
        close(fd);
    };
    // The copy is flushed, and then the folder it went to: the copy is in place by then.
    for (int nth = 1; nth <= 4; ++nth)
        dos::faults::BeforeCall(dos::faults::Call::Sync, nth, saveOver);
    EXPECT_EQ(Keys("myc:\\src\r"), Shown{"Move failed."}) << "move of a source saved over";
    dos::faults::Reset();
    EXPECT_TRUE(saved) << "the source was not saved over before its removal";

    // Within the cell's file system.
    BarTo("OLD.MOD");
    EXPECT_EQ(Keys("myd:\\sub\r"), none) << "move";
    BarTo("A.MOD");
    EXPECT_EQ(Keys("rrenamed.mod\r"), none) << "rename";
    EXPECT_EQ(ReadHostFile("d/RENAMED.MOD"), Bytes(100));
    BarTo("RENAMED.MOD");
    EXPECT_EQ(Keys("dy"), none) << "delete";
    Tag("SONG.MOD");
    Tag(DosNameOf("d/Song One.mod"));
    EXPECT_EQ(Command(dos::Special(dos::scan::AltM), "yd:\\sub\r"), none) << "tagged move";
    BarTo("SUB");
    Press({EnterKey});
    std::map<std::string, std::string> inSub{{"X.MOD", Bytes(300)},
                                             {"Y.MOD", Bytes(400)},
                                             {"Z.MOD", Bytes(500)},
                                             {"OLD.MOD", Bytes(3)},
                                             {"Song One.mod", Bytes(600)}};
    std::map<std::string, std::string> moved = Contents("d/SUB");
    EXPECT_EQ(moved.erase("SONG.MOD") + moved.erase("song.mod"), 1u);
    EXPECT_EQ(moved, inSub);
    Press({dos::Special(dos::scan::AltT)});
    EXPECT_EQ(TagCount, 6);
    EXPECT_EQ(Command(dos::Special(dos::scan::AltD), "y"), none) << "tagged delete";

    // Every file where it belongs with its bytes, and nothing of the program's own anywhere.
    std::map<std::string, std::string> wantD{
        {"B.MOD", Bytes(200)}, {"EDIT.MOD", edited}, {"SUB/", ""}};
    if (!cell.Fat) wantD.insert({{"song.mod", Bytes(10)}, {"what?.mod", Bytes(30)}});
    std::map<std::string, std::string> wantC{{"A.MOD", Bytes(100)},        {"B.MOD", Bytes(200)},
                                             {"Song One.mod", Bytes(600)}, {"song.mod", Bytes(10)},
                                             {"SONG.MOD", Bytes(20)},      {"what?.mod", Bytes(30)},
                                             {"EDIT.MOD", Bytes(40)},      {"KEPT.MOD", Bytes(8)}};
    EXPECT_EQ(Contents("d"), wantD);
    EXPECT_EQ(Contents("c/SRC"), wantC);
    std::printf("cell %s: ran\n", cell.Name);
}

INSTANTIATE_TEST_SUITE_P(Cells, DriveMatrixTest, ::testing::ValuesIn(Cells),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qtest
