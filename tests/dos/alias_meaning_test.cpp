// An alias keeps its meaning for the whole run: once the file it was shown for has gone, by
// the runtime's hand or another program's, it names nothing, whatever files come meanwhile,
// and a name still on the screen or in the tags never reaches a file that was never listed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/internal/listing.h"
#include "dos/paths.h"
#include "support/fixture.h"

namespace {

// The DOS names a search shows, each with its file's size (which tells the files apart).
std::map<std::string, uint32_t> Shown(const std::string& pattern) {
    std::map<std::string, uint32_t> shown;
    dos::SearchRec rec;
    for (int r = dos::FindFirst(pattern, 0x10, &rec); r == 0; r = dos::FindNext(&rec))
        if (rec.Name() != "." && rec.Name() != "..") shown[rec.Name()] = rec.Size();
    return shown;
}

// What a DOS path reaches now: the size of its file, or -1 when it names nothing.
long Reaches(const std::string& dosPath) {
    std::map<std::string, uint32_t> found = Shown(dosPath);
    return found.empty() ? -1 : static_cast<long>(found.begin()->second);
}

// How the file goes and the new one comes: by the runtime itself (an erase, then a copy in),
// the erase by the runtime and the new file by another program, or both by another program,
// while the read is cached or after it has left the cache.
enum class Way { Runtime, RuntimeErase, OtherProgram, OtherProgramAfterEviction };
const Way AllWays[] = {Way::Runtime, Way::RuntimeErase, Way::OtherProgram,
                       Way::OtherProgramAfterEviction};

const char* WayName(Way way) {
    switch (way) {
        case Way::Runtime:
            return "erased and copied in by the runtime";
        case Way::RuntimeErase:
            return "erased by the runtime, made by another program";
        case Way::OtherProgram:
            return "by another program";
        case Way::OtherProgramAfterEviction:
            return "by another program, read out of the cache";
    }
    return "";
}

class AliasMeaning : public qtest::TempDrives {
  protected:
    void EvictEveryRead() {
        for (int i = 0; i < 12; ++i) {
            MakeTree({{"c/OTHER" + std::to_string(i) + "/long name.txt"}});
            Shown("C:\\OTHER" + std::to_string(i) + "\\*.*");
        }
    }
    // The host file `goes` of C:\D, listed as goesDos, goes; then `comes` is made in C:\D
    // with `size` bytes.
    void Replace(Way way, const std::string& goes, const std::string& goesDos,
                 const std::string& comes, uint64_t size) {
        if (way == Way::Runtime || way == Way::RuntimeErase) {
            ASSERT_TRUE(dos::EraseFile("C:\\D\\" + goesDos));
        } else {
            if (way == Way::OtherProgramAfterEviction) EvictEveryRead();
            ASSERT_EQ(unlink(Host("c/D/" + goes).c_str()), 0);
        }
        if (way != Way::Runtime) {
            MakeTree({{"c/D/" + comes, size}});
            return;
        }
        std::filesystem::remove_all(Host("c/SRC"));
        MakeTree({{"c/SRC/" + comes, size}});
        std::map<std::string, uint32_t> source = Shown("C:\\SRC\\*.*");
        ASSERT_EQ(source.size(), 1u);
        const std::string& name = source.begin()->first;
        ASSERT_TRUE(dos::CopyFile("C:\\SRC\\" + name, "C:\\D\\" + name));
        ASSERT_TRUE(HostExists("c/D/" + comes));
    }
};

struct Replacement {
    const char* What;
    std::vector<std::string> Before;  // host names, the first one's size 1, the next 2, ...
    std::string Goes, Comes;          // host names
    std::string ComesAs;              // the DOS name the new file must get
    bool CanBeCopiedIn = true;        // a case twin of a listed name cannot
};

// After a file goes and another comes, each name shown before reaches its own file or
// nothing; only a name that is the new file's own (its plain 8.3 name, or the alias its host
// name had when it comes back as it was) reaches the new file.
TEST_F(AliasMeaning, AGoneFilesNameNeverReachesAnotherFile) {
    const Replacement cases[] = {
        {"a long name's alias",
         {"longname1.mod", "longname2.mod"},
         "longname1.mod",
         "longname9.mod",
         "LONGNA~3.MOD"},
        {"a tagged alias",
         {"Track 01.mod", "Track 02.mod", "Track 03.mod"},
         "Track 01.mod",
         "Track 04.mod",
         "TRACK0~4.MOD"},
        {"a case twin's alias",
         {"SONG.MOD", "song.mod"},
         "song.mod",
         "Song.mod",
         "SONG~2.MOD",
         false},
        {"an 8.3 name that is a gone alias", {"a b.mod"}, "a b.mod", "ab~1.mod", "AB~1~1.MOD"},
        {"a gone 8.3 name is no alias of a long name",
         {"longna~1.mod"},
         "longna~1.mod",
         "longname1.mod",
         "LONGNA~2.MOD"},
        {"an 8.3 name comes back in another case", {"a.dat", "b.dat"}, "a.dat", "A.DAT", "A.DAT"},
        {"a long name comes back as it was",
         {"longname1.mod", "longname2.mod"},
         "longname1.mod",
         "longname1.mod",
         "LONGNA~1.MOD"},
    };
    for (const Replacement& c : cases) {
        for (Way way : AllWays) {
            if (way == Way::Runtime && !c.CanBeCopiedIn) continue;
            SCOPED_TRACE(std::string(c.What) + ", " + WayName(way));
            dos::ForgetListings();
            std::filesystem::remove_all(Host("c/D"));
            std::vector<qtest::TreeItem> tree;
            for (size_t i = 0; i < c.Before.size(); ++i)
                tree.push_back({"c/D/" + c.Before[i], i + 1});
            MakeTree(tree);
            std::map<std::string, uint32_t> before = Shown("C:\\D\\*.*");
            ASSERT_EQ(before.size(), c.Before.size());
            std::string goesDos;
            for (const auto& [name, size] : before)
                if (c.Before[size - 1] == c.Goes) goesDos = name;
            constexpr uint64_t NewSize = 100;
            Replace(way, c.Goes, goesDos, c.Comes, NewSize);
            EXPECT_EQ(Reaches("C:\\D\\" + c.ComesAs), static_cast<long>(NewSize));
            for (const auto& [name, size] : before) {
                if (name == c.ComesAs) continue;
                long reached = Reaches("C:\\D\\" + name);
                EXPECT_TRUE(reached == -1 || reached == static_cast<long>(size))
                    << name << " was shown for a file of " << size << " bytes, reaches one of "
                    << reached;
            }
        }
    }
}

// A folder's alias in the middle of a path: after another program replaced the folder by
// another of its stem, paths through the alias name nothing.
TEST_F(AliasMeaning, AGoneFoldersAliasLeadsNowhere) {
    MakeTree({{"c/P/longdirectory1/"}, {"c/P/longdirectory2/X", 2}, {"c/P/longdirectory3/X", 3}});
    ASSERT_EQ(Reaches("C:\\P\\LONGDI~2\\X"), 2);
    std::filesystem::remove_all(Host("c/P/longdirectory2"));
    MakeTree({{"c/P/longdirectory9/X", 9}});
    EXPECT_EQ(Reaches("C:\\P\\LONGDI~2\\X"), -1);
    std::string host;
    bool exists = true;
    int resolved = dos::ResolveHostPath("C:\\P\\LONGDI~2\\X", &host, &exists);
    EXPECT_TRUE(resolved != 0 || !exists) << host;
    EXPECT_EQ(Reaches("C:\\P\\LONGDI~4\\X"), 9);
    EXPECT_EQ(Reaches("C:\\P\\LONGDI~3\\X"), 3);
}

// Every name shown before a change reaches its own file or nothing after it.
void ExpectEachShownNameReachesItsFileOrNothing(const std::string& dir,
                                                const std::map<std::string, uint32_t>& before) {
    std::map<std::string, uint32_t> after = Shown(dir + "*.*");
    size_t wrong = 0;
    for (const auto& [name, size] : before) {
        auto now = after.find(name);
        if (now != after.end() && now->second != size) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "of " << before.size() << " names shown";
}

// At scale: case twins of a large folder replaced by others, and every second file of an
// album replaced by one of another long name, never take an alias shown before.
TEST_F(AliasMeaning, ReplacedFilesOfALargeFolderTakeNoShownAlias) {
    std::vector<qtest::TreeItem> tree;
    for (uint32_t i = 0; i < 3000; ++i)
        tree.push_back({"c/BIG/T" + std::to_string(10000 + i) + ".MOD", i % 50});
    for (uint32_t i = 0; i < 300; ++i)
        tree.push_back({"c/BIG/t" + std::to_string(10000 + i) + ".mod", 1000 + i});
    for (uint32_t i = 1; i <= 40; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "c/ALBUM/album track %02u.mod", i);
        tree.push_back({name, i});
    }
    MakeTree(tree);
    std::map<std::string, uint32_t> big = Shown("C:\\BIG\\*.*"), album = Shown("C:\\ALBUM\\*.*");
    ASSERT_EQ(big.size(), 3300u);
    ASSERT_EQ(album.size(), 40u);

    for (uint32_t i = 0; i < 300; ++i) {
        std::string n = std::to_string(10000 + i);
        ASSERT_EQ(unlink(Host("c/BIG/t" + n + ".mod").c_str()), 0);
        WriteHostFile("c/BIG/T" + n + ".mod", std::string(2000 + i, 'n'));
    }
    for (uint32_t i = 2; i <= 40; i += 2) {
        char gone[40], made[40];
        std::snprintf(gone, sizeof gone, "c/ALBUM/album track %02u.mod", i);
        std::snprintf(made, sizeof made, "c/ALBUM/album track %02u b.mod", i);
        ASSERT_EQ(unlink(Host(gone).c_str()), 0);
        WriteHostFile(made, std::string(100 + i, 'b'));
    }
    ExpectEachShownNameReachesItsFileOrNothing("C:\\BIG\\", big);
    ExpectEachShownNameReachesItsFileOrNothing("C:\\ALBUM\\", album);
    EXPECT_EQ(Shown("C:\\BIG\\*.*").size(), 3300u);
    EXPECT_EQ(Shown("C:\\ALBUM\\*.*").size(), 40u);
}

// The names of a folder in use, and of the folders above it, are never forgotten however many
// other folders are read meanwhile: its alias keeps naming it after a folder before it went,
// as a drive's current directory and as the directory noted for a drive.
TEST_F(AliasMeaning, AFolderInUseKeepsItsNamesWhileManyOthersAreRead) {
    for (bool noted : {false, true}) {
        SCOPED_TRACE(noted ? "noted for its drive" : "the drive's current directory");
        std::filesystem::remove_all(Host("c/P"));
        Remap();
        MakeTree({{"c/P/longdirectory1/"},
                  {"c/P/longdirectory2/TRACK.MOD", 2},
                  {"c/P/longdirectory3/TRACK.MOD", 3}});
        ASSERT_TRUE(dos::RemoveDir("C:\\P\\LONGDI~1"));
        ASSERT_TRUE(noted ? dos::NoteDirectoryInUse("C:\\P\\LONGDI~2")
                          : dos::ChangeDir("C:\\P\\LONGDI~2"));
        ASSERT_EQ(Reaches("C:\\P\\LONGDI~2\\TRACK.MOD"), 2);
        for (int i = 0; i < 88; ++i) {
            std::string dir = "F" + std::to_string(i);
            MakeTree({{"d/" + dir + "/long name " + std::to_string(i) + ".mod"}});
            Shown("D:\\" + dir + "\\*.*");
        }
        EXPECT_EQ(Reaches("C:\\P\\LONGDI~2\\TRACK.MOD"), 2);
        EXPECT_EQ(Reaches("C:\\P\\LONGDI~3\\TRACK.MOD"), 3);
        std::filesystem::remove_all(Host("d"));
        MakeTree({{"d/"}});
    }
}

}  // namespace
