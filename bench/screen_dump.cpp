// Runs the shell on the headless console and writes its video memory: 2,000 cells of
// character and attribute byte per screen.
//
//   screen_dump PROGRAM OUT [KEY]...
//       the start-up in the working directory, then one HandleKey turn per key given; OUT
//       gets the screen after the start-up and after each key. minimal_screen --replay shows
//       the same screens, so the bytes a minimal ncursesw program sends for each change of
//       cells are the limit for the shell's own.
//   screen_dump --follow PROGRAM SCREEN [ARG...]
//       the shell started with these arguments, driven from standard input for the
//       end-to-end tests: each time the shell waits for a key, or for a notice's or a
//       pause's time to pass, and no key is queued, SCREEN
//       gets the screen (written whole, then renamed into place), "ready" goes to standard
//       output, and the next line is read: "key NAME" queues one key, "text STRING" each
//       character of the string. The end of the input ends the program.
//
// PROGRAM is the shell's path, with QUORVEL.CFG beside it. Key names are those of tmux
// send-keys: a character, Enter, Escape, BSpace, Tab, Space, Up, Down, Left, Right, Home,
// End, PageUp, PageDown, IC, DC, F1 to F10, M-letter, C-letter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/drives.h"
#include "dos/keyboard.h"
#include "shell/globals.h"
#include "shell/shell.h"

namespace {

using dos::Ordinary;
using dos::Special;
namespace scan = dos::scan;

struct NamedKey {
    const char* Name;
    dos::KeyCode Key;
};

constexpr NamedKey Keys[] = {
    {"Enter", dos::key::Enter},
    {"Escape", dos::key::Esc},
    {"BSpace", dos::key::Backspace},
    {"Tab", Ordinary('\t')},
    {"Space", Ordinary(' ')},
    {"Up", Special(scan::Up)},
    {"Down", Special(scan::Down)},
    {"Left", Special(scan::Left)},
    {"Right", Special(scan::Right)},
    {"Home", Special(scan::Home)},
    {"End", Special(scan::End)},
    {"PageUp", Special(scan::PgUp)},
    {"PageDown", Special(scan::PgDn)},
    {"IC", Special(scan::Insert)},
    {"DC", Special(scan::Delete)},
    {"F10", Special(scan::F10)},
    // The names bench/table.sh gives frame_probe too.
    {"down", Special(scan::Down)},
    {"up", Special(scan::Up)},
    {"pgdn", Special(scan::PgDn)},
    {"pgup", Special(scan::PgUp)},
    {"space", Ordinary(' ')},
    {"altt", Special(scan::AltT)},
};

bool KeyOfName(const char* name, dos::KeyCode* key) {
    for (const NamedKey& k : Keys)
        if (!std::strcmp(k.Name, name)) {
            *key = k.Key;
            return true;
        }
    size_t length = std::strlen(name);
    if (length == 1) {
        *key = Ordinary(static_cast<uint8_t>(name[0]));
        return true;
    }
    if (name[0] == 'F' && length == 2 && name[1] >= '1' && name[1] <= '9') {
        *key = Special(static_cast<uint8_t>(scan::F1 + name[1] - '1'));
        return true;
    }
    if (length == 3 && name[1] == '-' && (name[0] == 'M' || name[0] == 'C')) {
        uint8_t alt = dos::AltScanCode(name[2]);
        *key = name[0] == 'M' ? Special(alt) : Ordinary(static_cast<uint8_t>(name[2] & 0x1F));
        return name[0] == 'C' || alt != 0;
    }
    return false;
}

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

bool Start(int argc, char** argv) {
    dos::UseHeadlessPresenter();
    dos::InitDrives(argv[0]);
    InitGlobals();
    return StartUp(argc, argv);
}

int DumpAfterKeys(char* program, const char* outPath, int keyCount, char** keyNames) {
    char* startArgs[] = {program, nullptr};
    if (!Start(1, startArgs)) return 1;
    FILE* out = std::fopen(outPath, "wb");
    if (!out || !WriteScreen(out)) return 1;
    for (int i = 0; i < keyCount; ++i) {
        dos::KeyCode key;
        if (!KeyOfName(keyNames[i], &key)) {
            std::fprintf(stderr, "screen_dump: unknown key %s\n", keyNames[i]);
            return 2;
        }
        dos::PushKey(key);
        HandleKey();
        if (!WriteScreen(out)) return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

const char* FollowScreen = nullptr;

void ShowScreen() {
    std::string temporary = std::string(FollowScreen) + ".new";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    bool written = out && WriteScreen(out);
    if (out && std::fclose(out) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), FollowScreen) != 0) {
        std::fprintf(stderr, "screen_dump: cannot write %s\n", FollowScreen);
        std::exit(1);
    }
    std::puts("ready");
    std::fflush(stdout);
}

// Before the shell takes a key or lets time pass: when no key is queued, the screen it shows
// now, then the next line of input.
void TakeNextLine() {
    if (dos::PendingKeys() > 0) return;
    ShowScreen();
    char line[512];
    if (!std::fgets(line, sizeof line, stdin)) std::exit(0);
    line[std::strcspn(line, "\n")] = '\0';
    dos::KeyCode key;
    if (!std::strncmp(line, "text ", 5)) {
        dos::PushText(line + 5);
    } else if (!std::strncmp(line, "key ", 4) && KeyOfName(line + 4, &key)) {
        dos::PushKey(key);
    } else {
        std::fprintf(stderr, "screen_dump: cannot read the line \"%s\"\n", line);
        std::exit(2);
    }
}

int Follow(int argc, char** argv) {
    FollowScreen = argv[1];
    argv[1] = argv[0];  // the program, then its arguments
    if (!Start(argc - 1, argv + 1)) return 1;
    dos::SetScriptedKeyHook(TakeNextLine);
    dos::SetIdleHook(TakeNextLine);
    while (!QuitRequested) HandleKey();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && !std::strcmp(argv[1], "--follow")) return Follow(argc - 2, argv + 2);
    if (argc >= 3 && std::strcmp(argv[1], "--follow"))
        return DumpAfterKeys(argv[1], argv[2], argc - 3, argv + 3);
    std::fprintf(stderr,
                 "usage: screen_dump PROGRAM OUT [KEY]... | --follow PROGRAM SCREEN [ARG...]\n");
    return 2;
}
