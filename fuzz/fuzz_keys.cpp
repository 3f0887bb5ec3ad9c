// The whole shell on key sequences. Each input is a sequence of keys (one byte each, see
// KeyOfByte) for a fresh start of the shell in C:\MUSIC of a small tree on two drives: files
// of several sizes, a read-only file, a hidden one, names under aliases, a case triplet
// (A.MOD, a.mod, A.mod), a second hard link of a file, a link to a file on D:, a folder
// linked to itself, a subdirectory holding a file, an empty one, enough files for a second
// page, a named pipe and a link to nothing; on D: a destination directory holding a file of a
// name from C:\MUSIC, a hard link of another (a copy there would meet its own source) and a
// case twin of a third. D: reports little free space, so the larger files do not fit there.
// The player is a script that notes the arguments it was handed (F1) or a program that does
// not exist (F2): no real player runs. An input may begin with a byte that has one host call
// of the file services fail (see ArmFault), so the failure paths of the file operations are
// walked as well.
//
// Another program works in the shell's current folder between two keys: the byte 0x7F and the
// byte after it are no keys but one of its changes (see PlanOtherChange): long names that share
// an alias stem appear and go, case twins of them, "album track NN.mod" is replaced by
// "album track NN b.mod", folders go and come back under other long names, a file is renamed,
// a file of the tree is removed or replaced. What the screen lists is noted as it is shown:
// for each DOS name, the host file it was listed for. A play, copy, move, delete or rename,
// single or tagged, must act on the file the name it was given was listed for, or on nothing;
// the other program's changes are no part of what a turn did to the disk, and once it has
// changed a folder, a command may show that on screen.
//
// After every turn of the key loop: the bar, CursorIndex and PageTop agree with the page,
// TagCount counts the tagged entries, no screen save buffer is left in use, a command that
// leaves the listing as it was (copy, play, help, a refused operation) has put the screen
// back, the path line shows the directory and the mask, and the disk changed only as the
// turn's command may change it: nothing at all but for a confirmed copy, move, delete or
// rename, and then only that command's own files, with their content. Before every key a file
// operation reads, the disk must still be as it was unless the user has already committed to
// the operation (the yes, or the Enter that accepts a destination or a name), and an existing
// file is replaced only right after the yes to its overwrite question.
//
// Every input ends with Esc and N keys, which close any dialog, field, notice, overwrite
// question or play ring without confirming anything; the run stops once the input's own
// keys are used up, or at Alt-X, after which the shell's exit runs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "disk_snapshot.h"
#include "dos/console.h"
#include "dos/faults.h"
#include "dos/keyboard.h"
#include "dos/paths.h"
#include "fileops/fileops.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support.h"
#include "support/panel_checks.h"
#include "support/screen_reading.h"
#include "tools/tools.h"

