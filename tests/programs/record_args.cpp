// A stand-in player for the tests of program runs: records how it was started.
//   RECORD_FILE  receives every argument, argv[0] included, each ended by a NUL byte
//   RECORD_INFO  receives "cwd=DIR", "int=default|ignored|caught" and the same for "quit",
//                one per line
//   RECORD_EXIT  the exit status (0 when unset)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* Disposition(int sig) {
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) return "unknown";
    if (current.sa_handler == SIG_DFL) return "default";
    return current.sa_handler == SIG_IGN ? "ignored" : "caught";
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
    const char* status = std::getenv("RECORD_EXIT");
    return status ? std::atoi(status) : 0;
}
