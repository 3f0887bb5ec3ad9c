// The entry a file service has in hand, kept where a signal handler can reach it without
// allocating: fixed buffers, and a flag set only once they are complete.
#include "dos/internal/pending.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace dos {

namespace {

char PendingPath[PATH_MAX];
char PendingRestore[PATH_MAX];
volatile sig_atomic_t Pending = 0;

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&set, sig);
    return set;
}

bool CopyPath(const std::string& from, char* to) {
    if (from.size() >= PATH_MAX) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

}  // namespace

SignalsHeld::SignalsHeld() {
    sigset_t set = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

SignalsHeld::~SignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void HoldPending(const std::string& path, const std::string& restoreTo) {
    Pending = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!CopyPath(path, PendingPath) || !CopyPath(restoreTo, PendingRestore)) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Pending = 1;
}

void ReleasePending() {
    Pending = 0;
}

void SettlePendingOnSignal() {
    if (!Pending) return;
    Pending = 0;
    // Given back only to a name that is still free: another program's new file there stays.
    if (PendingRestore[0]) {
        renameat2(AT_FDCWD, PendingPath, AT_FDCWD, PendingRestore, RENAME_NOREPLACE);
    } else {
        unlink(PendingPath);
    }
}

}  // namespace dos