namespace {

using dos::KeyCode;
using dos::Ordinary;
using dos::Special;
namespace scan = dos::scan;

constexpr size_t MaxKeys = 256;  // keys of an input that are used

// Bytes 0x80-0x9F: the special keys, and special keys whose codes are those of Enter, Esc
// and Backspace (the fields end on the code alone, whatever the class) and of Alt-Y, Alt-N.
const KeyCode SpecialKeys[32] = {
    // 0x80-0x87: the cursor keys
    Special(scan::Up), Special(scan::Down), Special(scan::Left), Special(scan::Right),
    Special(scan::Home), Special(scan::End), Special(scan::PgUp), Special(scan::PgDn),
    // 0x88-0x8F: Alt-T, Alt-P, Alt-D, Alt-M, Alt-C, Alt-X, Insert, Delete
    Special(scan::AltT), Special(scan::AltP), Special(scan::AltD), Special(scan::AltM),
    Special(scan::AltC), Special(scan::AltX), Special(scan::Insert), Special(scan::Delete),
    // 0x90-0x99: F1-F10
    Special(scan::F1), Special(scan::F1 + 1), Special(scan::F1 + 2), Special(scan::F1 + 3),
    Special(scan::F1 + 4), Special(scan::F1 + 5), Special(scan::F1 + 6), Special(scan::F1 + 7),
    Special(scan::F9), Special(scan::F10),
    // 0x9A-0x9F: codes 13, 27, 8 as special keys; Alt-Y, Alt-N, Alt-Q
    Special(13), Special(27), Special(8), Special(0x15), Special(0x31), Special(0x10)};

// Every other byte is the ordinary key of that character: letters, digits, Enter (13), Esc
// (27), Backspace (8), Ctrl-P (16), the punctuation the fields take or refuse, and the code
// page 437 characters from 0xA0 up.
KeyCode KeyOfByte(uint8_t b) {
    return b >= 0x80 && b < 0xA0 ? SpecialKeys[b - 0x80] : Ordinary(b);
}

// Closes whatever a command still has open when the input's keys are used up: Esc ends the
// fields, the notices, the confirmations and the play ring; N answers the tagged commands'
// overwrite question, which takes only N or Y.
const KeyCode ClosingKeys[] = {dos::key::Esc, Ordinary('n'), dos::key::Esc, Ordinary('n'),
                               dos::key::Esc, Ordinary('n'), dos::key::Esc, Ordinary('n')};

struct TreeEntry {
    const char* Path;  // relative to the temporary root; a directory ends in '/'
    size_t Size = 0;
    bool ReadOnly = false;
};

const TreeEntry Tree[] = {
    {"c/QUORVEL/QUORVEL"},
    {"c/MUSIC/A.MOD", 20},
    {"c/MUSIC/a.mod", 21},  // A.MOD's case twins, under aliases
    {"c/MUSIC/A.mod", 22},
    {"c/MUSIC/B.MOD", 300},  // more than D: has room for
    {"c/MUSIC/SONG.MOD", 30, true},
    {"c/MUSIC/Long Song Name.mod", 40},  // LONGSO~1.MOD
    {"c/MUSIC/.hidden", 6},
    {"c/MUSIC/readme.txt", 9},
    {"c/MUSIC/SUB/"},
    {"c/MUSIC/SUB/C.MOD", 7},
    {"c/MUSIC/S\u00fcd.mod", 8},      // S\x9aD.MOD: a host name in UTF-8 that code page 437 has
    {"c/MUSIC/\u65e5\u672c.mod", 5},  // a name code page 437 cannot show, under an alias
    {"c/Long Directory/x.mod", 5},    // C:\LONGDI~1\X.MOD
    {"c/MUSIC/EMPTY/"},
    {"d/DEST/B.MOD", 3},
    {"d/DEST/a.mod", 4},  // A.MOD's case twin
    {"d/X.TXT", 2},
};
// Files after those above in C:\MUSIC, so that its listing takes two pages.
constexpr int PageFiles = 40;
// The player that notes its arguments, one a line, and where; outside the drives and no part
// of the snapshots.
const char* const RecorderFolder = "player";
const char* const RecorderScript = "player/record";
const char* const RecorderLog = "player/log";
const char* const FreeOnD = "100";
constexpr size_t PathLineWidth = 77;  // row 4, columns 3..79

std::string ProgramPath;
char StartArgument[] = "C:\\MUSIC";
char* StartArgs[3];
qfuzz::DiskSnapshot Pristine;  // the tree as built
std::string ListFile;          // the list file, relative to the root: the shell's own

// The configuration: the recorder (F1), a program that does not exist (F2).
std::string Config() {
    return qfuzz::Host(RecorderScript) + " -q\r\nC:\\NOPLAYER.EXE\r\n";
}

void WriteRecorder() {
    std::filesystem::create_directories(qfuzz::Host(RecorderFolder));
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >>" + qfuzz::Host(RecorderLog) + "\n";
    qfuzz::WriteFile(qfuzz::Host(RecorderScript), reinterpret_cast<const uint8_t*>(script.data()),
                     script.size());
    chmod(qfuzz::Host(RecorderScript).c_str(), 0755);
    qfuzz::WriteFile(qfuzz::Host(RecorderLog), nullptr, 0);
}

std::string Root() {
    return qfuzz::Host("").substr(0, qfuzz::Host("").size() - 1);
}

// Content that tells the files apart: the name, then letters up to the size.
std::string ContentOf(const TreeEntry& e) {
    std::string content = std::string(qfuzz::NameOf(e.Path)) + ":";
    for (size_t i = content.size(); i < e.Size; ++i) content += static_cast<char>('a' + i % 26);
    content.resize(std::max(e.Size, content.size()));
    return content;
}

void WriteTreeFile(const std::string& relative, const std::string& content) {
    std::filesystem::create_directories(qfuzz::Host(qfuzz::DirectoryOf(relative)));
    qfuzz::WriteFile(qfuzz::Host(relative), reinterpret_cast<const uint8_t*>(content.data()),
                     content.size());
}

qfuzz::DiskSnapshot Disk(const qfuzz::DiskSnapshot& known);

void BuildTree() {
    std::error_code ec;
    for (const char* drive : {"c", "d"}) std::filesystem::remove_all(qfuzz::Host(drive), ec);
    for (const TreeEntry& e : Tree) {
        std::string path = e.Path;
        if (path.back() == '/') {
            qfuzz::MakeEntry(path);
            continue;
        }
        WriteTreeFile(path, path == "c/QUORVEL/QUORVEL" ? "" : ContentOf(e));
        if (e.ReadOnly) chmod(qfuzz::Host(path).c_str(), 0444);
    }
    for (int i = 1; i <= PageFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c/MUSIC/T%02d.MOD", i);
        WriteTreeFile(name, name);
    }
    // Entries no copy may open: a named pipe (opening it would wait for a writer) and a link
    // to nothing. They sort after the page files.
    mkfifo(qfuzz::Host("c/MUSIC/ZPIPE").c_str(), 0644);
    symlink("missing-target", qfuzz::Host("c/MUSIC/ZLINK.MOD").c_str());
    // One file under two names: in C:\MUSIC beside each other, and the read-only SONG.MOD
    // in D:\DEST, where a copy or move of it would find itself as the target.
    link(qfuzz::Host("c/MUSIC/B.MOD").c_str(), qfuzz::Host("c/MUSIC/HARD.MOD").c_str());
    link(qfuzz::Host("c/MUSIC/SONG.MOD").c_str(), qfuzz::Host("d/DEST/SONG.MOD").c_str());
    // A link to a file on the other drive, and a folder that is a link to itself.
    symlink(qfuzz::Host("d/X.TXT").c_str(), qfuzz::Host("c/MUSIC/OTHER.MOD").c_str());
    symlink(".", qfuzz::Host("c/MUSIC/SELF").c_str());
    std::string config = Config();
    qfuzz::WriteFile(qfuzz::Host("c/QUORVEL/QUORVEL.CFG"),
                     reinterpret_cast<const uint8_t*>(config.data()), config.size());
    Pristine = Disk({});
    qfuzz::WatchDirectories(Root(), Pristine);
}

// The relative path of a host path under the root, "" for one outside it.
std::string Relative(const std::string& host) {
    std::string prefix = qfuzz::Host("");
    return host.compare(0, prefix.size(), prefix) == 0 ? host.substr(prefix.size()) : "";
}

// A host path with the links of its directories resolved (all of it when whole), so that
// C:\MUSIC\SELF\A.MOD is the entry the snapshot holds as c/MUSIC/A.MOD.
std::string Resolved(const std::string& host, bool whole) {
    size_t slash = host.rfind('/');
    std::string dir = whole ? host : host.substr(0, slash);
    char* real = realpath(dir.c_str(), nullptr);
    if (!real) return host;
    std::string resolved = std::string(real) + (whole ? "" : host.substr(slash));
    std::free(real);
    return resolved;
}

// The relative host path a DOS path names, "" when it names nothing that exists; a
// directory's with every link resolved.
std::string HostOf(std::string_view dosPath, bool directory = false) {
    std::string full, host;
    bool exists = false;
    if (!dos::FullDosPath(dosPath, &full) || dos::ResolveHostPath(full, &host, &exists) != 0 ||
        !exists)
        return "";
    return Relative(Resolved(host, directory));
}

// The list file, or the host list that Alt-P writes beside it under its name.
bool IsListFile(const std::string& relative) {
    return !ListFile.empty() && relative.rfind(ListFile, 0) == 0;
}

bool IsRecorderFile(const std::string& relative) {
    return relative.rfind(RecorderFolder, 0) == 0;
}

// The tree without the list files and the recorder; known: an earlier snapshot whose
// contents still hold.
qfuzz::DiskSnapshot Disk(const qfuzz::DiskSnapshot& known) {
    qfuzz::DiskSnapshot disk = qfuzz::TakeSnapshot(Root(), known);
    std::erase_if(disk, [](const auto& entry) {
        return IsListFile(entry.first) || IsRecorderFile(entry.first);
    });
    return disk;
}

std::vector<std::string> ListFilesOnDisk(const qfuzz::DiskSnapshot& known) {
    std::vector<std::string> found;
    for (const auto& [relative, entry] : qfuzz::TakeSnapshot(Root(), known))
        if (IsListFile(relative)) found.push_back(relative);
    return found;
}

// The input has a host call of the file services fail (ArmFault).
bool FaultArmed = false;

// The keys of the input and the closing keys, as pushed.
std::vector<KeyCode> Keys;

size_t KeysRead() {
    return Keys.size() - dos::PendingKeys();
}

KeyCode Upper(KeyCode k) {
    if (k.Class == 'n') k.Code = static_cast<uint8_t>(UpCase(static_cast<char>(k.Code)));
    return k;
}

bool IsYes(KeyCode k) {
    return k == Ordinary('y') || k == Ordinary('Y');
}

std::string KeyText(KeyCode k) {
    char text[8];
    if (k.Class == 's') {
        std::snprintf(text, sizeof text, "<s%02X>", k.Code);
    } else if (k.Code >= 0x20 && k.Code < 0x7F && k.Code != '<') {
        std::snprintf(text, sizeof text, "%c", k.Code);
    } else {
        std::snprintf(text, sizeof text, "<%02X>", k.Code);
    }
    return text;
}

// QUORVEL_FUZZ_TRACE=1 shows each turn and what it changed on disk, the listings noted and
// the other program's changes, to follow an input.
bool Tracing() {
    static const bool tracing = std::getenv("QUORVEL_FUZZ_TRACE") != nullptr;
    return tracing;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpCase(x) == UpCase(y);
           });
}

