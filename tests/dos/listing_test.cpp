// The runtime's cached directory reads after its own changes: a copy, move, rename, erase or
// new text file is taken into the read in place, and what a search then shows is what a
// fresh read of the directory shows, aliases included.
#include "dos/listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/files.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "support/fixture.h"

namespace {

struct Seen {
    std::string Name;
    uint32_t Size;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.Name << "/" << s.Size;
}

std::vector<Seen> Search(const std::string& pattern) {
    std::vector<Seen> seen;
    dos::SearchRec rec;
    for (int r = dos::FindFirst(pattern, 0x10, &rec); r == 0; r = dos::FindNext(&rec))
        seen.push_back({rec.Name(), rec.Size()});
    return seen;
}

class Listing : public qtest::TempDrives {};

TEST_F(Listing, OwnChangesShowAsAFreshReadShowsThem) {
    MakeTree({{"c/SRC/A.MOD", 10}, {"c/SRC/B.MOD", 20}, {"c/SRC/C.MOD", 30}, {"c/DST/OLD.MOD", 5}});
    struct Step {
        const char* what;
        bool (*change)();
    } steps[] = {
        {"copy", [] { return dos::CopyFile("C:\\SRC\\A.MOD", "C:\\DST\\A.MOD"); }},
        {"copy under a new name", [] { return dos::CopyFile("C:\\SRC\\B.MOD", "C:\\DST\\0.MOD"); }},
        {"move", [] { return dos::MoveFile("C:\\SRC\\C.MOD", "C:\\DST\\C.MOD"); }},
        {"rename", [] { return dos::RenameEntry("C:\\DST\\OLD.MOD", "C:\\DST\\NEW.MOD"); }},
        {"erase", [] { return dos::EraseFile("C:\\DST\\0.MOD"); }},
        {"new text file",
         [] {
             dos::TextWriter w;
             return w.Create("C:\\DST\\LIST.TXT") && w.WriteLine("x") && w.Close();
         }},
        {"failed copy", [] { return !dos::CopyFile("C:\\SRC\\A.MOD", "C:\\DST\\A.MOD"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<Seen> src = Search("C:\\SRC\\*.*"), dst = Search("C:\\DST\\*.*");
        ASSERT_TRUE(step.change());
        std::vector<Seen> srcAfter = Search("C:\\SRC\\*.*"), dstAfter = Search("C:\\DST\\*.*");
        dos::ForgetListings();
        EXPECT_EQ(srcAfter, Search("C:\\SRC\\*.*"));
        EXPECT_EQ(dstAfter, Search("C:\\DST\\*.*"));
        EXPECT_TRUE(srcAfter != src || dstAfter != dst || std::string(step.what) == "failed copy");
    }
    EXPECT_EQ(
        Search("C:\\DST\\*.*"),
        (std::vector<Seen>{
            {".", 0}, {"..", 0}, {"A.MOD", 10}, {"C.MOD", 30}, {"LIST.TXT", 3}, {"NEW.MOD", 5}}));
}

// A long name copied in beside others of its stem gets the first free alias; the names that
// were there keep theirs, though a first read of the new set would number them otherwise.
TEST_F(Listing, ANewLongNameLeavesTheOtherAliasesAsTheyWere) {
    MakeTree({{"c/SRC/Long song 0.mod"},
              {"c/SRC/Long song 1.mod"},
              {"c/SRC/Long song 2.mod"},
              {"c/SRC/Long song a.mod", 7},
              {"c/DST/Long song b.mod", 1},
              {"c/DST/Long song c.mod", 2}});
    EXPECT_EQ(Search("C:\\DST\\LONGSO~*.MOD"),
              (std::vector<Seen>{{"LONGSO~1.MOD", 1}, {"LONGSO~2.MOD", 2}}));
    ASSERT_EQ(Search("C:\\SRC\\LONGSO~4.MOD"), (std::vector<Seen>{{"LONGSO~4.MOD", 7}}));
    ASSERT_TRUE(dos::CopyFile("C:\\SRC\\LONGSO~4.MOD", "C:\\DST\\LONGSO~4.MOD"));
    ASSERT_TRUE(HostExists("c/DST/Long song a.mod"));
    std::vector<Seen> expected = {{"LONGSO~3.MOD", 7}, {"LONGSO~1.MOD", 1}, {"LONGSO~2.MOD", 2}};
    EXPECT_EQ(Search("C:\\DST\\LONGSO~*.MOD"), expected);
    // A read forced by another program's change keeps them too.
    WriteHostFile("c/DST/OTHER.TXT", "o");
    EXPECT_EQ(Search("C:\\DST\\LONGSO~*.MOD"), expected);
}

// When the plain name of a case twin goes, the twin is itself again, as on a fresh read.
TEST_F(Listing, ACaseTwinIsItselfAgainWhenItsTwinIsErased) {
    MakeTree({{"c/D/SONG.MOD", 1}, {"c/D/song.mod", 2}});
    EXPECT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG.MOD", 1}, {"SONG~1.MOD", 2}}));
    ASSERT_TRUE(dos::EraseFile("C:\\D\\SONG.MOD"));
    EXPECT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG.MOD", 2}}));
    EXPECT_TRUE(HostExists("c/D/song.mod"));
}

// A rename between two paths of one directory (here a link to it) shows under both.
TEST_F(Listing, ARenameBetweenTwoPathsOfOneDirectoryShowsUnderBoth) {
    MakeTree({{"c/REAL/A.TXT", 1}});
    ASSERT_EQ(symlink(Host("c/REAL").c_str(), Host("c/LINK").c_str()), 0);
    std::vector<Seen> before = {{".", 0}, {"..", 0}, {"A.TXT", 1}};
    ASSERT_EQ(Search("C:\\REAL\\*.*"), before);
    ASSERT_EQ(Search("C:\\LINK\\*.*"), before);
    ASSERT_TRUE(dos::RenameEntry("C:\\REAL\\A.TXT", "C:\\LINK\\B.TXT"));
    std::vector<Seen> after = {{".", 0}, {"..", 0}, {"B.TXT", 1}};
    EXPECT_EQ(Search("C:\\REAL\\*.*"), after);
    EXPECT_EQ(Search("C:\\LINK\\*.*"), after);
}

// Erasing every match while searching (as a directory is emptied) visits every file: the
// search's read is never changed under it.
TEST_F(Listing, ASearchInProgressSeesEveryEntryWhileTheyAreErased) {
    MakeTree({{"c/D/A"}, {"c/D/B"}, {"c/D/C"}, {"c/D/D"}, {"c/D/E"}});
    std::vector<std::string> erased;
    dos::SearchRec rec;
    for (int r = dos::FindFirst("C:\\D\\*.*", 0, &rec); r == 0; r = dos::FindNext(&rec)) {
        EXPECT_TRUE(dos::EraseFile("C:\\D\\" + rec.Name())) << rec.Name();
        erased.push_back(rec.Name());
    }
    EXPECT_EQ(erased, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(Search("C:\\D\\*.*"), (std::vector<Seen>{{".", 0}, {"..", 0}}));
}

}  // namespace
