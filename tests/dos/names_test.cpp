// DOS names of host files: wildcard matching, valid 8.3 names, aliases.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/files.h"
#include "dos/find.h"
#include "dos/paths.h"
#include "support/fixture.h"

namespace {

struct MatchCase {
    const char* Pattern;
    const char* Name;
    bool Matches;
};

TEST(WildcardMatch, ComparesEightAndThreeCharacterFields) {
    const MatchCase cases[] = {
        {"*.*", "README", true},
        {"*.*", "SONG.MOD", true},
        {"*.*", "A", true},
        {"*", "README", true},
        {"*", "SONG.MOD", false},
        {"*.", "README", true},
        {"*.", "SONG.MOD", false},
        {"A*.", "ABC", true},
        {"A*.", "ABC.TXT", false},
        {"A*.", "BA", false},
        {"A?", "A", true},
        {"A?", "AB", true},
        {"A?", "ABC", false},
        {"A?", "AB.TXT", false},
        {"*.DAT", "X.DAT", true},
        {"*.DAT", "X.DA", false},
        {"*.DAT", "X", false},
        {"*.DAT", "LONGNAME.DAT", true},
        {"???.*", "ABC.TXT", true},
        {"???.*", "AB", true},
        {"???.*", "ABCD.TXT", false},
        {"*A.TXT", "B.TXT", true},
        {"*.mod", "song.MOD", true},
        {"S?NG.M*", "SONG.MOD", true},
        {"SONG.MOD", "SONG.MO", false},
        {"?", "..", false},
        {"*.*", ".", true},
        {"*.?", "A.B", true},
        {"*.?", "A.BC", false},
        {"*.??D", "A.MOD", true},
        {"*.??D", "A.MOB", false},
        {"ABCDEFG?.*", "ABCDEFGH.I", true},
        {"ABCDEFG?.*", "ABCDEFG", true},
        {"\x82?.*", "\x90T.X", true},
        {"\x82?.*", "\x81T.X", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(dos::WildcardMatch(c.Pattern, c.Name), c.Matches)
            << "pattern " << c.Pattern << " name " << c.Name;
}

TEST(UpperCp437, CapitalsAreThoseOfTheCodePage) {
    const std::pair<uint8_t, uint8_t> pairs[] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
        {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
    };
    for (int c = 0; c < 256; ++c) {
        uint8_t expected = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
        for (auto [lower, upper] : pairs)
            if (c == lower) expected = upper;
        EXPECT_EQ(static_cast<uint8_t>(dos::UpperCp437(static_cast<char>(c))), expected) << c;
    }
}

TEST(IsValidShortName, AcceptsTheShellsNameCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"README", true},  {"SONG.MOD", true},   {"ABCDEFGH.IJK", true},
        {"a~1.x", true},   {"[X]!#$.%&'", true}, {"\x82T\x7F.\xFF", true},
        {"", false},       {".MOD", false},      {"ABCDEFGHI", false},
        {"A.ABCD", false}, {"A.B.C", false},     {"A.", false},
        {"A B", false},    {"A\tB", false},      {"A*", false},
        {"A?", false},     {"A+B", false},       {"A,B", false},
        {"A;B", false},    {"A=B", false},       {"A<B", false},
        {"A|B", false},    {"A\\B", false},      {"A/B", false},
        {"A:B", false},    {"A\"B", false},      {"A\x01", false},
    };
    for (const auto& [name, valid] : cases) EXPECT_EQ(dos::IsValidShortName(name), valid) << name;
}

class Aliases : public qtest::TempDrives {
  protected:
    // DOS names of every entry of a host directory (relative to the temporary root), with
    // the host name each resolves back to.
    std::vector<std::pair<std::string, std::string>> Listing(const std::string& dir) {
        std::vector<std::pair<std::string, std::string>> names;
        dos::SearchRec rec;
        std::string dosDir = "C:\\" + dir.substr(2);
        for (int r = dos::FindFirst(dosDir + "\\*.*", 0x3F, &rec); r == 0;
             r = dos::FindNext(&rec)) {
            if (rec.Name() == "." || rec.Name() == "..") continue;
            std::string host;
            EXPECT_EQ(dos::ResolveHostPath(dosDir + "\\" + rec.Name(), &host), 0) << rec.Name();
            names.emplace_back(rec.Name(), host.substr(Host(dir).size() + 1));
        }
        return names;
    }
};

struct AliasCase {
    const char* HostName;
    const char* DosName;
};

TEST_F(Aliases, LongAndUnusualHostNamesGetWindowsStyleAliases) {
    const AliasCase cases[] = {
        {"LongFileName.txt", "LONGFI~1.TXT"},  // too long
        {"archive.tar.gz", "ARCHIV~1.GZ"},     // several dots: the last one starts the extension
        {"My Doc.txt", "MYDOC~1.TXT"},         // a blank
        {".bashrc", "BASHRC~1"},               // a leading dot
        {"a\\b.txt", "A_B~1.TXT"},             // a backslash is a character on the host
        {"ctl\x01.txt", "CTL_~1.TXT"},         // a control character
        {"bad\xff.txt", "BAD_~1.TXT"},         // not UTF-8
        {"\xe6\x97\xa5.txt", "_~1.TXT"},       // no CP437 counterpart
        {"caf\xc3\xa9.txt", "CAF\x90.TXT"},    // all in CP437: a plain name, upper case
        {"Bj\xc3\xb6rk", "BJ\x99RK"},          // \xf6 has a capital in CP437
        {"\xc3\xa2\xc3\xbf.dat", "\x83\x98.DAT"},  // \xe2 and \xff have none: they stay
        {"readme", "README"},                      // valid 8.3 in lower case
        {"a.verylongext", "A~1.VER"},              // extension too long
        {"song.", "SONG~1"},                       // a trailing dot is not an 8.3 name
        {"  ", "_~1"},                             // nothing usable at all
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string dir = "c/T" + std::to_string(i);
        MakeTree({{dir + "/" + cases[i].HostName}});
        auto names = Listing(dir);
        ASSERT_EQ(names.size(), 1u) << cases[i].HostName;
        EXPECT_EQ(names[0].first, cases[i].DosName) << cases[i].HostName;
        EXPECT_EQ(names[0].second, cases[i].HostName);
    }
}

TEST_F(Aliases, CaseTwinsLeaveThePlainNameToTheFirstInByteOrder) {
    MakeTree({{"c/A/Song.mod"}, {"c/A/SONG.MOD"}, {"c/A/song.mod"}, {"c/A/SONG~1.MOD"}});
    auto names = Listing("c/A");
    std::vector<std::pair<std::string, std::string>> expected = {{"SONG.MOD", "SONG.MOD"},
                                                                 {"SONG~1.MOD", "SONG~1.MOD"},
                                                                 {"SONG~2.MOD", "Song.mod"},
                                                                 {"SONG~3.MOD", "song.mod"}};
    EXPECT_EQ(names, expected);
}

TEST_F(Aliases, TwinsInCodePage437sUpperCaseAreCaseTwinsToo) {
    MakeTree({{"c/A/\xc3\xa9.DAT"}, {"c/A/\xc3\x89.DAT"}, {"c/A/a\xc3\xa9.dat"}});
    std::vector<std::pair<std::string, std::string>> expected = {
        {"A\x90.DAT", "a\xc3\xa9.dat"},
        {"\x90.DAT", "\xc3\x89.DAT"},  // first of the twins in byte order
        {"\x90~1.DAT", "\xc3\xa9.DAT"}};
    EXPECT_EQ(Listing("c/A"), expected);
    std::string host;
    EXPECT_EQ(dos::ResolveHostPath("C:\\A\\a\x82.DAT", &host), 0) << "found ignoring case";
    EXPECT_EQ(host, Host("c/A/a\xc3\xa9.dat"));
}

TEST_F(Aliases, ManyNamesOfOneStemAreUniqueValidAndStable) {
    std::vector<qtest::TreeItem> tree;
    for (int i = 1; i <= 12; ++i)
        tree.push_back({"c/M/musicfile" + std::to_string(100 + i) + ".mod"});
    tree.push_back({"c/M/MUSICF~3.MOD"});  // an existing 8.3 name that looks like an alias
    tree.push_back({"c/M/music file.mod"});
    tree.push_back({"c/M/Music.File.Mod"});
    MakeTree(tree);
    auto first = Listing("c/M");
    ASSERT_EQ(first.size(), 15u);
    std::set<std::string> seen;
    for (const auto& [dosName, hostName] : first) {
        EXPECT_TRUE(dos::IsValidShortName(dosName)) << dosName;
        EXPECT_TRUE(seen.insert(dosName).second) << "duplicate " << dosName;
    }
    EXPECT_TRUE(seen.count("MUSIC~10.MOD") && seen.count("MUSIC~13.MOD")) << "base shortened";
    Remap();  // forgets the cached read: the names are computed again
    EXPECT_EQ(Listing("c/M"), first);
}

TEST_F(Aliases, AliasesFollowTheSetOfNamesNotTheOrderOfCreation) {
    MakeTree({{"c/X/long name b.txt"}, {"c/X/long name a.txt"}});
    MakeTree({{"c/Y/long name a.txt"}, {"c/Y/long name b.txt"}});
    EXPECT_EQ(Listing("c/X"), Listing("c/Y"));
    EXPECT_EQ(Listing("c/X")[0].first, "LONGNA~1.TXT");
    EXPECT_EQ(Listing("c/X")[0].second, "long name a.txt");
}

TEST_F(Aliases, RemainingNamesKeepTheirAliasesWhenTheDirectoryChanges) {
    // Three names of one stem, AB~1.MOD to AB~3.MOD in host byte order.
    MakeTree({{"c/S/a   b.mod"}, {"c/S/a  b.mod"}, {"c/S/a b.mod"}});
    std::vector<std::pair<std::string, std::string>> before = {
        {"AB~1.MOD", "a   b.mod"}, {"AB~2.MOD", "a  b.mod"}, {"AB~3.MOD", "a b.mod"}};
    ASSERT_EQ(Listing("c/S"), before);
    // Tagged files are handled one by one by their DOS names, each step changing the
    // directory; reads of other directories in between push its read out of the cache.
    ASSERT_TRUE(dos::EraseFile("C:\\S\\AB~1.MOD"));
    before.erase(before.begin());
    EXPECT_EQ(Listing("c/S"), before);
    for (int i = 0; i < 12; ++i) {
        std::string dir = "c/W" + std::to_string(i);
        MakeTree({{dir + "/long name.txt"}});
        Listing(dir);
    }
    ASSERT_TRUE(dos::RenameEntry("C:\\S\\AB~2.MOD", "C:\\S\\NEW.MOD"));
    std::vector<std::pair<std::string, std::string>> after = {{"NEW.MOD", "NEW.MOD"},
                                                              {"AB~3.MOD", "a b.mod"}};
    EXPECT_EQ(Listing("c/S"), after);
    Remap();  // a new start names the directory afresh
    EXPECT_EQ(Listing("c/S")[1].first, "AB~1.MOD");

    // Case twins keep their aliases when the twin with the plain name goes.
    MakeTree({{"c/T/SONG.MOD"}, {"c/T/Song.mod"}, {"c/T/song.mod"}});
    ASSERT_EQ(Listing("c/T")[2], (std::pair<std::string, std::string>{"SONG~2.MOD", "song.mod"}));
    ASSERT_TRUE(dos::EraseFile("C:\\T\\SONG.MOD"));
    std::vector<std::pair<std::string, std::string>> twins = {{"SONG~1.MOD", "Song.mod"},
                                                              {"SONG~2.MOD", "song.mod"}};
    EXPECT_EQ(Listing("c/T"), twins);
}

TEST_F(Aliases, RandomHostNamesAllGetUniqueValidNamesThatLeadBack) {
    // Pieces that stress the rules: case twins, dots, blanks, forbidden and non-ASCII
    // characters, invalid UTF-8, names that look like aliases.
    const char* pieces[] = {"a",   "A", "b",       "song", "SONG",        ".",    " ",
                            "~1",  "+", "[",       "\\",   "caf\xc3\xa9", "\xff", "\xe6\x97\xa5",
                            "mod", "x", "12345678"};
    std::mt19937 random(20240601);
    std::set<std::string> hostNames;
    while (hostNames.size() < 300) {
        std::string name;
        for (int n = 1 + random() % 5; n > 0; --n) name += pieces[random() % std::size(pieces)];
        if (name != "." && name != ".." && name.size() < 200) hostNames.insert(name);
    }
    std::vector<qtest::TreeItem> tree;
    for (const std::string& name : hostNames) tree.push_back({"c/R/" + name});
    MakeTree(tree);
    auto names = Listing("c/R");
    ASSERT_EQ(names.size(), hostNames.size());
    std::set<std::string> seen;
    for (const auto& [dosName, hostName] : names) {
        EXPECT_TRUE(dos::IsValidShortName(dosName)) << dosName << " for " << hostName;
        EXPECT_TRUE(seen.insert(dosName).second) << "duplicate " << dosName;
        EXPECT_TRUE(hostNames.count(hostName)) << dosName << " leads to " << hostName;
        std::string dosPath;
        EXPECT_TRUE(dos::HostToDosPath(Host("c/R/" + hostName), &dosPath));
        EXPECT_EQ(dosPath, "C:\\R\\" + dosName);
    }
}

}  // namespace
