/*
 * Gives each test a temporary root whose folders c, d and e act as drives, and runs the shell
 * inside the test process. TempDrives builds the root, points the environment variables at it,
 * maps the drives and removes it all at the end; ShellTest adds a program folder with a
 * configuration and starts the program from there. Press and Type queue their keys and then run
 * the key handler until none are left. The variables have to be set before the drives are mapped.
 */
#include "support/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos/drives.h"
#include "dos/faults.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace qtest {

namespace {

// The variables the fixture sets, unset before and after each test.
const char* const DriveVariables[] = {"QUORVEL_DRIVE_C", "QUORVEL_DRIVE_D", "QUORVEL_DRIVE_E",
                                      "QUORVEL_FREE_C",  "QUORVEL_FREE_D",  "QUORVEL_FREE_E",
                                      "XDG_CONFIG_HOME"};

// One HandleKey turn per queued key until the queue is empty or a command found it dry.
void RunQueuedKeys() {
    while (dos::PendingKeys() > 0 && !dos::KeyQueueRanDry()) HandleKey();
    // A failed ASSERT leaves only this helper, and the test goes on; ShellTest::TearDown checks
    // the same condition again.
    ASSERT_FALSE(dos::KeyQueueRanDry()) << "a command waited for more keys than the test gave";
}

// The letters depend on position alone: size 3 gives abc, and size 28 runs from a to z and then
// ab.
std::string Content(uint64_t size) {
    std::string s(size, 'a');
    for (uint64_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

}  // namespace

void NoteTestFolder(const std::string& path) {
    const char* ledger = getenv("QUORVEL_TEST_LEDGER");
    if (ledger == nullptr || *ledger == '\0') return;
    // One short line appended at once: test processes running side by side do not mix them.
    const std::string line = "folder " + path + "\n";
    // A ledger that cannot be opened is passed over, and the test runs without an entry.
    if (FILE* f = fopen(ledger, "a")) {
        fwrite(line.data(), 1, line.size(), f);
        fclose(f);
    }
}

void TempDrives::SetUp() {
    // mkdtemp writes the final name into this array, so it must not be a pointer to a literal.
    char pattern[] = "/tmp/quorvel-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Noted before anything is put into the folder, so the entry exists even if the test dies
    // later.
    NoteTestFolder(root_);
    for (const char* d : {"c", "d", "e"}) fs::create_directory(root_ + "/" + d);
    // Values inherited from outside go first. The free space of C and D is not set again below, so
    // it would otherwise carry over.
    for (const char* v : DriveVariables) unsetenv(v);
    setenv("QUORVEL_DRIVE_C", Host("c").c_str(), 1);
    setenv("QUORVEL_DRIVE_D", Host("d").c_str(), 1);
    setenv("QUORVEL_DRIVE_E", Host("e").c_str(), 1);
    setenv("QUORVEL_FREE_E", std::to_string(smallDriveBytes_).c_str(), 1);
    // The user's own configuration, off every drive: none unless a test writes one.
    setenv("XDG_CONFIG_HOME", Host("config").c_str(), 1);
    dos::UseHeadlessPresenter();
    dos::ClearKeys();
    dos::faults::Reset();
    Remap();
}

void TempDrives::TearDown() {
    // With an error code these calls report trouble without throwing, so cleaning up cannot end
    // the test run.
    std::error_code ec;
    // Read-only files and directories must be made writable before they can go.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Changing the mode of a link would act on its target, which may be missing.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
    for (const char* v : DriveVariables) unsetenv(v);
    dos::faults::Reset();
}

std::string TempDrives::Host(std::string_view relative) const {
    return root_ + "/" + std::string(relative);
}

void TempDrives::MakeTree(std::initializer_list<TreeItem> items) {
    MakeTree(std::vector<TreeItem>(items));
}

void TempDrives::MakeTree(const std::vector<TreeItem>& items) {
    // Items are made in order, so a read-only folder belongs after the items inside it.
    for (const TreeItem& item : items) {
        std::string path = Host(item.Path);
        // A closing slash asks for a folder; anything else becomes a file, a named pipe or a link.
        if (!item.Path.empty() && item.Path.back() == '/') {
            fs::create_directories(path);
            if (item.Flags & ReadOnly) chmod(path.c_str(), 0555);
            continue;
        }
        fs::create_directories(fs::path(path).parent_path());
        if (item.Flags & Fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        } else if (item.Flags & BrokenLink) {
            ASSERT_EQ(symlink((path + ".missing-target").c_str(), path.c_str()), 0) << path;
        } else {
            // The unnamed stream is closed at the end of this statement, so the content is written
            // before the mode changes.
            std::ofstream(path, std::ios::binary) << Content(item.Size);
            if (item.Flags & ReadOnly) chmod(path.c_str(), 0444);
        }
    }
}

bool TempDrives::HostExists(std::string_view relative) const {
    struct stat st;
    // lstat looks at the link itself, so a broken link counts as existing.
    return lstat(Host(relative).c_str(), &st) == 0;
}

bool TempDrives::HostReadOnly(std::string_view relative) const {
    struct stat st;
    // Reads the owner's write bit, which gives the same answer when the tests run as root. A
    // missing file yields false.
    return stat(Host(relative).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// A missing file gives the same empty string as an empty one; HostExists tells them apart.
std::string TempDrives::ReadHostFile(std::string_view relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempDrives::WriteHostFile(std::string_view relative, std::string_view content) const {
    std::string path = Host(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void TempDrives::Remap(const char* argv0) {
    dos::InitDrives(argv0 ? argv0 : "quorvel");
}

// The program file and its configuration are written here, so a test can replace either before it
// calls Start.
void ShellTest::SetUp() {
    TempDrives::SetUp();
    program_ = Host("c/QUORVEL/QUORVEL");
    WriteHostFile("c/QUORVEL/QUORVEL", "");
    WriteConfig("C:\\PLAYER\\PLAY.EXE /q\r\n");
    InitGlobals();
}

void ShellTest::TearDown() {
    EXPECT_FALSE(dos::KeyQueueRanDry()) << "a command waited for more keys than the test gave";
    dos::ClearKeys();
    TempDrives::TearDown();
}

void ShellTest::WriteConfig(std::string_view text) {
    WriteHostFile("c/QUORVEL/QUORVEL.CFG", text);
}

bool ShellTest::Start(std::initializer_list<const char*> args, std::string_view hostCwd) {
    std::string cwd = Host(hostCwd);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(chdir(cwd.c_str()), 0) << cwd;
    Remap(program_.c_str());
    // The list is a member, so the pointers outlive this call. The closing null is not counted:
    // one argument makes three entries and a count of 2.
    startArgs_.clear();
    startArgs_.push_back(program_.data());
    for (const char* a : args) startArgs_.push_back(const_cast<char*>(a));
    startArgs_.push_back(nullptr);
    return StartUp(static_cast<int>(startArgs_.size() - 1), startArgs_.data());
}

void ShellTest::Press(std::initializer_list<dos::KeyCode> keys) {
    // All keys are queued before the first is handled, so a command that asks for more finds them
    // waiting.
    dos::PushKeys(keys);
    RunQueuedKeys();
}

void ShellTest::Type(std::string_view ordinaryChars) {
    dos::PushText(ordinaryChars);
    RunQueuedKeys();
}

}  // namespace qtest
