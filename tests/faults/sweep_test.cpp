// Every file operation of the shell run with a fault injected under the runtime at every
// host call it makes: each call in turn fails with "no space left", an I/O error or
// "permission denied", or another program changes the disk just before it (the source or the
// target directory removed, the source replaced by a new version renamed over it as an editor
// saves, the target made a hard or symbolic link to the source). After each run: no user
// file is lost or half written (each is as it was, or replaced as the command was told and
// then complete), no stray file stands under a user's name, the failure was shown as a
// notice, and the shell runs on (its invariants hold and the next key works).
//
// The copies and moves also die at each host call in turn (a child process ends there, no
// cleanup running): the disk then holds each file old or new and complete, and at most the
// one temporary of the file in hand, which where the file system has unnamed files is a
// complete copy waiting to replace an old target. Ended by SIGTERM, SIGHUP or SIGINT there
// instead, the program leaves no temporary at all.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/internal/pending.h"
#include "dos/keyboard.h"
#include "dos/paths.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "support/fixture.h"
#include "support/ticks.h"
#include "tools/tools.h"

namespace {

namespace fs = std::filesystem;
using dos::KeyCode;
using dos::Ordinary;
using dos::Special;
using dos::faults::Call;

constexpr KeyCode ProbeKey = Special(0x85);  // no command and no dialog takes it
constexpr int Probes = 8;                    // more than the notices of any run
constexpr const char* TempPrefix = ".quorvel-copy-";

// Host files below the temporary root: relative path -> content, marked when read-only; a
// directory is "path/" with an empty content.
using Disk = std::map<std::string, std::string>;

// One file a command handles. After a run its paths must show the state before or the state
// the command wants (Done: each path gets the content of the path named, or goes when that
// is empty), and what Keep names must still be found at one of its paths.
struct Unit {
    std::vector<std::pair<std::string, std::string>> Done;
    std::vector<std::string> Keep;
};

struct Scenario {
    std::string Name;
    std::vector<qtest::TreeItem> Tree;
    const char* Entry;  // the entry the bar is put on ("" for the tagged commands)
    bool TagAll;
    bool Across;  // moves copy between two file systems
    std::vector<KeyCode> Keys;
    std::vector<Unit> Units;
    std::vector<std::string> Sources;  // what the vanishing source removes
    std::string TargetDir;             // what the vanishing target directory removes
    bool ListFile = false;             // Alt-P: the list file is complete unless told
    bool PlainRenames = false;         // the file system cannot rename without replacing
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.Name;
}

// C:\SRC\ holds A.MOD (larger than one read of the copy loop), B.MOD, an empty C.MOD and
// an empty subdirectory SUB; C:\OUT\ and D:\OUT\ are destinations, with an older A.MOD in
// them (read-only on C:) when `old` is set.
std::vector<qtest::TreeItem> Tree(bool old) {
    std::vector<qtest::TreeItem> tree = {
        {"c/SRC/A.MOD", 140000}, {"c/SRC/B.MOD", 10}, {"c/SRC/C.MOD", 0},
        {"c/SRC/SUB/"},          {"c/OUT/"},          {"d/OUT/"}};
    if (old) {
        tree.push_back({"c/OUT/A.MOD", 50, qtest::ReadOnly});
        tree.push_back({"d/OUT/A.MOD", 60});
    }
    return tree;
}

const std::vector<std::string> AllNames = {"A.MOD", "B.MOD", "C.MOD"};
const std::vector<std::string> AllSources = {"c/SRC/A.MOD", "c/SRC/B.MOD", "c/SRC/C.MOD"};

Unit CopyUnit(const std::string& name, const std::string& to) {
    return {{{to + "/" + name, "c/SRC/" + name}}, {"c/SRC/" + name}};
}
Unit MoveUnit(const std::string& name, const std::string& to) {
    return {{{to + "/" + name, "c/SRC/" + name}, {"c/SRC/" + name, ""}}, {"c/SRC/" + name}};
}
Unit DeleteUnit(const std::string& path) {
    return {{{path, ""}}, {}};
}
Unit RenameUnit(const std::string& from, const std::string& to) {
    return {{{to, from}, {from, ""}}, {from}};
}

std::vector<Unit> Each(Unit (*unit)(const std::string&, const std::string&),
                       const std::string& to) {
    std::vector<Unit> units;
    for (const std::string& name : AllNames) units.push_back(unit(name, to));
    return units;
}

std::vector<KeyCode> Keys(std::optional<KeyCode> command, std::string_view typed) {
    std::vector<KeyCode> keys;
    if (command) keys.push_back(*command);
    for (char c : typed) keys.push_back(Ordinary(static_cast<uint8_t>(c)));
    return keys;
}

// A command on the entry under the bar: its name, whether old targets stand in the way,
// the keys typed, and what it does to which files.
Scenario OnEntry(std::string name, bool old, const char* entry, const char* typed, Unit unit,
                 std::string targetDir, bool across = false) {
    std::vector<std::string> sources = {"c/SRC/" + std::string(entry)};
    return {name, Tree(old), entry, false, across, Keys({}, typed), {unit}, sources, targetDir};
}

// A command on every tagged file: A.MOD, B.MOD and C.MOD.
Scenario OnTagged(std::string name, bool old, KeyCode command, const char* typed,
                  std::vector<Unit> units, std::string targetDir, bool across = false) {
    return {name, Tree(old), "", true, across, Keys(command, typed), units, AllSources, targetDir};
}

std::vector<Scenario> Scenarios() {
    KeyCode altC = Special(dos::scan::AltC), altM = Special(dos::scan::AltM);
    KeyCode altD = Special(dos::scan::AltD), altP = Special(dos::scan::AltP);
    std::vector<Unit> deletes;
    for (const std::string& path : AllSources) deletes.push_back(DeleteUnit(path));
    Scenario listFile = OnTagged("ListFile", false, altP, "", {}, "");
    listFile.Sources.clear();
    listFile.ListFile = true;
    return {
        OnEntry("Copy", false, "A.MOD", "cyd:\\out\r", CopyUnit("A.MOD", "d/OUT"), "d/OUT"),
        OnEntry("CopyOver", true, "A.MOD", "cyd:\\out\ry", CopyUnit("A.MOD", "d/OUT"), "d/OUT"),
        OnEntry("Move", false, "A.MOD", "myc:\\out\r", MoveUnit("A.MOD", "c/OUT"), "c/OUT"),
        OnEntry("MoveOver", true, "A.MOD", "myc:\\out\ry", MoveUnit("A.MOD", "c/OUT"), "c/OUT"),
        OnEntry("MoveAcross", false, "A.MOD", "myd:\\out\r", MoveUnit("A.MOD", "d/OUT"), "d/OUT",
                true),
        OnEntry("MoveAcrossOver", true, "A.MOD", "myd:\\out\ry", MoveUnit("A.MOD", "d/OUT"),
                "d/OUT", true),
        OnEntry("Delete", false, "A.MOD", "dy", DeleteUnit("c/SRC/A.MOD"), ""),
        OnEntry("DeleteDirectory", false, "SUB", "dy", DeleteUnit("c/SRC/SUB/"), ""),
        OnEntry("Rename", false, "A.MOD", "rn.mod\r", RenameUnit("c/SRC/A.MOD", "c/SRC/N.MOD"), ""),
        OnTagged("CopyTagged", true, altC, "yd:\\out\ry", Each(CopyUnit, "d/OUT"), "d/OUT"),
        OnTagged("MoveTagged", true, altM, "yc:\\out\ry", Each(MoveUnit, "c/OUT"), "c/OUT"),
        OnTagged("MoveTaggedAcross", true, altM, "yd:\\out\ry", Each(MoveUnit, "d/OUT"), "d/OUT",
                 true),
        OnTagged("DeleteTagged", false, altD, "y", deletes, ""),
        listFile,
    };
}

// The texts of the notices a file operation can hold on row 15.
const char* const NoticeTexts[] = {"Copy failed.",        "Move failed.",
                                   "Delete failed.",      "Rename failed.",
                                   "Invalid directory.",  "Path too long.",
                                   "Insufficient space.", "The list file could not be written."};

std::vector<std::string> noticesSeen;
// The questions about an existing target asked, and how many the command asks when nothing
// goes wrong: one more tells the user of a file that another program put in the way.
int questionsAsked = 0;
int questionsWithoutFault = 0;

// Called as each scripted key is handed out: a notice on screen is waiting for that key.
void NoteNotice() {
    std::string row = qtest::Row(15);
    for (const char* text : NoticeTexts)
        if (row.find(text) != std::string::npos) noticesSeen.push_back(text);
    if (row.find("exists.  Overwrite?") != std::string::npos) ++questionsAsked;
}

// What another program does just before a host call.
enum class Outside {
    None,               // the call fails with an error instead
    SourceVanishes,     // the sources removed
    TargetDirVanishes,  // the target directory removed
    SourceReplaced,     // a new version of the first source renamed over it
    TargetHardLink,     // the first target made a hard link to the first source
    TargetSymlink,      // the first target made a symbolic link to the first source
};

// One fault of a sweep: the nth call of a kind fails with an error, or another program
// changes the disk just before it.
struct Fault {
    Call Kind;
    int Nth;
    int Error;  // 0 when another program acts instead
    Outside What = Outside::None;
    std::string Describe() const {
        std::string what = Error == ENOSPC                      ? "ENOSPC"
                           : Error == EIO                       ? "EIO"
                           : Error == EACCES                    ? "EACCES"
                           : What == Outside::TargetDirVanishes ? "target directory vanishes"
                           : What == Outside::SourceReplaced    ? "source replaced by rename"
                           : What == Outside::TargetHardLink
                               ? "target made a hard link to the source"
                           : What == Outside::TargetSymlink ? "target made a symlink to the source"
                                                            : "source vanishes";
        return what + " at " + dos::faults::CallName(Kind) + " #" + std::to_string(Nth);
    }
};

// What another program did during a run: the paths it removed or replaced (which may show
// either state afterwards and need no notice), what it took from them, what it put there,
// and the disk just before it acted.
struct World {
    std::vector<std::string> Gone;
    Disk Removed, Put, Before;
};

// Totals over every sweep, printed at the end of the test program.
struct Totals {
    const char* Name;
    int Runs = 0, LostOrCorrupted = 0, StrayFiles = 0, TemporariesLeft = 0, Untold = 0;
    ~Totals() {
        if (Runs == 0) return;
        std::cout << Name << ": " << Runs << " runs, " << LostOrCorrupted
                  << " files lost or corrupted, " << StrayFiles << " stray files, "
                  << TemporariesLeft
                  << (Untold >= 0 ? " temporaries left, " : " stray temporaries");
        if (Untold >= 0) std::cout << Untold << " untold failures";
        std::cout << "\n";
    }
};
Totals totals{"fault sweep"};
Totals deaths{"death sweep", 0, 0, 0, 0, -1};  // no notice is told after a death

class FaultSweep : public qtest::ShellTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    // Every host file below the drives, but the program's own directory.
    Disk ReadDisk() const {
        Disk disk;
        for (const char* drive : {"c", "d", "e"}) {
            for (const auto& e : fs::recursive_directory_iterator(Host(drive))) {
                // Not fs::relative, which would name a link by the file it leads to.
                std::string rel = e.path().lexically_relative(root_).string();
                if (rel.rfind("c/QUORVEL", 0) == 0) continue;
                if (e.is_directory() && !e.is_symlink())
                    disk[rel + "/"] = "";
                else
                    disk[rel] = std::string(e.is_symlink() ? "[symlink] " : "") +
                                (HostReadOnly(rel) ? "[read-only] " : "") + ReadHostFile(rel);
            }
        }
        return disk;
    }

