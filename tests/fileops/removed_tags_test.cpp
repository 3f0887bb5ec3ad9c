// Tags and the files the shell removes (D, M, Alt-D, Alt-M), with case twins SONG.MOD and
// song.mod (listed as SONG~1.MOD) and files that take a freed name: a tag stays with its
// file, goes with it when it is removed, and never passes to another file by its name.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/keyboard.h"
#include "panel/panel.h"
#include "support/fixture.h"

namespace {

using dos::KeyCode;
using dos::Ordinary;
using dos::Special;

constexpr KeyCode AltD = Special(dos::scan::AltD);
constexpr KeyCode AltM = Special(dos::scan::AltM);
constexpr KeyCode AltT = Special(dos::scan::AltT);
constexpr KeyCode Up = Special(dos::scan::Up);
constexpr KeyCode Space = Ordinary(' ');

struct Command {
    const char* Name;
    KeyCode Key;
    bool Moves;
};
const Command Commands[] = {
    {"D", Ordinary('d'), false},
    {"M", Ordinary('m'), true},
    {"Alt-D", AltD, false},
    {"Alt-M", AltM, true},
};

class RemovedTags : public qtest::ShellTest {
  protected:
    // The command on the highlighted or the tagged files, answered yes, moving to D:\OUT.
    void Run(const Command& c) {
        dos::PushKey(c.Key);
        dos::PushText("y");
        if (c.Moves) dos::PushText("D:\\OUT\r");
        Press({});
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (int i = DirCount + 1; i <= EntryCount; ++i)
            names.push_back(EntryTable[i].Name.Str() + (EntryTable[i].Tagged ? "*" : ""));
        return names;
    }
};

// The tagged SONG.MOD goes; its twin stays SONG~1.MOD, and SONG.MOD's tag is gone with it.
TEST_F(RemovedTags, RemovingAPlainTwinLeavesTheOtherUnderItsAliasUntagged) {
    for (const Command& c : Commands) {
        SCOPED_TRACE(c.Name);
        MakeTree({{"c/MUSIC/SONG.MOD", 1}, {"c/MUSIC/song.mod", 2}, {"d/OUT/"}});
        ASSERT_TRUE(Start({}, "c/MUSIC"));
        Press({Space, Space, Up});  // past "..", tag SONG.MOD, back onto it
        ASSERT_EQ(Listed(), (std::vector<std::string>{"SONG.MOD*", "SONG~1.MOD"}));
        Run(c);
        EXPECT_FALSE(HostExists("c/MUSIC/SONG.MOD"));
        EXPECT_EQ(ReadHostFile("c/MUSIC/song.mod"), "ab");
        EXPECT_EQ(HostExists("d/OUT/SONG.MOD"), c.Moves);
        EXPECT_EQ(Listed(), std::vector<std::string>{"SONG~1.MOD"});
        EXPECT_EQ(TagCount, 0);
        unlink(Host("c/MUSIC/song.mod").c_str());
        unlink(Host("d/OUT/SONG.MOD").c_str());
    }
}

TEST_F(RemovedTags, ATaggedRunHandlesBothTwins) {
    for (const Command& c : {Commands[2], Commands[3]}) {
        SCOPED_TRACE(c.Name);
        MakeTree({{"c/MUSIC/SONG.MOD", 1}, {"c/MUSIC/song.mod", 2}, {"d/OUT/"}});
        ASSERT_TRUE(Start({}, "c/MUSIC"));
        Press({AltT});
        Run(c);
        EXPECT_FALSE(HostExists("c/MUSIC/SONG.MOD") || HostExists("c/MUSIC/song.mod"));
        EXPECT_EQ(Listed(), std::vector<std::string>{});
        EXPECT_EQ(TagCount, 0);
        if (c.Moves) {
            EXPECT_EQ(ReadHostFile("d/OUT/SONG.MOD"), "a");
            EXPECT_EQ(ReadHostFile("d/OUT/song.mod"), "ab");
            std::filesystem::remove_all(Host("d/OUT"));
        }
    }
}

// Another program makes song.mod just as the tagged SONG.MOD goes: the new file may take
// the freed name SONG.MOD, but not the tag.
TEST_F(RemovedTags, AFileThatTakesAFreedNameIsNotTagged) {
    for (const Command& c : Commands) {
        SCOPED_TRACE(c.Name);
        MakeTree({{"c/MUSIC/SONG.MOD", 1}, {"d/OUT/"}});
        ASSERT_TRUE(Start({}, "c/MUSIC"));
        Press({Space, Space});  // past "..", tag SONG.MOD, the last entry: the bar stays
        ASSERT_EQ(Listed(), std::vector<std::string>{"SONG.MOD*"});
        std::string newcomer = Host("c/MUSIC/song.mod");
        dos::faults::BeforeCall(
            c.Moves ? dos::faults::Call::Rename : dos::faults::Call::Unlink, 1,
            [newcomer] { close(open(newcomer.c_str(), O_CREAT | O_WRONLY, 0644)); });
        Run(c);
        dos::faults::Reset();
        EXPECT_FALSE(HostExists("c/MUSIC/SONG.MOD"));
        EXPECT_TRUE(HostExists("c/MUSIC/song.mod"));
        EXPECT_EQ(Listed(), std::vector<std::string>{"SONG.MOD"});
        EXPECT_EQ(TagCount, 0);
        unlink(newcomer.c_str());
        unlink(Host("d/OUT/SONG.MOD").c_str());
    }
}

// The highlighted and tagged TRACK0~1.MOD ("Track 01.mod") is moved away by another
// program, which makes "Track 04.mod" next: the command on the name still shown finds nothing
// to act on, and the new file, which the panel never listed, stays as it was. A delete says
// nothing (the file is gone from the panel read after it), a move "Move failed.".
TEST_F(RemovedTags, ANameStillShownWhoseFileWasReplacedActsOnNothing) {
    for (const Command& c : Commands) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Host("c/MUSIC"));
        std::filesystem::remove_all(Host("d/OUT"));
        MakeTree(
            {{"c/MUSIC/Track 01.mod", 1}, {"c/MUSIC/Track 02.mod", 2}, {"d/OUT/"}, {"d/AWAY/"}});
        ASSERT_TRUE(Start({}, "c/MUSIC"));
        Press({Space, Space, Up});  // past "..", tag TRACK0~1.MOD, back onto it
        ASSERT_EQ(Listed(), (std::vector<std::string>{"TRACK0~1.MOD*", "TRACK0~2.MOD"}));
        ASSERT_EQ(EntryTable[CursorIndex].Name.Str(), "TRACK0~1.MOD");
        std::filesystem::rename(Host("c/MUSIC/Track 01.mod"), Host("d/AWAY/Track 01.mod"));
        MakeTree({{"c/MUSIC/Track 04.mod", 4}});
        Run(c);
        EXPECT_EQ(ReadHostFile("c/MUSIC/Track 04.mod").size(), 4u);
        EXPECT_EQ(ReadHostFile("c/MUSIC/Track 02.mod").size(), 2u);
        EXPECT_FALSE(HostExists("d/OUT/Track 04.mod"));
        if (std::string(c.Name) != "M") {  // a failed move leaves the panel as it was
            EXPECT_EQ(Listed(), (std::vector<std::string>{"TRACK0~2.MOD", "TRACK0~3.MOD"}));
        }
    }
}

}  // namespace
