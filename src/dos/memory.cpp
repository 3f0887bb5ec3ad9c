// The end for lack of memory. It runs where memory has just been refused, so it asks for
// none: the terminal is given back with the bytes prepared for a signal, and the message is
// written as it stands.
#include "dos/memory.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "dos/internal/pending.h"
#include "dos/internal/terminal.h"

namespace dos {

void EndForLackOfMemory() {
    std::set_new_handler(nullptr);
    SettlePendingOnSignal();
    terminal::Leave();
    static constexpr char Message[] = "Insufficient memory; Quorvel cannot go on.\n";
    ssize_t ignored = write(STDERR_FILENO, Message, sizeof Message - 1);
    (void)ignored;
    std::_Exit(1);
}

void EndOnLackOfMemory() {
    std::set_new_handler([] { EndForLackOfMemory(); });
}

}  // namespace dos
