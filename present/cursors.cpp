// The cursor table, the cursor choice on mouse moves, and drawing and
// removing soft cursors.
#include "present/cursors.h"

#include <algorithm>
#include <vector>

#include "kernel/task.h"
#include "present/library_cursors.h"
#include "present/page.h"
#include "present/window.h"

namespace kavrel::present {

using kernel::Task;
namespace ws = platform;

namespace {

// Doubles as the mark for "nothing of our own here": ReleaseCursors destroys only handles that
// differ from it, so a table or library entry without a cursor of its own must hold exactly this
// value.
constexpr ws::CursorId kArrow = ws::StandardCursor(ws::CursorShape::kArrow);

ws::CursorId MakeLibraryCursor(int id) {
  ws::CursorMasks m = LibraryCursorImage(id);
  return ws::CreateCursor(m.width, m.height, m.hotX, m.hotY, m.andMask.data(), m.xorMask.data());
}

// The arrow goes into every entry first, so codes without an assignment below (19 or 21, say) and
// the twenty user entries stay valid to set.
void FillTable(CursorState& s) {
  for (ws::CursorId& c : s.table) c = kArrow;
  for (int id = kFirstLibraryCursor; id <= kLastLibraryCursor; ++id) {
    ws::CursorId made = MakeLibraryCursor(id);
    // s.library owns these handles and the table entries filled from it are copies, so
    // ReleaseCursors frees them through s.library alone; freeing them through the table too would
    // destroy them twice.
    s.library[id - kFirstLibraryCursor] = made ? made : kArrow;
  }
  s.invisible = MakeLibraryCursor(kInvisibleCursor);
  auto library = [&s](int id) { return s.library[id - kFirstLibraryCursor]; };
  using ws::CursorShape;
  s.table[12] = ws::StandardCursor(CursorShape::kCross);
  s.table[13] = ws::StandardCursor(CursorShape::kSizeNeSw);
  s.table[14] = ws::StandardCursor(CursorShape::kSizeNs);
  s.table[15] = ws::StandardCursor(CursorShape::kSizeNwSe);
  s.table[16] = ws::StandardCursor(CursorShape::kSizeWe);
  s.table[17] = library(12);
  s.table[18] = ws::StandardCursor(CursorShape::kIBeam);
  s.table[20] = library(16);
  s.table[22] = library(15);
  s.table[25] = library(14);
  s.table[26] = library(11);
  s.table[27] = library(13);
  s.table[28] = ws::StandardCursor(CursorShape::kSizeAll);
  s.table[30] = ws::StandardCursor(CursorShape::kUpArrow);
  s.table[32] = ws::StandardCursor(CursorShape::kWait);
}

// The page point of the mouse in window w.
ws::Point MouseOnPage(const Window& w) {
  ws::Point p = ws::GetCursorPos();
  ws::ScreenToClient(w.handle, p);
  return ClientToPage(w, p);
}

// The palette index of w's page nearest to each colour of the source page.
void MapColours(const Page& to, const Page& from, uint8_t map[256]) {
  // Compares by squared distance in red, green and blue. The largest possible distance is 3 * 255
  // * 255 = 195075, below the starting 1 << 30, so some entry is always taken. A tie goes to the
  // lower index, and an exact match ends the inner loop early.
  ws::PaletteEntry a[256], b[256];
  PaintPalette(to, a);
  PaintPalette(from, b);
  for (int i = 0; i < 256; ++i) {
    int best = 0, bestDistance = 1 << 30;
    for (int j = 0; j < 256 && bestDistance; ++j) {
      const int dr = a[j].red - b[i].red, dg = a[j].green - b[i].green, db = a[j].blue - b[i].blue;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) best = j, bestDistance = d;
    }
    map[i] = static_cast<uint8_t>(best);
  }
}

}  // namespace

