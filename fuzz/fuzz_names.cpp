// Name aliasing on any host names: the input, split at '/' and NUL (the bytes no host name
// holds), names up to 64 entries (files, every second one a directory) made in the empty
// directory D:\W, which is then listed with find first / find next. Every host entry must be
// listed exactly once, under a valid 8.3 name no other entry has; that name (in any case)
// must resolve back to its host entry and be what the host path maps to; a valid 8.3 name
// must be listed as itself unless a case twin before it in byte order is; a second read
// must give the same names; and when some entries go, the others keep their names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/find.h"
#include "dos/internal/names.h"
#include "dos/paths.h"
#include "support.h"

namespace {

constexpr size_t MaxEntries = 64;
constexpr size_t MaxNameBytes = 255;  // NAME_MAX of the usual host file systems
const char* const DosDir = "D:\\W\\";

struct HostEntry {
    std::string Name;
    bool IsDirectory;
};

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void EmptyDirectory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
}

// Makes the entries the input names; names the host refuses are left out.
std::vector<HostEntry> MakeEntries(std::string_view input, const std::string& dir) {
    std::vector<HostEntry> made;
    std::set<std::string> seen;
    size_t start = 0;
    while (start <= input.size() && made.size() < MaxEntries) {
        size_t end = input.find_first_of(std::string_view("/\0", 2), start);
        if (end == input.npos) end = input.size();
        std::string name(input.substr(start, std::min(end - start, MaxNameBytes)));
        start = end + 1;
        if (name.empty() || name == "." || name == ".." || !seen.insert(name).second) continue;
        std::string path = dir + "/" + name;
        bool isDirectory = made.size() % 2 == 1;
        bool ok = isDirectory ? mkdir(path.c_str(), 0755) == 0 : [&] {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) close(fd);
            return fd >= 0;
        }();
        if (ok) made.push_back({name, isDirectory});
    }
    return made;
}

// DOS name -> attribute byte of every entry but "." and "..", which must come first. `read`
// names the listing in a report.
std::map<std::string, uint8_t> ListDosNames(size_t expected, const std::string& read) {
    std::map<std::string, uint8_t> listed;
    dos::SearchRec rec;
    size_t position = 0;
    const uint8_t mask = dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory;
    for (int error = dos::FindFirst(std::string(DosDir) + "*.*", mask, &rec); error == 0;
         error = dos::FindNext(&rec), ++position) {
        const std::string& name = rec.Name();
        if (position < 2) {
            qfuzz::Check(name == (position == 0 ? "." : ".."),
                         "a subdirectory begins with . and ..", name);
            continue;
        }
        qfuzz::Check(dos::IsValidShortName(name), "every listed name is a valid 8.3 name",
                     read + ": " + name);
        qfuzz::Check(listed.emplace(name, rec.Attr()).second, "every listed name is unique",
                     read + ": " + name);
        qfuzz::Check(listed.size() <= expected, "no more names than host entries",
                     read + ": " + name);
    }
    qfuzz::Check(listed.size() == expected, "every host entry is listed",
                 read + ": " + std::to_string(listed.size()) + " of " + std::to_string(expected));
    return listed;
}

// The listed name of each host entry, found by resolving each listed name.
std::map<std::string, std::string> MatchHostNames(const std::map<std::string, uint8_t>& listed,
                                                  const std::vector<HostEntry>& made,
                                                  const std::string& dir) {
    std::map<std::string, const HostEntry*> byName;
    for (const HostEntry& e : made) byName[e.Name] = &e;
    std::map<std::string, std::string> dosOf;
    for (const auto& [dosName, attr] : listed) {
        std::string host;
        bool exists = false;
        std::string path = DosDir + dosName;
        qfuzz::Check(dos::ResolveHostPath(path, &host, &exists) == 0 && exists,
                     "a listed name resolves", dosName);
        std::string hostName = host.substr(dir.size() + 1);
        qfuzz::Check(host.compare(0, dir.size() + 1, dir + "/") == 0 && byName.count(hostName),
                     "a listed name resolves to a host entry of its directory", host);
        qfuzz::Check(dosOf.emplace(hostName, dosName).second,
                     "no two listed names resolve to one host entry", host);
        const HostEntry& entry = *byName[hostName];
        qfuzz::Check(((attr & dos::AttrDirectory) != 0) == entry.IsDirectory,
                     "the directory bit tells directories", dosName);
        qfuzz::Check(((attr & dos::AttrHidden) != 0) == (hostName[0] == '.'),
                     "the hidden bit tells names beginning with '.'", dosName);
        std::string again;
        qfuzz::Check(
            dos::ResolveHostPath(DosDir + AsciiLower(dosName), &again) == 0 && again == host,
            "a name resolves ignoring case", dosName);
        std::string back;
        qfuzz::Check(dos::HostToDosPath(host, &back) && back == path,
                     "the host path maps to the listed name", back);
    }
    return dosOf;
}

