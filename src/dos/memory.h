// Memory the program cannot go without. Where a large table cannot grow (pod_array.h's Try
// forms, a directory read) the caller gives up what it was doing and the program goes on;
// where nothing can be given up (operator new, a table that must hold what it is given), the
// program ends here instead of aborting without a word.
#pragma once

namespace dos {

// Ends the program for lack of memory: the entry a file service has in hand is settled, the
// terminal is handed back in its normal mode, the line "Insufficient memory; Quorvel cannot
// go on." goes to standard error, and the exit status is 1.
[[noreturn]] void EndForLackOfMemory();
// Makes EndForLackOfMemory what operator new does when memory cannot be had.
void EndOnLackOfMemory();

}  // namespace dos