// The state belongs to the task and lives until ReleaseCursors. The functions that remove, repaint
// or check a soft cursor read task->cursors directly instead, so they do not create a table just
// to find nothing shown.
CursorState& CursorsOf(Task* task) {
  if (!task->cursors) {
    task->cursors = new CursorState;
    FillTable(*task->cursors);
  }
  return *task->cursors;
}

void ReleaseCursors(Task* task) {
  CursorState* s = task->cursors;
  if (!s) return;
  // User cursors 0 to 9 sit in entries 0 to 9 and 10 to 19 in entries 36 to 45; the standard
  // shapes and library copies between them are skipped.
  for (int n = 0; n < 20; ++n)
    if (s->table[UserCursorEntry(n)] != kArrow) ws::DestroyCursor(s->table[UserCursorEntry(n)]);
  for (ws::CursorId c : s->library)
    if (c != kArrow) ws::DestroyCursor(c);
  if (s->invisible) ws::DestroyCursor(s->invisible);
  delete s;
  task->cursors = nullptr;
}

// Digits give 0 to 9, letters of either case 10 to 35, '#' to ',' 36 to 45 and ':' to '>' the soft
// codes 128 to 132. So 'C' is 10 + 2 = 12, the cross in FillTable.
uint8_t CursorCodeOfChar(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(10 + c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(10 + c - 'a');
  if (c >= '#' && c <= ',') return static_cast<uint8_t>(36 + c - '#');
  if (c >= ':' && c <= '>') return static_cast<uint8_t>(kFirstSoftCode + c - ':');
  return kArrowCursor;
}

// The inverse of CursorCodeOfChar, except that lower-case letters come back as capitals. Codes 46
// to 127 and those above 132 have no character and give 'A'.
char CharOfCursorCode(uint8_t code) {
  if (code <= 9) return static_cast<char>('0' + code);
  if (code <= 35) return static_cast<char>('A' + code - 10);
  if (code <= 45) return static_cast<char>('#' + code - 36);
  if (code >= kFirstSoftCode && code <= kLastSoftCode) return static_cast<char>(':' + code - kFirstSoftCode);
  return 'A';
}

void ChooseCursor(Window& w, int32_t hot, ws::Point page) {
  Task* task = w.task;
  CursorState& s = CursorsOf(task);
  // Entry 0 of the map serves "no region" and region h uses entry h + 1, so region 5 reads entry
  // 6; regions above 255 share the last entry, 256.
  const uint8_t code = w.cursorMap[hot < 0 ? 0 : (hot > 255 ? 256 : hot + 1)];
  if (code < kFirstSoftCode) {
    RemoveSoftCursor(task);
    ws::SetCursor(code < kCursorCodes ? s.table[code] : kArrow);
    return;
  }
  // A soft cursor needs the focus, as RepaintSoftCursor does; otherwise the arrow is set below.
  if (code <= kLastSoftCode && hot != -1 && ws::GetFocus() == w.handle) {
    DrawSoftCursor(w, code - kFirstSoftCode, page);
    return;
  }
  RemoveSoftCursor(task);
  ws::SetCursor(s.table[kArrowCursor]);
}

// The image is composed off screen from the page's pixels with the source's opaque pixels on top,
// then painted into the window. The page itself is never changed, so removing the cursor only
// takes a repaint.
void DrawSoftCursor(Window& w, int32_t slot, ws::Point at) {
  Task* task = w.task;
  CursorState& s = CursorsOf(task);
  // UpdateWindow below can paint at once and lead back here through RepaintSoftCursor; the drawing
  // flag stops that nesting.
  if (s.drawing || slot < 0 || slot > 4) return;
  if (!w.handle || !w.page || !w.page->HasPicture()) {
    ws::SetCursor(kArrow);
    return;
  }
  s.drawing = true;
  RemoveSoftCursor(task);
  // The page repaints where the cursor was before the cursor is drawn anew,
  // so that the two never overwrite each other.
  ws::UpdateWindow(w.handle);
  const SoftCursor& c = s.soft[slot];
  const Window* source = c.defined ? GetWindow(task, c.page) : nullptr;
  if (source && source->page && source->page->HasPicture() && c.w > 0 && c.h > 0) {
    const Page& page = *w.page;
    const Page& from = *source->page;
    uint8_t map[256];
    MapColours(page, from, map);
    // In 64 bits, so that subtracting the hot spot cannot overflow; a mouse at x 100 with hotX 8
    // puts the left edge at 92.
    const int64_t left = int64_t{at.x} - c.hotX, top = int64_t{at.y} - c.hotY;
    std::vector<uint8_t> image(static_cast<size_t>(c.w) * static_cast<size_t>(c.h), 0);
    for (int32_t row = 0; row < c.h; ++row)
      for (int32_t col = 0; col < c.w; ++col) {
        uint8_t& out = image[static_cast<size_t>(row) * static_cast<size_t>(c.w) + static_cast<size_t>(col)];
        const int64_t px = left + col, py = top + row;
        if (px >= 0 && py >= 0 && px < page.width && py < page.height) out = page.pixels[py * page.pitch + px];
        const int64_t sx = int64_t{c.x} + col, sy = int64_t{c.y} + row;
        if (sx < 0 || sy < 0 || sx >= from.width || sy >= from.height) continue;
        const uint8_t v = from.pixels[sy * from.pitch + sx];
        // The key is an index in the source page's palette, so it is compared before the pixel is
        // mapped.
        if (v != c.key) out = map[v];
      }
    ws::PaletteEntry palette[256];
    PaintPalette(page, palette);
    const ws::Point origin = PageOrigin(w);
    const int cx = static_cast<int>(std::clamp<int64_t>(origin.x + left, -(1 << 30), 1 << 30));
    const int cy = static_cast<int>(std::clamp<int64_t>(origin.y + top, -(1 << 30), 1 << 30));
    ws::PaintPixels(w.handle, cx, cy, image.data(), c.w, c.w, c.h, palette);
    s.shown = true;
    s.shownSlot = slot;
    s.shownWindow = w.number;
    s.shownRect = ws::Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + c.w),
                           static_cast<int>(top + c.h)};
    const ws::Rect onClient{cx, cy, cx + c.w, cy + c.h};
    ws::ValidateRect(w.handle, &onClient);
  }
  s.drawing = false;
  ws::SetCursor(s.invisible ? s.invisible : 0);
}

