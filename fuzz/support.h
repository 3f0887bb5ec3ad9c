// What the fuzz targets share: a temporary tree mapped as drives, made once per process and
// removed at exit, and a check that reports a broken rule with the input that broke it and
// then aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qfuzz {

struct DriveFolder {
    char Letter;
    const char* Folder;  // relative to the temporary root
};

// Makes a fresh temporary root holding each drive's folder, maps every letter of drives to
// its folder (and no other letter), points XDG_CONFIG_HOME at a folder without a user
// configuration, sends standard output to /dev/null (start-up messages would flood the
// fuzzer's log), selects the headless console and starts the runtime's drive state. The
// working directory lies on no drive (libFuzzer's paths are relative to it), so the current
// drive is C: at its root.
void SetUpDrives(std::initializer_list<DriveFolder> drives);
// Re-reads the drive map, as at start: every cached directory read is forgotten. argv0 is
// the program's own path as the platform passes it.
void ResetDrives(const char* argv0 = "quorvel");

// Host path of a path relative to the temporary root.
std::string Host(std::string_view relative);
// Directories end in '/'.
void MakeEntry(std::string_view relative);
void WriteFile(const std::string& hostPath, const uint8_t* data, size_t size);

// The bytes of the current input, for Check's report.
void SetInput(const uint8_t* data, size_t size);
// Prints what failed and the input (escaped), then aborts.
[[noreturn]] void Fail(std::string_view rule, std::string_view detail = {});
inline void Check(bool ok, std::string_view rule, std::string_view detail = {}) {
    if (!ok) Fail(rule, detail);
}
// Printable form of arbitrary bytes: \xNN for everything outside ' '..'~' and for '\'.
std::string Escaped(std::string_view bytes);

}  // namespace qfuzz
