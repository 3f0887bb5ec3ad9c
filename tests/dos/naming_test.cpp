// The naming of one directory on its own: host names in byte order and the DOS names an
// earlier read gave, in; DOS names out.
#include "dos/internal/naming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A name in field form comes back as the name: the blanks after its base and its extension
// are left out, and a blank extension takes no dot.
TEST(FieldToName, GivesBackTheNameOfEveryShape) {
    for (const char* name :
         {"A", "AB.C", "ABCDEFGH", "ABCDEFGH.XYZ", "A.XYZ", "ABCDEFG.XY", "X~1", "\x80\xFF.\xE9"}) {
        char field[dos::FieldNameSize];
        ASSERT_TRUE(dos::ShortNameToField(name, field)) << name;
        EXPECT_EQ(dos::FieldToName(field), name);
    }
    EXPECT_EQ(dos::FieldToName("           "), "");
}

// Host names of a directory with their entries, as a read holds them.
struct Names {
    explicit Names(const std::vector<std::string>& hostNames) {
        std::string cp437;
        for (const std::string& name : hostNames) {
            dos::NamedEntry e{static_cast<uint32_t>(Bytes.size()), {}, 0};
            dos::OwnDosName(name, &e, &cp437);
            Bytes += name;
            Bytes += '\0';
            Entries.push_back(e);
        }
    }
    std::string Bytes;
    std::vector<dos::NamedEntry> Entries;
};

// An earlier naming: each host name with the DOS name it had.
Names Earlier(const std::vector<std::pair<std::string, std::string>>& given) {
    std::vector<std::string> hostNames;
    for (const auto& [host, dos] : given) hostNames.push_back(host);
    Names earlier(hostNames);
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_TRUE(dos::DosNameToField(given[i].second, earlier.Entries[i].Dos))
            << given[i].second;
    return earlier;
}

std::vector<std::string> DosNames(const std::vector<std::string>& hostNames,
                                  const std::vector<std::pair<std::string, std::string>>& before) {
    Names names(hostNames);
    Names earlier = Earlier(before);
    dos::DosNameIndex index;
    dos::RetiredNames retired;
    EXPECT_TRUE(dos::GiveDosNames(names.Entries, names.Bytes.data(), earlier.Entries,
                                  earlier.Bytes.data(), &retired, &index));
    std::vector<std::string> out;
    for (const dos::NamedEntry& e : names.Entries) {
        out.push_back(dos::FieldToName(e.Dos));
        EXPECT_EQ(index.Find(names.Entries.data(), e.Dos), static_cast<long>(out.size() - 1))
            << out.back() << " is not found as itself";
    }
    return out;
}

struct NamingCase {
    const char* What;
    std::vector<std::string> HostNames;  // in host byte order
    std::vector<std::pair<std::string, std::string>> Earlier;
    std::vector<std::string> Dos;
};

TEST(Naming, KeepsEarlierNamesAndNamesNewOnesAroundThem) {
    const NamingCase cases[] = {
        {"no earlier read: twins in byte order, a name that looks like an alias is itself",
         {"SONG.MOD", "SONG~1.MOD", "Song.mod", "song.mod"},
         {},
         {"SONG.MOD", "SONG~1.MOD", "SONG~2.MOD", "SONG~3.MOD"}},
        {"a twin keeps its alias when the plain twin has gone",
         {"song.mod"},
         {{"SONG.MOD", "SONG.MOD"}, {"song.mod", "SONG~1.MOD"}},
         {"SONG~1.MOD"}},
        {"a new name takes a freed plain name",
         {"SONG.MOD", "song.mod"},
         {{"song.mod", "SONG~1.MOD"}},
         {"SONG.MOD", "SONG~1.MOD"}},
        {"a plain name stays with its file when a twin before it in byte order comes",
         {"SONG.MOD", "song.mod"},
         {{"song.mod", "SONG.MOD"}},
         {"SONG~1.MOD", "SONG.MOD"}},
        {"a new alias passes over the aliases kept after it in byte order",
         {"a  b.mod", "a b.mod"},
         {{"a b.mod", "AB~1.MOD"}},
         {"AB~2.MOD", "AB~1.MOD"}},
        {"a kept alias holds its gaps: erasing AB~1 leaves AB~2 and AB~3 as they were",
         {"a  b.mod", "a b.mod"},
         {{"a   b.mod", "AB~1.MOD"}, {"a  b.mod", "AB~2.MOD"}, {"a b.mod", "AB~3.MOD"}},
         {"AB~2.MOD", "AB~3.MOD"}},
        {"a new 8.3 name that an alias holds gets an alias of its own",
         {"AB~1.MOD", "a b.mod"},
         {{"a b.mod", "AB~1.MOD"}},
         {"AB~1~1.MOD", "AB~1.MOD"}},
        {"the alias of a name of the earlier read that is gone goes to no other name",
         {"Long name 2.txt"},
         {{"Long name 1.txt", "LONGNA~1.TXT"}},
         {"LONGNA~2.TXT"}},
        {"nor does a gone plain name, but to the same 8.3 name in another case",
         {"B.TXT", "longna~1.txt~", "x.txt"},
         {{"b.txt", "B.TXT"}, {"longna~1.txt", "LONGNA~1.TXT"}, {"x.mod", "X.TXT"}},
         {"B.TXT", "LONGNA~2.TXT", "X~1.TXT"}},
    };
    for (const NamingCase& c : cases) EXPECT_EQ(DosNames(c.HostNames, c.Earlier), c.Dos) << c.What;
}