// What the screen listed: for each DOS path a name of the panel stood for, the host file it
// stood for when the panel showed it (relative, "" for none), and whether the DOS name was
// the host name's own 8.3 name. A plain name stands for any host name of those letters in
// that folder (A.DAT for a.dat once A.DAT went); an alias, for its one host name.
struct ListedName {
    std::string Host;
    bool Plain = false;
};
std::map<std::string, ListedName> Listed;
std::string ListingShown;  // the folder and the names of the listing last noted

// Notes the names the panel shows, when they are not those noted last. Called before each key,
// before the other program's change: the panel read its folder, if it did, during the key
// before, after the other program's last change, so the names stand now for what they stood
// for on screen. A name that stands for nothing now keeps what it was listed for before.
void NoteListing() {
    std::string shown = CurrentDir.Str();
    for (int i = 1; i <= EntryCount; ++i) {
        shown += ' ';
        shown += EntryTable[i].Kind;
        shown += EntryTable[i].Name.View();
    }
    if (shown == ListingShown) return;
    ListingShown = std::move(shown);
    if (Tracing()) std::fprintf(stderr, "listing %s\n", ListingShown.c_str());
    for (int i = 1; i <= EntryCount; ++i) {
        if (EntryTable[i].Kind != 'N' && EntryTable[i].Kind != 'D') continue;
        std::string dosPath = (CurrentDir + EntryTable[i].Name).Str();
        std::string host = HostOf(dosPath);
        ListedName& listed = Listed[dosPath];
        if (host.empty() && !listed.Host.empty()) continue;
        listed.Host = host;
        listed.Plain = !host.empty() && SameName(qfuzz::NameOf(host), EntryTable[i].Name.View());
    }
}

// host (relative, "" for none) is what dosPath stands for as a command uses it: the file or
// folder the screen listed under that name, or nothing.
void CheckListed(const std::string& dosPath, const std::string& host) {
    if (host.empty()) return;
    auto listed = Listed.find(dosPath);
    qfuzz::Check(listed != Listed.end(), "every name a command is given was on the screen",
                 dosPath);
    const ListedName& l = listed->second;
    std::string_view dosName = std::string_view(dosPath).substr(dosPath.rfind('\\') + 1);
    bool same = host == l.Host || (l.Plain && !l.Host.empty() &&
                                   qfuzz::DirectoryOf(host) == qfuzz::DirectoryOf(l.Host) &&
                                   SameName(qfuzz::NameOf(host), dosName));
    qfuzz::Check(
        same, "a name acts only on the file or folder the screen listed it for",
        dosPath + " listed for " + (l.Host.empty() ? "nothing" : l.Host) + ", acts on " + host);
}

// What the fuzzer knows at the start of a turn, to judge what the turn did.
struct TurnStart {
    size_t FirstKey = 0;  // index in Keys
    qfuzz::DiskSnapshot Disk;
    std::vector<dos::Cell> Screen;
    std::string CurrentDirHost;       // relative host path of CurrentDir
    char Kind = ' ';                  // the highlighted entry's kind, ' ' when none
    std::string Highlighted;          // its relative host path
    std::vector<std::string> Tagged;  // relative host paths of the tagged files
    ShortString<12> FileMask;         // FileMask at the start
    bool Active = false;              // a turn is running
    qfuzz::DiskSnapshot Last;         // the disk as last seen during the turn
    bool Touched = false;             // the watch saw the disk touched during the turn
    bool DiskChanged = false;         // a change of the disk was seen during the turn
    bool OnListFile = false;          // the command may act on the shell's own list file
    std::string HighlightedDos;       // the DOS path the command was given for Highlighted
    std::vector<std::string> Named;   // the host paths its names were listed for
};
TurnStart Turn;

bool IsFileOperation(KeyCode command) {
    return command == Ordinary('C') || command == Ordinary('M') || command == Ordinary('D') ||
           command == Ordinary('R') || command == Special(scan::AltC) ||
           command == Special(scan::AltM) || command == Special(scan::AltD);
}

// Commands after which the screen can be as it was before the key (see ScreenMustBeBack).
bool MayPutScreenBack(KeyCode command) {
    return command == Ordinary('C') || command == Special(scan::AltC) || command == Ordinary('P') ||
           command == Special(scan::AltP) || command == dos::key::CtrlP ||
           command == Ordinary('H') || command == Ordinary('D') || command == Ordinary('M') ||
           command == Ordinary('R') || command == Ordinary('F');
}

bool IsPlayerKey(KeyCode k) {
    return k.Class == 's' && k.Code >= scan::F1 && k.Code <= scan::F9;
}

