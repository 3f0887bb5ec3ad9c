// What a move or an overwrite must never do: remove a source before its copy is on the disk,
// or give up an old target before the new file is complete, shown on the runtime's call
// order and on a small real file system that fills up in the middle of a copy.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/files.h"
#include "dos/keyboard.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "shell/globals.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;
using dos::faults::Call;

class Durability : public qtest::ShellTest {
  protected:
    void TearDown() override {
        if (mounted_) umount2(Host("d/OUT").c_str(), MNT_DETACH);
        qtest::ShellTest::TearDown();
    }

    // D:\OUT\ on a tmpfs of 256 KB, so that a move from C: crosses file systems.
    bool MountSmallDisk() {
        MakeTree({{"d/OUT/"}});
        mounted_ = mount("tmpfs", Host("d/OUT").c_str(), "tmpfs", 0, "size=256k") == 0;
        return mounted_;
    }

    // Another program takes every free block of D:\OUT\ (in a hidden file of its own).
    void FillSmallDisk() {
        int fd = open(Host("d/OUT/.filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }

    std::vector<std::string> HostNames(std::string_view relative) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Host(relative)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool mounted_ = false;
};

long IndexOf(const std::vector<Call>& trace, Call kind) {
    auto it = std::find(trace.begin(), trace.end(), kind);
    return it == trace.end() ? -1 : it - trace.begin();
}

// The copy is flushed (fsync) before it is renamed into place, and the source is removed
// only after that, also over an old target.
TEST_F(Durability, AMoveRemovesItsSourceOnlyOnceTheCopyIsOnTheDisk) {
    MakeTree({{"c/A.MOD", 3000}, {"c/B.MOD", 20}, {"d/B.MOD", 10}});
    for (bool over : {false, true}) {
        SCOPED_TRACE(over ? "over an old target" : "to a new name");
        dos::faults::Reset();
        dos::faults::MoveAcrossFileSystems();
        dos::faults::CountCalls();
        EXPECT_TRUE(over ? dos::MoveOver("C:\\B.MOD", "D:\\B.MOD")
                         : dos::MoveFile("C:\\A.MOD", "D:\\A.MOD"));
        const std::vector<Call>& trace = dos::faults::CallTrace();
        long sync = IndexOf(trace, Call::Sync), rename = IndexOf(trace, Call::Rename);
        long unlink = IndexOf(trace, Call::Unlink);
        EXPECT_TRUE(sync >= 0 && sync < rename && rename < unlink)
            << "sync " << sync << ", rename " << rename << ", unlink " << unlink;
    }
    EXPECT_EQ(ReadHostFile("d/A.MOD").size(), 3000u);
    EXPECT_EQ(ReadHostFile("d/B.MOD").size(), 20u);
}

// A run of moves between file systems waits for the disk once for all its copies, and
// removes no source before then: one flush, then the sources. A flush that fails takes the
// copies back and keeps every source, each move told as failed.
TEST_F(Durability, ARunOfMovesFlushesOnceBeforeAnySourceGoes) {
    MakeTree({{"c/SRC/A.MOD", 30}, {"c/SRC/B.MOD", 40}, {"c/SRC/C.MOD", 50}, {"d/"}});
    for (bool flushFails : {false, true}) {
        SCOPED_TRACE(flushFails ? "the flush fails" : "the flush works");
        dos::faults::Reset();
        dos::faults::MoveAcrossFileSystems();
        dos::faults::CountCalls();
        if (flushFails) dos::faults::FailCall(Call::Sync, 1, EIO);
        dos::BeginMoveRun();
        for (const char* name : {"A.MOD", "B.MOD", "C.MOD"})
            EXPECT_TRUE(dos::MoveFile(std::string("C:\\SRC\\") + name, std::string("D:\\") + name));
        EXPECT_EQ(dos::faults::CallCount(Call::Sync), 0) << "no copy waits for the disk alone";
        EXPECT_EQ(HostNames("c/SRC").size(), 3u) << "the sources stay until the flush";
        dos::EndMoveRun();
        const std::vector<Call>& trace = dos::faults::CallTrace();
        EXPECT_EQ(dos::faults::CallCount(Call::Sync), 1);
        long sync = IndexOf(trace, Call::Sync);
        for (long i = 0; i < sync; ++i) EXPECT_NE(trace[i], Call::Unlink) << "call " << i;
        std::vector<std::string> failed;
        std::string source;
        while (dos::TakeFailedMove(&source)) failed.push_back(source);
        if (flushFails) {
            EXPECT_EQ(failed, (std::vector<std::string>{"C:\\SRC\\A.MOD", "C:\\SRC\\B.MOD",
                                                        "C:\\SRC\\C.MOD"}));
            EXPECT_EQ(HostNames("c/SRC").size(), 3u);
            EXPECT_TRUE(HostNames("d").empty());
        } else {
            EXPECT_TRUE(failed.empty());
            EXPECT_TRUE(HostNames("c/SRC").empty());
            EXPECT_EQ(ReadHostFile("d/C.MOD").size(), 50u);
            for (const char* name : {"A.MOD", "B.MOD", "C.MOD"})
                ASSERT_EQ(rename(Host(std::string("d/") + name).c_str(),
                                 Host(std::string("c/SRC/") + name).c_str()),
                          0);
        }
    }
}

// C and M answered 'y' over an old target on a disk that fills up during the copy: the old
// target stays whole, no part of the new file is left, the source stays, the failure is told.
// Then, with room, the move between the two file systems replaces the target.
TEST_F(Durability, OldTargetSurvivesADiskThatFillsUpDuringTheCopy) {
    if (!MountSmallDisk()) GTEST_SKIP() << "cannot mount a small file system here";
    MakeTree({{"c/SRC/A.MOD", 100000}, {"d/OUT/A.MOD", 700}});
    std::string source = ReadHostFile("c/SRC/A.MOD"), old = ReadHostFile("d/OUT/A.MOD");
    ASSERT_TRUE(Start({}, "c/SRC"));
    ASSERT_EQ(EntryTable[CursorIndex].Name, "..");
    Press({dos::Special(dos::scan::Down)});
    ASSERT_EQ(EntryTable[CursorIndex].Name, "A.MOD");
    struct Case {
        const char* what;
        void (*command)();
    } cases[] = {{"copy", CopyEntry}, {"move", MoveEntry}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dos::faults::Reset();
        dos::faults::BeforeCall(Call::Write, 1, [this] { FillSmallDisk(); });
        dos::PushText("yd:\\out\ry");
        dos::PushKey(dos::Special(0x85));  // taken by the notice
        c.command();
        EXPECT_EQ(dos::PendingKeys(), 0u) << "the failure is told";
        fs::remove(Host("d/OUT/.filler"));
        EXPECT_EQ(ReadHostFile("d/OUT/A.MOD"), old);
        EXPECT_EQ(HostNames("d/OUT"), std::vector<std::string>{"A.MOD"});
        EXPECT_EQ(ReadHostFile("c/SRC/A.MOD"), source);
        EXPECT_FALSE(DialogBuffer.InUse);
    }
    dos::faults::Reset();
    dos::PushText("yd:\\out\ry");
    MoveEntry();
    EXPECT_EQ(ReadHostFile("d/OUT/A.MOD"), source);
    EXPECT_FALSE(HostExists("c/SRC/A.MOD"));
}

}  // namespace
