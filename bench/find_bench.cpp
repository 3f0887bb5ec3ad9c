// The directory search over 100,000 host files beside its lower limits, a bare readdir loop
// and a readdir loop that lstats every entry. The directories are made once under /tmp and
// reused: one of valid 8.3 names, one of long names that all need aliases.
//
//   cmake -S . -B build -DQUORVEL_BENCH=ON && cmake --build build --target bench_find
//   build/bench_find
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/drives.h"
#include "dos/find.h"
#include "dos/internal/listing.h"

namespace {

constexpr int FileCount = 100000;
const std::string BenchRoot = "/tmp/quorvel-bench-find";

std::string ShortName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.DAT", i);
    return name;
}

std::string LongName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "Long music file number %06d.flac", i);
    return name;
}

int CountEntries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    int n = 0;
    while (readdir(d)) ++n;
    closedir(d);
    return n - 2;
}

// Makes dir with FileCount empty files named by nameOf, unless it is already complete.
void MakeDirectory(const std::string& dir, std::string (*nameOf)(int)) {
    if (CountEntries(dir) == FileCount) return;
    mkdir(BenchRoot.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    for (int i = 0; i < FileCount; ++i) {
        int fd = open((dir + "/" + nameOf(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
}

const std::string& ShortDir() {
    static const std::string dir = [] {
        MakeDirectory(BenchRoot + "/short", ShortName);
        return BenchRoot + "/short";
    }();
    return dir;
}

const std::string& LongDir() {
    static const std::string dir = [] {
        MakeDirectory(BenchRoot + "/long", LongName);
        return BenchRoot + "/long";
    }();
    return dir;
}

void MapBenchDrive() {
    static bool mapped = [] {
        setenv("QUORVEL_DRIVE_C", BenchRoot.c_str(), 1);
        dos::InitDrives("quorvel");
        return true;
    }();
    (void)mapped;
}

void Readdir(benchmark::State& state, const std::string& dir) {
    for (auto _ : state) {
        DIR* d = opendir(dir.c_str());
        long n = 0;
        while (const dirent* e = readdir(d)) n += e->d_name[0];
        closedir(d);
        benchmark::DoNotOptimize(n);
    }
}

void ReaddirLstat(benchmark::State& state, const std::string& dir) {
    for (auto _ : state) {
        DIR* d = opendir(dir.c_str());
        long n = 0;
        struct stat st;
        while (const dirent* e = readdir(d))
            if (lstat((dir + "/" + e->d_name).c_str(), &st) == 0) n += st.st_size + st.st_mode;
        closedir(d);
        benchmark::DoNotOptimize(n);
    }
}

// What a search reads of each match.
enum class Reading { Everything, NamesAndDirectoryTest };

// What the runtime has of the directory when the search starts: nothing (a first read), its
// current read, or a read that another program's change made stale (read again, keeping the
// DOS names the earlier read gave).
enum class Start { Cold, Warm, Changed };

// A file made and removed by another program than the runtime: the directory's times move.
void ChangeBehindTheRuntime(const std::string& dir) {
    std::string path = dir + "/changed by another program";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    unlink(path.c_str());
}

void Search(benchmark::State& state, const char* pattern, Reading reading, Start start,
            const std::string& dir) {
    MapBenchDrive();
    for (auto _ : state) {
        if (start == Start::Cold) dos::ForgetListings();
        if (start == Start::Changed) ChangeBehindTheRuntime(dir);
        dos::SearchRec rec;
        long n = 0;
        for (int r = dos::FindFirst(pattern, 0x3F, &rec); r == 0; r = dos::FindNext(&rec)) {
            n += rec.Name().size();
            if (reading == Reading::Everything) {
                n += rec.Attr() + rec.Size();
            } else {
                n += rec.AttrEquals(0x10);
            }
        }
        if (n < FileCount) state.SkipWithError("the search found too little");
        benchmark::DoNotOptimize(n);
    }
}

void BM_ReaddirShort(benchmark::State& s) {
    Readdir(s, ShortDir());
}
void BM_ReaddirLong(benchmark::State& s) {
    Readdir(s, LongDir());
}
void BM_ReaddirLstatShort(benchmark::State& s) {
    ReaddirLstat(s, ShortDir());
}
void BM_ReaddirLstatLong(benchmark::State& s) {
    ReaddirLstat(s, LongDir());
}
void BM_FindEverythingShort(benchmark::State& s) {
    Search(s, "C:\\SHORT\\*.*", Reading::Everything, Start::Cold, ShortDir());
}
void BM_FindEverythingLong(benchmark::State& s) {
    Search(s, "C:\\LONG\\*.*", Reading::Everything, Start::Cold, LongDir());
}
void BM_FindNamesShort(benchmark::State& s) {
    Search(s, "C:\\SHORT\\*.*", Reading::NamesAndDirectoryTest, Start::Cold, ShortDir());
}
void BM_FindNamesLong(benchmark::State& s) {
    Search(s, "C:\\LONG\\*.*", Reading::NamesAndDirectoryTest, Start::Cold, LongDir());
}
void BM_FindNamesAgainShort(benchmark::State& s) {
    Search(s, "C:\\SHORT\\*.*", Reading::NamesAndDirectoryTest, Start::Warm, ShortDir());
}
void BM_FindNamesChangedShort(benchmark::State& s) {
    Search(s, "C:\\SHORT\\*.*", Reading::NamesAndDirectoryTest, Start::Changed, ShortDir());
}
void BM_FindNamesChangedLong(benchmark::State& s) {
    Search(s, "C:\\LONG\\*.*", Reading::NamesAndDirectoryTest, Start::Changed, LongDir());
}

BENCHMARK(BM_ReaddirShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirLstatShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirLstatLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEverythingShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEverythingLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNamesShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNamesLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNamesAgainShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNamesChangedShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNamesChangedLong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
