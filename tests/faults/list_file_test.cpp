// The list file that Alt-P writes beside the program: a link standing under its name (left
// by another user of a shared directory, or by accident) is never written through, so the
// file it points at stays as it was.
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
    for (const std::string& target : {Host("c/SRC/B.MOD"), Host("c/SRC/NEW.MOD")}) {
        SCOPED_TRACE(target);
        unlink(listHost.c_str());
        ASSERT_EQ(symlink(target.c_str(), listHost.c_str()), 0);
        Press({dos::Special(dos::scan::AltT), dos::Special(dos::scan::AltP)});
        dos::ClearKeys();  // a notice may have taken a key, or none
        EXPECT_EQ(ReadHostFile("c/SRC/B.MOD"), victim);
        EXPECT_FALSE(HostExists("c/SRC/NEW.MOD")) << "a dangling link makes no file";
        Press({dos::Special(dos::scan::AltT)});
    }
}

}  // namespace