// The DOS name a host name is itself when it can be: a host name that is a valid 8.3 name
// once in code page 437, in upper case; "" for the others, which always get aliases.
std::string PlainName(const std::string& hostName) {
    std::string cp437;
    char field[dos::FieldNameSize];
    if (!dos::HostNameToCp437(hostName, &cp437) || !dos::ShortNameToField(cp437, field)) return "";
    return dos::FieldToName(field);
}

// Host names that would be the same plain name (case twins): plain name -> the first in host
// byte order, which is listed as itself.
std::map<std::string, std::string> FirstOfTwins(const std::vector<HostEntry>& entries) {
    std::map<std::string, std::string> first;
    for (const HostEntry& e : entries) {
        std::string plain = PlainName(e.Name);
        if (plain.empty()) continue;
        auto [it, added] = first.emplace(plain, e.Name);
        if (!added && e.Name < it->second) it->second = e.Name;
    }
    return first;
}

void CheckPlainNames(const std::vector<HostEntry>& entries,
                     const std::map<std::string, std::string>& dosOf) {
    for (const auto& [plain, hostName] : FirstOfTwins(entries))
        qfuzz::Check(dosOf.at(hostName) == plain, "a valid 8.3 name is listed as itself",
                     hostName + " as " + dosOf.at(hostName));
}

// After names went, every name left keeps the DOS name it had, plain or alias, as a VFAT
// volume keeps the names it stored (so erasing AB~1 never turns AB~3 into AB~2, and erasing
// SONG.MOD never turns its twin SONG~1.MOD into SONG.MOD).
void CheckKeptNames(const std::vector<HostEntry>& left,
                    const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    for (const HostEntry& e : left)
        qfuzz::Check(after.at(e.Name) == before.at(e.Name),
                     "a name keeps its DOS name when other names go",
                     e.Name + ": " + before.at(e.Name) + " -> " + after.at(e.Name));
}

// Removes entries 0, 1, 4, 5, 8, 9, ... (files and directories alike); returns those left.
std::vector<HostEntry> RemoveSome(const std::vector<HostEntry>& made, const std::string& dir) {
    std::vector<HostEntry> left;
    for (size_t i = 0; i < made.size(); ++i) {
        std::string path = dir + "/" + made[i].Name;
        if ((i / 2) % 2 == 1) {
            left.push_back(made[i]);
        } else if ((made[i].IsDirectory ? rmdir(path.c_str()) : unlink(path.c_str())) != 0) {
            qfuzz::Fail("an entry of the fuzz directory can be removed", path);
        }
    }
    return left;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qfuzz::SetUpDrives({{'C', "c"}, {'D', "d"}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qfuzz::SetInput(data, size);
    const std::string dir = qfuzz::Host("d/w");
    EmptyDirectory(dir);
    std::vector<HostEntry> made =
        MakeEntries(std::string_view(reinterpret_cast<const char*>(data), size), dir);
    qfuzz::ResetDrives();  // a fresh read, whatever the host's clock says about the directory

    std::map<std::string, uint8_t> listed = ListDosNames(made.size(), "the first read");
    std::map<std::string, std::string> dosOf = MatchHostNames(listed, made, dir);
    CheckPlainNames(made, dosOf);

    // Each look-up above may have read the directory again (it had only just changed), so the
    // names already held across reads; a read from a clean start holds them as well.
    qfuzz::ResetDrives();
    qfuzz::Check(ListDosNames(made.size(), "a read from a clean start") == listed,
                 "a second read gives the same names");

    std::vector<HostEntry> left = RemoveSome(made, dir);
    std::map<std::string, std::string> dosOfLeft =
        MatchHostNames(ListDosNames(left.size(), "the read after some went"), left, dir);
    CheckKeptNames(left, dosOf, dosOfLeft);
    return 0;
}
