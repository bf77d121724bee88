// The simple player that SAMPLE uses before a script has switched on its
// sound system (the sndPlaySound path): one sound at a time for the whole
// process, started now, stopping the previous one.
#pragma once

#include <cstdint>

namespace kavrel::media {

// The player's options (sndPlaySound's bits).
inline constexpr unsigned kPlayAsync = 0x1, kPlayNoDefault = 0x2, kPlayLoop = 0x8, kPlayNoStop = 0x10;

// Plays file: synchronously (returning after its end; Sleep moves a virtual
// clock) unless kPlayAsync; looping with kPlayLoop (which must be async);
// with kPlayNoStop nothing happens while another sound plays.  False when
// the file cannot be read or played, or a sound plays under kPlayNoStop.
bool PlayerPlay(const char* file, unsigned options);
// Stops the player's sound.
void PlayerStop();
bool PlayerPlaying();
// Stops the sound and frees the player's buffer (a task's end).
void PlayerRelease();

}  // namespace kavrel::media
