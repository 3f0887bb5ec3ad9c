// Find first / find next over temporary drives.
#include "dos/find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/paths.h"
#include "support/fixture.h"

namespace {

// One search result flattened to plain values, so that a whole listing compares in a single
// EXPECT_EQ. The defaulted comparison covers name, attribute and size, and vector equality adds
// the order of the entries.
struct Match {
    std::string Name;
    int Attr;
    uint32_t Size;
    bool operator==(const Match&) const = default;
};

// Lets a failed comparison show entries readably: a read-only file of 7 bytes prints as
// RO.TXT/21/7. The stream is set back to decimal before the size, or the size and whatever is
// printed after it would come out in hex.
std::ostream& operator<<(std::ostream& out, const Match& m) {
    return out << m.Name << "/" << std::hex << m.Attr << std::dec << "/" << m.Size;
}

// Runs a search to its end and collects what each step left in the record. The closing expectation
// means a pattern whose path does not exist fails here, so such patterns are tested with FindFirst
// directly.
std::vector<Match> Search(const std::string& pattern, uint8_t mask, int* error = nullptr) {
    std::vector<Match> found;
    dos::SearchRec rec;
    int r = dos::FindFirst(pattern, mask, &rec);
    // Has to be stored before the loop, which overwrites r: the caller gets the result of
    // FindFirst, 0 when something matched, and not the code that ended the search.
    if (error) *error = r;
    for (; r == 0; r = dos::FindNext(&rec)) found.push_back({rec.Name(), rec.Attr(), rec.Size()});
    EXPECT_EQ(r, dos::ErrNoMoreFiles) << pattern;
    return found;
}

std::vector<std::string> Names(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    for (const Match& m : Search(pattern, mask)) names.push_back(m.Name);
    return names;
}

class Find : public qtest::TempDrives {};

TEST_F(Find, SubdirectoriesBeginWithDotsAndTheRestComeInHostByteOrder) {
    MakeTree({{"c/D/b.txt", 5}, {"c/D/A.TXT", 1}, {"c/D/SUB/"}, {"c/D/_x"}, {"c/ROOTFILE"}});
    // The order is that of the host names, not the DOS names: A (41h), S (53h), _ (5Fh), b (62h).
    // Sorting by the upper-cased names would put B.TXT ahead of SUB.
    EXPECT_EQ(Search("C:\\D\\*.*", 0x10), (std::vector<Match>{{".", 0x10, 0},
                                                              {"..", 0x10, 0},
                                                              {"A.TXT", 0x20, 1},
                                                              {"SUB", 0x10, 0},
                                                              {"_X", 0x20, 0},
                                                              {"B.TXT", 0x20, 5}}));
    // The root directory has no dot entries, so its listing starts with the first real name.
    EXPECT_EQ(Names("C:\\*.*", 0x10), (std::vector<std::string>{"D", "ROOTFILE"}));
    // A lone * has no extension part and so leaves out A.TXT and B.TXT, while *.* above also finds
    // names without an extension.
    EXPECT_EQ(Names("C:\\D\\*", 0x10), (std::vector<std::string>{".", "..", "SUB", "_X"}));
}

TEST_F(Find, TheMaskKeepsHiddenAndDirectoryEntriesOutUnlessAsked) {
    MakeTree({{"c/PLAIN.TXT"},
              {"c/READONLY.TXT", 0, qtest::ReadOnly},
              {"c/.hidden"},
              {"c/DIR/"},
              {"c/.hdir/"},
              {"c/RODIR/", 0, qtest::ReadOnly}});
    // Bits 02h (hidden) and 10h (directory) each let more entries in, and plain files come with
    // every mask here. A hidden directory needs both: HDIR~1 is absent under 02h and under 10h and
    // appears under 12h.
    const std::pair<uint8_t, std::vector<std::string>> cases[] = {
        {0x00, {"PLAIN.TXT", "READONLY.TXT"}},
        {0x21, {"PLAIN.TXT", "READONLY.TXT"}},  // read-only and archive bits change nothing
        {0x02, {"HIDDEN~1", "PLAIN.TXT", "READONLY.TXT"}},
        {0x04, {"PLAIN.TXT", "READONLY.TXT"}},
        {0x10, {"DIR", "PLAIN.TXT", "READONLY.TXT", "RODIR"}},
        {0x12, {"HDIR~1", "HIDDEN~1", "DIR", "PLAIN.TXT", "READONLY.TXT", "RODIR"}},
        {0x3F, {"HDIR~1", "HIDDEN~1", "DIR", "PLAIN.TXT", "READONLY.TXT", "RODIR"}},
    };
    for (const auto& [mask, expected] : cases)
        EXPECT_EQ(Names("C:\\*.*", mask), expected) << int(mask);
    int error = 0;
    // With 08h alone nothing matches and FindFirst itself reports the end. The same bit is set in
    // the 3Fh case above, where files are still listed.
    EXPECT_TRUE(Search("C:\\*.*", 0x08, &error).empty()) << "a volume label search";
    EXPECT_EQ(error, dos::ErrNoMoreFiles);
}

TEST_F(Find, AttributesAndSizesFollowTheHostEntry) {
    MakeTree({{"c/A.TXT", 1234},
              {"c/RO.TXT", 7, qtest::ReadOnly},
              {"c/.h", 2},
              {"c/SUB/"},
              {"c/RODIR/", 0, qtest::ReadOnly},
              {"c/FIFO", 0, qtest::Fifo},
              {"c/BROKEN", 0, qtest::BrokenLink}});
    // The link target is relative to the directory holding the link, so SUB means c/SUB.
    ASSERT_EQ(symlink("SUB", Host("c/DIRLINK").c_str()), 0);
    ASSERT_EQ(symlink("A.TXT", Host("c/FILELINK").c_str()), 0);
    // Attributes are sums of bits: H~1 is archive 20h plus hidden 02h, RO.TXT is 20h plus
    // read-only 01h. A read-only directory stays at 10h. Links show what they point to, so
    // FILELINK has the 1234 bytes of A.TXT, while a broken link and a FIFO have no bits and size
    // 0.
    EXPECT_EQ(Search("C:\\*.*", 0x3F), (std::vector<Match>{{"H~1", 0x22, 2},
                                                           {"A.TXT", 0x20, 1234},
                                                           {"BROKEN", 0x00, 0},
                                                           {"DIRLINK", 0x10, 0},
                                                           {"FIFO", 0x00, 0},
                                                           {"FILELINK", 0x20, 1234},
                                                           {"RO.TXT", 0x21, 7},
                                                           {"RODIR", 0x10, 0},
                                                           {"SUB", 0x10, 0}}));
}

TEST_F(Find, AttrEqualsAgreesWithAttr) {
    MakeTree({{"c/A.TXT"},
              {"c/RO.TXT", 0, qtest::ReadOnly},
              {"c/SUB/"},
              {"c/.HID/"},
              {"c/FIFO", 0, qtest::Fifo},
              {"c/BROKEN", 0, qtest::BrokenLink}});
    ASSERT_EQ(symlink("SUB", Host("c/LINK").c_str()), 0);
    // The values cover a FIFO or broken link (00h), a directory or a link to one (10h), a hidden
    // directory (12h), a plain file (20h) and a read-only file (21h). Each value starts a new
    // search, so AttrEquals is asked once per record before anything else reads its attribute.
    for (uint8_t attr : {0x00, 0x10, 0x12, 0x20, 0x21}) {
        dos::SearchRec rec;
        for (int r = dos::FindFirst("C:\\*.*", 0x3F, &rec); r == 0; r = dos::FindNext(&rec)) {
            dos::SearchRec again;  // a fresh record, so Attr() is not already known
            // The DOS name serves as a pattern without wildcards, so the first match is the same
            // entry.
            ASSERT_EQ(dos::FindFirst("C:\\" + rec.Name(), 0x3F, &again), 0);
            EXPECT_EQ(rec.AttrEquals(attr), again.Attr() == attr) << rec.Name() << " " << int(attr);
        }
    }
}

TEST_F(Find, ReportsMissingPathsAndEmptyResults) {
    MakeTree({{"c/DIR/A.TXT"}, {"c/FILE"}});
    // A file used as a directory and a wildcard in the directory part both count as a missing
    // path, even though D?R would match DIR. A pattern ending in a backslash has a valid path but
    // no name to match, so it gives an empty result.
    const std::pair<const char*, int> cases[] = {
        {"C:\\NODIR\\*.*", dos::ErrPathNotFound}, {"C:\\FILE\\*.*", dos::ErrPathNotFound},
        {"Q:\\*.*", dos::ErrPathNotFound},        {"C:\\D?R\\*.*", dos::ErrPathNotFound},
        {"C:\\DIR\\*.DAT", dos::ErrNoMoreFiles},  {"C:\\", dos::ErrNoMoreFiles},
        {"C:\\DIR\\", dos::ErrNoMoreFiles},
    };
    for (const auto& [pattern, error] : cases) {
        dos::SearchRec rec;
        EXPECT_EQ(dos::FindFirst(pattern, 0x3F, &rec), error) << pattern;
        // FindFirst must leave the record in a finished state even when it fails, so that going on
        // with it ends the search whatever the first error was.
        EXPECT_EQ(dos::FindNext(&rec), dos::ErrNoMoreFiles) << pattern;
    }
}

TEST_F(Find, PatternsWithoutAPathSearchTheCurrentDirectory) {
    MakeTree({{"c/DIR/A.TXT"}, {"d/SUB/B.TXT"}});
    ASSERT_TRUE(dos::ChangeDir("C:\\DIR"));
    ASSERT_TRUE(dos::ChangeDir("D:\\SUB"));
    // Each drive keeps its own current directory. Changing the one on D: did not make D: the
    // current drive, so a pattern without a drive still searches C:\DIR.
    EXPECT_EQ(Names("*.TXT", 0), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(Names("d:*.*", 0), std::vector<std::string>{"B.TXT"});
    EXPECT_EQ(Names("..\\DIR\\a.txt", 0), std::vector<std::string>{"A.TXT"});
}

TEST_F(Find, SeesChangesToTheDirectory) {
    MakeTree({{"c/D/A.TXT", 1}});
    // Listing before each change matters: it gives the search code a chance to keep a listing that
    // the next step makes stale.
    EXPECT_EQ(Names("C:\\D\\*.*", 0), std::vector<std::string>{"A.TXT"});
    WriteHostFile("c/D/B.TXT", "x");
    EXPECT_EQ(Names("C:\\D\\*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    ASSERT_EQ(unlink(Host("c/D/A.TXT").c_str()), 0);
    EXPECT_EQ(Names("C:\\D\\*.*", 0), std::vector<std::string>{"B.TXT"});
    ASSERT_EQ(rename(Host("c/D/B.TXT").c_str(), Host("c/D/long name.txt").c_str()), 0);
    EXPECT_EQ(Names("C:\\D\\*.*", 0), std::vector<std::string>{"LONGNA~1.TXT"});
    // A file's size and permissions change without changing its directory.
    WriteHostFile("c/D/long name.txt", "12345");
    // Comes after the write, since a read-only file could refuse it. The expected 21h is archive
    // plus read-only, and mask 0 still finds the file.
    chmod(Host("c/D/long name.txt").c_str(), 0444);
    EXPECT_EQ(Search("C:\\D\\*.*", 0), (std::vector<Match>{{"LONGNA~1.TXT", 0x21, 5}}));
}

TEST_F(Find, ASearchInProgressKeepsItsListing) {
    MakeTree({{"c/D/A.TXT"}, {"c/D/B.TXT"}});
    dos::SearchRec rec;
    // Only the first entry is taken here, so B.TXT must later come from what the record holds on
    // to.
    ASSERT_EQ(dos::FindFirst("C:\\D\\*.*", 0, &rec), 0);
    EXPECT_EQ(rec.Name(), "A.TXT");
    for (int i = 0; i < 20; ++i) MakeTree({{"c/D" + std::to_string(i) + "/X"}});
    for (int i = 0; i < 20; ++i) Names("C:\\D" + std::to_string(i) + "\\*.*", 0);  // evicts D
    Remap();
    // The record has to keep its listing alive by itself, through both the other searches and the
    // remapping of the drives.
    ASSERT_EQ(dos::FindNext(&rec), 0);
    EXPECT_EQ(rec.Name(), "B.TXT");
    EXPECT_EQ(dos::FindNext(&rec), dos::ErrNoMoreFiles);
}

}  // namespace
