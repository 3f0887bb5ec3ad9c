// The list file that Alt-P writes beside the program: a link standing under its name (left
// by another user of a shared directory, or by accident), symbolic or a second name of a
// file, is never written through, so the file it stands for stays as it was.
#include <unistd.h>

#include <string>

#include "dos/keyboard.h"
#include "dos/paths.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

class ListFileLink : public qtest::ShellTest {};

TEST_F(ListFileLink, ALinkUnderTheListFileNameIsNotWrittenThrough) {
    MakeTree({{"c/SRC/A.MOD", 10}, {"c/SRC/B.MOD", 20}});
    ASSERT_TRUE(Start({}, "c/SRC"));
    std::string full, listHost;
    ASSERT_TRUE(dos::FullDosPath(ListPath, &full));
    ASSERT_EQ(dos::ResolveHostPath(full, &listHost), 0);
    std::string victim = ReadHostFile("c/SRC/B.MOD");
    struct Case {
        const char* what;
        std::string target;
        bool hard;
    } cases[] = {{"a link to a file", Host("c/SRC/B.MOD"), false},
                 {"a link to nothing", Host("c/SRC/NEW.MOD"), false},
                 {"a second name of a file", Host("c/SRC/B.MOD"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(listHost.c_str());
        ASSERT_EQ(c.hard ? link(c.target.c_str(), listHost.c_str())
                         : symlink(c.target.c_str(), listHost.c_str()),
                  0);
        Press({dos::Special(dos::scan::AltT), dos::Special(dos::scan::AltP)});
        dos::ClearKeys();  // a notice may have taken a key, or none
        EXPECT_EQ(ReadHostFile("c/SRC/B.MOD"), victim);
        EXPECT_FALSE(HostExists("c/SRC/NEW.MOD")) << "a dangling link makes no file";
        Press({dos::Special(dos::scan::AltT)});
    }
}

}  // namespace
