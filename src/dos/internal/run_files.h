// The record of the run's own files (run_files.h) where a signal handler can reach it: the
// file services record each one they make, and a signal that ends the program erases them.
// Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <string>

namespace dos {

// Makes the file at the host path anew as one of the run's files: the run's earlier file
// under that name is removed first, and any other entry there makes it fail (O_EXCL, mode
// 0600, no link followed). Its descriptor, open for writing, or -1 (text_files.cpp, beside
// the text files that are made so).
int CreateRunFile(const std::string& host);

// Whether the entry at the host path is still the file the run made there.
bool IsRunFile(const std::string& host);
// Records the file just made at the host path, open as fd; false when it cannot be
// recorded (the record is full, or the path too long), and then it is not to be kept.
// Called with the ending signals held (SignalsHeld), so it is never made unrecorded.
bool RecordRunFile(const std::string& host, int fd);
// Async-signal-safe: erases the recorded files that are still the run's, then the folder.
void EraseRunFilesOnSignal();
// Forgets the record without erasing anything, for a new run in the same process (tests).
void ForgetRunFiles();

}  // namespace dos