// disk: the tree as it is now.
TurnStart StartOfTurn(qfuzz::DiskSnapshot disk) {
    TurnStart t;
    t.FirstKey = KeysRead();
    t.Disk = std::move(disk);
    KeyCode command = Upper(Keys[t.FirstKey]);
    if (MayPutScreenBack(command)) t.Screen = qtest::Snapshot();
    t.FileMask = FileMask;
    t.Active = true;
    // What judges a file operation's effect, or what a play may hand the player; any other
    // command may change nothing at all.
    if (!IsFileOperation(command) && command != Ordinary('P')) return t;
    t.Last = t.Disk;
    t.CurrentDirHost = HostOf(CurrentDir.View(), true);
    if (CursorIndex >= 1 && CursorIndex <= EntryCount) {
        t.Kind = EntryTable[CursorIndex].Kind;
        if (t.Kind != 'P') {
            t.HighlightedDos = (CurrentDir + EntryTable[CursorIndex].Name).Str();
            t.Highlighted = HostOf(t.HighlightedDos);
            CheckListed(t.HighlightedDos, t.Highlighted);
            t.Named.push_back(Listed[t.HighlightedDos].Host);
        }
    }
    for (int i = 1; i <= EntryCount; ++i)
        if (EntryTable[i].Kind == 'N' && EntryTable[i].Tagged == 1) {
            std::string dosPath = (CurrentDir + EntryTable[i].Name).Str();
            t.Tagged.push_back(HostOf(dosPath));
            CheckListed(dosPath, t.Tagged.back());
            t.Named.push_back(Listed[dosPath].Host);
        }
    // The list files are no part of the snapshots, so what a command does to one (a rename
    // that makes it a file of the user's) is not judged.
    t.OnListFile =
        IsListFile(t.Highlighted) || std::any_of(t.Tagged.begin(), t.Tagged.end(), IsListFile);
    return t;
}

// The keys the turn has read so far.
std::vector<KeyCode> TurnKeys() {
    return std::vector<KeyCode>(Keys.begin() + Turn.FirstKey, Keys.begin() + KeysRead());
}

std::string Context(const std::vector<KeyCode>& keys) {
    std::string text = "keys ";
    for (KeyCode k : keys) text += KeyText(k);
    return text + " in " + CurrentDir.Str() + FileMask.Str();
}

bool Confirmed(const std::vector<KeyCode>& keys) {
    return keys.size() >= 2 && IsYes(keys[1]);
}

// Whether the turn may change the disk now that it has read these keys: the user has
// confirmed and, for a copy or move, accepted the destination (the last key is then the
// Enter that accepted it or the yes to the overwrite question), for a tagged copy or move
// accepted it at some point (a run reads a key between files), for a rename ended the name.
bool MayChangeDisk(const std::vector<KeyCode>& keys) {
    KeyCode command = Upper(keys.front());
    KeyCode last = keys.back();
    if (command == Ordinary('R')) return last.Code == KeyEnter;
    if (!Confirmed(keys)) return false;
    if (command == Ordinary('D') || command == Special(scan::AltD)) return true;
    if (command == Ordinary('C') || command == Ordinary('M'))
        return last.Code == KeyEnter || IsYes(last);
    return std::any_of(keys.begin() + 2, keys.end(), [](KeyCode k) { return k.Code == KeyEnter; });
}

bool IsTransfer(KeyCode command) {
    return command == Ordinary('C') || command == Ordinary('M') || command == Special(scan::AltC) ||
           command == Special(scan::AltM);
}

// The files of Turn.Disk that a copy or move may take; a move removes them.
std::vector<std::string> TransferSources(KeyCode command) {
    if (command == Special(scan::AltC) || command == Special(scan::AltM)) return Turn.Tagged;
    if (Turn.Kind == 'N') return {Turn.Highlighted};
    return {};
}

// The changes without the links that led to a file that went: they now lead nowhere, which
// is the removal's doing.
qfuzz::DiskChanges WithoutLinksToRemoved(qfuzz::DiskChanges changes,
                                         const qfuzz::DiskSnapshot& after) {
    std::erase_if(changes.Changed, [&](const std::string& path) {
        auto entry = after.find(path);
        return entry != after.end() && entry->second.Kind == 'l' &&
               std::any_of(
                   changes.Removed.begin(), changes.Removed.end(),
                   [&](const std::string& r) { return entry->second.Link == qfuzz::Host(r); });
    });
    return changes;
}

// The disk since Turn.Last, during a file operation that has read these keys: its first
// change comes once the user has committed, and a copy or move replaces or removes a file
// other than its sources only right after a yes (to that file's overwrite question).
void CheckStep(const std::vector<KeyCode>& keys) {
    qfuzz::DiskSnapshot now = Disk(Turn.Last);
    qfuzz::DiskChanges step = WithoutLinksToRemoved(qfuzz::Compare(Turn.Last, now), now);
    if (step.Empty()) return;
    std::string context = Context(keys) + ":" + qfuzz::Describe(step);
    if (!Turn.DiskChanged)
        qfuzz::Check(MayChangeDisk(keys), "the disk changes only once the user has committed",
                     context);
    Turn.DiskChanged = true;
    KeyCode command = Upper(keys.front());
    if (IsTransfer(command)) {
        std::vector<std::string> sources = TransferSources(command);
        bool replaces = !step.Changed.empty() ||
                        std::any_of(step.Removed.begin(), step.Removed.end(), [&](auto& r) {
                            return std::find(sources.begin(), sources.end(), r) == sources.end();
                        });
        qfuzz::Check(!replaces || IsYes(keys.back()),
                     "a copy or move replaces a file only right after the yes to overwrite it",
                     context);
    }
    Turn.Last = std::move(now);
}

// The other program's changes of the input: each is made before the key of that index is
// read.
struct OtherChange {
    size_t BeforeKey;
    uint8_t Code;
};
std::vector<OtherChange> OtherChanges;
size_t NextOtherChange = 0;
unsigned OtherFilesMade = 0;   // gives each file the other program makes a content of its own
bool OtherProgramRan = false;  // the other program has changed the disk during the input

// One step of a change: a removal (of a folder with all it holds), a new file, a new folder
// holding TRACK.MOD, a rename. Paths are relative to the root.
struct OtherStep {
    char What;  // 'r' remove, 'f' make a file, 'd' make a folder, 'n' rename From to Path
    std::string Path;
    std::string From = {};
};

bool OnDisk(const std::string& relative) {
    struct stat st;
    return lstat(qfuzz::Host(relative).c_str(), &st) == 0;
}

// dir/<pattern with the number>, for the first number from 9 down whose name is free there
// and not `other`.
std::string FreeNumbered(const std::string& dir, const char* pattern, const std::string& other) {
    for (int n = 9; n >= 1; --n) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, n);
        std::string path = dir + "/" + name;
        if (path != other && !OnDisk(path)) return path;
    }
    return "";
}

