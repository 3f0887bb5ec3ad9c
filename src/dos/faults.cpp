// Fault injection for the file services' tests: a full disk and a failing rename, for
// machines where a small real file system cannot be mounted.
#include "dos/faults.h"

#include <algorithm>
#include <limits>

namespace dos::faults {

namespace {
uint64_t writeLimit = std::numeric_limits<uint64_t>::max();
bool renameFails = false;
bool moveAcross = false;
}  // namespace

void FailWriteAfterBytes(uint64_t bytes) {
    writeLimit = bytes;
}
void FailRenameOnce() {
    renameFails = true;
}
void MoveAcrossFileSystems() {
    moveAcross = true;
}

void Reset() {
    writeLimit = std::numeric_limits<uint64_t>::max();
    renameFails = false;
    moveAcross = false;
}

uint64_t AllowedWrite(uint64_t written, uint64_t wanted) {
    if (written >= writeLimit) return 0;
    return std::min(wanted, writeLimit - written);
}

bool TakeRenameFailure() {
    bool fails = renameFails;
    renameFails = false;
    return fails;
}

bool MovesAcrossFileSystems() {
    return moveAcross;
}

}  // namespace dos::faults
