// The cursor commands: CURSOR (user cursors from a file or a page),
// DEFCURSOR and GE (a window's cursor map in and out) and XCURSOR (soft
// cursors).
#include <algorithm>
#include <cstring>
#include <span>

#include "base/datafile.h"
#include "imaging/device_blits.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "present/cursor_file.h"
#include "present/cursors.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/window.h"
#include "vars/var_table.h"

namespace kavrel::present {

using kernel::ParFile;
using kernel::Task;
namespace ws = platform;

namespace {

constexpr ws::CursorId kArrow = ws::StandardCursor(ws::CursorShape::kArrow);

// Puts a made cursor into user entry n, destroying what was there.
void SetUserCursor(Task* task, int32_t n, ws::CursorId made) {
  ws::CursorId& entry = CursorsOf(task).table[UserCursorEntry(n)];
  // The arrow is a standard shape with a fixed id that other entries can hold too, so it must not
  // be destroyed. Another value counts as owned by the table and is released before it is
  // overwritten.
  if (entry != kArrow) ws::DestroyCursor(entry);
  entry = made;
}

ws::CursorId CursorFromMasks(const ws::CursorMasks& m) {
  return ws::CreateCursor(m.width, m.height, m.hotX, m.hotY, m.andMask.data(), m.xorMask.data());
}

// Window n (0: PAGE) with a screen window, or "Illegal active page".
Window& MapWindow(Task* task, int32_t n) {
  Window* w = GetWindow(task, n);
  // The error must not return: w is dereferenced right after it, and callers count on a window
  // whose handle is set.
  if (!w || !w->handle) base::report_error(base::kError, "Illegal active page %i", n);
  return *w;
}

// The page of window n for a command, or its page error.
Window& SourceWindow(Task* task, const char* command, int32_t n) {
  // Asks for a page with a picture, not for a screen window. When n is 0 the message shows the
  // value of PAGE instead.
  Window* w = GetWindow(task, n);
  if (!w || !w->page || !w->page->HasPicture())
    base::report_error(base::kError, "%s: Illegal page number %d", command,
                       n == 0 ? kernel::GetTaskInt(task, "PAGE") : n);
  return *w;
}

// The window and hot region under the mouse among windows 1 to 10 (the
// mouse in the client area), or null.
Window* WindowUnderMouse(Task* task, int32_t& hot, ws::Point& page) {
  // hot and page are written only when a window is returned. Once the handle matches, a point on
  // the frame or title bar gives null at once; a point in the client area but beside the page
  // gives the window with hot -1.
  const ws::Point screen = ws::GetCursorPos();
  const ws::Handle under = ws::WindowFromPoint(screen);
  for (int i = 0; i < 10; ++i) {
    Window* w = task->windows[i];
    if (!w || !w->handle || w->handle != under) continue;
    ws::Point client = screen;
    ws::Rect area;
    if (!ws::ScreenToClient(w->handle, client) || !ws::GetClientRect(w->handle, area) || !area.Contains(client))
      return nullptr;
    page = ClientToPage(*w, client);
    hot = PointOnPage(*w, page) ? HotAt(*w, page) : -1;
    return w;
  }
  return nullptr;
}

}  // namespace

// The type of the second argument picks the form: a file name, or a page number with a corner and
// a hot spot. Both forms read their arguments before n is checked, so an entry outside 0 to 19 is
// ignored without leaving part of the command unread.
void CmdCursor(ParFile& par) {
  Task* task = par.task();
  const int32_t n = par.IntArgument();
  par.ExpectComma();
  if (par.StringNext() == 1) {
    char file[kernel::kStringBuffer];
    par.StringArgument(file);
    if (n < 0 || n > 19) return;
    base::DataFile data = base::LoadDataFile(file, 0);
    std::optional<ws::CursorMasks> masks;
    if (data) masks = ReadCursorFile({static_cast<const uint8_t*>(data.data.get()), data.length});
    // A file that cannot be loaded and one that ReadCursorFile refuses both end as 0 here and give
    // the same warning.
    const ws::CursorId made = masks ? CursorFromMasks(*masks) : 0;
    if (!made) base::report_error(base::kWarning, "%s: Unable to create cursor from file", file);
    SetUserCursor(task, n, made);
    return;
  }
  int32_t a[5];
  for (int i = 0; i < 5; ++i) {
    if (i) par.ExpectComma();
    a[i] = par.IntArgument();
  }
  if (n < 0 || n > 19) return;
  Window& w = SourceWindow(task, "CURSOR", a[0]);
  int32_t x = a[1], y = a[2], hx = a[3], hy = a[4];
  ScriptToPage(task, x, y);
  ScriptToPage(task, hx, hy);
  const ws::SurfaceHandle made = imaging::CursorFromBitmap(x, y, hx, hy, w.page->picture, 0);
  ws::CursorImage image;
  const bool read = made && ws::GetCursorImage(made, image);
  // The surface is only a carrier for the masks, so it is deleted whether or not they could be
  // read; the cursor is then made from the copy in image.
  if (made) ws::DeleteSurfaceObject(made);
  const ws::CursorId cursor =
      read ? ws::CreateCursor(image.width, image.height, image.hotX, image.hotY, image.andMask.data(),
                              image.xorMask.data())
           : 0;
  if (!cursor) base::report_error(base::kWarning, "Unable to create cursor from page %d", a[0]);
  SetUserCursor(task, n, cursor);
}

void CmdDefCursor(ParFile& par) {
  Task* task = par.task();
  int32_t n = 0, h = par.IntArgument();
  par.ExpectComma();
  // A second number before the string means that the first one was the window; otherwise the
  // window stays 0, the current PAGE.
  if (par.StringNext() != 1) {
    n = h;
    h = par.IntArgument();
    par.ExpectComma();
  }
  char map[kernel::kStringBuffer];
  par.StringArgument(map);
  const int32_t now = par.AcceptComma() ? par.IntArgument() : 1;
  Window& w = MapWindow(task, n);
  // The codes the mouse's hot region had before, to see whether a soft cursor goes.
  uint8_t before[257];
  std::memcpy(before, w.cursorMap, sizeof before);
  for (size_t i = 0; map[i]; ++i) {
    // Region r lives in cursorMap[r + 1], and entry 0 stands for no region. With h = -3 and
    // "abcd", a and b are skipped, c goes to entry 0 and d to entry 1. The sum is made in 64 bits
    // so that a large h cannot overflow.
    const int64_t region = int64_t{h} + static_cast<int64_t>(i);
    if (region > 254) break;
    if (region < -1) continue;
    w.cursorMap[region + 1] = CursorCodeOfChar(map[i]);
  }
  if (!now) return;
  int32_t hot = -1;
  ws::Point page;
  Window* under = WindowUnderMouse(task, hot, page);
  // The map is already changed; what follows only refreshes the cursor on screen, which matters
  // just when the mouse is over this window.
  if (under != &w) return;
  // Same shift as in the map: hot -1 gives entry 0, 3 gives 4, and 255 or more gives 256, the last
  // entry of before.
  const size_t entry = static_cast<size_t>(hot < 0 ? 0 : (hot > 255 ? 256 : hot + 1));
  // The old code decides on removal, and it must happen before the new cursor is set or drawn.
  if (before[entry] >= kFirstSoftCode) RemoveSoftCursor(task);
  const uint8_t code = w.cursorMap[entry];
  if (code < kFirstSoftCode) {
    ws::SetCursor(code < kCursorCodes ? CursorsOf(task).table[code] : kArrow);
  } else if (code <= kLastSoftCode && hot != -1 && ws::GetFocus() == w.handle) {
    DrawSoftCursor(w, code - kFirstSoftCode, page);
  }
}

// Takes up to three numbers before the string: window, first region and end region. The string is
// written through the reference, within its capacity.
void CmdGe(ParFile& par) {
  Task* task = par.task();
  int32_t args[3] = {0, 0, 254};
  int given = 0;
  while (given < 3 && par.StringNext() != 1) {
    args[given++] = par.IntArgument();
    par.ExpectComma();
  }
  char* out = par.StringRef();
  const int32_t n = args[0];
  int32_t first = given >= 2 ? args[1] : 0, last = given >= 3 ? std::min(args[2], 254) : 254;
  // The end is exclusive: 10 and 13 return the codes of regions 10, 11 and 12. An empty range such
  // as 20 and 20, or a first region above 254, falls back to 0 and 254.
  if (int64_t{first} + 1 > 255 || last < int64_t{first} + 1) first = 0, last = 254;
  Window& w = MapWindow(task, n);
  const size_t capacity = vars::StringCapacity(out);
  size_t length = 0;
  for (int32_t region = first; region < last && length < capacity; ++region)
    out[length++] = CharOfCursorCode(w.cursorMap[region + 1]);
  out[length] = 0;
}

// Records where the soft cursor's picture lies; no pixels are copied here. The last two arguments,
// the hot spot, come as a pair and default to 0, 0.
void CmdXCursor(ParFile& par) {
  Task* task = par.task();
  int32_t a[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) {
    if (i) par.ExpectComma();
    a[i] = par.IntArgument();
  }
  if (par.AcceptComma()) {
    a[7] = par.IntArgument();
    par.ExpectComma();
    a[8] = par.IntArgument();
  }
  const int32_t k = a[0];
  if (k < 0 || k > 4) base::report_error(base::kError, "Illegal XCURSOR %i", k);
  Window& source = SourceWindow(task, "XCURSOR", a[1]);
  int32_t x = a[3], y = a[4], w = a[5], h = a[6], hx = a[7], hy = a[8];
  ScriptToPage(task, x, y);
  ScriptToPage(task, w, h);
  ScriptToPage(task, hx, hy);
  SoftCursor& c = CursorsOf(task).soft[k];
  c.defined = true;
  // Stores the resolved number, so a source given as 0 stays tied to the window that was current
  // now, even if PAGE changes later.
  c.page = source.number;
  c.key = static_cast<uint8_t>(a[2]);
  c.x = x, c.y = y, c.w = std::clamp(w, 0, 1024), c.h = std::clamp(h, 0, 1024);
  c.hotX = hx, c.hotY = hy;
}

}  // namespace kavrel::present
