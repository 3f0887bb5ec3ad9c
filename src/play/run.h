// The player's run: quorvel-play starts the player as its child and waits for it, so that a
// player that cannot start or fails leaves its last lines readable on the terminal, with one
// line of quorvel-play's own, until a key comes or the hold's time is up.
#pragma once

#include <string>
#include <vector>

namespace play {

// The environment variable that sets the hold's time in milliseconds (about 2 s by default).
inline constexpr const char* HoldTimeVariable = "QUORVEL_PLAY_HOLD_MS";

// Runs the player (argv[0], looked for as ProgramCandidates says) with argv and waits for
// it. While it runs, the interrupt and quit signals are left to it alone and terminate and
// hang-up are passed on to it. A failure is held: one line on standard error, then, on a
// terminal, a wait for a key or the hold's time. The key is left unread, for the shell: an
// Esc that ends the hold under Ctrl-P stops its ring. A run the user stopped with the
// interrupt or quit key, or that quorvel-play was told to end, is not held.
// Returns the player's exit status (127 when it could not be started); a player ended by
// a signal ends quorvel-play by the same signal.
int RunPlayer(const std::vector<std::string>& argv);

}  // namespace play
