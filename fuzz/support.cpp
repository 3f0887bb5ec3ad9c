#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dos/console.h"
#include "dos/drives.h"

namespace fs = std::filesystem;

namespace qfuzz {

namespace {

std::string& Root() {
    static std::string root;
    return root;
}

std::string_view& Input() {
    static std::string_view input;
    return input;
}

void RemoveRoot() {
    std::error_code ec;
    // No directory under the root is made read-only, so it goes in one call.
    if (!Root().empty()) fs::remove_all(Root(), ec);
}

// The test command's run (scripts/test.sh) checks at its end that this folder is gone.
void NoteFolderInLedger(const std::string& path) {
    const char* ledger = getenv("QUORVEL_TEST_LEDGER");
    if (ledger == nullptr || *ledger == '\0') return;
    const std::string line = "folder " + path + "\n";
    if (FILE* f = std::fopen(ledger, "a")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

void QuietStdout() {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

// QUORVEL_FUZZ_KEEP=DIR keeps the last 100 inputs as DIR/00..99, in turn: a fault that only
// shows after earlier inputs (state the runtime keeps across them) is then found again by
// running the target on those files in the order they were written.
void KeepInput(const uint8_t* data, size_t size) {
    static const char* dir = std::getenv("QUORVEL_FUZZ_KEEP");
    static unsigned count = 0;
    if (!dir) return;
    char name[16];
    std::snprintf(name, sizeof name, "/%02u", count++ % 100);
    FILE* f = std::fopen((std::string(dir) + name).c_str(), "wb");
    if (!f) return;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

void SetUpDrives(std::initializer_list<DriveFolder> drives) {
    // Every run writes files: on a RAM file system where the host has one.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                        ? fs::path("/dev/shm")
                        : fs::temp_directory_path();
    std::string pattern = (base / "quorvel-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail("a temporary directory can be made", pattern);
    // The runtime keeps drive roots as real paths; host paths compare with them.
    Root() = fs::canonical(pattern).string();
    NoteFolderInLedger(Root());
    std::atexit(RemoveRoot);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        unsetenv((std::string("QUORVEL_DRIVE_") + letter).c_str());
        unsetenv((std::string("QUORVEL_FREE_") + letter).c_str());
    }
    // C: is the host's root unless mapped; every target maps it.
    for (const DriveFolder& d : drives) {
        fs::create_directories(Host(d.Folder));
        setenv((std::string("QUORVEL_DRIVE_") + d.Letter).c_str(), Host(d.Folder).c_str(), 1);
    }
    // No user configuration of whoever runs the fuzzer: the program folder's is read.
    setenv("XDG_CONFIG_HOME", Host("config").c_str(), 1);
    QuietStdout();
    dos::UseHeadlessPresenter();
    ResetDrives();
}

void ResetDrives(const char* argv0) {
    dos::InitDrives(argv0);
}

std::string Host(std::string_view relative) {
    return Root() + "/" + std::string(relative);
}

void MakeEntry(std::string_view relative) {
    std::string path = Host(relative);
    if (!relative.empty() && relative.back() == '/') {
        fs::create_directories(path);
        return;
    }
    fs::create_directories(fs::path(path).parent_path());
    WriteFile(path, nullptr, 0);
}

void WriteFile(const std::string& hostPath, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) Fail("a file of the temporary tree can be written", hostPath);
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        Fail("the file takes the input", hostPath);
    std::fclose(f);
}

void SetInput(const uint8_t* data, size_t size) {
    Input() = std::string_view(reinterpret_cast<const char*>(data), size);
    KeepInput(data, size);
}

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        uint8_t b = static_cast<uint8_t>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

void Fail(std::string_view rule, std::string_view detail) {
    std::fprintf(stderr, "\nbroken: %.*s\n", static_cast<int>(rule.size()), rule.data());
    if (!detail.empty()) std::fprintf(stderr, "detail: %s\n", Escaped(detail).c_str());
    std::fprintf(stderr, "input:  \"%s\"\n", Escaped(Input()).c_str());
    std::abort();
}

}  // namespace qfuzz