    // Content of unique bytes per file, so that one file is never taken for another.
    void BuildTree(const Scenario& s) {
        for (const char* drive : {"d", "e"}) fs::remove_all(Host(drive));
        for (const auto& e : fs::directory_iterator(Host("c")))
            if (e.path().filename() != "QUORVEL") fs::remove_all(e.path());
        for (const char* drive : {"d", "e"}) fs::create_directory(Host(drive));
        for (const qtest::TreeItem& item : s.Tree) {
            if (item.Path.back() == '/') {
                MakeTree({item});
                continue;
            }
            std::string content;
            for (uint64_t i = 0; i < item.Size; ++i)
                content += static_cast<char>(item.Path[i % item.Path.size()] + i / 997);
            WriteHostFile(item.Path, content);
            if (item.Flags & qtest::ReadOnly)
                fs::permissions(Host(item.Path), fs::perms::owner_write | fs::perms::group_write,
                                fs::perm_options::remove);
        }
    }

    // Starts the shell on C:\SRC\ with the bar on the scenario's entry (and every file
    // tagged); the fault seam then counts from the command's first call.
    void Prepare(const Scenario& s) {
        dos::faults::Reset();
        BuildTree(s);
        ASSERT_TRUE(Start({}, "c/SRC"));
        if (s.TagAll) Press({Special(dos::scan::AltT)});
        if (*s.Entry) {
            Press({Special(dos::scan::Home)});
            while (CursorIndex < EntryCount && EntryTable[CursorIndex].Name != s.Entry)
                Press({Special(dos::scan::Down)});
            ASSERT_EQ(EntryTable[CursorIndex].Name.Str(), std::string(s.Entry));
        }
        if (s.Across) dos::faults::MoveAcrossFileSystems();
        if (s.PlainRenames) dos::faults::RenameWithoutNoReplace();
        dos::faults::CountCalls();
    }