// A name the runtime adds itself is named as a read with the earlier names would name it.
TEST(Naming, ANewNameBesideNamedOnesIsNamedAsByARead) {
    const std::pair<const char*, const char*> cases[] = {
        {"NEW.MOD", "NEW.MOD"},      // free: itself
        {"song.mod", "SONG~2.MOD"},  // a twin of SONG.MOD, and SONG~1 is held
        {"long a.mod", "LONGA~1.MOD"},
        {"a b.mod", "AB~2.MOD"},
    };
    Names named({"SONG.MOD", "a  b.mod", "x.mod"});
    Names earlier =
        Earlier({{"SONG.MOD", "SONG.MOD"}, {"a  b.mod", "AB~1.MOD"}, {"x.mod", "SONG~1.MOD"}});
    dos::DosNameIndex index;
    dos::RetiredNames retired;
    ASSERT_TRUE(dos::GiveDosNames(named.Entries, named.Bytes.data(), earlier.Entries,
                                  earlier.Bytes.data(), &retired, &index));
    for (const auto& [host, expected] : cases) {
        Names added({host});
        ASSERT_TRUE(
            dos::GiveNewDosName(&added.Entries[0], host, named.Entries.data(), index, retired))
            << host;
        EXPECT_EQ(dos::FieldToName(added.Entries[0].Dos), expected) << host;
    }
}

// Names inserted one by one (as a run of copies adds them, each at its place in host byte
// order) are found at the positions they end up in, across the index's rebuilds; and so are
// the names left as others give theirs up one by one (a run of moves out of the directory),
// while a name given up is found no more.
TEST(Naming, AnIndexKeptThroughManyInsertionsAndRemovalsFindsEveryName) {
    std::vector<std::string> hostNames;
    for (int i = 0; i < 600; ++i) hostNames.push_back("F" + std::to_string(1000 + i) + ".DAT");
    Names all(hostNames);
    std::vector<dos::NamedEntry> entries;
    dos::DosNameIndex index;
    ASSERT_TRUE(index.Clear(0));
    // Every other name first from the end, then the rest from the start: new names land at the
    // front, in the middle and at the back.
    std::vector<size_t> order;
    for (size_t i = hostNames.size(); i >= 2; i -= 2) order.push_back(i - 2);
    for (size_t i = 1; i < hostNames.size(); i += 2) order.push_back(i);
    for (size_t n : order) {
        size_t at = 0;
        while (at < entries.size() && entries[at].HostName < all.Entries[n].HostName) ++at;
        entries.insert(entries.begin() + static_cast<long>(at), all.Entries[n]);
        ASSERT_TRUE(index.Inserted(entries.data(), entries.size(), at));
    }
    auto expectEveryNameFound = [&] {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].Dos[0] == ' ') continue;
            ASSERT_EQ(index.Find(entries.data(), entries[i].Dos), static_cast<long>(i))
                << dos::FieldToName(entries[i].Dos);
        }
    };
    expectEveryNameFound();
    // In an order that meets the names of every run of slots in turn.
    for (size_t step = 0; step < entries.size(); ++step) {
        dos::NamedEntry& gone = entries[(step * 7) % entries.size()];
        char name[dos::FieldNameSize];
        std::memcpy(name, gone.Dos, sizeof name);
        index.Remove(entries.data(), static_cast<size_t>(&gone - entries.data()));
        std::memset(gone.Dos, ' ', sizeof gone.Dos);
        EXPECT_EQ(index.Find(entries.data(), name), -1) << dos::FieldToName(name);
        expectEveryNameFound();
    }
}

}  // namespace
