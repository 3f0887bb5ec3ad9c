#include "dos/terminal.h"

namespace dos::terminal {
void Reset() {}
void Show(const VideoMemory&, int, int, bool) {}
void Leave() {}
bool Active() { return false; }
uint64_t BytesWritten() { return 0; }
bool WaitForInput(int) { return false; }
size_t ReadInput(uint8_t*, size_t) { return 0; }
}  // namespace dos::terminal
