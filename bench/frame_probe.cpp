// Runs a full-screen program on an 80 x 25 pseudo-terminal and prints whole-process figures:
// the time from process start to its first complete frame (the end of the first burst of
// output, once the program has gone quiet waiting for a key), the bytes it sends for each
// key given and the time to the end of its answer, its peak resident memory, and for a
// program that ends by itself its run time.
//
//   frame_probe [--key NAME]... [--done DIR COUNT] [--quit NAME] -- PROGRAM [ARG]...
//   key names: down, up, pgdn, pgup, end, home, space, altt, altc, altx, q, y, enter, and
//   text:CHARS for the characters as they are
//
// --done waits after the last key until DIR holds COUNT entries (not counting names that
// begin with '.') and the program has gone quiet, so a long command (a copy with no output
// while it works) is timed to its end.
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::map<std::string, std::string> KeyBytes = {
    {"down", "\x1b[B"},
    {"up", "\x1b[A"},
    {"pgdn", "\x1b[6~"},
    {"pgup", "\x1b[5~"},
    {"end", "\x1b[F"},
    {"home", "\x1b[H"},
    {"altx", "\x1bx"},
    {"q", "q"},
    {"enter", "\r"},
    {"space", " "},
    {"altt", "\x1bt"},
    {"altc",
     "\x1b"
     "c"},
    {"y", "y"},
};

std::string BytesOfKey(const std::string& name) {
    if (name.rfind("text:", 0) == 0) return name.substr(5);
    auto it = KeyBytes.find(name);
    return it == KeyBytes.end() ? std::string() : it->second;
}

// The program has finished a burst of output when it stays quiet this long.
constexpr int QuietMs = 400;
// A --done wait gives up after this long.
constexpr int DoneTimeoutMs = 600 * 1000;

struct Burst {
    size_t bytes = 0;
    Clock::time_point last;
    bool ended = false;  // the program closed the terminal
};

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Entries of a host directory whose names do not begin with '.' (a copy's temporary file is
// hidden until it is complete); -1 when it cannot be read.
long CountEntries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    long n = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

struct DoneWhen {
    std::string Dir;
    long Count = -1;  // no wait when negative
    bool Reached() const { return Count < 0 || CountEntries(Dir) == Count; }
};

// Reads output until the program stays quiet (and, when asked, the directory is complete).
// With firstOutput the quiet is counted only once output has begun: a program may work
// longer than that before its first frame (a read of a million entries).
Burst ReadBurst(int fd, Clock::time_point since, const DoneWhen& done = {},
                bool firstOutput = false) {
    Burst b;
    b.last = since;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, QuietMs);
        if (r == 0 && !done.Reached() && Ms(since, Clock::now()) < DoneTimeoutMs) continue;
        if (r == 0 && firstOutput && b.bytes == 0 && Ms(since, Clock::now()) < DoneTimeoutMs)
            continue;
        if (r <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            b.ended = true;
            break;
        }
        b.bytes += static_cast<size_t>(n);
        b.last = Clock::now();
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> keys;
    std::string quit = "altx";
    DoneWhen done;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--key") && i + 1 < argc) {
            keys.push_back(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quit") && i + 1 < argc) {
            quit = argv[++i];
        } else if (!std::strcmp(argv[i], "--done") && i + 2 < argc) {
            done.Dir = argv[++i];
            done.Count = std::atol(argv[++i]);
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: frame_probe [--key NAME]... [--done DIR COUNT] [--quit NAME] -- "
                     "PROGRAM [ARG]...\n");
        return 2;
    }
    char** program = argv + i + 1;

    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    Clock::time_point start = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execvp(program[0], program);
        _exit(127);
    }

    Burst first = ReadBurst(master, start, {}, true);
    std::printf("first_frame_ms %.1f\nfirst_frame_bytes %zu\n", Ms(start, first.last), first.bytes);
    if (!first.ended) {
        for (size_t k = 0; k < keys.size(); ++k) {
            std::string bytes = BytesOfKey(keys[k]);
            if (bytes.empty()) continue;
            std::string name = keys[k].rfind("text:", 0) == 0 ? "text" : keys[k];
            Clock::time_point sent = Clock::now();
            if (write(master, bytes.data(), bytes.size()) < 0) break;
            Burst b = ReadBurst(master, sent, k + 1 == keys.size() ? done : DoneWhen{});
            std::printf("key_%s_bytes %zu\nkey_%s_ms %.1f\n", name.c_str(), b.bytes, name.c_str(),
                        Ms(sent, b.last));
        }
        std::string q = BytesOfKey(quit);
        if (!q.empty() && write(master, q.data(), q.size()) < 0) kill(pid, SIGTERM);
        ReadBurst(master, Clock::now());
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Clock::time_point end = Clock::now();
    if (first.ended) std::printf("run_ms %.1f\n", Ms(start, end));
    std::printf("peak_rss_kb %ld\nexit_status %d\n", usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
