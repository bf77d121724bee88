// Fuzzes ".HOT" maps: the input is a file image (plain, or packed when it
// carries a packed-stream tag), loaded into a set and then used: look-ups
// across and beyond the map, a fill, a block copy of the same image, a
// rectangle search and save/restore.  Whatever the bytes, loading either
// fails with the maps untouched or gives a map of the bitmap's size whose
// cells are the bitmap's pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/unpack.h"
#include "fuzz/fuzz_support.h"
#include "imaging/hot.h"
#include "kavrel.h"

namespace {
constexpr uint32_t kMaxUnpacked = 1u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel;
  using namespace kavrel::imaging;
  kavrel::fuzzing::QuietLibraryMessages();

  std::span<const uint8_t> image(data, size);
  base::UnpackResult unpacked;
  if (!(size >= 2 && data[0] == 'B' && data[1] == 'M')) {
    auto header = base::ReadPackedHeader(data, size);
    if (header && header->unpackedSize <= kMaxUnpacked) {
      unpacked = base::UnpackStream(data, size);
      if (unpacked.status == base::UnpackStatus::kOk) image = {unpacked.data.get(), unpacked.unpackedSize};
    }
  }

  KavrelHotSet* handle = CreateHot(640, 480);
  if (!handle) return 0;
  HotSet* set = FromHandle(handle);
  int32_t loaded = LoadHotImage(set, image, "fuzz", 1);
  auto bitmap = ParseHotBitmap(image);
  if ((loaded == 1) != bitmap.has_value()) __builtin_trap();
  if (loaded) {
    if (set->mapWidth != bitmap->width || set->mapHeight != bitmap->height) __builtin_trap();
    for (int32_t r = 0; r < bitmap->height; ++r)
      if (std::memcmp(set->map + static_cast<size_t>(r) * static_cast<size_t>(set->mapWidth), bitmap->Row(r),
                      static_cast<size_t>(bitmap->width)) != 0)
        __builtin_trap();
  } else if (set->map || set->originalMap) {
    __builtin_trap();
  }

  // Look-ups at and beyond every edge, and across the page.
  const int32_t probes[] = {INT32_MIN, -1, 0, 1, 319, 320, 479, 480, 639, 640, INT32_MAX};
  for (int32_t x : probes)
    for (int32_t y : probes) {
      int32_t v = GetHot(handle, x, y);
      if (v < -1 || v > 254) __builtin_trap();
      if ((x < 0 || y < 0 || x >= 640 || y >= 480) && v != -1) __builtin_trap();
    }

  // The last bytes steer an edit or two.
  auto at = [&](size_t back) -> int32_t { return size > back ? static_cast<int8_t>(data[size - 1 - back]) : 0; };
  HotBlock(handle, at(0) * 8, at(1) * 8, at(2) * 8, at(3) * 8, at(4));
  HotSave(handle);
  LoadHotBlockImage(set, image, "fuzz", at(5) * 4, at(6) * 4, at(7), at(8), 0, at(9));
  KavrelRect rect;
  HotRect(handle, at(10) & 0xFF, &rect);
  KillHot(handle, at(11), at(12));
  HotRestore(handle);
  for (int32_t x = 0; x < 640; x += 37) GetHot(handle, x, x % 480);
  DeleteHot(handle);
  return 0;
}