    void RunCommand(const Scenario& s) {
        noticesSeen.clear();
        questionsAsked = 0;
        dos::SetScriptedKeyHook(NoteNotice);
        for (KeyCode k : s.Keys) dos::PushKey(k);
        for (int i = 0; i < Probes; ++i) dos::PushKey(ProbeKey);
        Press({});
    }

    // The number of calls of each kind the command makes when nothing goes wrong.
    std::map<Call, int> DryRun(const Scenario& s) {
        Prepare(s);
        Disk before = ReadDisk();
        RunCommand(s);
        std::map<Call, int> counts;
        for (int k = 0; k < dos::faults::CallKinds; ++k)
            counts[static_cast<Call>(k)] = dos::faults::CallCount(static_cast<Call>(k));
        questionsWithoutFault = questionsAsked;
        CheckOutcome(s, before, {}, false, "no fault");
        return counts;
    }

    void RunWithFault(const Scenario& s, const Fault& f) {
        Prepare(s);
        Disk before = ReadDisk();
        World world;
        if (f.Error) {
            dos::faults::FailCall(f.Kind, f.Nth, f.Error);
        } else {
            dos::faults::BeforeCall(f.Kind, f.Nth, [&] { ActOutside(s, f.What, &world); });
        }
        RunCommand(s);
        CheckOutcome(s, before, world, f.Kind == Call::Unlink && f.Error, f.Describe());
    }