// The entries of this kind in dir whose host names begin with stem in any letter case.
std::vector<std::string> OfStem(const qfuzz::DiskSnapshot& disk, const std::string& dir,
                                std::string_view stem, char kind) {
    std::vector<std::string> found;
    for (const auto& [path, entry] : disk) {
        std::string_view name = qfuzz::NameOf(path);
        if (entry.Kind == kind && qfuzz::DirectoryOf(path) == dir && name.size() > stem.size() &&
            SameName(name.substr(0, stem.size()), stem))
            found.push_back(path);
    }
    return found;
}

// The steps of the change `code` in dir (relative), given the disk as it is: the low three
// bits choose the change, the others which name it takes.
std::vector<OtherStep> PlanOtherChange(uint8_t code, const std::string& dir,
                                       const qfuzz::DiskSnapshot& disk) {
    const int which = code >> 3;  // 0..31
    const int digit = which % 9 + 1;
    char name[64];
    std::snprintf(name, sizeof name, "%s/longname%d.mod", dir.c_str(), digit);
    const std::string longName = name;
    const std::vector<std::string> longNames = OfStem(disk, dir, "longname", 'f');
    std::vector<OtherStep> steps;
    switch (code & 7) {
        case 0:  // a long name of a shared alias stem
            if (!OnDisk(longName)) steps.push_back({'f', longName});
            break;
        case 1:  // one that is there goes, another of the same stem comes
            if (!longNames.empty()) {
                const std::string& gone = longNames[static_cast<size_t>(which) % longNames.size()];
                steps.push_back({'r', gone});
                steps.push_back({'f', FreeNumbered(dir, "longname%d.mod", gone)});
            } else {
                steps.push_back({'f', longName});
            }
            break;
        case 2: {  // a case twin of a long name
            const char* const cases[] = {"LONGNAME%d.MOD", "LongName%d.mod", "longname%d.MOD",
                                         "LONGname%d.Mod"};
            std::snprintf(name, sizeof name, cases[which / 9 % 4], digit);
            std::string twin = dir + "/" + name;
            if (!OnDisk(twin)) steps.push_back({'f', twin});
            break;
        }
        case 3: {  // "album track NN.mod" and "album track NN b.mod" replace each other
            std::snprintf(name, sizeof name, "%s/album track %02d.mod", dir.c_str(),
                          which % 20 + 1);
            std::string track = name;
            std::string other = track.substr(0, track.size() - 4) + " b.mod";
            if (OnDisk(track)) {
                steps.push_back({'r', track});
                steps.push_back({'f', other});
            } else {
                if (OnDisk(other)) steps.push_back({'r', other});
                steps.push_back({'f', track});
            }
            break;
        }
        case 4: {  // a folder goes and another long name comes: the current one, else one there
            bool inside = std::string(qfuzz::NameOf(dir)).rfind("longdirectory", 0) == 0;
            std::string base = inside ? std::string(qfuzz::DirectoryOf(dir)) : dir;
            std::vector<std::string> folders = OfStem(disk, base, "longdirectory", 'd');
            if (inside || !folders.empty()) {
                std::string gone =
                    inside ? dir : folders[static_cast<size_t>(which) % folders.size()];
                steps.push_back({'r', gone});
                steps.push_back({'d', FreeNumbered(base, "longdirectory%d", gone)});
            } else {
                steps.push_back({'d', base + "/longdirectory" + std::to_string(digit)});
            }
            break;
        }
        case 5:  // a file renamed to another long name of its stem
            if (!longNames.empty()) {
                const std::string& from = longNames[static_cast<size_t>(which) % longNames.size()];
                steps.push_back({'n', FreeNumbered(dir, "longname%d.mod", from), from});
            }
            break;
        case 6:    // a file of the folder goes
        case 7: {  // or is made anew under its name
            std::vector<std::string> files;
            for (const auto& [path, entry] : disk)
                if (entry.Kind == 'f' && qfuzz::DirectoryOf(path) == dir) files.push_back(path);
            if (files.empty()) break;
            const std::string& file = files[static_cast<size_t>(which) % files.size()];
            steps.push_back({'r', file});
            if ((code & 7) == 7) steps.push_back({'f', file});
            break;
        }
    }
    std::erase_if(steps, [](const OtherStep& s) { return s.Path.empty(); });
    return steps;
}

// Whether a path of the disk is, or lies under, a path a step changes.
bool Under(const std::string& path, const std::string& top) {
    return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                           path[top.size()] == '/');
}

// A change must not meet what the turn's command has changed so far (that is judged against
// the turn's start), nor the sources of a copy, move or rename, whose pictures the judgement
// of their copies needs. A delete's files may go. Nor may it make anew a file that a name of
// the command was listed for and that has gone: the name may stand for it again, and the
// command act on it, which the turn's start does not know.
bool MeetsTheTurn(const std::vector<OtherStep>& steps, const qfuzz::DiskSnapshot& now) {
    if (!Turn.Active) return false;
    KeyCode command = Upper(Keys[Turn.FirstKey]);
    std::vector<std::string> kept;
    if (IsFileOperation(command) && command != Ordinary('D') && command != Special(scan::AltD)) {
        kept = Turn.Tagged;
        kept.push_back(Turn.Highlighted);
    }
    for (const OtherStep& step : steps) {
        if (step.What != 'r')
            for (const std::string& named : Turn.Named)
                if (!named.empty() && Under(named, step.Path)) return true;
        for (const std::string& top : {step.Path, step.From}) {
            if (top.empty()) continue;
            for (const std::string& k : kept)
                if (!k.empty() && Under(k, top)) return true;
            for (const qfuzz::DiskSnapshot* picture : {&std::as_const(Turn.Disk), &now})
                for (const auto& [path, entry] : *picture) {
                    if (!Under(path, top)) continue;
                    auto was = Turn.Disk.find(path);
                    auto is = now.find(path);
                    if (was == Turn.Disk.end() || is == now.end() || !(was->second == is->second))
                        return true;
                }
        }
    }
    return false;
}

void MakeOtherFile(const std::string& path) {
    std::string content = "other program " + std::to_string(++OtherFilesMade) + ":" + path;
    qfuzz::WriteFile(qfuzz::Host(path), reinterpret_cast<const uint8_t*>(content.data()),
                     content.size());
}

void TakeOtherStep(const OtherStep& step) {
    std::error_code ec;
    switch (step.What) {
        case 'r':
            std::filesystem::remove_all(qfuzz::Host(step.Path), ec);
            break;
        case 'f':
            MakeOtherFile(step.Path);
            break;
        case 'd':
            std::filesystem::create_directory(qfuzz::Host(step.Path), ec);
            MakeOtherFile(step.Path + "/TRACK.MOD");
            break;
        case 'n':
            std::rename(qfuzz::Host(step.From).c_str(), qfuzz::Host(step.Path).c_str());
            break;
    }
}

