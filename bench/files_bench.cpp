// The runtime's copy and program run beside their lower limits: CopyFile of a 64 MiB file
// (a file without a name filled in the kernel and linked into place) against a bare
// read/write loop, and RunProgram of /bin/true against posix_spawn and wait.
//
//   cmake -S . -B build -DQUORVEL_BENCH=ON && cmake --build build --target bench_files
//   build/bench_files
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/drives.h"
#include "dos/exec.h"
#include "dos/files.h"

// The two copy benchmarks share a source file under /tmp, which Prepare writes once and maps into
// drive C, so either can run alone under a filter. The runtime reaches it by its DOS path and the
// bare loop by its host path. Each iteration removes its own target with the timer paused, so
// every copy creates a new file. The spawn loop needs none of this setup.
extern char** environ;

namespace {

constexpr size_t FileBytes = 64u << 20;
const std::string BenchRoot = "/tmp/quorvel-bench-files";

// The library may call a benchmark function several times while it settles on an iteration count;
// the static flag keeps the 64 MiB write to the first call.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    mkdir(BenchRoot.c_str(), 0755);
    mkdir((BenchRoot + "/c").c_str(), 0755);
    std::string source = BenchRoot + "/c/SOURCE.BIN";
    std::vector<char> bytes(FileBytes, 'q');
    int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // A short write aborts as well as an error, since a truncated source would falsify the
        // byte rate.
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        close(fd);
    }
    // Set before InitDrives, so the mapping is in the environment when the drives are set up.
    setenv("QUORVEL_DRIVE_C", (BenchRoot + "/c").c_str(), 1);
    dos::UseHeadlessPresenter();
    dos::InitDrives("quorvel");
}

void BM_CopyFile(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        if (!dos::CopyFile("C:\\SOURCE.BIN", "C:\\TARGET.BIN")) state.SkipWithError("copy failed");
        state.PauseTiming();
        dos::EraseFile("C:\\TARGET.BIN");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);

void BM_BareCopyLoop(benchmark::State& state) {
    Prepare();
    // At 128 KiB a turn, 64 MiB takes 512 full reads and writes, then one read returning 0 ends
    // the loop.
    std::vector<char> buffer(128 * 1024);
    std::string target = BenchRoot + "/c/BARE.BIN";
    for (auto _ : state) {
        int in = open((BenchRoot + "/c/SOURCE.BIN").c_str(), O_RDONLY | O_CLOEXEC);
        int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ssize_t n;
        while ((n = read(in, buffer.data(), buffer.size())) > 0) {
            if (write(out, buffer.data(), static_cast<size_t>(n)) != n) std::abort();
        }
        close(in);
        close(out);
        state.PauseTiming();
        unlink(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(BM_BareCopyLoop)->Unit(benchmark::kMillisecond);

void BM_RunProgram(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        if (dos::RunProgram("/bin/true", " C:\\SOURCE.BIN") != 0) state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_RunProgram)->Unit(benchmark::kMicrosecond);

void BM_SpawnAndWait(benchmark::State& state) {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t pid;
        int status;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) std::abort();
        // Reaps the child within the timed part; without it each iteration would leave a zombie.
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(BM_SpawnAndWait)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
