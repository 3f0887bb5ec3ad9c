// The lower limits for a full-screen program: a minimal ncursesw program that fills one
// 80 x 25 screen in colour and waits for a key.
//
//   minimal_screen [--read DIR] [--replay FILE]
//
// --read DIR first reads the directory as bare as it can be done: readdir over every name
// and lstat of the first 42 (a page of the panel shows their sizes), the limit for a start
// in that directory. --replay FILE shows the screens screen_dump wrote instead of the fill,
// the next one on each key (all the bytes of one key are taken together), so the bytes it
// sends for each change of cells are what ncursesw needs for it.
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/paths.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr size_t ScreenBytes = Columns * Rows * 2;
constexpr long PageEntries = 42;

// DOS colour numbers to curses colour numbers (the PC orders the bits blue-green-red).
constexpr short AnsiColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

long ReadDirectoryBare(const char* path) {
    DIR* d = opendir(path);
    if (!d) return -1;
    long names = 0;
    struct stat st;
    while (const dirent* e = readdir(d)) {
        if (names++ < PageEntries) fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
    }
    closedir(d);
    return names;
}

void Fill() {
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    attron(COLOR_PAIR(1));
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Columns; ++x) mvaddch(y, x, static_cast<chtype>('A' + (x + y) % 26));
}

// One screen of cells (character byte, attribute byte), each attribute its own pair.
void Draw(const unsigned char* cells) {
    for (int y = 0; y < Rows; ++y) {
        for (int x = 0; x < Columns; ++x) {
            const unsigned char* cell = cells + 2 * (y * Columns + x);
            wchar_t glyph[2] = {static_cast<wchar_t>(dos::Cp437ToUnicode(cell[0])), 0};
            cchar_t c;
            setcchar(&c, glyph, A_NORMAL, static_cast<short>((cell[1] & 0x7F) + 1), nullptr);
            mvadd_wch(y, x, &c);
        }
    }
}

void InitPairs() {
    start_color();
    for (int attr = 0; attr < 128; ++attr)
        init_pair(static_cast<short>(attr + 1), AnsiColour[attr & 0x0F], AnsiColour[attr >> 4]);
}

// The next key, with every byte that came with it.
void TakeKey() {
    getch();
    nodelay(stdscr, TRUE);
    while (getch() != ERR) {
    }
    nodelay(stdscr, FALSE);
}

}  // namespace

int main(int argc, char** argv) {
    const char* readDir = nullptr;
    const char* replay = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--read")) readDir = argv[i + 1];
        if (!std::strcmp(argv[i], "--replay")) replay = argv[i + 1];
    }
    std::vector<unsigned char> screens;
    if (replay) {
        FILE* f = std::fopen(replay, "rb");
        if (!f) return 1;
        unsigned char buffer[ScreenBytes];
        while (std::fread(buffer, 1, ScreenBytes, f) == ScreenBytes)
            screens.insert(screens.end(), buffer, buffer + ScreenBytes);
        std::fclose(f);
        if (screens.empty()) return 1;
    }
    if (readDir && ReadDirectoryBare(readDir) < 0) return 1;
    setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    curs_set(0);
    if (screens.empty()) {
        Fill();
    } else {
        InitPairs();
        Draw(screens.data());
    }
    refresh();
    for (size_t next = ScreenBytes; next < screens.size(); next += ScreenBytes) {
        TakeKey();
        Draw(screens.data() + next);
        refresh();
    }
    TakeKey();
    endwin();
    return 0;
}