// The folders the other program works in: those of the drives, but for the program's own.
bool OtherProgramWorksIn(const std::string& dir) {
    return (dir.rfind("c/", 0) == 0 || dir.rfind("d/", 0) == 0) && dir.rfind("c/QUORVEL", 0) != 0 &&
           !IsListFile(dir);
}

// Makes one change of the other program in the panel's folder and returns the disk after
// it; disk: the disk before it (the tree as the shell's own work has left it). The turn's
// pictures of the disk take the change, so that it is never counted as the command's, and
// the watch takes the folders it made.
qfuzz::DiskSnapshot MakeOtherChange(uint8_t code, qfuzz::DiskSnapshot disk) {
    std::string dir = HostOf(CurrentDir.View(), true);
    if (!OtherProgramWorksIn(dir)) return disk;
    std::vector<OtherStep> steps = PlanOtherChange(code, dir, disk);
    if (steps.empty() || MeetsTheTurn(steps, disk)) return disk;
    for (const OtherStep& step : steps) TakeOtherStep(step);
    OtherProgramRan = true;
    qfuzz::DiskSnapshot after = Disk(disk);
    qfuzz::DiskChanges change = qfuzz::Compare(disk, after);
    if (Tracing())
        std::fprintf(stderr, "other program in %s:%s\n", dir.c_str(),
                     qfuzz::Describe(change).c_str());
    if (Turn.Active) {
        for (qfuzz::DiskSnapshot* picture : {&Turn.Disk, &Turn.Last}) {
            for (const std::string& r : change.Removed) picture->erase(r);
            for (const auto* paths : {&change.Added, &change.Changed})
                for (const std::string& p : *paths) (*picture)[p] = after.at(p);
        }
    }
    qfuzz::WatchDirectories(Root(), after);
    return after;
}

// The other program's changes due before the key about to be read; disk: the tree as it is.
qfuzz::DiskSnapshot MakeOtherChangesDue(qfuzz::DiskSnapshot disk) {
    while (NextOtherChange < OtherChanges.size() &&
           OtherChanges[NextOtherChange].BeforeKey <= KeysRead())
        disk = MakeOtherChange(OtherChanges[NextOtherChange++].Code, std::move(disk));
    return disk;
}

// Before each key handed to the shell.
void BeforeKey() {
    qfuzz::Check(dos::PendingKeys() > 0, "every command ends on the closing Esc and N keys",
                 Context(TurnKeys()));
    NoteListing();
    if (!Turn.Active || KeysRead() == Turn.FirstKey) return;
    std::vector<KeyCode> keys = TurnKeys();
    bool judged = IsFileOperation(Upper(keys.front())) && !Turn.OnListFile;
    if (qfuzz::DiskTouched()) {
        Turn.Touched = true;
        if (judged) CheckStep(keys);
    }
    if (NextOtherChange < OtherChanges.size() &&
        OtherChanges[NextOtherChange].BeforeKey <= KeysRead()) {
        // What the shell did so far stays in the snapshot the change starts from.
        qfuzz::DiskSnapshot now = Disk(judged ? Turn.Last : Turn.Disk);
        MakeOtherChangesDue(std::move(now));
    }
}

// A copy or move of sources (relative host paths) into one directory: every new or changed
// entry is a source's copy under its name in a directory other than the current one; a move
// removes exactly the sources it moved, and keeps their read-only flag; the only other entry
// that may go is an existing target of the same name in another letter case, replaced.
void CheckTransfer(const std::vector<std::string>& sources, bool moving,
                   const qfuzz::DiskChanges& changes, const qfuzz::DiskSnapshot& after,
                   const std::string& context) {
    std::vector<std::string> targets = changes.Added;
    targets.insert(targets.end(), changes.Changed.begin(), changes.Changed.end());
    std::vector<std::string> moved;
    for (const std::string& t : targets) {
        // The host name kept exactly, else one in another letter case (of a case triplet, the
        // copy takes its own name, never a twin's). A target of another case that the copy
        // replaced keeps its own name (SONG.MOD over song.mod), and the sources may hold a
        // file of that very name that was not copied: of the names that fit, the source is
        // one whose content the target now has, when there is one.
        auto fits = [&](const std::string& s, bool exact) {
            return exact ? qfuzz::NameOf(s) == qfuzz::NameOf(t)
                         : SameName(qfuzz::NameOf(s), qfuzz::NameOf(t));
        };
        auto source = sources.end();
        for (bool sameContent : {true, false})
            for (bool exact : {true, false})
                if (source == sources.end())
                    source =
                        std::find_if(sources.begin(), sources.end(), [&](const std::string& s) {
                            return fits(s, exact) &&
                                   (!sameContent || (after.count(t) && Turn.Disk.at(s).Content ==
                                                                           after.at(t).Content));
                        });
        qfuzz::Check(source != sources.end(), "a copy or move writes only its files' names",
                     context);
        qfuzz::Check(qfuzz::DirectoryOf(t) == qfuzz::DirectoryOf(targets.front()) &&
                         qfuzz::DirectoryOf(t) != Turn.CurrentDirHost,
                     "a copy or move writes into one directory other than the current one",
                     context);
        const qfuzz::DiskEntry& was = Turn.Disk.at(*source);
        const qfuzz::DiskEntry& now = after.at(t);
        // A move by rename takes a pipe or a link along as it is; a copy makes a plain file
        // with the content of the file a link leads to.
        bool kind = now.Kind == (moving ? was.Kind : 'f') || (was.Kind == 'l' && now.Kind == 'f');
        qfuzz::Check(kind && now.Content == was.Content,
                     "a copied or moved file has its source's content", context + " " + t);
        if (moving) {
            // A failing host call may leave the flag unset on a file that did move.
            qfuzz::Check(FaultArmed || now.Writable() == was.Writable(),
                         "a moved file keeps its read-only flag", context + " " + t);
            moved.push_back(*source);
        }
    }
    for (const std::string& r : changes.Removed) {
        bool wasMoved = std::find(moved.begin(), moved.end(), r) != moved.end();
        bool replacedTwin = !targets.empty() &&
                            qfuzz::DirectoryOf(r) == qfuzz::DirectoryOf(targets.front()) &&
                            std::any_of(targets.begin(), targets.end(), [&](const std::string& t) {
                                return SameName(qfuzz::NameOf(r), qfuzz::NameOf(t));
                            });
        qfuzz::Check(wasMoved || replacedTwin,
                     "a copy or move removes only the files it moved and the targets it replaced",
                     context + " " + r);
    }
    // A source that a failing host call kept in place is there beside its complete copy.
    for (const std::string& m : moved)
        qfuzz::Check(FaultArmed || std::find(changes.Removed.begin(), changes.Removed.end(), m) !=
                                       changes.Removed.end(),
                     "a moved file leaves its directory", context + " " + m);
}

