// The system palette of a palette device: the 256 hardware colours every
// realised palette is mapped into, the static colours the system keeps in
// the first and last entries, the switch that hands those over to the
// application, and the system colours of window elements.  On POSIX the
// display is ours, so this is a state of the platform layer with the
// classic semantics; the headless backend keeps it in memory.  All
// functions may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/window_system.h"

namespace kavrel::platform {

// Whether the screen shows indexed colours through a palette (the system
// palette matters only then).
bool PaletteDevice();

// Palette entries are the window system's (red, green, blue, flags).
inline bool operator==(const PaletteEntry& a, const PaletteEntry& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.flags == b.flags;
}
// Entry flags: a reserved entry gets a slot of its own that no other
// palette maps onto; a no-collapse entry gets a slot of its own.
inline constexpr uint8_t kPcReserved = 1, kPcNoCollapse = 4;

// Uses of the system palette (SetSystemPaletteUse); kSysPalError from a
// device without a palette.
inline constexpr int kSysPalError = 0, kSysPalStatic = 1, kSysPalNoStatic = 2;

// The 256 entries as they are now (flags 0).
std::array<PaletteEntry, 256> SystemPaletteEntries();
// The number of static colours (NUMCOLORS): 20 in static use, the first and
// last ten entries; 2 (black and white at 0 and 255) in no-static use.
int StaticColourCount();
// Switches the use; returns the previous one, or kSysPalError when the
// screen is not a palette device or use is unknown.  Going back to static
// use puts the static colours back into their entries.
int SetSystemPaletteUse(int use);
int GetSystemPaletteUse();

// Realises a logical palette as the foreground palette: every non-static
// entry is free again.  In order, an entry without kPcNoCollapse or
// kPcReserved maps onto a static entry or an entry already claimed in this
// realisation of exactly its colour, else onto a free entry still holding
// its colour from before; otherwise (and for the flagged entries) it claims
// the lowest free entry and writes its colour there.  With no free entry
// left it maps onto the nearest colour.  mapping (may be null) receives the
// system index of each entry.  Returns the number of entries whose colour
// was written; 0 on a device without a palette.
int RealizeInSystemPalette(const std::vector<PaletteEntry>& entries, std::vector<uint8_t>* mapping);

// System colours of window elements (COLOR_SCROLLBAR 0 ... COLOR_INFOBK
// 24), as 0x00BBGGRR.  0 for an unknown element.
inline constexpr int kSystemColourCount = 25;
uint32_t GetSystemColour(int element);
// Sets count elements; unknown elements are skipped.
void SetSystemColours(int count, const int* elements, const uint32_t* values);

// Back to the start-up state: static use, the default colours, black in
// every free entry, the default system colours.  For tests.
void ResetSystemPalette();

}  // namespace kavrel::platform
