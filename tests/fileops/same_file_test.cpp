// Copies and moves onto the very file they start from. One file has four names: the file
// itself, a symbolic link to it, a second hard link, and a symbolic link to a symbolic link
// to it. Every pairing of two of them, as the source in C:\SRC and as the target of the same
// DOS name in the destination, goes through C, M, Alt-C and Alt-M with y to every question.
// A target that is the same file as its source (links followed: device and inode) is
// refused: nothing changes on disk, and the yes to "Overwrite?" gets the failure notice; in a
// tagged run the next file is still handled. A destination that is the source folder itself
// under another path (a symbolic link, a bind mount, a second drive mapped onto it) is the
// current directory and is refused silently.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/keyboard.h"
#include "shell/globals.h"
#include "single_entry_fixture.h"

namespace qtest {
namespace {

namespace fs = std::filesystem;
using dos::KeyCode;
using dos::Ordinary;
using dos::Special;

// The names one file goes by.
enum class Kind {
    File,     // the file itself
    Symlink,  // a symbolic link to it
    Hard,     // a second hard link
    Chain,    // a symbolic link to the symbolic link C:\HOME\VIA.MOD
};
const Kind AllKinds[] = {Kind::File, Kind::Symlink, Kind::Hard, Kind::Chain};

const char* KindName(Kind k) {
    switch (k) {
        case Kind::File:
            return "file";
        case Kind::Symlink:
            return "symlink";
        case Kind::Hard:
            return "hard link";
        case Kind::Chain:
            return "symlink to symlink";
    }
    return "?";
}

// Where the destination is, seen from C:\SRC.
struct Destination {
    const char* Name;
    const char* Dos;        // typed into the field
    const char* Host;       // relative host directory the target's name is in
    bool Across = false;    // moves copy and remove the source
    bool IsSource = false;  // the source folder under another path: the current directory
    bool Bind = false;      // Host is a bind mount of c/SRC
    bool Alias = false;     // drive F: is mapped onto c/SRC
    bool Linked = false;    // Host is a symbolic link to c/SRC
};

const Destination Destinations[] = {
    {"FolderOfTheSameDrive", "c:\\out", "c/OUT"},
    {"OtherDrive", "d:\\out", "d/OUT"},
    {"OtherDriveAcrossFileSystems", "d:\\out", "d/OUT", true},
    {"BindMountOfTheSource", "d:\\bind", "d/BIND", false, true, true},
    {"SecondDriveOnTheSource", "f:\\", "c/SRC", false, true, false, true},
    {"LinkToTheSourceFolder", "d:\\here", "d/HERE", false, true, false, false, true},
};

void PrintTo(const Destination& d, std::ostream* os) {
    *os << d.Name;
}

struct Command {
    const char* Name;
    std::optional<KeyCode> Key;  // the tagged commands; the others are typed
    const char* Letter;
    bool Moving, Tagged;
};
const Command Commands[] = {
    {"C", std::nullopt, "c", false, false},
    {"M", std::nullopt, "m", true, false},
    {"Alt-C", Special(dos::scan::AltC), "", false, true},
    {"Alt-M", Special(dos::scan::AltM), "", true, true},
};

constexpr KeyCode ProbeKey = Special(0x85);  // no command and no dialog takes it
constexpr int Probes = 4;

// One entry below the temporary root as lstat sees it.
struct Entry {
    char Kind = 'f';      // 'f' file, 'd' directory, 'l' symbolic link
    ino_t Inode = 0;      // 0 in an expectation: any inode (a copy's)
    std::string Content;  // a file's bytes, a link's text
    bool operator==(const Entry& o) const {
        return Kind == o.Kind && Content == o.Content &&
               (Inode == 0 || o.Inode == 0 || Inode == o.Inode);
    }
};
using Disk = std::map<std::string, Entry>;

std::vector<std::string> noticesSeen;

// Called as each scripted key is handed out: a notice on screen waits for that key.
void NoteNotice() {
    std::string row = Row(15);
    for (const char* text : {"Copy failed.", "Move failed."})
        if (row.find(text) != std::string::npos) noticesSeen.push_back(text);
}

class SameFileTest : public SingleEntryTest, public ::testing::WithParamInterface<Destination> {
  protected:
    void TearDown() override {
        Unmount();
        unsetenv("QUORVEL_DRIVE_F");
        SingleEntryTest::TearDown();
    }

