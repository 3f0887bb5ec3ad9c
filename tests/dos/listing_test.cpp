// The runtime's cached directory reads after its own changes: a copy, move, rename, erase or
// new text file is taken into the read in place, and what a search then shows is what a
// fresh read of the directory shows, aliases included.
#include "dos/internal/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "support/fixture.h"
#include "support/ticks.h"

namespace {

using qtest::CoarseNow;
using qtest::SameTick;
using qtest::WaitForTheNextTick;

struct Seen {
    std::string Name;
    uint32_t Size;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.Name << "/" << s.Size;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Waits for the start of a clock tick later than the directory's times; returns that tick.
timespec WaitForATickAfterTheTimesOf(const std::string& hostDir) {
    struct stat st;
    if (stat(hostDir.c_str(), &st) != 0) return CoarseNow();
    timespec tick = CoarseNow();
    while (!Before(st.st_mtim, tick) || !Before(st.st_ctim, tick)) tick = CoarseNow();
    return WaitForTheNextTick();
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

// Another program's change shows at the next search however many reports of other changes
// came before it, more than one read of the reports takes; and one made in the middle of a
// copy (just before the copy gets its name) shows beside the copy.
TEST_F(Listing, AnotherProgramsChangeShowsBehindManyReportsAndDuringACopy) {
    MakeTree({{"c/MANY/A.TXT"}, {"c/D/OLD.TXT", 1}, {"c/SRC/NEW.TXT", 2}});
    Search("C:\\MANY\\*.*");
    ASSERT_EQ(Search("C:\\D\\*.TXT"), (std::vector<Seen>{{"OLD.TXT", 1}}));
    for (int i = 0; i < 600; ++i)
        WriteHostFile("c/MANY/" + std::to_string(i) + std::string(200, 'n'), "");
    WriteHostFile("c/D/LAST.TXT", "l");
    EXPECT_EQ(Search("C:\\D\\*.TXT"), (std::vector<Seen>{{"LAST.TXT", 1}, {"OLD.TXT", 1}}));

    dos::faults::BeforeCall(dos::faults::Call::Link, 1,
                            [this] { WriteHostFile("c/D/OTHER.TXT", "oo"); });
    ASSERT_TRUE(dos::CopyFile("C:\\SRC\\NEW.TXT", "C:\\D\\NEW.TXT"));
    EXPECT_EQ(
        Search("C:\\D\\*.TXT"),
        (std::vector<Seen>{{"LAST.TXT", 1}, {"NEW.TXT", 2}, {"OLD.TXT", 1}, {"OTHER.TXT", 2}}));
}

// The reports of the runtime's own changes are read at the next lookup, not at the end of
// each change: another program's change made right after one of them, of another name or
// of the very name the runtime changed, shows at the next search all the same.
TEST_F(Listing, AnotherProgramsChangeRightAfterAnOwnChangeShows) {
    MakeTree({{"c/D/A.TXT", 1}, {"c/D/B.TXT", 1}, {"c/D/C.TXT", 1}, {"c/D/X.TXT", 1}, {"c/E/"}});
    const struct {
        const char* what;
        bool (*own)();
        const char* file;  // made by another program; "-" + name: removed by it
        std::vector<std::string> listed;
    } steps[] = {
        {"erase, then another name comes",
         [] { return dos::EraseFile("C:\\D\\A.TXT"); },
         "c/D/N.TXT",
         {"B.TXT", "C.TXT", "N.TXT", "X.TXT"}},
        {"erase, then the same name comes",
         [] { return dos::EraseFile("C:\\D\\B.TXT"); },
         "c/D/B.TXT",
         {"B.TXT", "C.TXT", "N.TXT", "X.TXT"}},
        {"move out, then another name goes",
         [] { return dos::MoveFile("C:\\D\\C.TXT", "C:\\E\\C.TXT"); },
         "-c/D/X.TXT",
         {"B.TXT", "N.TXT"}},
        {"rename, then the old name comes",
         [] { return dos::RenameEntry("C:\\D\\N.TXT", "C:\\D\\M.TXT"); },
         "c/D/N.TXT",
         {"B.TXT", "M.TXT", "N.TXT"}},
    };
    Search("C:\\D\\*.TXT");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.own());
        std::string file = step.file;
        if (file[0] == '-') {
            std::filesystem::remove(Host(file.substr(1)));
        } else {
            WriteHostFile(file, "o");
        }
        std::vector<std::string> listed;
        for (const Seen& seen : Search("C:\\D\\*.TXT")) listed.push_back(seen.Name);
        EXPECT_EQ(listed, step.listed);
    }
}

// In a run of erasures (a tagged delete) the reports are read once per 64 of them: another
// program's new file shows within 64 erasures and at once after the run, and an erasure of a
// file that another program removed meanwhile acts on nothing.
TEST_F(Listing, ARunOfErasuresLearnsAnotherProgramsChangesWithinSixtyFourOfThem) {
    std::vector<qtest::TreeItem> tree;
    for (int i = 0; i < 100; ++i) tree.push_back({"c/D/F" + std::to_string(100 + i) + ".TXT", 1});
    MakeTree(tree);
    auto listed = [](const std::string& name) {
        std::vector<Seen> seen = Search("C:\\D\\*.TXT");
        return std::count(seen.begin(), seen.end(), Seen{name, 1}) == 1;
    };
    ASSERT_TRUE(listed("F100.TXT"));
    {
        const dos::OneLookPerRun run;
        ASSERT_TRUE(dos::EraseFile("C:\\D\\F100.TXT"));
        WriteHostFile("c/D/NEW.TXT", "n");
        std::filesystem::remove(Host("c/D/F101.TXT"));
        EXPECT_FALSE(dos::EraseFile("C:\\D\\F101.TXT"));
        for (int i = 102; i < 166; ++i)
            ASSERT_TRUE(dos::EraseFile("C:\\D\\F" + std::to_string(i) + ".TXT"));
        EXPECT_TRUE(listed("NEW.TXT"));
        WriteHostFile("c/D/LAST.TXT", "l");
    }
    EXPECT_TRUE(listed("LAST.TXT"));
    EXPECT_FALSE(listed("F165.TXT"));
    EXPECT_TRUE(listed("F166.TXT"));
    EXPECT_EQ(Search("C:\\D\\F*.TXT").size(), 34u);
}

// Copies written under named temporaries (a file system without unnamed files) in a run:
// however many of their temporaries come and go before the run reads the reports, they are
// the copies' own, and the target's read is kept, not read again.
TEST_F(Listing, ARunOfCopiesUnderNamedTemporariesKeepsTheTargetsRead) {
    std::vector<qtest::TreeItem> tree{{"c/DST/"}};
    for (int i = 0; i < 100; ++i) tree.push_back({"c/SRC/F" + std::to_string(100 + i) + ".TXT", 1});
    MakeTree(tree);
    Search("C:\\DST\\*.*");
    // Held weakly: a read that a search holds is never changed in place.
    std::weak_ptr<dos::DirListing> before = dos::ListDirectory(Host("c/DST"));
    dos::faults::MakeNoUnnamedFiles();
    {
        const dos::OneLookPerRun run;
        for (int i = 100; i < 200; ++i) {
            std::string name = "F" + std::to_string(i) + ".TXT";
            ASSERT_TRUE(dos::CopyFile("C:\\SRC\\" + name, "C:\\DST\\" + name));
        }
    }
    EXPECT_EQ(Search("C:\\DST\\*.TXT").size(), 100u);
    EXPECT_EQ(dos::ListDirectory(Host("c/DST")), before.lock());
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

// How a file goes or comes while the runtime holds the directory's names: by the runtime
// itself (taken into the read in place), by another program while the read is cached, or by
// another program after the read has left the cache.
enum class Way { Runtime, OtherProgram, OtherProgramAfterEviction };
const Way AllWays[] = {Way::Runtime, Way::OtherProgram, Way::OtherProgramAfterEviction};

const char* WayName(Way way) {
    switch (way) {
        case Way::Runtime:
            return "by the runtime";
        case Way::OtherProgram:
            return "by another program";
        case Way::OtherProgramAfterEviction:
            return "by another program, read out of the cache";
    }
    return "";
}

class NamesForTheSession : public qtest::TempDrives {
  protected:
    void EvictEveryRead() {
        for (int i = 0; i < 12; ++i) {
            std::string dir = "c/OTHER" + std::to_string(i);
            MakeTree({{dir + "/long name.txt"}});
            Search("C:\\OTHER" + std::to_string(i) + "\\*.*");
        }
    }
    void Erase(Way way, const std::string& dosPath, const std::string& hostPath) {
        if (way == Way::Runtime) {
            ASSERT_TRUE(dos::EraseFile(dosPath));
            return;
        }
        if (way == Way::OtherProgramAfterEviction) EvictEveryRead();
        ASSERT_EQ(unlink(Host(hostPath).c_str()), 0);
    }
};

// A case twin keeps its alias when the file with the plain name goes: a tag, a search or a
// command that holds SONG.MOD never reaches the twin.
TEST_F(NamesForTheSession, ACaseTwinKeepsItsAliasWhenItsTwinGoes) {
    for (Way way : AllWays) {
        SCOPED_TRACE(WayName(way));
        dos::ForgetListings();
        MakeTree({{"c/D/SONG.MOD", 1}, {"c/D/song.mod", 2}});
        ASSERT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG.MOD", 1}, {"SONG~1.MOD", 2}}));
        Erase(way, "C:\\D\\SONG.MOD", "c/D/SONG.MOD");
        EXPECT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG~1.MOD", 2}}));
        std::string host;
        bool exists = true;
        ASSERT_EQ(dos::ResolveHostPath("C:\\D\\SONG.MOD", &host, &exists), 0);
        EXPECT_FALSE(exists) << "SONG.MOD leads to " << host;
        ASSERT_EQ(unlink(Host("c/D/song.mod").c_str()), 0);
    }
}

// A freed name goes to a file that is new: here one made under the plain name again.
TEST_F(NamesForTheSession, ANewFileMayTakeAFreedName) {
    MakeTree({{"c/D/SONG.MOD", 1}, {"c/D/song.mod", 2}, {"c/SRC/SONG.MOD", 3}});
    ASSERT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG.MOD", 1}, {"SONG~1.MOD", 2}}));
    ASSERT_TRUE(dos::EraseFile("C:\\D\\SONG.MOD"));
    ASSERT_TRUE(dos::CopyFile("C:\\SRC\\SONG.MOD", "C:\\D\\SONG.MOD"));
    EXPECT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG.MOD", 3}, {"SONG~1.MOD", 2}}));
    dos::ForgetListings();
    EXPECT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG.MOD", 3}, {"SONG~1.MOD", 2}}));
}

// A file that has its plain name keeps it when a case twin that sorts before it comes.
TEST_F(NamesForTheSession, APlainNameStaysWithItsFileWhenAnEarlierTwinComes) {
    for (Way way : {Way::OtherProgram, Way::OtherProgramAfterEviction}) {
        SCOPED_TRACE(WayName(way));
        dos::ForgetListings();
        MakeTree({{"c/D/song.mod", 2}});
        ASSERT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG.MOD", 2}}));
        if (way == Way::OtherProgramAfterEviction) EvictEveryRead();
        WriteHostFile("c/D/SONG.MOD", "a");
        EXPECT_EQ(Search("C:\\D\\*.MOD"), (std::vector<Seen>{{"SONG~1.MOD", 1}, {"SONG.MOD", 2}}));
        ASSERT_EQ(unlink(Host("c/D/SONG.MOD").c_str()), 0);
    }
}

// Changes of case twins that the runtime makes itself are taken into the read in place, as
// any other: the read that serves the next search is the one that served the last.
TEST_F(NamesForTheSession, OwnChangesOfCaseTwinsNeedNoNewRead) {
    struct Change {
        const char* what;
        std::vector<qtest::TreeItem> before;
        bool (*change)();
        std::vector<Seen> after;
    } changes[] = {
        {"the plain twin erased",
         {{"c/D/SONG.MOD", 1}, {"c/D/song.mod", 2}},
         [] { return dos::EraseFile("C:\\D\\SONG.MOD"); },
         {{"SONG~1.MOD", 2}}},
        {"a twin moved in beside its plain twin",
         {{"c/D/SONG.MOD", 1}, {"c/SRC/SONG.MOD", 3}, {"c/SRC/Song.mod", 4}},
         [] { return dos::MoveFile("C:\\SRC\\SONG~1.MOD", "C:\\D\\SONG~1.MOD"); },
         {{"SONG.MOD", 1}, {"SONG~1.MOD", 4}}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        int runs = 0;
        for (int attempt = 0; attempt < 50 && runs < 3; ++attempt) {
            dos::ForgetListings();
            for (const char* dir : {"c/D", "c/SRC"}) std::filesystem::remove_all(Host(dir));
            MakeTree(c.before);
            // Times of an earlier tick than the read's: the read is trusted as it stands.
            timespec tick = WaitForATickAfterTheTimesOf(Host("c/D"));
            const dos::DirListing* read = dos::ListDirectory(Host("c/D")).get();
            ASSERT_TRUE(c.change());
            const dos::DirListing* next = dos::ListDirectory(Host("c/D")).get();
            if (!SameTick(CoarseNow(), tick)) continue;  // the tick ended on the way: again
            ++runs;
            EXPECT_EQ(next, read) << "read again";
            EXPECT_EQ(Search("C:\\D\\*.MOD"), c.after);
        }
        EXPECT_GT(runs, 0);
    }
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

// Each DOS name a search of the directory shows reaches its own file, told by its size; the
// sizes of the files found.
std::vector<uint32_t> ExpectEachNameReachesItsFile(const std::string& dir) {
    std::vector<uint32_t> sizes;
    for (const Seen& file : Search(dir + "*.*")) {
        if (file.Name == "." || file.Name == "..") continue;
        EXPECT_EQ(Search(dir + file.Name), std::vector<Seen>{file});
        sizes.push_back(file.Size);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// Files moved out of a directory one by one, in no order of their names, leave the others
// where their DOS names find them: after each move, each DOS name the search shows still
// reaches its own file (told by its size), long names under their aliases as well. So it is
// when some come straight back, to the places their names had, and when all come back one by
// one.
TEST_F(Listing, EachFileLeftIsFoundByItsDosNameWhileOthersAreMovedAway) {
    std::vector<qtest::TreeItem> tree = {{"c/DST/"}};
    for (uint32_t i = 0; i < 120; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, i % 2 ? "c/SRC/P%03u.MOD" : "c/SRC/long name %03u.mod", i);
        tree.push_back({name, i + 1});
    }
    MakeTree(tree);
    std::vector<Seen> left = Search("C:\\SRC\\*.*");
    left.erase(left.begin(), left.begin() + 2);  // . and ..
    ASSERT_EQ(left.size(), 120u);
    for (size_t step = 0; !left.empty(); ++step) {
        size_t at = (step * 7) % left.size();
        ASSERT_TRUE(dos::MoveFile("C:\\SRC\\" + left[at].Name, "C:\\DST\\" + left[at].Name));
        // Now and then a file with a plain name, which it keeps, comes straight back.
        if (step % 5 == 0 && left[at].Name[0] == 'P')
            ASSERT_TRUE(dos::MoveFile("C:\\DST\\" + left[at].Name, "C:\\SRC\\" + left[at].Name));
        else
            left.erase(left.begin() + static_cast<long>(at));
        for (const Seen& file : left) {
            std::vector<Seen> found = Search("C:\\SRC\\" + file.Name);
            ASSERT_EQ(found, std::vector<Seen>{file}) << "after " << step + 1 << " moves";
        }
    }
    std::vector<uint32_t> back;
    for (const Seen& file : Search("C:\\DST\\*.*")) {
        if (file.Name == "." || file.Name == "..") continue;
        ASSERT_TRUE(dos::MoveFile("C:\\DST\\" + file.Name, "C:\\SRC\\" + file.Name));
        back.push_back(file.Size);
        std::sort(back.begin(), back.end());
        ASSERT_EQ(ExpectEachNameReachesItsFile("C:\\SRC\\"), back);
    }
    EXPECT_EQ(back.size(), 120u);
}

// A read large enough to be sorted by buckets, and to take the host more than one call, lists
// its names in host byte order, with the DOS names that naming them on their own gives, and
// finds each by its DOS name: names that are prefixes of others, names of 8 to 11 bytes that
// the sort key holds whole, names that share their first 11 bytes or far more, case twins,
// bytes above 0x7F, many names of one alias stem; groups of names that share more bytes than
// a sort key holds, one of them ending there.
TEST_F(Listing, ALargeReadIsInHostByteOrderWithTheNamesNamingGivesThem) {
    std::vector<std::string> names = {"a",
                                      "ab",
                                      "abc",
                                      "abcdefghijk",
                                      "abcdefghijkl",
                                      "abcdefghijkm",
                                      "ABCDEFGHIJK",
                                      "Song.mod",
                                      "SONG.MOD",
                                      "song.MOD",
                                      "\xc3\xa9t\xc3\xa9.txt",
                                      "\xc3\xa9t\xc3\xa9",
                                      "abcdefgh",
                                      "abcdefg.i",
                                      "abcdefgh.i",
                                      "abcdefgh.ij",
                                      "ABCDEFGH.IJ",
                                      "AbcdefgH.ijk",
                                      "x.y"};
    std::string shared(100, 'x');     // some 300 KB of the host's records in all
    for (int i = 0; i < 1500; ++i) {  // past the count that the sort copies through scratch
        names.push_back(shared + std::to_string(i * 7919 % 10000));
        names.push_back("F" + std::to_string(i * 104729 % 100000) + ".DAT");
        names.push_back("long file name " + std::to_string(i) + ".text");
    }
    // Groups that go on past the sort key where one of their names ends.
    for (const std::string& stem : {std::string("abcdefghijk"), shared + "0123456789a"})
        for (int i = 0; i < 40; ++i) names.push_back(stem + std::to_string(i * 37 % 100));
    names.push_back(shared + "0123456789a");
    std::vector<qtest::TreeItem> tree;
    for (const std::string& name : names) tree.push_back({"c/MANY/" + name});
    MakeTree(tree);

    std::shared_ptr<dos::DirListing> listing = dos::ListDirectory(Host("c/MANY"));
    ASSERT_TRUE(listing);
    std::vector<std::string> listed;
    for (size_t i = 0; i < listing->Count(); ++i) listed.push_back(listing->HostName(i));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(listed, names);
    // The DOS names are those that naming the sorted host names on their own gives.
    std::string bytes, cp437;
    std::vector<dos::NamedEntry> named;
    for (const std::string& name : names) {
        named.push_back({static_cast<uint32_t>(bytes.size()), {}, 0});
        dos::OwnDosName(name, &named.back(), &cp437);
        bytes += name;
        bytes += '\0';
    }
    dos::DosNameIndex index;
    dos::RetiredNames retired;
    ASSERT_TRUE(dos::GiveDosNames(named, bytes.data(), {}, nullptr, &retired, &index));
    for (size_t i = 0; i < listing->Count(); ++i) {
        ASSERT_NE(listing->Entries[i].Dos[0], ' ') << listed[i];
        EXPECT_EQ(dos::FieldToName(listing->Entries[i].Dos), dos::FieldToName(named[i].Dos))
            << listed[i];
        EXPECT_EQ(listing->FindDos(listing->Entries[i].Dos), static_cast<long>(i)) << listed[i];
    }
}

// A read of a folder whose names, entries, index or sort room the host cannot give memory
// for fails as an unreadable folder does (null, errno ENOMEM; a search finds no path) at
// whichever request is refused, and nothing of it stays: the next read is whole. A folder of
// 5,000 names sorts through mapped room, one of 100 through the heap.
TEST_F(Listing, AReadWithoutMemoryFailsAsAnUnreadableFolderAndTheNextReadIsWhole) {
    for (int count : {100, 5000}) {
        SCOPED_TRACE(std::to_string(count) + " names");
        std::string dir = "c/F" + std::to_string(count);
        std::vector<qtest::TreeItem> tree;
        for (int i = 0; i < count; ++i)
            tree.push_back({dir + "/a fairly long host name " + std::to_string(i) + ".mod"});
        MakeTree(tree);
        std::string pattern = "C:\\F" + std::to_string(count) + "\\*.*";
        const std::vector<Seen> whole = Search(pattern);
        ASSERT_EQ(whole.size(), static_cast<size_t>(count) + 2);  // "." and ".." too
        int refused = 0;
        for (int nth = 1;; ++nth) {
            dos::ForgetListings();
            dos::faults::Reset();
            dos::faults::FailAllocation(nth);
            std::shared_ptr<dos::DirListing> listing = dos::ListDirectory(Host(dir));
            if (dos::faults::AllocationCount() < nth) {  // the read asked no more
                EXPECT_TRUE(listing);
                dos::faults::Reset();
                break;
            }
            ++refused;
            int error = errno;
            EXPECT_FALSE(listing) << "request " << nth;
            EXPECT_EQ(error, ENOMEM) << "request " << nth;
            dos::faults::Reset();
            EXPECT_EQ(Search(pattern), whole) << "after request " << nth;
        }
        EXPECT_GE(refused, 3) << "names, entries, index and sort room";
    }
}

// A copy into a folder whose cached read cannot grow for the new name drops the read, and
// the next search reads the folder again: whichever request for memory is refused, the copy
// is made (or, where a folder it needs cannot be read, fails and leaves nothing), and a
// search shows what the disk holds.
TEST_F(Listing, ACopyIntoAReadThatCannotGrowLeavesItToBeReadAgain) {
    MakeTree({{"c/SRC/NEW.MOD", 10}, {"c/DST/OLD.MOD", 5}, {"c/DST/a long name.mod", 5}});
    const std::vector<Seen> before = {{".", 0}, {"..", 0}, {"ALONGN~1.MOD", 5}, {"OLD.MOD", 5}};
    std::vector<Seen> after = before;
    after.insert(after.begin() + 3, {"NEW.MOD", 10});
    int made = 0;
    for (int nth = 1;; ++nth) {
        std::filesystem::remove(Host("c/DST/NEW.MOD"));
        dos::ForgetListings();
        dos::faults::Reset();
        Search("C:\\SRC\\*.*");
        Search("C:\\DST\\*.*");
        dos::faults::FailAllocation(nth);
        bool copied = dos::CopyFile("C:\\SRC\\NEW.MOD", "C:\\DST\\NEW.MOD");
        bool reached = dos::faults::AllocationCount() >= nth;
        dos::faults::Reset();
        made += copied ? 1 : 0;
        std::vector<Seen> seen = Search("C:\\DST\\*.*");
        std::sort(seen.begin(), seen.end(),
                  [](const Seen& a, const Seen& b) { return a.Name < b.Name; });
        EXPECT_EQ(seen, copied ? after : before) << "request " << nth;
        EXPECT_EQ(HostExists("c/DST/NEW.MOD"), copied) << "request " << nth;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("c/DST")),
                                std::filesystem::directory_iterator()),
                  copied ? 3 : 2)
            << "request " << nth;
        if (!reached) break;
    }
    EXPECT_GE(made, 2) << "with the memory refused and with all of it";
}

}  // namespace