void RemoveSoftCursor(Task* task) {
  CursorState* s = task->cursors;
  if (!s || !s->shown) return;
  // Cleared before the invalidation, so that a paint it leads to does not draw the cursor again.
  // The old pixels stay until the window repaints, which is why DrawSoftCursor and CheckSoftCursor
  // call UpdateWindow afterwards.
  s->shown = false;
  if (Window* w = GetWindow(task, s->shownWindow); w && w->handle) Invalidate(*w, &s->shownRect, false);
}

void RepaintSoftCursor(Window& w) {
  CursorState* s = w.task->cursors;
  if (!s || !s->shown || s->drawing || s->shownWindow != w.number || ws::GetFocus() != w.handle) return;
  DrawSoftCursor(w, s->shownSlot, MouseOnPage(w));
}

void CheckSoftCursor(Task* task, ws::Handle lostFocus) {
  CursorState* s = task->cursors;
  if (!s || !s->shown) return;
  Window* w = GetWindow(task, s->shownWindow);
  bool away = !w || !w->handle || (lostFocus && lostFocus == w->handle);
  if (!away) {
    ws::Point p = ws::GetCursorPos();
    ws::Rect client;
    // A failed coordinate conversion counts as having left the window.
    away = !ws::ScreenToClient(w->handle, p) || !ws::GetClientRect(w->handle, client) || !client.Contains(p);
  }
  if (away) {
    RemoveSoftCursor(task);
    if (w && w->handle) ws::UpdateWindow(w->handle);
  }
}

}  // namespace kavrel::present
