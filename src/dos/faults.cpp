// Fault injection for the file services' tests: a full disk, a failing rename, any host call
// failing with a chosen error, a file vanishing between two calls, and memory refused, for
// machines where a small real file system cannot be mounted, another program cannot be timed
// and a test cannot limit its own memory.
#include "dos/faults.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace dos::faults {

namespace {

struct Armed {
    Call Kind;
    int Nth;
    int Error;                     // 0: the call is made
    std::function<void()> Action;  // run before the call, if any
};

uint64_t writeLimit = std::numeric_limits<uint64_t>::max();
bool renameFails = false;
bool moveAcross = false;
bool noReplaceFails = false;
bool noUnnamedFiles = false;
bool coarseTimes = false;
bool counting = false;
std::vector<Armed> armed;
int counts[CallKinds] = {};
std::vector<Call> trace;
int allocations = 0;
int failedAllocation = 0;  // 0: none is refused
bool allocationsStayRefused = false;

}  // namespace

const char* CallName(Call kind) {
    static const char* const names[CallKinds] = {"open",   "create", "read",   "write",
                                                 "sync",   "close",  "stat",   "chmod",
                                                 "rename", "link",   "unlink", "rmdir"};
    return names[static_cast<int>(kind)];
}

void FailWriteAfterBytes(uint64_t bytes) {
    writeLimit = bytes;
}
void FailRenameOnce() {
    renameFails = true;
}
void MoveAcrossFileSystems() {
    moveAcross = true;
}

void RenameWithoutNoReplace() {
    noReplaceFails = true;
}

void MakeNoUnnamedFiles() {
    noUnnamedFiles = true;
}

void StampTimesCoarsely() {
    coarseTimes = true;
}

void FailCall(Call kind, int nth, int error) {
    armed.push_back({kind, nth, error, nullptr});
    counting = true;
}

void BeforeCall(Call kind, int nth, std::function<void()> action) {
    armed.push_back({kind, nth, 0, std::move(action)});
    counting = true;
}

void FailAllocation(int nth, bool everyOneAfter) {
    failedAllocation = allocations + nth;
    allocationsStayRefused = everyOneAfter;
}

int AllocationCount() {
    return allocations;
}

void CountCalls() {
    counting = true;
}

void Reset() {
    writeLimit = std::numeric_limits<uint64_t>::max();
    renameFails = false;
    moveAcross = false;
    noReplaceFails = false;
    noUnnamedFiles = false;
    coarseTimes = false;
    counting = false;
    armed.clear();
    std::fill(std::begin(counts), std::end(counts), 0);
    trace.clear();
    allocations = 0;
    failedAllocation = 0;
    allocationsStayRefused = false;
}

int CallCount(Call kind) {
    return counts[static_cast<int>(kind)];
}

const std::vector<Call>& CallTrace() {
    return trace;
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

bool NoReplaceRenameFails() {
    return noReplaceFails;
}

bool UnnamedFilesFail() {
    return noUnnamedFiles;
}

bool AllocationFails() {
    ++allocations;
    if (failedAllocation == 0) return false;
    return allocations == failedAllocation ||
           (allocationsStayRefused && allocations > failedAllocation);
}

bool TimesStampedCoarsely() {
    return coarseTimes;
}

bool Inject(Call kind) {
    if (!counting) return false;
    int nth = ++counts[static_cast<int>(kind)];
    trace.push_back(kind);
    int error = 0;
    for (const Armed& a : armed) {
        if (a.Kind != kind || a.Nth != nth) continue;
        if (a.Action) a.Action();
        if (a.Error != 0) error = a.Error;
    }
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace dos::faults