    // Another program's change of the disk, noted in world.
    void ActOutside(const Scenario& s, Outside what, World* world) {
        world->Before = ReadDisk();
        const Disk& was = world->Before;
        std::vector<std::string> gone;
        if (what == Outside::SourceVanishes) gone = s.Sources;
        if (what == Outside::TargetDirVanishes) gone = {s.TargetDir + "/"};
        std::string source = s.Sources.empty() ? "" : s.Sources.front();
        std::string target = s.Units.empty() ? "" : s.Units.front().Done.front().first;
        if (what == Outside::SourceReplaced) {
            // As an editor saves: the new version is written beside the old and renamed over it.
            std::string fresh = source + ".new";
            WriteHostFile(fresh, "a new version of " + source);
            fs::rename(Host(fresh), Host(source));
            gone = {source};
        }
        if (what == Outside::TargetHardLink || what == Outside::TargetSymlink) {
            // A finished copy taken away, or a moved source linked to, is beyond any command.
            if (!was.count(source)) return;
            if (was.count(target) && was.at(target) == was.at(source)) return;
            std::string link = Host(target) + ".link";
            if (what == Outside::TargetHardLink)
                fs::create_hard_link(Host(source), link);
            else
                fs::create_symlink(Host(source), link);
            fs::rename(link, Host(target));
            gone = {target};
        }
        for (const auto& [path, content] : was)
            if (Below(path, gone)) world->Removed[path] = content;
        for (const std::string& g : gone)
            if (what == Outside::SourceVanishes || what == Outside::TargetDirVanishes)
                fs::remove_all(Host(g));
        for (const auto& [path, content] : ReadDisk())
            if (Below(path, gone)) world->Put[path] = content;
        world->Gone = gone;
    }

    static bool Below(const std::string& path, const std::vector<std::string>& prefixes) {
        for (const std::string& p : prefixes)
            if (path.rfind(p, 0) == 0) return true;
        return false;
    }

