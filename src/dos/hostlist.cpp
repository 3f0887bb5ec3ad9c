// Host lists: the host paths a list file's DOS paths stand for, as this runtime resolves
// them, for the program a run hands the list file to (see hostlist.h).
#include "dos/hostlist.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dos/internal/listing.h"
#include "dos/paths.h"

namespace dos {

namespace {

constexpr std::string_view Tag = "quorvel host list 1";
constexpr std::string_view Suffix = ".host";

bool ListFileHostPath(std::string_view listPath, std::string* host) {
    bool exists = false;
    return ResolveHostPath(listPath, host, &exists) == 0 && exists;
}

void AddField(std::string* fields, std::string_view field) {
    fields->append(field);
    fields->push_back('\0');
}

std::vector<std::string> SplitFields(const std::string& bytes) {
    std::vector<std::string> fields;
    for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
         start = end + 1)
        fields.push_back(bytes.substr(start, end - start));
    return fields;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string DirOf(const std::string& host) {
    return std::filesystem::path(host).parent_path().string();
}

std::string BaseOf(const std::string& host) {
    return std::filesystem::path(host).filename().string();
}

}  // namespace

// The list file need not be there: a host list whose list file another program removed is
// still found, and erased with it at the exit.
std::string HostListPath(std::string_view listPath) {
    std::string host;
    return ResolveHostPath(listPath, &host) == 0 ? host + std::string(Suffix) : std::string();
}

bool HostListWriter::Create(std::string_view listPath) {
    fields_.clear();
    std::string listHost;
    failed_ = !ListFileHostPath(listPath, &listHost);
    hostPath_ = failed_ ? std::string() : listHost + std::string(Suffix);
    AddField(&fields_, Tag);
    AddField(&fields_, listHost);
    return !failed_;
}

void HostListWriter::Add(std::string_view dosPath) {
    std::string host;
    if (ResolveHostPath(dosPath, &host) != 0) failed_ = true;
    AddField(&fields_, dosPath);
    AddField(&fields_, host);
}

// The old host list goes first and the new one is made under its name with O_EXCL, so a
// link left under that name is removed, never written through.
bool HostListWriter::Close() {
    if (failed_) return false;
    failed_ = true;  // one Close writes the list; a second one fails
    ListingUpdate update(DirOf(hostPath_));
    RecheckListingUpdates();
    const bool replacing = unlink(hostPath_.c_str()) == 0;
    int fd = open(hostPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (replacing) {
        update.SameNames(BaseOf(hostPath_));
    } else {
        update.Added(BaseOf(hostPath_), DT_REG);
    }
    const bool written = WriteAll(fd, fields_);
    return close(fd) == 0 && written;
}

void EraseHostList(std::string_view listPath) {
    const std::string path = HostListPath(listPath);
    if (path.empty()) return;
    ListingUpdate update(DirOf(path));
    RecheckListingUpdates();
    if (unlink(path.c_str()) == 0) update.Removed(BaseOf(path));
}

bool ReadHostList(const std::string& hostPath, HostList* list) {
    *list = HostList();
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return false;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return false;
    std::vector<std::string> fields = SplitFields(bytes);
    if (fields.size() < 2 || fields[0] != Tag || fields.size() % 2 != 0) return false;
    list->ListFile = fields[1];
    for (size_t i = 2; i < fields.size(); i += 2) {
        list->DosPaths.push_back(fields[i]);
        list->HostPaths.push_back(fields[i + 1]);
    }
    return true;
}

}  // namespace dos
