// A stand-in player for the tests of program runs: records how it was started.
//   RECORD_FILE    receives every argument, argv[0] included, each ended by a NUL byte
//   RECORD_INFO    receives "cwd=DIR", "int=default|ignored|caught" and the same for "quit",
//                  one per line
//   RECORD_WAIT    when set: writes "ready" on standard output, waits for an interrupt,
//                  terminate or hang-up signal and writes its number into this file
//   RECORD_SIGNAL  ends the run by this signal instead of exiting
//   RECORD_EXIT    the exit status (0 when unset)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t caughtSignal = 0;

void Catch(int sig) {
    caughtSignal = sig;
}

const char* Disposition(int sig) {
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) return "unknown";
    if (current.sa_handler == SIG_DFL) return "default";
    return current.sa_handler == SIG_IGN ? "ignored" : "caught";
}

// The catching is in place before "ready" is out, so a signal sent after it is never lost.
int WaitForSignal() {
    const int waitedFor[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t blocked, during;
    sigemptyset(&blocked);
    struct sigaction action = {};
    action.sa_handler = Catch;
    sigemptyset(&action.sa_mask);
    for (int sig : waitedFor) {
        sigaddset(&blocked, sig);
        sigaction(sig, &action, nullptr);
    }
    sigprocmask(SIG_BLOCK, &blocked, &during);
    for (int sig : waitedFor) sigdelset(&during, sig);
    std::printf("ready\n");
    std::fflush(stdout);
    while (caughtSignal == 0) sigsuspend(&during);
    return caughtSignal;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* path = std::getenv("RECORD_FILE")) {
        if (FILE* f = std::fopen(path, "wb")) {
            for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
            std::fclose(f);
        }
    }
    if (const char* path = std::getenv("RECORD_INFO")) {
        if (FILE* f = std::fopen(path, "wb")) {
            char cwd[4096] = "";
            if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
            std::fprintf(f, "cwd=%s\nint=%s\nquit=%s\n", cwd, Disposition(SIGINT),
                         Disposition(SIGQUIT));
            std::fclose(f);
        }
    }
    if (const char* path = std::getenv("RECORD_WAIT")) {
        int sig = WaitForSignal();
        if (FILE* f = std::fopen(path, "wb")) {
            std::fprintf(f, "%d", sig);
            std::fclose(f);
        }
    }
    if (const char* sig = std::getenv("RECORD_SIGNAL")) raise(std::atoi(sig));
    const char* status = std::getenv("RECORD_EXIT");
    return status ? std::atoi(status) : 0;
}