void CheckDiskEffect(const std::vector<KeyCode>& keys, const qfuzz::DiskChanges& seen,
                     const qfuzz::DiskSnapshot& after) {
    std::string context = Context(keys) + ":" + qfuzz::Describe(seen);
    const qfuzz::DiskChanges changes = WithoutLinksToRemoved(seen, after);
    KeyCode command = Upper(keys.front());
    bool onlyRemoved = changes.Added.empty() && changes.Changed.empty();
    std::vector<std::string> highlighted;
    if (Turn.Kind == 'N') highlighted.push_back(Turn.Highlighted);
    if (command == Ordinary('D')) {
        qfuzz::Check(Confirmed(keys) && (Turn.Kind == 'N' || Turn.Kind == 'D') && onlyRemoved &&
                         changes.Removed == std::vector<std::string>{Turn.Highlighted},
                     "a confirmed delete removes the highlighted entry and nothing else", context);
    } else if (command == Special(scan::AltD)) {
        for (const std::string& r : changes.Removed)
            qfuzz::Check(std::find(Turn.Tagged.begin(), Turn.Tagged.end(), r) != Turn.Tagged.end(),
                         "a tagged delete removes only tagged files", context);
        qfuzz::Check(Confirmed(keys) && onlyRemoved, "a tagged delete only removes", context);
    } else if (command == Ordinary('R')) {
        bool renamed = Turn.Kind == 'N' && changes.Changed.empty() && changes.Added.size() == 1 &&
                       changes.Removed == highlighted &&
                       qfuzz::DirectoryOf(changes.Added[0]) == Turn.CurrentDirHost;
        qfuzz::Check(
            renamed && after.at(changes.Added[0]).Inode == Turn.Disk.at(highlighted[0]).Inode,
            "a rename gives the highlighted file a new name in its directory", context);
    } else if (command == Ordinary('C') || command == Ordinary('M')) {
        qfuzz::Check(Confirmed(keys), "a copy or move changes nothing before its yes", context);
        CheckTransfer(highlighted, command == Ordinary('M'), changes, after, context);
    } else if (command == Special(scan::AltC) || command == Special(scan::AltM)) {
        qfuzz::Check(Confirmed(keys), "a tagged copy or move changes nothing before its yes",
                     context);
        CheckTransfer(Turn.Tagged, command == Special(scan::AltM), changes, after, context);
    } else {
        qfuzz::Fail("only a confirmed copy, move, delete or rename changes files", context);
    }
}

// Whether the turn must have left the screen as it found it: copy and play always; help unless
// closed by F1..F9 (which choose a player); a single move, delete or rename that changed
// nothing on disk (refused, cancelled or failed); the mask command that kept the mask. A
// tagged move or delete, once started, always rebuilds the panel.
bool ScreenMustBeBack(const std::vector<KeyCode>& keys, bool diskChanged) {
    KeyCode command = Upper(keys.front());
    // Once the other program has changed a folder, any command may show that on screen (the
    // panel reads the folder again, a size is asked of the host again).
    if (!MayPutScreenBack(command) || OtherProgramRan) return false;
    if (command == Ordinary('H')) return !IsPlayerKey(keys.back());
    // The snapshots leave the list files out: erasing, moving or renaming one is a change
    // they do not show.
    if (command == Ordinary('D') || command == Ordinary('M') || command == Ordinary('R'))
        return !diskChanged && !Turn.OnListFile;
    if (command == Ordinary('F')) return FileMask == Turn.FileMask;
    return true;
}

// The arguments the recorder was handed since the last call, one a line; the log is emptied.
std::vector<std::string> TakePlayed() {
    std::vector<std::string> arguments;
    const std::string log = qfuzz::Host(RecorderLog);
    struct stat st;
    if (stat(log.c_str(), &st) != 0 || st.st_size == 0) return arguments;
    FILE* f = std::fopen(log.c_str(), "rb");
    char line[4096];
    while (f && std::fgets(line, sizeof line, f)) {
        std::string argument = line;
        if (!argument.empty() && argument.back() == '\n') argument.pop_back();
        arguments.push_back(argument);
    }
    if (f) std::fclose(f);
    truncate(log.c_str(), 0);
    return arguments;
}

// P hands the player the file the highlighted name was listed for, or none.
void CheckPlayed(const std::vector<KeyCode>& keys) {
    std::vector<std::string> arguments = TakePlayed();
    if (Upper(keys.front()) != Ordinary('P')) return;
    for (const std::string& argument : arguments) {
        std::string played = Relative(Resolved(argument, false));
        // The player's own option, or a name that stands for no file now: a play of nothing.
        if (played.empty() || !OnDisk(played)) continue;
        qfuzz::Check(!Turn.HighlightedDos.empty(), "a play plays the highlighted file",
                     Context(keys) + " played " + played);
        CheckListed(Turn.HighlightedDos, played);
    }
}