    // The files after a run, against the disk before it; tally gets the counts. What another
    // program removed or replaced (world.Gone) may show either state: a target may hold the
    // new version of a replaced source as well as the old one. A complete copy that stood
    // just before it acted must stay: the source being gone, it is all there is. A move that
    // copied its source and found the source replaced keeps both and must tell so. Answers
    // whether a failure went untold and whether the command did all it wanted.
    struct Judged {
        bool Untold = false, AllDone = true;
    };
    Judged CheckFiles(const Scenario& s, const Disk& before, const World& world, Totals& tally,
                      bool temporariesMayStay) {
        ++tally.Runs;
        Disk was = before;
        for (const auto& [path, content] : world.Removed) was.erase(path);
        for (const auto& [path, content] : world.Put) was[path] = content;
        Disk now = ReadDisk();
        auto at = [](const Disk& disk, const std::string& path) {
            return disk.count(path) ? std::optional<std::string>(disk.at(path)) : std::nullopt;
        };

        std::set<std::string> handled;
        Judged judged;
        for (const Unit& u : s.Units) {
            // Each path the unit handles shows the state before or the one the command wants.
            bool done = true, changes = false;
            for (const auto& [path, from] : u.Done) {
                handled.insert(path);
                std::optional<std::string> old = at(was, path), seen = at(now, path), wanted, also;
                if (!from.empty()) wanted = at(before, from);
                if (!from.empty()) also = at(world.Put, from);
                if (seen != old && seen != wanted && (!also || seen != also)) {
                    ++tally.LostOrCorrupted;
                    ADD_FAILURE() << path << " is neither as it was nor as the command wants";
                }
                if (Below(path, world.Gone)) continue;
                if (wanted && at(world.Before, path) == wanted && seen != wanted) {
                    ++tally.LostOrCorrupted;
                    ADD_FAILURE() << path << ", a complete copy, was taken back";
                }
                done = done && (seen == wanted || (also && seen == also));
                changes = changes || old != wanted;
            }
            // What the unit keeps is still at one of its paths (or another program took it).
            for (const std::string& kept : u.Keep) {
                if (!was.count(kept)) continue;
                const std::string& content = was.at(kept);
                bool found = now.count(kept) && now.at(kept) == content;
                for (const auto& [path, from] : u.Done)
                    found = found || (now.count(path) && now.at(path) == content);
                for (const auto& [path, taken] : world.Removed) found = found || taken == content;
                if (!found) {
                    ++tally.LostOrCorrupted;
                    ADD_FAILURE() << kept << " was lost";
                }
                // The move copied the old version, then met the new one under the source's
                // name: both stay, and the move failed.
                bool moves =
                    std::count(u.Done.begin(), u.Done.end(), std::pair(kept, std::string()));
                if (moves && world.Put.count(kept) && world.Put.at(kept) == at(now, kept) &&
                    at(world.Before, kept) == at(before, kept)) {
                    for (const auto& [path, from] : u.Done)
                        if (from == kept && at(now, path) == at(before, kept) && path != kept)
                            judged.Untold = true;
                }
            }
            if (!done && changes) judged.Untold = true;
            judged.AllDone = judged.AllDone && done;
        }
        // Every other user file is as it was; nothing new stands under a user's name.
        for (const auto& [path, content] : was) {
            if (handled.count(path)) continue;
            if (!now.count(path) || now.at(path) != content) {
                ++tally.LostOrCorrupted;
                ADD_FAILURE() << path << " changed though no command touched it";
            }
        }
        for (const auto& [path, content] : now) {
            if (was.count(path) || handled.count(path)) continue;
            bool temporary = fs::path(path).filename().string().rfind(TempPrefix, 0) == 0;
            if (temporary && temporariesMayStay) continue;
            ++(temporary ? tally.TemporariesLeft : tally.StrayFiles);
            ADD_FAILURE() << path << " was left behind";
        }
        return judged;
    }

    // The checks after one run with the shell alive: the files, the notice, the shell.
    void CheckOutcome(const Scenario& s, const Disk& before, const World& world,
                      bool cleanupMayFail, const std::string& what) {
        SCOPED_TRACE(what);
        Judged judged = CheckFiles(s, before, world, totals, cleanupMayFail);
        if (s.ListFile) CheckListFile();
        CheckNotice(judged.Untold, judged.AllDone && world.Gone.empty() && !s.ListFile, what);
        CheckShellRunsOn();
    }

