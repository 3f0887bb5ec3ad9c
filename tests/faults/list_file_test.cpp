// The list file that Alt-P writes beside the program, and the host list beside it: a link
// standing under either name (left by another user of a shared directory, or by accident),
// symbolic or a second name of a file, is never written through, so the file it stands for
// stays as it was; the list goes into the run's private folder instead.
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "dos/hostlist.h"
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

TEST_F(ListFileLink, ALinkUnderTheHostListNameIsNotWrittenThrough) {
    MakeTree({{"c/SRC/A.MOD", 10}, {"c/SRC/B.MOD", 20}, {"d/TMP/"}});
    setenv("TMPDIR", Host("d/TMP").c_str(), 1);
    ASSERT_TRUE(Start({}, "c/SRC"));
    const std::string hostList = dos::HostListPath(ListPath);
    ASSERT_FALSE(hostList.empty());
    std::string victim = ReadHostFile("c/SRC/B.MOD");
    for (const auto& [what, target, hard] :
         {std::tuple{"a link to a file", Host("c/SRC/B.MOD"), false},
          std::tuple{"a link to nothing", Host("c/SRC/NEW.MOD"), false},
          std::tuple{"a second name of a file", Host("c/SRC/B.MOD"), true}}) {
        SCOPED_TRACE(what);
        unlink(hostList.c_str());
        ASSERT_EQ(hard ? link(target.c_str(), hostList.c_str())
                       : symlink(target.c_str(), hostList.c_str()),
                  0);
        Press({dos::Special(dos::scan::AltT), dos::Special(dos::scan::AltP)});
        EXPECT_EQ(ReadHostFile("c/SRC/B.MOD"), victim);
        EXPECT_FALSE(HostExists("c/SRC/NEW.MOD")) << "a dangling link makes no file";
        dos::HostList written;
        ASSERT_TRUE(dos::ReadHostList(dos::HostListPath(ListPath), &written));
        EXPECT_EQ(written.HostPaths,
                  (std::vector<std::string>{Host("c/SRC/A.MOD"), Host("c/SRC/B.MOD")}));
        EXPECT_EQ(dos::HostListPath(ListPath).rfind(Host("d/TMP/"), 0), 0u);
        Press({dos::Special(dos::scan::AltT)});
    }
    unsetenv("TMPDIR");
}

}  // namespace
