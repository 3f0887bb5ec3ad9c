// Every file operation of the shell run with a fault injected under the runtime at every
// host call it makes: each call in turn fails with "no space left", an I/O error or
// "permission denied", or a file vanishes just before it (the source, or the target
// directory, removed by another program). After each run: no user file is lost or half
// written (each is as it was, or replaced as the command was told and then complete), no
// stray file stands under a user's name, the failure was shown as a notice, and the shell
// runs on (its invariants hold and the next key works).
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/keyboard.h"
#include "dos/paths.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "support/fixture.h"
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

// Called as each scripted key is handed out: a notice on screen is waiting for that key.
void NoteNotice() {
    std::string row = qtest::Row(15);
    for (const char* text : NoticeTexts)
        if (row.find(text) != std::string::npos) noticesSeen.push_back(text);
}

// One fault of a sweep: the nth call of a kind fails with an error, or something vanishes
// just before it.
struct Fault {
    Call Kind;
    int Nth;
    int Error;    // 0 for a vanishing
    bool Target;  // the vanishing removes the target directory rather than the sources
    std::string Describe() const {
        std::string what = Error == ENOSPC   ? "ENOSPC"
                           : Error == EIO    ? "EIO"
                           : Error == EACCES ? "EACCES"
                           : Target          ? "target directory vanishes"
                                             : "source vanishes";
        return what + " at " + dos::faults::CallName(Kind) + " #" + std::to_string(Nth);
    }
};

// Totals over every sweep, printed at the end of the test program.
struct Totals {
    int Runs = 0, LostOrCorrupted = 0, StrayFiles = 0, TemporariesLeft = 0, Untold = 0;
    ~Totals() {
        if (Runs == 0) return;
        std::cout << "fault sweep: " << Runs << " runs, " << LostOrCorrupted
                  << " files lost or corrupted, " << StrayFiles << " stray files, "
                  << TemporariesLeft << " temporaries left, " << Untold << " untold failures\n";
    }
} totals;

class FaultSweep : public qtest::ShellTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    void TearDown() override {
        dos::faults::Reset();
        qtest::ShellTest::TearDown();
    }

    // Every host file below the drives, but the program's own directory.
    Disk ReadDisk() const {
        Disk disk;
        for (const char* drive : {"c", "d", "e"}) {
            for (const auto& e : fs::recursive_directory_iterator(Host(drive))) {
                std::string rel = fs::relative(e.path(), root_).string();
                if (rel.rfind("c/QUORVEL", 0) == 0) continue;
                if (e.is_directory())
                    disk[rel + "/"] = "";
                else
                    disk[rel] = (HostReadOnly(rel) ? "[read-only] " : "") + ReadHostFile(rel);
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
        CheckOutcome(s, before, {}, {}, {}, false, "no fault");
        return counts;
    }

    void RunWithFault(const Scenario& s, const Fault& f) {
        Prepare(s);
        Disk before = ReadDisk();
        std::vector<std::string> gone;
        Disk removed;  // what the vanishing took, as it was when it went
        Disk atVanishing;
        if (f.Error) {
            dos::faults::FailCall(f.Kind, f.Nth, f.Error);
        } else {
            gone = f.Target ? std::vector<std::string>{s.TargetDir + "/"} : s.Sources;
            dos::faults::BeforeCall(f.Kind, f.Nth, [&] {
                atVanishing = ReadDisk();
                for (const auto& [path, content] : atVanishing)
                    if (Below(path, gone)) removed[path] = content;
                for (const std::string& g : gone) fs::remove_all(Host(g));
            });
        }
        RunCommand(s);
        CheckOutcome(s, before, gone, removed, atVanishing, f.Kind == Call::Unlink && f.Error,
                     f.Describe());
    }

    static bool Below(const std::string& path, const std::vector<std::string>& prefixes) {
        for (const std::string& p : prefixes)
            if (path.rfind(p, 0) == 0) return true;
        return false;
    }

    // The checks after one run. `gone` names what another program removed meanwhile and
    // `removed` what it took: those paths may show either state, and need no notice. A
    // complete copy that stood in `atVanishing`, the disk just before, must stay: the source
    // having gone, it is all there is.
    void CheckOutcome(const Scenario& s, const Disk& before, const std::vector<std::string>& gone,
                      const Disk& removed, const Disk& atVanishing, bool cleanupMayFail,
                      const std::string& what) {
        SCOPED_TRACE(what);
        ++totals.Runs;
        Disk was = before;
        for (const auto& [path, content] : removed) was.erase(path);
        Disk now = ReadDisk();

        std::set<std::string> handled;
        bool untoldFailure = false, allDone = true;
        for (const Unit& u : s.Units) {
            // Each path the unit handles shows the state before or the one the command wants.
            bool done = true, changes = false;
            for (const auto& [path, from] : u.Done) {
                handled.insert(path);
                std::optional<std::string> old, wanted, seen;
                if (was.count(path)) old = was.at(path);
                if (!from.empty() && before.count(from)) wanted = before.at(from);
                if (now.count(path)) seen = now.at(path);
                if (seen != old && seen != wanted) {
                    ++totals.LostOrCorrupted;
                    ADD_FAILURE() << path << " is neither as it was nor as the command wants";
                }
                if (Below(path, gone)) continue;
                if (wanted && atVanishing.count(path) && atVanishing.at(path) == *wanted &&
                    seen != wanted) {
                    ++totals.LostOrCorrupted;
                    ADD_FAILURE() << path << ", a complete copy, was taken back";
                }
                done = done && seen == wanted;
                changes = changes || old != wanted;
            }
            // What the unit keeps is still at one of its paths (or another program took it).
            for (const std::string& kept : u.Keep) {
                if (!was.count(kept)) continue;
                const std::string& content = was.at(kept);
                bool found = now.count(kept) && now.at(kept) == content;
                for (const auto& [path, from] : u.Done)
                    found = found || (now.count(path) && now.at(path) == content);
                for (const auto& [path, taken] : removed) found = found || taken == content;
                if (!found) {
                    ++totals.LostOrCorrupted;
                    ADD_FAILURE() << kept << " was lost";
                }
            }
            if (!done && changes) untoldFailure = true;
            allDone = allDone && done;
        }
        // Every other user file is as it was; nothing new stands under a user's name.
        for (const auto& [path, content] : was) {
            if (handled.count(path)) continue;
            if (!now.count(path) || now.at(path) != content) {
                ++totals.LostOrCorrupted;
                ADD_FAILURE() << path << " changed though no command touched it";
            }
        }
        for (const auto& [path, content] : now) {
            if (was.count(path) || handled.count(path)) continue;
            bool temporary = fs::path(path).filename().string().rfind(TempPrefix, 0) == 0;
            if (temporary && cleanupMayFail) continue;
            ++(temporary ? totals.TemporariesLeft : totals.StrayFiles);
            ADD_FAILURE() << path << " was left behind";
        }
        if (s.ListFile) CheckListFile();
        CheckNotice(untoldFailure, allDone && gone.empty() && !s.ListFile, what);
        CheckShellRunsOn();
    }

    void CheckNotice(bool failed, bool allDone, const std::string& what) {
        if (failed && noticesSeen.empty()) {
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
        // not even one another program made while the command changed the directory.
        DrawPage(true);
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
            for (int error : {ENOSPC, EIO, EACCES}) RunWithFault(s, {kind, n, error, false});
            if (!s.Sources.empty()) RunWithFault(s, {kind, n, 0, false});
            if (!s.TargetDir.empty()) RunWithFault(s, {kind, n, 0, true});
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

}  // namespace
