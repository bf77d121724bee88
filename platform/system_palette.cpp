// The system palette kept in memory: the static colours of a classic
// 256-colour display, the entries realised palettes claim, and the system
// colours of window elements.
#include "platform/system_palette.h"

#include <limits>
#include <mutex>

#include "platform/platform.h"

namespace kavrel::platform {

namespace {

// The twenty static colours of a classic display: ten at the start, ten at
// the end of the palette.
constexpr PaletteEntry kStaticLow[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0}};
constexpr PaletteEntry kStaticHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0}};

// The classic default colours of window elements, 0x00BBGGRR.
constexpr uint32_t kDefaultColours[kSystemColourCount] = {
    0xC8C8C8, 0x000000, 0x800000, 0x808080, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0xFFFFFF, 0xB4B4B4, 0xFCFCFC, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF};

// One lock covers entries, use and colours. The methods don't take it: the functions below do, and
// construction needs none.
struct State {
  std::mutex lock;
  std::array<PaletteEntry, 256> entries{};
  int use = kSysPalStatic;
  uint32_t colours[kSystemColourCount];

  State() { Reset(); }
  void Reset() {
    // Everything turns black before the statics go in; the other order would wipe them.
    entries.fill(PaletteEntry{0, 0, 0, 0});
    use = kSysPalStatic;
    PutStatics();
    for (int k = 0; k < kSystemColourCount; ++k) colours[k] = kDefaultColours[k];
  }
  void PutStatics() {
    // The high ten land in 246 to 255.
    for (int k = 0; k < 10; ++k) entries[k] = kStaticLow[k], entries[246 + k] = kStaticHigh[k];
  }
  // Static slots are never written by a realisation. With use other than kSysPalStatic only 0 and
  // 255 stay protected, so 1 to 9 and 246 to 254 can be claimed.
  bool IsStatic(int k) const { return use == kSysPalStatic ? (k < 10 || k >= 246) : (k == 0 || k == 255); }
};

State& Palette() {
  static State s;
  return s;
}

// Flags are left out, so entries match by colour alone.
bool SameColour(const PaletteEntry& a, const PaletteEntry& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

bool PaletteDevice() { return Screen().bitsPerPixel <= 8; }

std::array<PaletteEntry, 256> SystemPaletteEntries() {
  State& s = Palette();
  std::lock_guard guard(s.lock);
  return s.entries;
}

int StaticColourCount() {
  State& s = Palette();
  std::lock_guard guard(s.lock);
  return s.use == kSysPalStatic ? 20 : 2;
}

int SetSystemPaletteUse(int use) {
  if (!PaletteDevice() || (use != kSysPalStatic && use != kSysPalNoStatic)) return kSysPalError;
  State& s = Palette();
  std::lock_guard guard(s.lock);
  const int previous = s.use;
  s.use = use;
  // Realised palettes may have overwritten static slots in the other mode, so they are restored
  // here. Switching away from kSysPalStatic changes no entry; it only frees the slots.
  if (use == kSysPalStatic) s.PutStatics();
  return previous;
}

int GetSystemPaletteUse() {
  if (!PaletteDevice()) return kSysPalError;
  State& s = Palette();
  std::lock_guard guard(s.lock);
  return s.use;
}

// Gives each entry a slot in order: share an equal colour, else take the first free slot, else the
// nearest colour. In a freshly reset palette, {10, 20, 30} listed twice without flags maps to 10
// and 10 with 1 written; with kPcNoCollapse on both it maps to 10 and 11 with 2 written.
int RealizeInSystemPalette(const std::vector<PaletteEntry>& entries, std::vector<uint8_t>* mapping) {
  if (mapping) mapping->clear();
  if (!PaletteDevice()) return 0;
  State& s = Palette();
  std::lock_guard guard(s.lock);
  // Claims last for this call only, so the next palette realised may overwrite these slots.
  bool claimed[256] = {};
  int written = 0;
  for (const PaletteEntry& e : entries) {
    int slot = -1;
    if (!(e.flags & (kPcNoCollapse | kPcReserved))) {
      // Slots reserved earlier in this call are passed over, so no later entry shares them by
      // matching.
      for (int k = 0; k < 256 && slot < 0; ++k)
        if ((s.IsStatic(k) || (claimed[k] && !(s.entries[k].flags & kPcReserved))) && SameColour(s.entries[k], e))
          slot = k;
      // A colour left by an earlier realisation is claimed where it lies. Nothing is stored, so it
      // does not count as written.
      for (int k = 0; k < 256 && slot < 0; ++k)
        if (!s.IsStatic(k) && !claimed[k] && SameColour(s.entries[k], e)) slot = k, claimed[k] = true;
    }
    if (slot < 0) {
      for (int k = 0; k < 256 && slot < 0; ++k)
        if (!s.IsStatic(k) && !claimed[k]) slot = k;
      if (slot >= 0) {
        claimed[slot] = true;
        // Only the reserved bit is kept, for the matching of later entries.
        s.entries[slot] = {e.red, e.green, e.blue, static_cast<uint8_t>(e.flags & kPcReserved)};
        ++written;
      }
    }
    // No slot is free: under kSysPalStatic a call can claim 256 - 20 = 236. The nearest of all 256
    // entries is used, the lowest on a tie, and nothing is written.
    if (slot < 0) {
      int64_t best = std::numeric_limits<int64_t>::max();
      for (int k = 0; k < 256; ++k) {
        const int64_t dr = s.entries[k].red - e.red, dg = s.entries[k].green - e.green,
                      db = s.entries[k].blue - e.blue;
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < best) best = d, slot = k;
      }
    }
    if (mapping) mapping->push_back(static_cast<uint8_t>(slot));
  }
  // The reserved marks served this call alone; cleared, they don't affect the next one or show in
  // SystemPaletteEntries.
  for (PaletteEntry& e : s.entries) e.flags = 0;
  return written;
}

uint32_t GetSystemColour(int element) {
  // An unknown element gives 0, the same value as black.
  if (element < 0 || element >= kSystemColourCount) return 0;
  State& s = Palette();
  std::lock_guard guard(s.lock);
  return s.colours[element];
}

void SetSystemColours(int count, const int* elements, const uint32_t* values) {
  State& s = Palette();
  std::lock_guard guard(s.lock);
  // Elements out of range are skipped while the rest still apply; for a repeated element the last
  // value stays.
  for (int k = 0; k < count; ++k)
    if (elements[k] >= 0 && elements[k] < kSystemColourCount) s.colours[elements[k]] = values[k] & 0xFFFFFF;
}

void ResetSystemPalette() {
  State& s = Palette();
  std::lock_guard guard(s.lock);
  s.Reset();
}

}  // namespace kavrel::platform
