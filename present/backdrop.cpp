// The backdrop painted around window 1's page in fullscreen mode: black
// bands, and over them the task's backdrop picture centred or tiled.
#include "present/backdrop.h"

#include <algorithm>

#include "kernel/task.h"

namespace kavrel::present {

using kernel::Task;
namespace ws = platform;

void PaintBackdrop(const Task* task, ws::Handle window, ws::Point origin, int32_t pw, int32_t ph) {
  ws::Rect client;
  ws::GetClientRect(window, client);
  // The four bands around the page, black first.
  const ws::Rect bands[4] = {{0, 0, client.right, origin.y},
                             {0, origin.y + ph, client.right, client.bottom},
                             {0, origin.y, origin.x, origin.y + ph},
                             {origin.x + pw, origin.y, client.right, origin.y + ph}};
  for (const ws::Rect& b : bands) ws::PaintRect(window, b, 0);
  const int32_t bw = task->backdropWidth, bh = task->backdropHeight;
  if (task->backdropPixels.empty() || bw < 1 || bh < 1) return;
  ws::PaletteEntry palette[256] = {};
  for (size_t i = 0; i < task->backdropColours.size() && i < 256; ++i) {
    uint32_t c = task->backdropColours[i];
    palette[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
  }
  // Paints the picture at (x, y) where it meets one of the bands.
  auto place = [&](int64_t x, int64_t y) {
    for (const ws::Rect& b : bands) {
      int64_t l = std::max<int64_t>(x, b.left), t = std::max<int64_t>(y, b.top);
      int64_t r = std::min<int64_t>(x + bw, b.right), bo = std::min<int64_t>(y + bh, b.bottom);
      if (r <= l || bo <= t) continue;
      ws::PaintPixels(window, static_cast<int>(l), static_cast<int>(t),
                      task->backdropPixels.data() + (t - y) * bw + (l - x), bw, static_cast<int>(r - l),
                      static_cast<int>(bo - t), palette);
    }
  };
  if (!task->backdropTile) {
    place((client.Width() - bw) / 2, (client.Height() - bh) / 2);
    return;
  }
  // Tiles laid from one picture before the origin, so that the origin's
  // tile starts at the origin (reduced into the picture's size first).
  int64_t x0 = task->backdropX % bw, y0 = task->backdropY % bh;
  if (x0 > 0) x0 -= bw;
  if (y0 > 0) y0 -= bh;
  for (int64_t y = y0; y < client.bottom; y += bh)
    for (int64_t x = x0; x < client.right; x += bw) place(x, y);
}

}  // namespace kavrel::present
