// Test fixtures shared by every test executable.
//
// TempDrives: a temporary tree mapped as drives C: (tmp/c), D: (tmp/d) and a small capped
// drive E: (tmp/e, QUORVEL_FREE_E), with the headless presenter, an empty key queue and no
// fault armed (before and after each test). XDG_CONFIG_HOME is tmp/config, which holds no
// user configuration unless a test writes one.
// ShellTest adds a fake program file C:\QUORVEL\QUORVEL with a QUORVEL.CFG beside it and
// runs the shell's start-up on the headless console, so a case is a few lines: build a tree,
// start, press keys, read the video memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dos/console.h"
#include "dos/keyboard.h"
#include "support/screen_reading.h"

namespace qtest {

// Notes a folder a test makes in the ledger of the test command's run (QUORVEL_TEST_LEDGER,
// set by scripts/test.sh), which checks at its end that the folder and every mount under it
// are gone. Without the variable, nothing is noted.
void NoteTestFolder(const std::string& path);

// One entry of a fixture tree. Path is relative to the temporary root and starts with the
// drive folder: "c/MUSIC/SONG.MOD". A path ending in '/' is a directory.
enum TreeFlags : unsigned {
    ReadOnly = 1,    // owner write permission off
    Fifo = 2,        // a named pipe instead of a file
    BrokenLink = 4,  // a symbolic link to nothing
};
struct TreeItem {
    std::string Path;
    uint64_t Size = 0;  // bytes of content ('a' + position mod 26)
    unsigned Flags = 0;
};

class TempDrives : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Host path of a path relative to the temporary root.
    std::string Host(std::string_view relative) const;
    void MakeTree(std::initializer_list<TreeItem> items);
    void MakeTree(const std::vector<TreeItem>& items);
    bool HostExists(std::string_view relative) const;
    bool HostReadOnly(std::string_view relative) const;  // owner write permission off
    std::string ReadHostFile(std::string_view relative) const;
    void WriteHostFile(std::string_view relative, std::string_view content) const;
    // Re-reads the drive map (after changing QUORVEL_* variables); argv0 as for InitDrives.
    void Remap(const char* argv0 = nullptr);

    std::string root_;
    uint64_t smallDriveBytes_ = 4096;  // what QUORVEL_FREE_E reports
};

class ShellTest : public TempDrives {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes C:\QUORVEL\QUORVEL.CFG (host tmp/c/QUORVEL/QUORVEL.CFG).
    void WriteConfig(std::string_view text);
    // Runs the shell's start-up with these arguments after the program name; the working
    // directory of the runtime is hostCwd (relative to the root, "c" by default).
    bool Start(std::initializer_list<const char*> args = {}, std::string_view hostCwd = "c");
    // Queues the keys and runs one HandleKey turn per key until the queue is empty (a
    // command that reads its own keys takes them from the queue). Fails the test when the
    // queue ran dry inside a command.
    void Press(std::initializer_list<dos::KeyCode> keys);
    void Type(std::string_view ordinaryChars);  // each character as one ordinary key, as Press

    std::string program_;           // host path of the fake program file
    std::vector<char*> startArgs_;  // the arguments of Start, which CommandArgs points into
};

}  // namespace qtest