    void CheckNotice(bool failed, bool allDone, const std::string& what) {
        if (failed && noticesSeen.empty() && questionsAsked <= questionsWithoutFault) {
            ++totals.Untold;
            ADD_FAILURE() << "a failure was not told: " << what;
        }
        if (allDone) {
            EXPECT_TRUE(noticesSeen.empty()) << "a notice though all went well";
        }
    }

    // Unless its failure was told, the player got the list of every tagged file.
    void CheckListFile() {
        if (!noticesSeen.empty()) return;
        std::string list;
        for (const std::string& name : AllNames) list += "C:\\SRC\\" + name + "\r\n";
        std::string full, host;
        ASSERT_TRUE(dos::FullDosPath(ListPath, &full));
        ASSERT_EQ(dos::ResolveHostPath(full, &host), 0);
        EXPECT_EQ(ReadHostFile(fs::relative(host, root_).string()), list + "\r\n");
    }

    // The screen is back to the panel, the counters tell the truth, and the next key works.
    void CheckShellRunsOn() {
        EXPECT_FALSE(dos::KeyQueueRanDry());
        EXPECT_FALSE(DialogBuffer.InUse || FieldBuffer.InUse || NoticeBuffer.InUse);
        int tagged = 0;
        for (int i = 1; i <= EntryCount; ++i) tagged += EntryTable[i].Tagged == 1;
        EXPECT_EQ(TagCount, tagged);
        if (EntryCount == 0) {
            EXPECT_EQ(CursorIndex, 0);
            return;
        }
        EXPECT_TRUE(CursorIndex >= 1 && CursorIndex <= EntryCount) << CursorIndex;
        dos::ClearKeys();
        Press({Special(dos::scan::End), Special(dos::scan::Home)});
        EXPECT_EQ(CursorIndex, 1);
        EXPECT_EQ(qtest::BackAt(BarX - 1, BarY), 3) << "the bar is shown";
        EXPECT_EQ(BarX, ColumnX[1]);
        EXPECT_EQ(BarY, PanelTopRow + 1);
        // Read again, the panel lists what the disk holds: no cached listing hides a change,
        // not even one another program made while the command changed the directory. A read
        // the command brought up to date itself is trusted for the rest of the clock tick of
        // its change (the directory's times cannot show a later change in that tick), so the
        // read comes once the tick is over.
        qtest::WaitForTheNextTick();
        ReadAndDrawPage();
        std::set<std::string> listed, held;
        for (int i = 1; i <= EntryCount; ++i)
            if (EntryTable[i].Kind != 'P') listed.insert(EntryTable[i].Name.Str());
        for (const auto& e : fs::directory_iterator(Host("c/SRC")))
            held.insert(e.path().filename().string());
        EXPECT_EQ(listed, held);
    }
};

TEST_P(FaultSweep, NoFileIsLostAndEveryFailureIsTold) {
    const Scenario& s = GetParam();
    std::map<Call, int> counts = DryRun(s);
    for (const auto& [kind, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            for (int error : {ENOSPC, EIO, EACCES}) RunWithFault(s, {kind, n, error});
            if (!s.Sources.empty()) RunWithFault(s, {kind, n, 0, Outside::SourceVanishes});
            if (!s.TargetDir.empty()) {
                for (Outside what : {Outside::TargetDirVanishes, Outside::SourceReplaced,
                                     Outside::TargetHardLink, Outside::TargetSymlink})
                    RunWithFault(s, {kind, n, 0, what});
            }
            if (HasFailure()) return;  // the first case that fails tells enough
        }
    }
}

// The operations that put a file under a new name, on a file system where a rename cannot
// refuse to replace, so they link the new name and unlink the old one instead.
std::vector<Scenario> WithPlainRenames() {
    std::vector<Scenario> renaming;
    for (Scenario s : Scenarios()) {
        bool names = false;
        for (const Unit& u : s.Units)
            for (const auto& [path, from] : u.Done) names = names || !from.empty();
        if (!names) continue;
        s.Name += "WithPlainRenames";
        s.PlainRenames = true;
        renaming.push_back(s);
    }
    return renaming;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, FaultSweep, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return info.param.Name; });
