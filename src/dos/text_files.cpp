// DOS text files on the host. DOS text files end lines with CR LF, though readers take CR or
// LF alone as well, and a Ctrl-Z (1Ah) marks the end of the text: what follows it is not
// read. A file is emptied for writing only when it is a regular file of one name that is not
// read-only, and the run's own files (run_files.h) are made anew under their names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "dos/faults.h"
#include "dos/files.h"
#include "dos/find.h"
#include "dos/internal/files.h"
#include "dos/internal/host_calls.h"
#include "dos/internal/host_fd.h"
#include "dos/internal/listing.h"
#include "dos/internal/pending.h"
#include "dos/internal/run_files.h"

namespace dos {

using faults::Call;

namespace {

constexpr int CtrlZ = 0x1A;

}  // namespace

TextReader::~TextReader() {
    Close();
}

bool TextReader::Open(std::string_view dosPath) {
    Located loc;
    errno = 0;
    // A path that leads nowhere without a host error is a file that is not there.
    if (!LocateExisting(dosPath, &loc)) return Failed(errno != 0 ? errno : ENOENT);
    return OpenHost(loc.Host);
}

bool TextReader::OpenHost(const std::string& hostPath) {
    Close();
    failure_ = "";
    errno = 0;
    HostFd fd = OpenRegularForReading(hostPath);
    if (!fd.IsOpen()) return Failed(errno);  // 0: there, but no regular file
    file_ = fdopen(fd.Get(), "rb");
    if (!file_) return Failed(errno);
    fd.Release();  // the stream closes it
    return true;
}

bool TextReader::Failed(int error) {
    Close();
    const char* words = error != 0 ? strerrordesc_np(error) : "Not a regular file";
    failure_ = words ? words : "Unknown error";
    return false;
}

std::string_view TextReader::OpenFailure() const {
    return failure_;
}

bool TextReader::ReadLine(std::string* line, size_t keep) {
    line->clear();
    if (!file_ || ended_) return false;
    for (;;) {
        int c = getc(file_);
        if (c == EOF || c == CtrlZ) {
            ended_ = true;
            return !line->empty();
        }
        if (c == '\n') return true;
        if (c == '\r') {
            int next = getc(file_);
            if (next != '\n' && next != EOF) ungetc(next, file_);
            return true;
        }
        if (line->size() < keep) line->push_back(static_cast<char>(c));
    }
}

bool TextReader::SkipUtf8Mark() {
    static constexpr unsigned char Mark[] = {0xEF, 0xBB, 0xBF};
    unsigned char start[sizeof Mark];
    if (!file_) return false;
    if (fread(start, 1, sizeof start, file_) == sizeof start &&
        std::memcmp(start, Mark, sizeof Mark) == 0)
        return true;
    rewind(file_);
    return false;
}

void TextReader::Close() {
    if (file_) fclose(file_);
    file_ = nullptr;
    ended_ = false;
}

TextWriter::~TextWriter() {
    if (file_) Close();
}

bool TextWriter::Create(std::string_view dosPath) {
    if (file_) Close();
    failed_ = false;
    Located loc;
    if (!Locate(dosPath, &loc) || loc.WantsDir) return false;
    if (loc.Exists) {
        struct stat st;
        uint8_t attr;
        // Only an existing regular file that is not read-only may be emptied, and never
        // through a link (symbolic, or a second name of a file): that would empty whatever
        // file the link stands for.
        if (HostLstat(loc.Host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            !HostAttributes(loc.Host, &attr, nullptr) || (attr & AttrReadOnly))
            return false;
    }
    std::optional<ListingUpdate> update;  // a new file is a change of its directory
    if (!loc.Exists) update.emplace(HostDirOf(loc.Host));
    HostFd fd(HostOpen(
        loc.Host.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.IsOpen()) return false;
    if (update) update->Added(HostBaseOf(loc.Host), DT_REG);
    struct stat opened;
    if (HostFstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !(file_ = fdopen(fd.Get(), "wb")))
        return false;
    fd.Release();  // the stream closes it
    return true;
}

// The run's earlier file goes first and the new one is made under its name with O_EXCL, so
// an entry someone else left under that name is never removed, emptied or written through.
int CreateRunFile(const std::string& host) {
    SignalsHeld held;  // never made without being recorded for erasing
    ListingUpdate update(HostDirOf(host));
    const bool replacing = IsRunFile(host) && HostUnlink(host.c_str()) == 0;
    HostFd fd(HostOpen(host.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) return -1;
    if (!RecordRunFile(host, fd.Get())) {
        fd.Reset();
        HostUnlink(host.c_str());
        return -1;
    }
    if (replacing) {
        update.SameNames(HostBaseOf(host));
    } else {
        update.Added(HostBaseOf(host), DT_REG);
    }
    return fd.Release();
}

bool TextWriter::CreateRunFile(std::string_view dosPath) {
    if (file_) Close();
    failed_ = false;
    Located loc;
    if (!Locate(dosPath, &loc) || loc.WantsDir) return false;
    HostFd fd(dos::CreateRunFile(loc.Host));
    if (!fd.IsOpen() || !(file_ = fdopen(fd.Get(), "wb"))) return false;
    fd.Release();  // the stream closes it
    return true;
}

bool TextWriter::WriteLine(std::string_view line) {
    bool ok = file_ && !faults::Inject(Call::Write) &&
              fwrite(line.data(), 1, line.size(), file_) == line.size() &&
              fwrite("\r\n", 1, 2, file_) == 2;
    if (!ok) failed_ = true;
    return ok;
}

bool TextWriter::Close() {
    bool ok = file_ && !failed_;
    if (file_) {
        ok = !faults::Inject(Call::Write) && fflush(file_) == 0 && ok;
        ok = !faults::Inject(Call::Close) && ok;
        ok = fclose(file_) == 0 && ok;
    }
    file_ = nullptr;
    failed_ = false;
    return ok;
}

}  // namespace dos
