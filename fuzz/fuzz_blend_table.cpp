// Fuzzes blend tables from files: the input (unpacked first when it carries
// a packed-stream tag) becomes a palette slot's table, and smoothed text is
// reduced through it on a page whose palette is the input's first bytes.
// Whatever the bytes, a table is refused unless it covers every pair, and
// reduction never reads past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/unpack.h"
#include "imaging/blend_table.h"
#include "kernel/task.h"
#include "platform/fonts.h"
#include "present/page.h"
#include "present/palette_manager.h"
#include "present/text_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavrel;
  std::span<const uint8_t> bytes(data, size);
  base::UnpackResult unpacked;
  if (auto header = base::ReadPackedHeader(data, size); header && header->unpackedSize <= (1u << 20)) {
    unpacked = base::UnpackStream(data, size);
    if (unpacked.status == base::UnpackStatus::kOk) bytes = {unpacked.data.get(), unpacked.unpackedSize};
  }
  std::vector<uint8_t> table = imaging::BlendTableFromBytes(bytes);
  if (!table.empty() && table.size() != imaging::kBlendTableSize) __builtin_trap();
  // A palette from the first bytes, and the built table must be a table of it.
  present::LogicalPalette colours;
  for (size_t i = 0; i + 3 <= bytes.size() && colours.size() < 256; i += 3)
    colours.push_back(bytes[i] | bytes[i + 1] << 8 | uint32_t{bytes[i + 2]} << 16);
  if (colours.empty()) colours.push_back(0);
  if (colours.size() <= 8) {
    std::vector<uint8_t> built = imaging::BuildBlendTable(colours);
    for (uint8_t v : built)
      if (v >= colours.size()) __builtin_trap();
  }
  kernel::Task* task = new kernel::Task();
  task->smoothing = true;
  task->shadows.push_back({3, -1, 0xFFFFFF});
  present::Page* page = present::CreatePage(task);
  if (present::NewBlank(*page, 40, 20, colours) == present::kPageOk && page->paletteSlot >= 0) {
    present::SetBlendTable(page->paletteSlot, table.empty() ? imaging::BuildBlendTable({}) : table);
    page->font = platform::CreateFont({"Arial", 0, 12});
    if (page->font) {
      present::DrawTextLine(*page, *page->font, -4, 3, "Kavrel text", 0x00FFFFFF);
      present::DrawSmoothedLine(*page, *page->font, 30, 15, "Wg", 0x0000FF00);
    }
  }
  present::DestroyPage(page);
  delete task;
  return 0;
}
