// Runs the shell's start-up on the headless console in the working directory and writes the
// video memory after it and after each key given: 2,000 cells of character and attribute
// byte per screen. minimal_screen --replay shows the same screens, so the bytes a minimal
// ncursesw program sends for each change of cells are the limit for the shell's own.
//
//   screen_dump PROGRAM OUT [KEY]...     PROGRAM: the shell's path, QUORVEL.CFG beside it
//   key names: down, up, pgdn, pgup, space, altt
#include <cstdio>
#include <cstring>

#include "dos/console.h"
#include "dos/drives.h"
#include "dos/keyboard.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

struct NamedKey {
    const char* Name;
    dos::KeyCode Key;
};

constexpr NamedKey Keys[] = {
    {"down", {'s', 0x50}}, {"up", {'s', 0x48}},    {"pgdn", {'s', 0x51}},
    {"pgup", {'s', 0x49}}, {"space", {'n', ' '}}, {"altt", {'s', 0x14}},
};

bool WriteScreen(FILE* out) {
    for (int y = 1; y <= dos::ScreenRows; ++y) {
        for (int x = 1; x <= dos::ScreenColumns; ++x) {
            dos::Cell cell = dos::GetCell(x, y);
            if (std::fputc(cell.Char, out) == EOF || std::fputc(cell.Attr, out) == EOF)
                return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screen_dump PROGRAM OUT [KEY]...\n");
        return 2;
    }
    dos::UseHeadlessPresenter();
    dos::InitDrives(argv[1]);
    InitGlobals();
    char* startArgs[] = {argv[1], nullptr};
    if (!StartUp(1, startArgs)) return 1;
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || !WriteScreen(out)) return 1;
    for (int i = 3; i < argc; ++i) {
        const NamedKey* key = nullptr;
        for (const NamedKey& k : Keys)
            if (!std::strcmp(k.Name, argv[i])) key = &k;
        if (!key) {
            std::fprintf(stderr, "screen_dump: unknown key %s\n", argv[i]);
            return 2;
        }
        dos::PushKey(key->Key);
        HandleKey();
        if (!WriteScreen(out)) return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