// Returns the tree as the turn left it.
qfuzz::DiskSnapshot CheckTurn() {
    std::vector<KeyCode> keys = TurnKeys();
    std::string context = Context(keys);
    qfuzz::Check(!dos::KeyQueueRanDry(), "no command reads past the keys it was given", context);
    std::string fault = qtest::PanelFault();
    qfuzz::Check(fault.empty(), "the bar, CursorIndex, PageTop and the page agree",
                 context + ": " + fault);
    fault = qtest::TagCountFault();
    qfuzz::Check(fault.empty(), "TagCount counts the tagged entries", context + ": " + fault);
    qfuzz::Check(CurrentDir.EndsWith('\\'), "CurrentDir ends in a backslash", context);
    std::string pathLine = (CurrentDir + FileMask).Str().substr(0, PathLineWidth);
    qfuzz::Check(qtest::Trimmed(qtest::RowSpan(4, 3, 2 + PathLineWidth)) == pathLine,
                 "the path line shows CurrentDir and FileMask", context);
    qfuzz::Check(!DialogBuffer.InUse && !FieldBuffer.InUse && !NoticeBuffer.InUse,
                 "no screen save buffer outlives its command", context);

    qfuzz::DiskSnapshot after;
    bool diskChanged = false;
    if (!qfuzz::DiskTouched() && !Turn.Touched) {
        after = std::move(Turn.Disk);  // untouched, the tree is the one the turn started on
    } else {
        bool judged = IsFileOperation(Upper(keys.front())) && !Turn.OnListFile;
        if (judged) {
            CheckStep(keys);  // which leaves the disk as it is now in Turn.Last
            after = std::move(Turn.Last);
        } else {
            after = Disk(Turn.Disk);
        }
        qfuzz::DiskChanges changes = qfuzz::Compare(Turn.Disk, after);
        if (Tracing()) context += ":" + qfuzz::Describe(changes);
        diskChanged = !changes.Empty();
        if (diskChanged && !Turn.OnListFile) CheckDiskEffect(keys, changes, after);
    }
    if (Tracing()) std::fprintf(stderr, "%s\n", context.c_str());
    CheckPlayed(keys);
    if (ScreenMustBeBack(keys, diskChanged))
        qfuzz::Check(qtest::SameScreen(Turn.Screen, qtest::Snapshot()),
                     "a command that leaves the listing as it was puts the screen back", context);
    return after;
}

// The console as the shell found it at start-up.
std::vector<dos::Cell> ConsoleBefore;

void CheckExit(const qfuzz::DiskSnapshot& disk) {
    ExitShell();
    qfuzz::Check(qtest::SameScreen(ConsoleBefore, qtest::Snapshot()),
                 "the exit puts back the console as it was found", Context(TurnKeys()));
    // Erasing the list file may be the call that fails.
    qfuzz::Check(FaultArmed || ListFilesOnDisk(disk).empty(),
                 "the list file and its host list are gone after the exit", Context(TurnKeys()));
    qfuzz::Check(!qfuzz::DiskTouched() || Disk(disk) == disk,
                 "the exit changes no file but the list files");
}

// An input whose first byte is 0xF0 or above has the file services fail once during the run,
// as a full disk, a refused permission or an input-output error would; that byte (and the
// count after it, for the faults that take one) are no keys:
//   0xF0 + kind (0..11), n: the nth host call of that kind (1..16) fails;
//   0xFC, n: copies run out of space after n (0..31) bytes;
//   0xFD: the next rename of a finished copy fails;  0xFE: moves copy and remove the source;
//   0xFF: renames cannot refuse to replace.
// Returns the bytes taken.
size_t ArmFault(const uint8_t* data, size_t size) {
    namespace faults = dos::faults;
    faults::Reset();  // start-up's calls are not counted
    if (size == 0 || data[0] < 0xF0) return 0;
    const uint8_t code = data[0];
    const int count = size > 1 ? data[1] : 0;
    if (code < 0xFC) {
        auto kind = static_cast<faults::Call>(code - 0xF0);
        int error = kind == faults::Call::Write || kind == faults::Call::Sync ? ENOSPC
                    : kind == faults::Call::Read || kind == faults::Call::Stat ||
                            kind == faults::Call::Close || kind == faults::Call::Link
                        ? EIO
                        : EACCES;
        faults::FailCall(kind, 1 + count % 16, error);
        return std::min<size_t>(size, 2);
    }
    if (code == 0xFC) {
        faults::FailWriteAfterBytes(count % 32);
        return std::min<size_t>(size, 2);
    }
    if (code == 0xFD) faults::FailRenameOnce();
    if (code == 0xFE) faults::MoveAcrossFileSystems();
    if (code == 0xFF) faults::RenameWithoutNoReplace();
    return 1;
}

// The byte that says the next one is a change of the other program, not a key.
constexpr uint8_t OtherProgramByte = 0x7F;

// Pushes the input's keys and the closing keys, notes the other program's changes between
// them; returns the number of the input's own keys.
size_t PushKeys(const uint8_t* data, size_t size) {
    Keys.clear();
    OtherChanges.clear();
    NextOtherChange = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != OtherProgramByte) {
            Keys.push_back(KeyOfByte(data[i]));
        } else if (i + 1 < size) {
            OtherChanges.push_back({Keys.size(), data[++i]});
        }
    }
    size_t count = Keys.size();
    Keys.insert(Keys.end(), std::begin(ClosingKeys), std::end(ClosingKeys));
    for (KeyCode k : Keys) dos::PushKey(k);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qfuzz::SetUpDrives({{'C', "c"}, {'D', "d"}});
    setenv("QUORVEL_FREE_D", FreeOnD, 1);
    ProgramPath = qfuzz::Host("c/QUORVEL/QUORVEL");
    StartArgs[0] = ProgramPath.data();
    StartArgs[1] = StartArgument;
    StartArgs[2] = nullptr;
    WriteRecorder();
    BuildTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min(size, MaxKeys);
    qfuzz::SetInput(data, size);
    dos::ClearKeys();
    qfuzz::ResetDrives(ProgramPath.c_str());
    Turn = TurnStart();
    ConsoleBefore = qtest::Snapshot();
    qfuzz::Check(StartUp(2, StartArgs), "the shell starts in C:\\MUSIC");
    std::string list;
    qfuzz::Check(dos::ResolveHostPath(ListPath.View(), &list) == 0, "the list file has a host path",
                 ListPath.Str());
    ListFile = Relative(list);

    size_t faultBytes = ArmFault(data, size);
    FaultArmed = faultBytes > 0;
    size_t keyCount = PushKeys(data + faultBytes, size - faultBytes);
    Listed.clear();
    ListingShown.clear();
    OtherFilesMade = 0;
    OtherProgramRan = false;
    dos::SetScriptedKeyHook(BeforeKey);
    qfuzz::DiskSnapshot disk = Pristine;
    while (!QuitRequested && KeysRead() < keyCount) {
        NoteListing();
        Turn.Active = false;  // a change between two turns belongs to neither
        disk = MakeOtherChangesDue(std::move(disk));
        Turn = StartOfTurn(std::move(disk));
        HandleKey();
        disk = CheckTurn();
    }
    if (QuitRequested) CheckExit(disk);
    Turn = TurnStart();
    dos::ClearKeys();
    dos::faults::Reset();
    qfuzz::ResetDrives();  // the runtime's directory reads go, as every allocation of the run

    for (const std::string& file : ListFilesOnDisk(disk)) unlink(qfuzz::Host(file).c_str());
    if (!(disk == Pristine)) BuildTree();
    return 0;
}
