// A directory read in the clock tick of its last change is read again on its next use: a
// file system may stamp a later change of that tick with the times the directory already
// has. tmpfs does: removing the entry made last leaves the directory's times as they were,
// and a read trusted on its times would still list the entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/find.h"
#include "support/fixture.h"
#include "support/ticks.h"

namespace {

using qtest::CoarseNow;
using qtest::SameTick;
using qtest::WaitForTheNextTick;

std::vector<std::string> Listed(const std::string& pattern) {
    std::vector<std::string> names;
    dos::SearchRec rec;
    for (int r = dos::FindFirst(pattern, 0x16, &rec); r == 0; r = dos::FindNext(&rec))
        names.push_back(rec.Name());
    return names;
}

class ListingSameTick : public qtest::TempDrives {
  protected:
    void SetUp() override {
        TempDrives::SetUp();
        char pattern[] = "/dev/shm/quorvel-tick-XXXXXX";
        if (access("/dev/shm", W_OK) != 0 || !mkdtemp(pattern))
            GTEST_SKIP() << "no tmpfs at /dev/shm";
        shm_ = pattern;
        qtest::NoteTestFolder(shm_);
        setenv("QUORVEL_DRIVE_F", shm_.c_str(), 1);
        Remap();
    }
    void TearDown() override {
        unsetenv("QUORVEL_DRIVE_F");
        std::error_code ec;
        if (!shm_.empty()) std::filesystem::remove_all(shm_, ec);
        TempDrives::TearDown();
    }
    std::string shm_;
};

TEST_F(ListingSameTick, AnEntryRemovedInTheTickOfTheReadIsGoneFromTheNextSearch) {
    close(open((shm_ + "/A.MOD").c_str(), O_CREAT | O_WRONLY, 0644));
    const std::string made = shm_ + "/B.MOD";
    int runs = 0;
    for (int attempt = 0; attempt < 200 && runs < 20; ++attempt) {
        ASSERT_EQ(Listed("F:\\*.*"), std::vector<std::string>{"A.MOD"});
        // Start at the beginning of a tick, so that the whole run fits in it.
        timespec tick = WaitForTheNextTick();
        close(open(made.c_str(), O_CREAT | O_WRONLY, 0644));
        std::vector<std::string> with = Listed("F:\\*.*");
        unlink(made.c_str());
        std::vector<std::string> without = Listed("F:\\*.*");
        if (!SameTick(CoarseNow(), tick)) continue;  // the tick ended on the way: again
        ++runs;
        ASSERT_EQ(with, (std::vector<std::string>{"A.MOD", "B.MOD"}));
        ASSERT_EQ(without, std::vector<std::string>{"A.MOD"}) << "run " << runs;
    }
    EXPECT_GT(runs, 0);
}

}  // namespace