INSTANTIATE_TEST_SUITE_P(NoNoReplaceRename, FaultSweep, ::testing::ValuesIn(WithPlainRenames()),
                         [](const auto& info) { return info.param.Name; });

// Whether the file system of a host directory makes files without a name (O_TMPFILE).
bool HasUnnamedFiles(const std::string& dir) {
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

class DeathSweep : public FaultSweep {
  protected:
    // The command run in a child that ends just before the nth call of that kind: by _exit,
    // or by the signal given. The disk is then read as the child left it.
    void RunWithDeath(const Scenario& s, Call kind, int nth, int signal = 0) {
        std::string what = std::string(signal ? strsignal(signal) : "death") + " at " +
                           dos::faults::CallName(kind) + " #" + std::to_string(nth);
        SCOPED_TRACE(what);
        Prepare(s);
        Disk before = ReadDisk();
        std::cout.flush();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The terminal presenter's handlers, which the headless one has none of: settle
            // the entry the file services hold, then end by the signal.
            struct sigaction sa {};
            sa.sa_handler = [](int sig) {
                dos::SettlePendingOnSignal();
                raise(sig);
            };
            sa.sa_flags = SA_RESETHAND;
            for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
            dos::faults::BeforeCall(kind, nth, [signal] {
                if (!signal) _exit(0);
                raise(signal);
            });
            RunCommand(s);
            _exit(3);  // the command ran to its end
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (signal) {
            ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the signal was ignored";
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended " << status;
        }

        // After a signal the program has had the chance to remove its temporary.
        CheckFiles(s, before, {}, deaths, signal == 0);
        if (signal) return;
        // The temporaries: at most the one of the file in hand, and where files can be made
        // without a name, only a complete copy that waits to take an old target's place.
        Disk now = ReadDisk();
        std::vector<std::string> temporaries;
        for (const auto& [path, content] : now)
            if (fs::path(path).filename().string().rfind(TempPrefix, 0) == 0)
                temporaries.push_back(path);
        deaths.TemporariesLeft += static_cast<int>(temporaries.size());
        EXPECT_LE(temporaries.size(), 1u) << "more than the temporary of the file in hand";
        for (const std::string& t : temporaries) {
            std::string dir = Host(fs::path(t).parent_path().string());
            if (!HasUnnamedFiles(dir)) continue;
            bool complete = false, replaces = false;
            for (const std::string& source : s.Sources)
                complete = complete || (before.count(source) && before.at(source) == now.at(t));
            for (const auto& [path, content] : before)
                replaces = replaces || (path.back() != '/' &&
                                        fs::path(path).parent_path() == fs::path(t).parent_path());
            EXPECT_TRUE(complete && replaces)
                << t << ": a copy that is not complete, or has no old file to replace, is named";
        }
    }
};

TEST_P(DeathSweep, DeathAtAnyCallLeavesEveryFileWhole) {
    const Scenario& s = GetParam();
    std::map<Call, int> counts = DryRun(s);
    const int signals[] = {SIGTERM, SIGHUP, SIGINT};
    for (const auto& [kind, count] : counts) {
        for (int n = 1; n <= count; ++n) {
            RunWithDeath(s, kind, n);
            RunWithDeath(s, kind, n, signals[n % 3]);
            if (HasFailure()) return;  // the first case that fails tells enough
        }
    }
}

// A few copies and moves: the death sweep forks per call. The empty C.MOD is left out, so a
// temporary's content tells whether it is a complete copy.
std::vector<Scenario> Dying() {
    std::vector<Scenario> dying;
    for (Scenario s : Scenarios()) {
        if (s.Name != "Copy" && s.Name != "CopyOver" && s.Name != "MoveAcross" &&
            s.Name != "MoveAcrossOver" && s.Name != "MoveTaggedAcross")
            continue;
        std::erase_if(s.Tree, [](const qtest::TreeItem& i) { return i.Path == "c/SRC/C.MOD"; });
        std::erase(s.Sources, "c/SRC/C.MOD");
        std::erase_if(s.Units, [](const Unit& u) {
            return std::count(u.Keep.begin(), u.Keep.end(), "c/SRC/C.MOD") > 0;
        });
        dying.push_back(s);
    }
    return dying;
}

INSTANTIATE_TEST_SUITE_P(CopiesAndMoves, DeathSweep, ::testing::ValuesIn(Dying()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
