// Host lists: the host paths a list file's DOS paths stand for, as this runtime resolves
// them, for the program a run hands the list file to (see hostlist.h).
#include "dos/hostlist.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dos/internal/run_files.h"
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

}  // namespace

// The list file need not be there: a host list whose list file another program removed is
// still found.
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

// A file of the run's own, made anew (CreateRunFile): a link or another's file standing
// under its name is never written through.
bool HostListWriter::Close() {
    if (failed_) return false;
    failed_ = true;  // one Close writes the list; a second one fails
    int fd = CreateRunFile(hostPath_);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, fields_);
    return close(fd) == 0 && written;
}

bool ReadHostList(const std::string& hostPath, HostList* list, int* error) {
    *list = HostList();
    int ignored;
    if (!error) error = &ignored;
    *error = 0;
    std::string bytes;
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    if (n < 0) *error = errno;
    close(fd);
    if (*error != 0) return false;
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
