// The floors of reading a large folder, for the first-frame rows of bench/table.sh: what a
// start in the folder cannot go below.
//
//   read_floor DIR           the names-only pass: getdents64 over every name, keeping none
//   read_floor --sort DIR    the names kept as the runtime's listing keeps them and sorted by
//                            its own sort of host names, with nothing else of a read
//
// Each prints the number of names when it is done, so that frame_probe times it from its
// start to that line as it times a program's first frame.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// The listing's own intake and sort, so that the floor sorts exactly as a read does.
#include "dos/internal/host_name_sort.h"
#include "dos/internal/listing_shared.h"

namespace {

alignas(8) char Records[256 << 10];  // as much as the listing reads in one call

long CountNames(const char* path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    long names = 0;
    ssize_t got;
    while ((got = getdents64(fd, Records, sizeof Records)) > 0) {
        for (ssize_t at = 0; at < got; ++names)
            at += reinterpret_cast<const dirent64*>(Records + at)->d_reclen;
    }
    close(fd);
    return got < 0 ? -1 : names;
}

// The read is kept to the end of the process, as a shell's read is past its first frame.
long SortNames(const char* path) {
    auto* listing = new dos::DirListing;
    listing->Fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing->Fd < 0 || !dos::ReadNames(listing)) return -1;
    dos::SortScratch scratch(listing->Count());
    if (!scratch.Ready(listing->Count())) return -1;
    dos::SortByHostName({listing->Entries.Data(), scratch.Data(), true}, listing->Count(),
                        listing->Names.Data(), 0, 0);
    return static_cast<long>(listing->Count());
}

}  // namespace

int main(int argc, char** argv) {
    bool sort = argc == 3 && !std::strcmp(argv[1], "--sort");
    if (argc != 2 && !sort) {
        std::fprintf(stderr, "usage: read_floor [--sort] DIR\n");
        return 2;
    }
    const char* dir = argv[argc - 1];
    long names = sort ? SortNames(dir) : CountNames(dir);
    if (names < 0) {
        std::perror(dir);
        return 1;
    }
    std::printf("names %ld\n", names);
    return 0;
}
