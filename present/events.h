// Events: the one dispatch routine through which every event reaches the
// host's user procedure and the scripts, coordinate scaling, the five script
// timers, and the event commands (TIMER, WAIT, FLUSH, SLEEP, MOUSE).
#pragma once

#include <cstdint>

#include "kavrel.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

using EventInfo = KavrelEventInfo;

// Event codes (also predefined variables of every task).
inline constexpr int32_t kEvInit = 0, kEvLButDn = 1, kEvRButDn = 2, kEvMButDn = 3, kEvKeyDn = 4, kEvTimer = 5,
                         kEvCommand = 6, kEvLButUp = 7, kEvRButUp = 8, kEvMButUp = 9, kEvMMove = 10,
                         kEvClose = 11, kEvSound = 12, kEvSong = 13, kEvVideo = 14, kEvAni = 15, kEvKeyUp = 16,
                         kEvXSample = 17;
// The mouse moved within the same hot region: seen by the user procedure only.
inline constexpr int32_t kEvSameHot = 64;
// What a user procedure returns to let the scripts see the event.
inline constexpr int32_t kPassOn = 0x7FFFFFFF;

// Drops the waiting input and timer messages of the kinds in flags (FLUSH
// and the C export FlushMessages): 0x001 mouse moves, 0x002/0x004/0x008 left
// button up/down/double click, 0x010 ... 0x040 right, 0x080 ... 0x200 middle,
// 0x400 keys and characters, 0x800 timers.
void FlushMessageKinds(int32_t flags);

// Dispatches one event: the user procedure, the event variables, the
// global and the current PAR file.  Returns the current file's value (for
// EV_CLOSE the OR of both), or what the user procedure returned.
int32_t Dispatch(kernel::Task* task, EventInfo& event);

// One tick of timer 1: advances the active script timers and dispatches
// EV_TIMER for each that ran out.
void TickScriptTimers(kernel::Task* task);

// Mouse fields of keyboard and timer events, from the cursor position;
// defaultNumber is used when the cursor is over none of windows 1..10.
void FillFromCursor(kernel::Task* task, EventInfo& event, int32_t defaultNumber);

}  // namespace kavrel::present
