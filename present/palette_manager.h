// The PaletteManager: the process-wide table of reference-counted palette
// slots that pictures share (identical palettes take one slot), and the
// default palette of pictures without one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/surfaces.h"

namespace kavrel::present {

inline constexpr int kPaletteSlots = 30;
inline constexpr int kNoPaletteSlot = -2;

// A logical palette as the pictures carry it: up to 256 colours 0x00BBGGRR.
using LogicalPalette = std::vector<uint32_t>;

// Adds a logical palette: a used slot holding an equal one is shared (its
// count goes up), else the first free slot takes it with a new palette
// handle.  Returns the slot, or -1 when all 30 are used.
int AddPalette(const LogicalPalette& palette);
// Registers an existing palette handle (the manager owns it from now on) in
// a new free slot; -1 when none is free (the handle is deleted then).
int AddPaletteHandle(platform::SurfaceHandle palette);
// Counts a slot down; at 0 its palette handle is deleted.  Slots outside
// 0..29 and free slots are ignored.
void ReleasePalette(int slot);
// Counts a used slot up (pages sharing a picture's palette).
void SharePalette(int slot);
// The slot's palette handle; the default palette for a free slot or one
// outside 0..29.
platform::SurfaceHandle PaletteHandle(int slot);
// The slot's colours (the default palette's for a free slot).
const LogicalPalette& PaletteColours(int slot);
int PaletteReferences(int slot);  // 0 for a free slot

// The blend table of a used slot (65536 bytes), empty when it has none or
// the slot is free.  The view lasts until the table is replaced or the
// slot freed.
std::span<const uint8_t> BlendTable(int slot);
// Replaces a used slot's table (an empty one removes it); false for a free
// slot or one outside 0..29.
bool SetBlendTable(int slot, std::vector<uint8_t> table);
// Replaces a used slot's table with the "MMAP" resource `name` of module
// (null: this library), as the closing logo loads "MIXMAP".  A missing or
// short resource leaves the slot without a table; false then, and for a
// free slot.
bool LoadBlendTableResource(int slot, void* module, const char* name);

}  // namespace kavrel::present
