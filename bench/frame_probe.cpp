// Runs a full-screen program on an 80 x 25 pseudo-terminal and prints whole-process figures:
// the time from process start to its first complete frame (the end of the first burst of
// output, once the program has gone quiet waiting for a key), for each key given the bytes
// the program sends, the time to the end of its answer and when it was sent after the start,
// its peak resident memory, and for a program that ends by itself its run time.
//
//   frame_probe [--key NAME]... [--done DIR COUNT] [--quit NAME] -- PROGRAM [ARG]...
//   key names: down, up, pgdn, pgup, end, home, space, altt, altc, altx, q, y, enter, and
//   text:CHARS for the characters as they are
//
// --done waits after the last key until DIR holds COUNT entries (not counting names that
// begin with '.'), then for the program's own redraw at the end of the command and its
// quiet after it, so a long command (a copy with no output while it works) is timed to its
// end. Every wait has a deadline (--deadline SECONDS, 600 by default): a program that does
// not get there, or does not end after the quit key, is reported as hung, killed, and the
// probe fails with status 1. An unknown key name fails with status 2.
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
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
    {"altm", "\x1bm"},
    {"altd",
     "\x1b"
     "d"},
};

std::string BytesOfKey(const std::string& name) {
    if (name.rfind("text:", 0) == 0) return name.substr(5);
    auto it = KeyBytes.find(name);
    return it == KeyBytes.end() ? std::string() : it->second;
}

// The program has finished a burst of output when it stays quiet this long.
constexpr int QuietMs = 400;
// A program quiet this long after its directory is complete has drawn its end already: the
// read just before the count saw the directory complete held it.
constexpr auto LateRedraw = std::chrono::seconds(2);
// The directory is counted at most this often while output comes: a count of a large one
// takes milliseconds, in which a program that reports each file fills the terminal and waits.
constexpr auto CountEvery = std::chrono::milliseconds(250);
struct Burst {
    size_t bytes = 0;
    Clock::time_point last;
    bool ended = false;  // the program closed the terminal
    bool hung = false;   // the deadline passed first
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

// Reads output until the program stays quiet; when asked, only once the directory is
// complete and the program has drawn again since (or stayed quiet for LateRedraw after it).
// With firstOutput the quiet is counted only once output has begun: a program may work
// longer than that before its first frame (a read of a million entries). Gives up at the
// deadline.
Burst ReadBurst(int fd, Clock::time_point since, Clock::time_point deadline,
                const DoneWhen& done = {}, bool firstOutput = false) {
    Burst b;
    b.last = since;
    bool complete = done.Reached();
    bool redrawn = complete;  // without a --done wait, the first quiet ends the burst
    Clock::time_point completeAt = since, nextCount = since;
    char buf[65536];
    for (;;) {
        if (Clock::now() >= deadline) {
            b.hung = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, QuietMs);
        if (r < 0) break;
        if (!complete && (r == 0 || Clock::now() >= nextCount)) {
            nextCount = Clock::now() + CountEvery;
            if (done.Reached()) {
                complete = true;
                completeAt = Clock::now();
            }
        }
        if (r == 0) {
            if (complete && redrawn && !(firstOutput && b.bytes == 0)) break;
            if (complete && !redrawn && Clock::now() - completeAt >= LateRedraw) break;
            continue;
        }
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            b.ended = true;
            break;
        }
        if (complete) redrawn = true;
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
    long deadlineSeconds = 600;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--key") && i + 1 < argc) {
            keys.push_back(argv[++i]);
            if (BytesOfKey(keys.back()).empty()) {
                std::fprintf(stderr, "frame_probe: unknown key %s\n", keys.back().c_str());
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--deadline") && i + 1 < argc) {
            deadlineSeconds = std::atol(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quit") && i + 1 < argc) {
            quit = argv[++i];
        } else if (!std::strcmp(argv[i], "--done") && i + 2 < argc) {
            done.Dir = argv[++i];
            done.Count = std::atol(argv[++i]);
        }
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: frame_probe [--key NAME]... [--done DIR COUNT] [--quit NAME] "
                     "[--deadline SECONDS] -- PROGRAM [ARG]...\n");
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

    const Clock::time_point deadline = start + std::chrono::seconds(deadlineSeconds);
    bool hung = false;
    Burst first = ReadBurst(master, start, deadline, {}, true);
    hung = first.hung;
    std::printf("first_frame_ms %.1f\nfirst_frame_bytes %zu\n", Ms(start, first.last), first.bytes);
    if (!first.ended && !hung) {
        for (size_t k = 0; k < keys.size() && !hung; ++k) {
            std::string bytes = BytesOfKey(keys[k]);
            std::string name = keys[k].rfind("text:", 0) == 0 ? "text" : keys[k];
            Clock::time_point sent = Clock::now();
            if (write(master, bytes.data(), bytes.size()) < 0) break;
            Burst b = ReadBurst(master, sent, deadline, k + 1 == keys.size() ? done : DoneWhen{});
            hung = b.hung;
            std::printf("key_%s_bytes %zu\nkey_%s_ms %.1f\nkey_%s_at_ms %.1f\n", name.c_str(),
                        b.bytes, name.c_str(), Ms(sent, b.last), name.c_str(), Ms(start, sent));
        }
        std::string q = BytesOfKey(quit);
        // Read until the program closes the terminal: one that still draws after a quiet
        // spell would block on a full terminal while the probe waits for it to end.
        if (!hung && !q.empty() && write(master, q.data(), q.size()) >= 0) {
            Burst b;
            do b = ReadBurst(master, Clock::now(), deadline);
            while (!b.ended && !b.hung);
            hung = b.hung;
        }
    }
    if (hung) {
        std::fprintf(stderr, "frame_probe: %s hung past the deadline of %ld s\n", program[0],
                     deadlineSeconds);
        kill(pid, SIGKILL);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Clock::time_point end = Clock::now();
    if (first.ended) std::printf("run_ms %.1f\n", Ms(start, end));
    std::printf("peak_rss_kb %ld\nexit_status %d\n", usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return hung ? 1 : 0;
}
