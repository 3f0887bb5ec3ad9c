// Fault injection for tests of the file services: a disk that fills up during a copy, a
// rename into place that fails, and in general the nth host call of a kind failing with a
// chosen error or preceded by a test's own action (a file removed by another program); and
// the memory of a large table (pod_array.h, a directory read's sort room) that the host
// cannot give. Off unless a test arms it; Reset() disarms everything and sets the call counts
// back to 0.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace dos::faults {

// The host calls the file services make, by kind.
enum class Call {
    Open,    // open a file or directory
    Create,  // make a new file (a copy's temporary)
    Read,
    Write,  // write bytes (a text file's buffer flushed too)
    Sync,   // flush a file or directory to the disk
    Close,
    Stat,    // look at an entry: stat, lstat, fstat
    Chmod,   // permissions and times of an entry
    Rename,  // rename, with or without replacing
    Link,
    Unlink,
    RemoveDir,
};
constexpr int CallKinds = static_cast<int>(Call::RemoveDir) + 1;
const char* CallName(Call kind);

// Copies fail with "no space left" once this many bytes of a target have been written.
void FailWriteAfterBytes(uint64_t bytes);
// The next rename of a finished copy into place fails.
void FailRenameOnce();
// Moves take the path between two file systems (copy, then remove the source) even when
// source and target share one.
void MoveAcrossFileSystems();
// Renames that must not replace an existing name fail with EINVAL, as on a file system
// that cannot make them, so the file services take their other way.
void RenameWithoutNoReplace();
// Files without a name cannot be made (EOPNOTSUPP), as on a file system that has none
// (FAT, exFAT): each copy is written under a named temporary, so the file services take
// their other way.
void MakeNoUnnamedFiles();
// Looks at entries report times in whole 2-second steps without nanoseconds, as a FAT
// volume stamps them: a change within one step leaves a file's times as they were.
void StampTimesCoarsely();
// The nth call of that kind from the last Reset on (1 = the first) fails with errno `error`
// instead of being made.
void FailCall(Call kind, int nth, int error);
// Just before the nth call of that kind, `action` runs (a test removes a file there).
void BeforeCall(Call kind, int nth, std::function<void()> action);
// The nth request for a large table's memory from now on (1 = the next) is refused, as by a
// host out of memory; with everyOneAfter, each request after it too.
void FailAllocation(int nth, bool everyOneAfter = false);
// Requests for a large table's memory made since the last Reset.
int AllocationCount();
void Reset();

// Starts counting the host calls (arming a call does too); Reset stops it. Off, the calls
// are neither counted nor recorded, so a long run of the program keeps nothing.
void CountCalls();
// Calls of that kind made (or failed) while counting, and all of them in order.
int CallCount(Call kind);
const std::vector<Call>& CallTrace();

// Consulted by the copy loop: how many of `wanted` bytes may be written when `written`
// bytes of the target already are (0: the disk is full).
uint64_t AllowedWrite(uint64_t written, uint64_t wanted);
// True once after FailRenameOnce().
bool TakeRenameFailure();
bool MovesAcrossFileSystems();
bool NoReplaceRenameFails();
bool UnnamedFilesFail();
// Consulted before each request for a large table's memory: true when it is to be refused.
bool AllocationFails();
bool TimesStampedCoarsely();
// Consulted before each host call of the file services: counts it, runs the action armed
// for it, and answers true (errno set) when the call is to fail instead of being made.
bool Inject(Call kind);

}  // namespace dos::faults
