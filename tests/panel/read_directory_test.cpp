// Reading a directory into the entry table: order, attribute rules, the 1400 cap, tags put
// back by name, directories that cannot be read; the sort and the size text.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/internal/listing.h"
#include "panel_test.h"

namespace paneltest {
namespace {

using qtest::ForeAt;
using qtest::Row;
using qtest::RowSpan;
using qtest::Trimmed;

// Copies the names of entries from..to, both ends included and counted from 1. When to is below
// from the result is empty, so Names(1, EntryCount) also works on an empty table.
std::vector<std::string> Names(int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back(EntryTable[i].Name.Str());
    return names;
}

// Joins the Kind letters in table order, so one string comparison checks the grouping and the
// count together: "PDDN" is the parent entry, two subdirectories and one file.
std::string Kinds() {
    std::string kinds;
    for (int i = 1; i <= EntryCount; ++i) kinds += EntryTable[i].Kind;
    return kinds;
}

// ReadDirectory takes its folder and mask from these two globals, so both are set first. The
// folder is passed with its closing backslash, as CurrentDir keeps it.
void Reread(std::string_view dir, std::string_view mask = "*.*") {
    CurrentDir = dir;
    FileMask = mask;
    ReadDirectory();
}

using ReadDirectoryTest = PanelTest;

TEST_F(ReadDirectoryTest, RootListsSortedSubdirectoriesThenSortedFiles) {
    MakeTree(
        {{"d/ZED/"}, {"d/ALPHA/"}, {"d/MID/"}, {"d/b.txt", 5}, {"d/A.TXT", 512}, {"d/ab.dat", 3}});
    StartIn("d");
    EXPECT_EQ(CurrentDir.Str(), "D:\\");
    EXPECT_EQ(Kinds(), "DDDNNN");
    EXPECT_EQ(DirCount, 3);
    // Names are compared in upper case, the form in which b.txt is listed, and by character code:
    // A.TXT comes before AB.DAT because '.' (46) is below 'B' (66).
    EXPECT_EQ(Names(1, 6),
              (std::vector<std::string>{"ALPHA", "MID", "ZED", "A.TXT", "AB.DAT", "B.TXT"}));
    EXPECT_EQ(PageEntryOf(4).SizeText.Str(), "512");
    EXPECT_TRUE(PageEntryOf(1).SizeText.Empty());
    // The table is numbered from 1, so its last index equals the number of entries.
    EXPECT_EQ(EntryTable.Last(), 6);
}

TEST_F(ReadDirectoryTest, OnlySubdirectoryOfARootIsListed) {
    MakeTree({{"d/ONLY/"}});
    StartIn("d");
    ASSERT_EQ(EntryCount, 1);
    EXPECT_EQ(EntryTable[1].Name.Str(), "ONLY");
    EXPECT_EQ(EntryTable[1].Kind, 'D');
}

TEST_F(ReadDirectoryTest, SubdirectoryHasParentEntryFirst) {
    MakeTree({{"c/A/Z/"}, {"c/A/B/"}, {"c/A/X.DAT", 1}});
    StartIn("c/A");
    EXPECT_EQ(CurrentDir.Str(), "C:\\A\\");
    EXPECT_EQ(Kinds(), "PDDN");
    EXPECT_EQ(Names(1, 4), (std::vector<std::string>{"..", "B", "Z", "X.DAT"}));
    // DirCount includes the parent entry: one 'P' and two 'D' make 3, and the files start at
    // DirCount + 1.
    EXPECT_EQ(DirCount, 3);
}

TEST_F(ReadDirectoryTest, EmptyRootGivesEmptyTable) {
    StartIn("d");
    EXPECT_EQ(EntryCount, 0);
    EXPECT_EQ(DirCount, 0);
    // A root has no parent entry, so a mask that matches nothing leaves the table with no entry at
    // all.
    Reread("D:\\", "*.XYZ");
    EXPECT_EQ(EntryCount, 0);
}

TEST_F(ReadDirectoryTest, MaskSelectsFilesButEverySubdirectoryIsListed) {
    MakeTree({{"d/SONGS/"}, {"d/X.TXT", 1}, {"d/Y.DAT", 1}});
    StartIn("d");
    Reread("D:\\", "*.DAT");
    EXPECT_EQ(Names(1, EntryCount), (std::vector<std::string>{"SONGS", "Y.DAT"}));
    // Reading also redraws the path line with the new mask. RowSpan takes the row first and then
    // the columns, while ForeAt takes the column first.
    EXPECT_EQ(Trimmed(RowSpan(4, 3, 79)), "D:\\*.DAT");
    EXPECT_EQ(ForeAt(3, 4), 12);
}

TEST_F(ReadDirectoryTest, HiddenEntriesAndOddHostEntriesAreFiles) {
    MakeTree({{"d/REAL/"},
              {"d/.old/"},
              {"d/.hidden", 7},
              {"d/PIPE", 0, qtest::Fifo},
              {"d/LINK", 0, qtest::BrokenLink},
              {"d/PLAIN.TXT", 4}});
    StartIn("d");
    EXPECT_EQ(DirCount, 1);
    EXPECT_EQ(EntryTable[1].Name.Str(), "REAL");
    // REAL is the only entry that counts as a directory. The other five, among them the hidden
    // folder, the pipe and the broken link, are listed with the files.
    EXPECT_EQ(EntryCount, 6);
    int pipe = IndexOf("PIPE");
    int link = IndexOf("LINK");
    ASSERT_GT(pipe, 0);
    ASSERT_GT(link, 0);
    EXPECT_EQ(PageEntryOf(pipe).SizeText.Str(), "0");
    EXPECT_EQ(PageEntryOf(link).SizeText.Str(), "0");
    // The hidden subdirectory (0x12) and the hidden file come under their aliases, as files.
    int hiddenDirs = 0;
    // The aliases are not spelled out here, so the hidden folder is recognised by elimination:
    // among the unnamed entries .hidden shows 7, which leaves .old as the one with size 0.
    for (int i = DirCount + 1; i <= EntryCount; ++i) {
        EXPECT_EQ(EntryTable[i].Kind, 'N');
        std::string name = EntryTable[i].Name.Str();
        if (name != "PIPE" && name != "LINK" && name != "PLAIN.TXT" &&
            PageEntryOf(i).SizeText == "0")
            ++hiddenDirs;
    }
    EXPECT_EQ(hiddenDirs, 1);
}

TEST_F(ReadDirectoryTest, TagsComeBackByExactNameAndOnlyOnFiles) {
    // The names are chosen to catch a comparison by prefix: the remembered AA.DA begins AA.DAT,
    // and the file A.DA begins the remembered A.DAT. Only the file A.DAT may come back tagged.
    MakeTree({{"d/A.DAT/A.DAT", 1}, {"d/A.DAT/A.DA", 1}, {"d/A.DAT/AA.DAT", 1}});
    StartIn("d");
    for (const char* name : {"B.DAT", "", "AA.DA", "A.DAT"}) TagMemory.Add(name);
    Reread("D:\\");
    // In the root, A.DAT is a folder. Its name is in TagMemory, yet the entry has to stay
    // untagged.
    ASSERT_EQ(EntryTable[1].Name.Str(), "A.DAT");
    EXPECT_EQ(EntryTable[1].Tagged, 0);
    Reread("D:\\A.DAT\\");
    for (int i = 1; i <= EntryCount; ++i)
        EXPECT_EQ(EntryTable[i].Tagged, EntryTable[i].Name == "A.DAT" ? 1 : 0)
            << EntryTable[i].Name.Str();
    EXPECT_EQ(TaggedEntries(), 1);
}

// The table holds a whole folder: no count of subfolders leaves the files out, and no count
// of files ends the list early.
TEST_F(ReadDirectoryTest, EveryEntryIsListedPastTheOriginalLimitOf1400) {
    std::vector<qtest::TreeItem> tree;
    char name[16];
    // These folders alone pass 1400 by one, so the file added after them shows whether files are
    // still read once the folders have gone over that number.
    for (int i = 1; i <= 1401; ++i) {
        std::snprintf(name, sizeof name, "d/D%04d/", i);
        tree.push_back({name});
    }
    tree.push_back({"d/FILE.TXT", 1});
    MakeTree(tree);
    StartIn("d");
    EXPECT_EQ(DirCount, 1401);
    ASSERT_EQ(EntryCount, 1402);
    EXPECT_EQ(EntryTable[1401].Name.Str(), "D1401");
    EXPECT_EQ(EntryTable[1402].Name.Str(), "FILE.TXT");

    MakeFiles("c/BIG", 20000);
    Reread("C:\\BIG\\");
    // BIG is not a root, so the parent entry takes index 1 and the 20000 files fill 2 to 20001.
    // The order check below starts one past begin() to leave the parent entry out.
    EXPECT_EQ(DirCount, 1);
    ASSERT_EQ(EntryCount, 20001);
    EXPECT_EQ(EntryTable[2].Name.Str(), "F00001.DAT");
    EXPECT_EQ(EntryTable[20001].Name.Str(), "F20000.DAT");
    EXPECT_TRUE(std::is_sorted(
        EntryTable.begin() + 1, EntryTable.end(),
        [](const DirEntry& a, const DirEntry& b) { return a.Name < b.Name.View(); }));
}

TEST_F(ReadDirectoryTest, VanishedDirectoryLeavesOnlyTheParentEntry) {
    MakeTree({{"c/A/GONE/X.DAT", 1}, {"c/A/GONE/SUB/"}, {"c/A/FILE.TXT", 1}});
    StartIn("c/A/GONE");
    // The three entries are the parent, SUB and X.DAT. They show that the table was filled before
    // the folder went, so the single entry later is no leftover.
    ASSERT_EQ(EntryCount, 3);
    std::filesystem::remove_all(Host("c/A/GONE"));
    Reread("C:\\A\\GONE\\");
    EXPECT_EQ(EntryCount, 1);
    EXPECT_EQ(DirCount, 1);
    EXPECT_EQ(EntryTable[1].Kind, 'P');
    Reread("D:\\NOWHERE\\");
    EXPECT_EQ(EntryCount, 1);
    Reread("C:\\A\\FILE.TXT\\");  // a file is no directory to search
    EXPECT_EQ(EntryCount, 1);
    Reread("X:\\");
    EXPECT_EQ(EntryCount, 0);
}

TEST_F(ReadDirectoryTest, UnreadableDirectoryLeavesOnlyTheParentEntry) {
    // The superuser could read the folder despite mode 0, and X.DAT would then be listed as a
    // second entry.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
    MakeTree({{"c/A/LOCKED/X.DAT", 1}});
    chmod(Host("c/A/LOCKED").c_str(), 0);
    StartIn("c/A");
    Reread("C:\\A\\LOCKED\\");
    EXPECT_EQ(EntryCount, 1);
    EXPECT_EQ(EntryTable[1].Kind, 'P');
}

// Entering a folder while memory runs short (every request from one on refused, as under a
// low ulimit -v): whether the runtime's read of the folder or the panel's table is refused,
// the read ends there as a failed search ends it, the table holds what was read in order
// (only the parent entry where the folder could not be read at all), the panel agrees with
// it, and the next read with memory is whole.
TEST_F(ReadDirectoryTest, AReadThatRunsOutOfMemoryEndsAndTheShellGoesOn) {
    std::vector<qtest::TreeItem> tree;
    for (int i = 0; i < 40; ++i) tree.push_back({"c/A/BIG/folder " + std::to_string(i) + "/"});
    for (int i = 0; i < 600; ++i) tree.push_back({"c/A/BIG/a long file name " + std::to_string(i)});
    MakeTree(tree);
    StartIn("c/A");
    Reread("C:\\A\\BIG\\");
    const std::vector<std::string> whole = Names(1, EntryCount);
    ASSERT_EQ(whole.size(), 641u);
    int partial = 0, parentOnly = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE("memory refused from request " + std::to_string(nth));
        dos::ForgetListings();
        Reread("C:\\A\\");
        dos::faults::Reset();
        dos::faults::FailAllocation(nth, true);
        Press({Down, Enter});
        bool reached = dos::faults::AllocationCount() >= nth;
        dos::faults::Reset();
        ASSERT_EQ(CurrentDir.Str(), "C:\\A\\BIG\\");
        ASSERT_EQ(EntryCount, EntryTable.Last());
        ASSERT_LE(DirCount, EntryCount);
        std::vector<std::string> read = Names(1, EntryCount);
        ASSERT_LE(read.size(), whole.size());
        EXPECT_TRUE(std::equal(read.begin(), read.end(), whole.begin()));
        ExpectPanelConsistent();
        partial += read.size() > 1 && read.size() < whole.size();
        parentOnly += read.size() == 1;
        RereadWithBarOnFirst();
        EXPECT_EQ(Names(1, EntryCount), whole);
        if (!reached) break;
    }
    EXPECT_GT(partial, 0) << "the panel's table refused";
    EXPECT_GT(parentOnly, 0) << "the folder's read refused";
}

// D: through a FUSE pass-through (bindfs) of another folder, which another program changes
// under it: FUSE reports no such change, and keeps the directory's old times for a while.
class FuseReadDirectoryTest : public ReadDirectoryTest {
  protected:
    void TearDown() override {
        if (mounted_) umount2(Host("d").c_str(), MNT_DETACH);
        ReadDirectoryTest::TearDown();
    }
    bool MountThroughFuse() {
        if (geteuid() != 0) return false;
        std::filesystem::create_directories(Host("under"));
        // bindfs spins in a working folder that is gone, as the last test's is.
        std::string command = "cd / && bindfs " + Host("under") + " " + Host("d") + " 2>/dev/null";
        mounted_ = std::system(command.c_str()) == 0;
        return mounted_;
    }
    bool mounted_ = false;
};

TEST_F(FuseReadDirectoryTest, ARereadShowsAnotherProgramsChangeAtOnce) {
    if (!MountThroughFuse()) GTEST_SKIP() << "needs root and bindfs to mount a FUSE folder";
    MakeTree({{"under/A.DAT", 1}, {"under/B.DAT", 1}});
    // The read is of a later tick than the folder's last change, so its times are trusted.
    usleep(50000);
    StartIn("d");
    ASSERT_EQ(Names(1, EntryCount), (std::vector<std::string>{"A.DAT", "B.DAT"}));
    ASSERT_EQ(unlink(Host("under/A.DAT").c_str()), 0);
    WriteHostFile("under/NEW.DAT", "n");
    Type("F*.DAT\r");
    EXPECT_EQ(Names(1, EntryCount), (std::vector<std::string>{"B.DAT", "NEW.DAT"}));
}

TEST_F(ReadDirectoryTest, PathLineIsCutAtTheHeaderBoxEdge) {
    StartIn("d");
    uint8_t frame = qtest::CharAt(80, 4);
    int frameColour = ForeAt(80, 4);
    std::string longDir = "D:\\" + std::string(90, 'X') + "\\";
    Reread(longDir);
    // The path has 94 characters and the mask 3, so 97 are cut to the 77 that fit in columns 3 to
    // 79. Column 80 holds the frame and must keep both its character and its colour.
    EXPECT_EQ(RowSpan(4, 3, 79), (longDir + "*.*").substr(0, 77));
    EXPECT_EQ(qtest::CharAt(80, 4), frame);
    EXPECT_EQ(ForeAt(80, 4), frameColour);
    Reread("D:\\");
    // The short path fills 6 of the 77 columns and the other 71 must be blank, or the end of the
    // long path would stay on screen.
    EXPECT_EQ(Row(4).substr(2, 77), "D:\\*.*" + std::string(71, ' '));
}

// In a directory whose path leaves fewer than 12 characters for a name, a file's size is
// still its own: the path of ABCDEFGH.TXT cut at 255 characters would name ABCDEFGH.
TEST_F(ReadDirectoryTest, SizeInADeepDirectoryIsTheFilesOwn) {
    std::string host = "d", dos = "D:\\";
    for (int i = 0; i < 26; ++i) host += "/AAAAAAAA", dos += "AAAAAAAA\\";
    for (int i = 0; i < 2; ++i) host += "/BBBB", dos += "BBBB\\";
    ASSERT_EQ(dos.size(), 247u);
    MakeTree({{host + "/ABCDEFGH.TXT", 7}, {host + "/ABCDEFGH", 99}});
    StartIn("d");
    Reread(dos);
    DrawPage();
    ASSERT_EQ(EntryCount, 3);
    EXPECT_EQ(PageEntryOf(IndexOf("ABCDEFGH.TXT")).SizeText.Str(), "7");
    EXPECT_EQ(PageEntryOf(IndexOf("ABCDEFGH")).SizeText.Str(), "99");
}

// Near 255 characters the folder and the mask are searched whole: cut, "*.DAT" would
// become "*.DA" and "*.*" would become "*.", which hides subfolders with an extension.
TEST_F(ReadDirectoryTest, MaskAtTheEndOfALongPathIsSearchedWhole) {
    struct Case {
        std::string LastFolder;  // after C:\ and 27 levels of 8 characters: 246 characters
        std::string Mask;
        std::vector<qtest::TreeItem> Tree;
        std::vector<std::string> Listed;
    };
    // Both cases reach 256 characters, one past 255: 246 + 5 for "ABCD\" + 5 for "*.DAT", and 246
    // + 7 for "ABCDEF\" + 3 for "*.*". Y.DA is there because the cut mask "*.DA" would list it in
    // place of X.DAT.
    const Case cases[] = {
        {"ABCD", "*.DAT", {{"X.DAT", 1}, {"Y.DA", 1}}, {"..", "X.DAT"}},
        {"ABCDEF",
         "*.*",
         {{"SUB.DIR/"}, {"NOEXT", 1}, {"Z.TXT", 1}},
         {"..", "SUB.DIR", "NOEXT", "Z.TXT"}},
    };
    StartIn("d");
    for (const Case& c : cases) {
        std::string host = "d", dos = "D:\\";
        for (int i = 0; i < 27; ++i) host += "/AAAAAAAA", dos += "AAAAAAAA\\";
        host += "/" + c.LastFolder + "/", dos += c.LastFolder + "\\";
        for (const qtest::TreeItem& item : c.Tree) MakeTree({{host + item.Path, item.Size}});
        Reread(dos, c.Mask);
        EXPECT_EQ(Names(1, EntryCount), c.Listed) << dos.size() << " characters, " << c.Mask;
    }
}

TEST(SortEntries, OrdersByCharacterCodesWithPrefixesFirst) {
    // The table is global and this test starts no shell, so entries left by an earlier test have
    // to be cleared first.
    EntryTable.Clear();
    for (const char* name : {"AB.DAT", "A.DAT", "B", "B.DAT", "_X", "1", "A"})
        EntryTable.Add({ShortString<12>(name), 'N', 0});
    SortEntries(1, 7);
    // By code '1' (49) comes before the letters and '_' (95) after the capitals. A name that is
    // the beginning of another comes first, as A before A.DAT.
    EXPECT_EQ(Names(1, 7),
              (std::vector<std::string>{"1", "A", "A.DAT", "AB.DAT", "B", "B.DAT", "_X"}));
}

// Every range of the table sorts in place, whole records travel together, and nothing
// outside Lo..Hi is touched, whatever the gap Hi div 2 + Lo starts at.
TEST(SortEntries, SortsAnyRangeAndStaysInsideIt) {
    constexpr int Slots = 1400;
    std::mt19937 random(7);
    const int ranges[][2] = {{1, 1},     {1, 2},    {2, 3},      {1, 50},      {2, 50}, {30, 31},
                             {40, 1400}, {1, 1400}, {700, 1400}, {1399, 1400}, {5, 9}};
    for (const auto& range : ranges) {
        int lo = range[0], hi = range[1];
        EntryTable.Clear();
        for (int i = 1; i <= Slots; ++i) {
            // 1400 records share at most 500 names, so duplicates are certain. Kind and Tagged are
            // derived from the name, which lets the checks below notice a record whose fields were
            // parted: N42 must still carry Tagged 3.
            ShortString<12> name("N" + std::to_string(random() % 500));
            EntryTable.Add({name, name[1], static_cast<uint8_t>(name.Length())});
        }
        // The copy starts one slot before the first entry so that before[i] and EntryTable[i] have
        // the same index.
        std::vector<DirEntry> before(EntryTable.begin() - 1, EntryTable.end());
        SortEntries(lo, hi);
        SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
        for (int i = 1; i <= Slots; ++i) {
            EXPECT_EQ(EntryTable[i].Kind, EntryTable[i].Name[1]);
            EXPECT_EQ(EntryTable[i].Tagged, EntryTable[i].Name.Length());
            if (i < lo || i > hi) {
                ASSERT_EQ(EntryTable[i].Name.Str(), before[i].Name.Str()) << i;
            }
        }
        for (int i = lo; i < hi; ++i) ASSERT_LE(EntryTable[i].Name, EntryTable[i + 1].Name.View());
        // Ascending order alone would also hold if one record had overwritten another. Comparing
        // the sorted names from before with the result shows that none was lost or doubled.
        std::vector<std::string> a, b;
        for (int i = lo; i <= hi; ++i) {
            a.push_back(EntryTable[i].Name.Str());
            b.push_back(before[i].Name.Str());
        }
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
}

// Shell's method with a halving gap that starts at Hi div 2 + Lo: the order every sort of a
// directory's distinct names must give.
void ShellSortEntries(int32_t lo, int32_t hi) {
    for (int gap = hi / 2 + lo; gap > 0; gap /= 2)
        for (int i = gap + 1; i <= hi; ++i)
            for (int j = i - gap; j >= lo && EntryTable[j].Name >= EntryTable[j + gap].Name.View();
                 j -= gap)
                SwapEntries(j, j + gap);
}

// Distinct names in the shapes that take a radix sort down its paths (buckets of every
// size, names that end where others go on, characters above 0x7F, long shared beginnings,
// reversed and nearly sorted runs) come out as Shell's method puts them, whole records
// travelling with their names.
TEST(SortEntries, PutsDistinctNamesInTheOrderOfShellsMethod) {
    std::mt19937 random(11);
    const std::string alphabet = "ABZ09_~!-.\x80\x9A\xE9\xFF";
    auto randomNames = [&](size_t count, size_t maxLength) {
        std::set<std::string> names;
        while (names.size() < count) {
            std::string name(1 + random() % maxLength, ' ');
            for (char& c : name) c = alphabet[random() % alphabet.size()];
            names.insert(name);
        }
        std::vector<std::string> list(names.begin(), names.end());
        std::shuffle(list.begin(), list.end(), random);
        return list;
    };
    std::vector<std::string> prefixes;  // each name a prefix of the next, shuffled
    for (std::string name = "Q"; name.size() <= 12; name += "Q") prefixes.push_back(name);
    std::shuffle(prefixes.begin(), prefixes.end(), random);
    std::vector<std::string> shared;  // all alike but their last characters
    for (int i = 999; i >= 0; --i) shared.push_back("LONGNAM" + std::to_string(1000 + i) + "A");
    std::vector<std::string> nearly = randomNames(500, 12);
    std::sort(nearly.begin(), nearly.end());
    std::swap(nearly[3], nearly[400]);
    const struct {
        const char* shape;
        std::vector<std::string> names;
        int lo;
    } cases[] = {
        {"random", randomNames(3000, 12), 1},      {"short, from 2", randomNames(40, 2), 2},
        {"a few", randomNames(17, 3), 1},          {"prefixes", prefixes, 1},
        {"shared beginning, reversed", shared, 2}, {"nearly sorted", nearly, 1},
    };
    for (const auto& c : cases) {
        EntryTable.Clear();
        EntryTable.Add({ShortString<12>(".."), 'P', 0});
        for (size_t i = 0; i < c.names.size(); ++i)
            EntryTable.Add({ShortString<12>(c.names[i]), static_cast<char>('A' + i % 26),
                            static_cast<uint8_t>(i)});
        std::vector<DirEntry> unsorted(EntryTable.begin() - 1, EntryTable.end());
        int hi = EntryTable.Last();
        ShellSortEntries(c.lo, hi);
        std::vector<DirEntry> expected(EntryTable.begin() - 1, EntryTable.end());
        std::copy(unsorted.begin(), unsorted.end(), EntryTable.begin() - 1);
        SortEntries(c.lo, hi);
        SCOPED_TRACE(c.shape);
        for (int i = 1; i <= hi; ++i) {
            ASSERT_EQ(EntryTable[i].Name.Str(), expected[i].Name.Str()) << i;
            ASSERT_EQ(EntryTable[i].Kind, expected[i].Kind) << i;
            ASSERT_EQ(EntryTable[i].Tagged, expected[i].Tagged) << i;
        }
    }
}

// Tables of more than 65,536 names are split two characters at a time: names that end after
// one or two of them, a bucket as large again that is split the same way, and whole records
// travelling with their names.
TEST(SortEntries, SortsLargeTablesInByteOrder) {
    std::mt19937 random(13);
    const std::string alphabet = "ABZ09_~!-.\x80\xFF";
    std::set<std::string> names = {"Q", "QX", "QXA", "R", "RA"};
    auto add = [&](const std::string& prefix, size_t count) {
        for (size_t added = 0; added < count;) {
            std::string name = prefix;
            for (size_t n = 1 + random() % (12 - prefix.size()); n > 0; --n)
                name += alphabet[random() % alphabet.size()];
            added += names.insert(name).second;
        }
    };
    add("QX", 70000);
    add("", 5000);
    std::vector<std::string> shuffled(names.begin(), names.end());
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EntryTable.Clear();
    for (const std::string& name : shuffled)
        EntryTable.Add({ShortString<12>(name), name.back(), static_cast<uint8_t>(name.size())});
    SortEntries(1, EntryTable.Last());
    ASSERT_EQ(Names(1, EntryTable.Last()), std::vector<std::string>(names.begin(), names.end()));
    for (const DirEntry& entry : EntryTable) {
        ASSERT_EQ(entry.Kind, entry.Name[entry.Name.Length() - 1]);
        ASSERT_EQ(entry.Tagged, entry.Name.Length());
    }
}

TEST(SizeToText, DigitsUpToEightThenScaled) {
    // Up to 8 digits are shown as they are. Beyond that the size is divided by 1024, rounding
    // down, until at most 7 digits remain beside the letter: 100000000 gives 97656K, while
    // 10240000000 would need 10000000K and so becomes 9765M.
    const struct {
        uint64_t size;
        const char* text;
    } cases[] = {
        {0, "0"},
        {512, "512"},
        {1048576, "1048576"},
        {99999999, "99999999"},
        {100000000, "97656K"},
        {123456789, "120563K"},
        {4294967295u, "4194303K"},
        {10239998976ull, "9999999K"},
        {10240000000ull, "9765M"},
        {1264000000000ull, "1205444M"},
        {2000000000000000ull, "1862645G"},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeToText(c.size).Str(), c.text) << c.size;
}

}  // namespace
}  // namespace paneltest
