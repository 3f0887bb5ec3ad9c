// The one host entry a file service holds under a name of its own while it works: a copy's
// temporary (removed if the program is ended) or a moved file's source set aside for its last
// check (given its name back). A signal that ends the program settles it, so no hidden file
// of the program's stays behind. Not for the shell.
#pragma once

#ifndef QUORVEL_DOS_INTERNAL
#error "a header of the runtime's own: the shell uses the runtime's public headers"
#endif

#include <signal.h>

#include <string>

namespace dos {

// Signals that end the program (SIGTERM, SIGHUP, SIGINT, SIGQUIT) wait while one is alive,
// so that the entry is never made without being held.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t saved_;  // the blocked set as it was
};

// path is the entry in hand; restoreTo empty: remove it, else rename it back to restoreTo.
void HoldPending(const std::string& path, const std::string& restoreTo = {});
void ReleasePending();
// Async-signal-safe: settles the entry in hand, if any.
void SettlePendingOnSignal();

}  // namespace dos