    void Unmount() {
        if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
        mounted_.clear();
    }

    Disk ReadDisk() const {
        Disk disk;
        for (const char* drive : {"c", "d"}) {
            for (const auto& e : fs::recursive_directory_iterator(Host(drive))) {
                std::string rel = e.path().lexically_relative(root_).string();
                if (rel.rfind("c/QUORVEL", 0) == 0) continue;
                struct stat st;
                if (lstat(e.path().c_str(), &st) != 0) continue;
                Entry entry;
                entry.Inode = st.st_ino;
                if (S_ISDIR(st.st_mode)) {
                    entry.Kind = 'd';
                } else if (S_ISLNK(st.st_mode)) {
                    entry.Kind = 'l';
                    entry.Content = fs::read_symlink(e.path()).string();
                } else {
                    entry.Content = ReadHostFile(rel);
                }
                disk[rel] = entry;
            }
        }
        return disk;
    }

    // What a name holds, for the failure messages.
    std::string Describe(const std::string& rel, const std::string& song) const {
        struct stat st;
        std::string path = Host(rel);
        if (lstat(path.c_str(), &st) != 0) return rel + ": missing";
        std::string what = rel + ": ";
        if (S_ISLNK(st.st_mode)) what += "symlink to " + fs::read_symlink(path).string() + ", ";
        if (stat(path.c_str(), &st) != 0)
            return what + "leads nowhere (" + std::strerror(errno) + ")";
        std::string bytes = ReadHostFile(rel);
        return what + "inode " + std::to_string(st.st_ino) + ", " + std::to_string(bytes.size()) +
               " bytes" + (bytes == song ? " (the song)" : " (not the song)");
    }

    // Removes every case's tree (a bind mount first) and builds the pairing's: the real file
    // C:\SRC\SONG.MOD when the source is the file, else the target when that is, else
    // C:\HOME\SONG.MOD; C:\HOME\VIA.MOD links to it; TUNE.MOD beside the source is the next
    // file of a tagged run.
    void BuildCase(const Destination& d, Kind source, Kind target) {
        Unmount();
        for (const auto& e : fs::directory_iterator(Host("c")))
            if (e.path().filename() != "QUORVEL") fs::remove_all(e.path());
        fs::remove_all(Host("d"));
        for (const char* dir : {"c/SRC", "c/HOME", "c/OUT", "d/OUT", "d/BIND"})
            fs::create_directories(Host(dir));
        ASSERT_EQ(symlink(Host("c/SRC").c_str(), Host("d/HERE").c_str()), 0);
        std::string sourcePath = "c/SRC/SONG.MOD", targetPath = std::string(d.Host) + "/SONG.MOD";
        real_ = source == Kind::File   ? sourcePath
                : target == Kind::File ? targetPath
                                       : "c/HOME/SONG.MOD";
        WriteHostFile(real_, song_);
        WriteHostFile("c/SRC/TUNE.MOD", tune_);
        ASSERT_EQ(symlink(Host(real_).c_str(), Host("c/HOME/VIA.MOD").c_str()), 0);
        auto place = [&](const std::string& rel, Kind k) {
            if (rel == real_) return;
            std::string path = Host(rel);
            int made = k == Kind::Symlink ? symlink(Host(real_).c_str(), path.c_str())
                       : k == Kind::Hard  ? link(Host(real_).c_str(), path.c_str())
                                          : symlink(Host("c/HOME/VIA.MOD").c_str(), path.c_str());
            ASSERT_EQ(made, 0) << rel << ": " << std::strerror(errno);
        };
        place(sourcePath, source);
        if (!d.IsSource) place(targetPath, target);
        if (d.Bind) {
            if (mount(Host("c/SRC").c_str(), Host("d/BIND").c_str(), nullptr, MS_BIND, nullptr) !=
                0)
                GTEST_SKIP() << "bind mount: " << std::strerror(errno);
            mounted_ = Host("d/BIND");
        }
        if (d.Alias)
            setenv("QUORVEL_DRIVE_F", Host("c/SRC").c_str(), 1);
        else
            unsetenv("QUORVEL_DRIVE_F");
    }

