// Fault injection for tests of the file services: a disk that fills up during a copy, a
// rename into place that fails. Off unless a test arms it; Reset() disarms everything.
#pragma once

#include <cstdint>

namespace dos::faults {

// Copies fail with "no space left" once this many bytes of a target have been written.
void FailWriteAfterBytes(uint64_t bytes);
// The next rename of a finished copy into place fails.
void FailRenameOnce();
// Moves take the path between two file systems (copy, then remove the source) even when
// source and target share one.
void MoveAcrossFileSystems();
void Reset();

// Consulted by the copy loop: how many of `wanted` bytes may be written when `written`
// bytes of the target already are (0: the disk is full).
uint64_t AllowedWrite(uint64_t written, uint64_t wanted);
// True once after FailRenameOnce().
bool TakeRenameFailure();
bool MovesAcrossFileSystems();

}  // namespace dos::faults
