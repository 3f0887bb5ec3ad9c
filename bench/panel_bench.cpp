// The panel's costs on the headless console: reading a directory of 1,400 and of 100,000
// files into the entry table (cold: the runtime's cached read forgotten first; warm: the
// cached read reused), and showing it (the read and the page drawn with its sizes) beside
// its lower limit, a bare readdir loop that lstats the names of one page; a re-read of the
// 1,400 files through a FUSE pass-through (bindfs, as root), which reads the folder afresh
// each time (the warm read is the same re-read of the folder itself); drawing a page, and
// one bar move; the sort of the file entries alone, as a folder of names of 8 random letters
// lists them.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "dos/drives.h"
#include "panel/panel.h"
#include "shell/globals.h"

namespace {

std::string DirectoryOf(int files) {
    std::string dir = std::filesystem::temp_directory_path().string() + "/quorvel-panel-bench-" +
                      std::to_string(files);
    std::string complete = dir + "/.complete";
    if (std::filesystem::exists(complete)) return dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    char name[32];
    for (int i = 1; i <= files; ++i) {
        std::snprintf(name, sizeof name, "/F%06d.DAT", i);
        int fd = open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    int fd = open(complete.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
    return dir;
}

// Maps the directory as drive D: and shows its root on the headless console.
void OpenOn(int files) {
    setenv("QUORVEL_DRIVE_D", DirectoryOf(files).c_str(), 1);
    dos::UseHeadlessPresenter();
    dos::InitDrives("quorvel");
    InitGlobals();
    CurrentDir = "D:\\";
    CurrentDrive = 'D';
    RedrawFrames = true;
    ClearPanel();
}

void BM_ReadDirectoryCold(benchmark::State& state) {
    OpenOn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        dos::InitDrives("quorvel");
        state.ResumeTiming();
        ReadDirectory();
        benchmark::DoNotOptimize(EntryCount);
    }
    state.counters["entries"] = EntryCount;
}
BENCHMARK(BM_ReadDirectoryCold)->Arg(1400)->Arg(100000)->Unit(benchmark::kMillisecond);

// What a change of directory costs: the read and the page drawn with its sizes.
void BM_ShowDirectoryCold(benchmark::State& state) {
    OpenOn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        dos::InitDrives("quorvel");
        state.ResumeTiming();
        ReadAndDrawPage();
        benchmark::DoNotOptimize(EntryCount);
    }
}
BENCHMARK(BM_ShowDirectoryCold)->Arg(1400)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BareReaddirLstat(benchmark::State& state) {
    std::string dir = DirectoryOf(static_cast<int>(state.range(0)));
    constexpr long PageEntries = 42;
    for (auto _ : state) {
        DIR* d = opendir(dir.c_str());
        if (!d) state.SkipWithError("cannot read the directory");
        long names = 0;
        struct stat st;
        while (const dirent* e = d ? readdir(d) : nullptr) {
            if (names++ < PageEntries) fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
        }
        if (d) closedir(d);
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_BareReaddirLstat)->Arg(1400)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadDirectoryWarm(benchmark::State& state) {
    OpenOn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ReadDirectory();
        benchmark::DoNotOptimize(EntryCount);
    }
    state.counters["entries"] = EntryCount;
}
BENCHMARK(BM_ReadDirectoryWarm)->Arg(1400)->Arg(100000)->Unit(benchmark::kMillisecond);

// The 1,400 files' folder seen through bindfs as drive D:, unmounted and removed at the end.
class FuseView {
  public:
    FuseView() {
        char pattern[] = "/tmp/quorvel-fuse-bench-XXXXXX";
        if (geteuid() != 0 || mkdtemp(pattern) == nullptr) return;
        point_ = pattern;
        std::string command =
            "cd / && bindfs " + DirectoryOf(1400) + " " + point_ + " >/dev/null 2>&1";
        mounted_ = std::system(command.c_str()) == 0;
    }
    ~FuseView() {
        if (mounted_) umount2(point_.c_str(), MNT_DETACH);
        if (!point_.empty()) rmdir(point_.c_str());
    }
    bool Mounted() const { return mounted_; }
    const std::string& Point() const { return point_; }

  private:
    std::string point_;
    bool mounted_ = false;
};

// A re-read of the panel (F, a mask, Enter) of the 1,400 files through FUSE, which reads the
// folder from the host again each time; BM_ReadDirectoryWarm/1400 is the same re-read of the
// folder itself, whose cached read stands while its watch reports no change.
void BM_RereadThroughFuse(benchmark::State& state) {
    FuseView view;
    if (!view.Mounted()) {
        state.SkipWithError("needs root and bindfs to mount a FUSE folder");
        return;
    }
    OpenOn(1400);
    setenv("QUORVEL_DRIVE_D", view.Point().c_str(), 1);
    dos::InitDrives("quorvel");
    ReadDirectory();
    for (auto _ : state) {
        ReadDirectory();
        benchmark::DoNotOptimize(EntryCount);
    }
    state.counters["entries"] = EntryCount;
    dos::InitDrives("quorvel");  // nothing of the mount stays cached
}
BENCHMARK(BM_RereadThroughFuse)->Unit(benchmark::kMillisecond);

// The DOS names of distinct host names of 8 random letters and ".dat" (in random case, or in
// capitals as 8.3 names), in the host byte order of those names, as a search lists them.
std::vector<DirEntry> RandomLetterEntries(size_t count, bool mixedCase) {
    std::mt19937 random(24);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::pair<std::string, std::string>> names;  // host name, DOS name
    std::unordered_set<std::string> dosNames;
    while (names.size() < count) {
        std::string name(8, ' ');
        for (char& c : name) c = letters[random() % 26 + (mixedCase ? random() % 2 * 26 : 26)];
        std::string dos = name + ".DAT";
        for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (dosNames.insert(dos).second)
            names.emplace_back(name + (mixedCase ? ".dat" : ".DAT"), dos);
    }
    std::sort(names.begin(), names.end());
    std::vector<DirEntry> entries;
    for (const auto& name : names) entries.push_back({ShortString<12>(name.second), 'N', 0});
    return entries;
}

void BM_SortEntries(benchmark::State& state) {
    const std::vector<DirEntry> listed =
        RandomLetterEntries(static_cast<size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        EntryTable.Clear();
        for (const DirEntry& entry : listed) EntryTable.Add(entry);
        state.ResumeTiming();
        SortEntries(1, EntryTable.Last());
        benchmark::DoNotOptimize(EntryTable[1]);
    }
}
BENCHMARK(BM_SortEntries)
    ->ArgNames({"entries", "mixed"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_DrawPage(benchmark::State& state) {
    OpenOn(1400);
    ReadDirectory();
    for (auto _ : state) DrawPage();
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMicrosecond);

void BM_MoveBarDownAndUp(benchmark::State& state) {
    OpenOn(1400);
    RereadWithBarOnFirst();
    for (auto _ : state) {
        MoveBar('+');
        MoveBar('-');
    }
}
BENCHMARK(BM_MoveBarDownAndUp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
