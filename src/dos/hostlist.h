// Host lists: what a list file of DOS paths means on the host. The DOS names are this
// runtime's own (an alias stays with its file for the whole run, so after a deletion a name
// can mean another file than a fresh listing would give it), so a program handed the list
// file is handed their meaning too: the host list, written beside the list file, holds the
// list file's host path and, in the list's order, each DOS path with the host path it
// stands for. A run names it to the child in QUORVEL_HOST_LIST (RunProgramWithList).
//
// Host names may hold any byte but NUL, so the host list is a sequence of fields each
// ended by a NUL byte: a tag, the list file's host path, then a DOS path and its host path
// for each entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

inline constexpr char HostListVariable[] = "QUORVEL_HOST_LIST";

class HostListWriter {
  public:
    // Starts the host list of the list file at listPath (a DOS path of an existing file).
    // Nothing is written before Close. False when the list file cannot be found.
    bool Create(std::string_view listPath);
    // The next DOS path of the list file, as the runtime resolves it now.
    void Add(std::string_view dosPath);
    // Writes the host list anew as a file of the run's own (run_files.h), never through a
    // link or into another's file standing under its name. False when anything failed,
    // Create and Add included.
    bool Close();

  private:
    std::string hostPath_;
    std::string fields_;
    bool failed_ = true;
};

// Host path of the host list that belongs to the list file at listPath; empty when no
// such path can be (the list file's directory is not there).
std::string HostListPath(std::string_view listPath);

struct HostList {
    std::string ListFile;  // host path of the list file it belongs to
    std::vector<std::string> DosPaths;
    std::vector<std::string> HostPaths;  // one for each DOS path, in the same order
};

// Reads a host list by its host path; false when it cannot be read (*error then holds the
// errno) or is no host list (*error 0).
bool ReadHostList(const std::string& hostPath, HostList* list, int* error = nullptr);

}  // namespace dos