    // The command on SONG.MOD (the tagged ones on SONG.MOD and TUNE.MOD), y to every question.
    void Run(const Destination& d, const Command& c) {
        dos::faults::Reset();
        StartIn("c/SRC");
        if (HasFatalFailure()) return;
        if (c.Tagged) {
            Press({Special(dos::scan::AltT)});
            ASSERT_EQ(TagCount, 2);
        } else {
            BarTo("SONG.MOD");
        }
        if (d.Across) dos::faults::MoveAcrossFileSystems();
        noticesSeen.clear();
        dos::SetScriptedKeyHook(NoteNotice);
        if (c.Key) dos::PushKey(*c.Key);
        dos::PushText(std::string(c.Letter) + "y" + d.Dos + "\ryyy");  // y to up to three questions
        for (int i = 0; i < Probes; ++i) dos::PushKey(ProbeKey);
        Press({});
        dos::ClearKeys();
    }

    std::string real_;
    const std::string song_ = "the song's own bytes, which no copy may take from it";
    const std::string tune_ = "another tune";
    std::string mounted_;
};

TEST_P(SameFileTest, OntoItselfChangesNothing) {
    const Destination& d = GetParam();
    for (Kind source : AllKinds) {
        for (Kind target : AllKinds) {
            if (d.IsSource && target != source) continue;  // the target is the source entry
            if (!d.IsSource && source == Kind::File && target == Kind::File) continue;
            for (const Command& c : Commands) {
                std::string what = std::string(c.Name) + " of " + KindName(source) + " onto " +
                                   (d.IsSource ? "itself" : KindName(target));
                SCOPED_TRACE(what);
                BuildCase(d, source, target);
                if (IsSkipped()) return;
                if (HasFatalFailure()) return;
                std::string targetPath = std::string(d.Host) + "/SONG.MOD";
                Disk before = ReadDisk();
                Run(d, c);
                if (HasFatalFailure()) return;
                Disk after = ReadDisk();

                std::string found;
                for (const std::string& rel : {std::string("c/SRC/SONG.MOD"), targetPath, real_,
                                               std::string("c/HOME/VIA.MOD")})
                    found += "\n  " + Describe(rel, song_);
                // The data first: the song under its real name, and every link leads somewhere.
                EXPECT_EQ(ReadHostFile(real_), song_) << "the song is lost" << found;
                for (const auto& [rel, entry] : after) {
                    struct stat st;
                    if (entry.Kind == 'l' && stat(Host(rel).c_str(), &st) != 0)
                        ADD_FAILURE() << rel << " leads nowhere" << found;
                    if (entry.Kind == 'f' && entry.Content.empty())
                        ADD_FAILURE() << rel << " was emptied" << found;
                }
                // Then the disk: only the tagged run's other file was handled.
                Disk expected = before;
                if (c.Tagged && !d.IsSource) {
                    expected[std::string(d.Host) + "/TUNE.MOD"] = {'f', 0, tune_};
                    if (c.Moving) expected.erase("c/SRC/TUNE.MOD");
                }
                if (expected != after) {
                    std::string diff;
                    for (const auto& [rel, e] : expected)
                        if (!after.count(rel) || !(after.at(rel) == e)) diff += " ~" + rel;
                    for (const auto& [rel, e] : after)
                        if (!expected.count(rel)) diff += " +" + rel;
                    ADD_FAILURE() << "the disk changed:" << diff << found;
                }
                // The yes to "Overwrite?" gets the failure notice; the current directory none.
                std::vector<std::string> wanted;
                if (!d.IsSource) wanted.push_back(c.Moving ? "Move failed." : "Copy failed.");
                EXPECT_EQ(noticesSeen, wanted);
                EXPECT_FALSE(DialogBuffer.InUse || FieldBuffer.InUse || NoticeBuffer.InUse);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, SameFileTest, ::testing::ValuesIn(Destinations),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qtest
