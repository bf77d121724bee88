// The page commands: opening, closing, showing, moving and sizing pages and
// their windows, loading and saving pictures, the drawing colour, the clip
// region and simple shapes, the fullscreen backdrop and the tile dissolve.
#include "present/page_commands.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

#include "imaging/bitmap.h"
#include "imaging/hot.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "present/animation_slots.h"
#include "present/page_arguments.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/window.h"
#include "vars/memory_block.h"
#include "vars/var_table.h"

namespace kavrel::present {

using kernel::Task;
namespace ws = platform;

namespace {

int32_t TaskInt(Task* task, const char* name) { return kernel::GetTaskInt(task, name); }

// The fallback is returned without a task, without a variable table or when the variable is not
// found. The lookup raises no script error, and the value is copied bytewise, so its storage needs
// no particular alignment.
double TaskFloat(Task* task, const char* name, double fallback) {
  double v = fallback;
  if (task && task->vars)
    if (const void* p = task->vars->FindVarNoErr(name)) std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Gamma and tonal factors fall back to 1. The variables are read anew at each call, so a script's
// change affects the next colour or picture and leaves colours already stored in pages as they
// are.
imaging::ColourCorrection ReadColourCorrection(Task* task) {
  imaging::ColourCorrection c;
  c.gamma[0] = TaskFloat(task, "GAMMA_RED@", 1);
  c.gamma[1] = TaskFloat(task, "GAMMA_GREEN@", 1);
  c.gamma[2] = TaskFloat(task, "GAMMA_BLUE@", 1);
  c.tonal[0] = TaskFloat(task, "TONAL_RED@", 1);
  c.tonal[1] = TaskFloat(task, "TONAL_GREEN@", 1);
  c.tonal[2] = TaskFloat(task, "TONAL_BLUE@", 1);
  c.bright[0] = TaskInt(task, "BRIGHT_RED");
  c.bright[1] = TaskInt(task, "BRIGHT_GREEN");
  c.bright[2] = TaskInt(task, "BRIGHT_BLUE");
  return c;
}

// ---------------------------------------------------------------------------
// Tile dissolve
// ---------------------------------------------------------------------------

int32_t ChooseDissolveTile(const std::vector<uint8_t>& done, int32_t across, int32_t down, int32_t column,
                           int32_t row) {
  // Both helpers index by rows, so done must hold across * down flags and the starting choice must
  // lie inside the block.
  auto undone = [&](int32_t c, int32_t r) { return !done[static_cast<size_t>(r) * across + c]; };
  auto index = [&](int32_t c, int32_t r) { return r * across + c; };
  if (undone(column, row)) return index(column, row);
  // Example with 3 across, 2 down and a choice of (1, 0) that is done: there is no row above, so
  // (1, 1) is tried next and gives tile 4. If that is done too, the search goes left to (0, 0),
  // tile 0.
  for (int32_t r = row - 1; r >= 0; --r)
    if (undone(column, r)) return index(column, r);
  for (int32_t r = row + 1; r < down; ++r)
    if (undone(column, r)) return index(column, r);
  for (int32_t c = column - 1; c >= 0; --c)
    if (undone(c, row)) return index(c, row);
  for (int32_t c = column + 1; c < across; ++c)
    if (undone(c, row)) return index(c, row);
  // Reached when the whole column and the whole row of the choice are done; this scan finds
  // whatever is left elsewhere in the block.
  for (int32_t c = 0; c < across; ++c)
    for (int32_t r = 0; r < down; ++r)
      if (undone(c, r)) return index(c, r);
  // Tile 0 is also a valid answer, so the result does not tell a caller that the block is
  // finished. Dissolve avoids the case by making no more steps than a block has tiles.
  return 0;
}

namespace {

// Scripts may set any values; the dissolve works with sizes of at least 1
// and at most 64 tiles a side (more would only make steps nobody sees).
int32_t Limit(int32_t v, int32_t high) { return std::clamp(v, 1, high); }

// One generator per thread, with the default seed: a thread's first dissolve starts from the same
// sequence each time, and later ones continue it.
std::minstd_rand& DissolveRandom() {
  thread_local std::minstd_rand random;
  return random;
}

}  // namespace

int32_t Dissolve(Window& w, const DissolveSettings& s) {
  Page* page = w.page;
  if (!w.handle || !page || !page->HasPicture()) return 0;
  // The lower limit of 1 keeps the block sizes and the random ranges above zero, as both serve as
  // divisors below. The upper limits keep steps at 4096 or less.
  const int32_t tw = Limit(s.tileWidth, 1 << 16), th = Limit(s.tileHeight, 1 << 16);
  const int32_t across = Limit(s.across, 64), down = Limit(s.down, 64);
  const int64_t ms = std::max(s.milliseconds, 0);
  // A block is across by down tiles. The page is covered with such blocks, and each step reveals
  // one tile in every block.
  const int64_t bw = int64_t{tw} * across, bh = int64_t{th} * down;
  const int32_t steps = across * down;
  const int64_t planned = steps * ms;

  ws::PaletteEntry palette[256];
  PaintPalette(*page, palette);
  const ws::Point origin = PageOrigin(w);
  // Only what is invalid now is drawn: the page's area in the update area,
  // in page coordinates.
  ws::Rect clip{};
  // Without an update area clip stays empty: the steps then draw nothing, though their time still
  // passes and the window is validated at the end.
  ws::Rect update;
  if (ws::GetUpdateRect(w.handle, update) && !update.Empty()) {
    // Window coordinates become page coordinates by taking off the origin. With an origin of -10
    // and an update area starting at 0, clip starts at page column 10.
    clip.left = std::max(0, update.left - origin.x);
    clip.top = std::max(0, update.top - origin.y);
    clip.right = std::min(page->width, update.right - origin.x);
    clip.bottom = std::min(page->height, update.bottom - origin.y);
  }
  // Cuts a tile to clip before touching the pixels. As clip ends at the page's edges, tiles
  // hanging over the right or bottom edge read nothing beyond the picture.
  auto copy = [&](int64_t x, int64_t y, int64_t cw, int64_t ch) {
    int64_t l = std::max<int64_t>(x, clip.left), t = std::max<int64_t>(y, clip.top);
    int64_t r = std::min<int64_t>(x + cw, clip.right), b = std::min<int64_t>(y + ch, clip.bottom);
    if (r <= l || b <= t) return;
    ws::PaintPixels(w.handle, static_cast<int>(origin.x + l), static_cast<int>(origin.y + t),
                    page->pixels + t * page->pitch + l, page->pitch, static_cast<int>(r - l), static_cast<int>(b - t),
                    palette);
  };

  // The extra block covers the remainder. A page 650 wide with blocks of 320 gets 3 columns; at
  // exactly 640 the third lies outside the page and copy drops it.
  const int64_t rows = page->height / bh + 1, columns = page->width / bw + 1;
  // One record per block, with one flag per tile. Each step sets one new flag in each record, so
  // after all steps every tile has been taken exactly once.
  std::vector<std::vector<uint8_t>> done(static_cast<size_t>(rows * columns),
                                         std::vector<uint8_t>(static_cast<size_t>(steps), 0));
  std::minstd_rand& random = DissolveRandom();
  // Starts at the planned time and grows by each step's overrun; time left over in quick steps is
  // slept away and not credited.
  int64_t account = planned;
  int32_t made = 0;
  for (int32_t step = 0; step < steps; ++step) {
    const uint32_t start = ws::TickCount();
    for (int64_t br = 0; br < rows; ++br)
      for (int64_t bc = 0; bc < columns; ++bc) {
        std::vector<uint8_t>& record = done[static_cast<size_t>(br * columns + bc)];
        // Each block draws its own random tile, so neighbouring blocks do not show the same
        // pattern.
        const int32_t column = static_cast<int32_t>(random() % static_cast<uint32_t>(across));
        const int32_t row = static_cast<int32_t>(random() % static_cast<uint32_t>(down));
        const int32_t tile = ChooseDissolveTile(record, across, down, column, row);
        record[static_cast<size_t>(tile)] = 1;
        // The tile number is split back into column and row: with 4 across, tile 6 is column 2,
        // row 1 of its block.
        copy(bc * bw + int64_t{tile % across} * tw, br * bh + int64_t{tile / across} * th, tw, th);
      }
    ++made;
    // The difference is taken in 32 bits, so it stays right when the tick counter wraps during a
    // step.
    const int64_t took = static_cast<uint32_t>(ws::TickCount() - start);
    if (took < ms) {
      ws::Sleep(static_cast<uint32_t>(ms - took));
    } else {
      account += took - ms;
      // Gives up once the overruns exceed half the plan. With 16 steps of 50 ms the plan is 800,
      // and the loop ends when the account passes 1200. With 0 ms the plan is 0, so the first step
      // that takes measurable time ends it.
      if (account > planned * 3 / 2) break;
    }
  }
  // Draws the whole clip once more, so the page is complete even when the loop ended early.
  copy(0, 0, page->width, page->height);
  // Validates everything, including parts beside the page, so the finished dissolve is not
  // followed by a repaint of the same area.
  ws::ValidateRect(w.handle, nullptr);
  return made;
}

}  // namespace kavrel::present

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

namespace kavrel::present {

using kernel::kError;
using kernel::kStringBuffer;
using kernel::report_error;
namespace ws = platform;

namespace {

// The same, for commands that need a screen window.
Window& ScreenWindow(ParFile& par, const char* command, int32_t n) {
  // PageWindow has already made sure of the page; what remains to check is the window handle,
  // which a page without a screen window lacks. The error text is the same in both cases.
  Window& w = PageWindow(par, command, n);
  if (!w.handle) report_error(kError, "%s: Illegal page number %d", command, n == 0 ? PageValue(par.task()) : n);
  return w;
}

// An optional leading window number.
int32_t OptionalNumber(ParFile& par) { return par.MoreArguments() ? par.IntArgument() : 0; }

bool IsFullscreenFirst(const Window& w) { return w.number == 1 && w.task->fullscreen; }

// The drawing colour as CURCOLOR reports it, 0xRRGGBB.
int32_t ReportedColour(Task* task, const Page& page) {
  // The page stores its colour already corrected, so the correction is undone here with the
  // current settings. If a script changed those since COLOR, the result can differ from the value
  // it gave.
  return static_cast<int32_t>(imaging::ReverseCorrectColour(page.colour & 0xFFFFFF, present::ReadColourCorrection(task)));
}

// The drawing colour belongs to the page, so CURCOLOR has to change together with PAGE. The window
// must have a page.
void MakeCurrent(Task* task, Window& w) {
  SetTaskInt(task, "PAGE", w.number);
  SetTaskInt(task, "CURCOLOR", ReportedColour(task, *w.page));
}

// The script drawing mode as the page operations take it: negated.
int32_t PageMode(int32_t scriptMode) { return scriptMode == INT32_MIN ? 0 : -scriptMode; }

// x + w without overflow.
int32_t Far(int32_t x, int32_t w) {
  // The sum is formed in 64 bits and then clamped: 2000000000 + 2000000000 gives 2147483647
  // instead of wrapping to a negative edge.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + w, INT32_MIN, INT32_MAX));
}

// The four values of a rectangle given as x, y, w, h, converted.
struct Area {
  int32_t x, y, w, h;
};
// Width and height are converted as a pair, just like the position, after all four values are
// read. Callers that need edges form them from the converted values with Far.
Area ReadArea(ParFile& par) {
  Area a;
  a.x = par.IntArgument();
  par.ExpectComma();
  a.y = par.IntArgument();
  par.ExpectComma();
  a.w = par.IntArgument();
  par.ExpectComma();
  a.h = par.IntArgument();
  present::ScriptToPage(par.task(), a.x, a.y);
  present::ScriptToPage(par.task(), a.w, a.h);
  return a;
}

// The picture a memory block holds as bitmap file bytes, or the error.
imaging::PackedDib BlockPicture(uint32_t handle) {
  auto* block = vars::MemoryBlock::FromHandle(base::FromScriptAddress(handle));
  imaging::PackedDib dib;
  // The length is tested before the cast, as a negative one would become a huge size. An empty
  // block and one with unsuitable bytes both leave dib empty and end in the same error.
  if (block && block->content && block->length > 0)
    dib = imaging::PackedDibFromBytes(block->content, static_cast<size_t>(block->length));
  if (!dib) report_error(kError, "%08X: memory block does not contain bitmap data", handle);
  return dib;
}


}  // namespace

void CmdPageOpen(ParFile& par) {
  int32_t n = par.IntArgument();
  par.ExpectComma();
  int32_t w = par.IntArgument();
  par.ExpectComma();
  int32_t h = par.IntArgument();
  int32_t p = 0;
  // Without a fourth value p stays 0, and the colours come from the window that number 0 gives.
  if (par.AcceptComma()) p = par.IntArgument();
  Window& window = PageWindow(par, "PAGE OPEN", n);
  present::LogicalPalette palette;
  // The colours are fetched before NewPage runs, so a page may be reopened with its own palette.
  // If the source has no picture or no palette slot, NewPage gets the default palette.
  if (Window* source = present::GetWindow(par.task(), p);
      source && source->page && source->page->HasPicture() && source->page->paletteSlot >= 0)
    palette = present::PaletteColours(source->page->paletteSlot);
  present::NewPage(window, w, h, palette);
  SetTaskInt(par.task(), "CURCOLOR", ReportedColour(par.task(), *window.page));
}

void CmdPageClose(ParFile& par) {
  int32_t n = par.IntArgument();
  Window& w = PageWindow(par, "PAGE CLOSE", n);
  if (w.handle) {
    present::HideWindow(w);
  } else {
    // Pending changes are handed on while the picture still exists; the release comes after.
    present::InvalidateDirty(w);
    present::ReleasePicture(*w.page);
  }
  // Compares the window's own number, as n may be 0. Closing the current page makes page 1
  // current, and CURCOLOR follows to that page's colour.
  if (w.number == PageValue(par.task())) {
    SetTaskInt(par.task(), "PAGE", 1);
    if (Window* first = present::GetWindow(par.task(), 1))
      SetTaskInt(par.task(), "CURCOLOR", ReportedColour(par.task(), *first->page));
  }
}

void CmdPageHide(ParFile& par) {
  Window& w = ScreenWindow(par, "PAGE HIDE", OptionalNumber(par));
  // In fullscreen the activation moves to window 1 before the hiding; otherwise the system would
  // choose the next active window itself.
  if (w.task->fullscreen && ws::GetActiveWindow() == w.handle)
    if (ws::Handle first = present::GetWindowHandle(w.task, 1)) ws::SetActiveWindow(first);
  ws::ShowWindow(w.handle, ws::kSwHide);
}

namespace {
void ShowSized(ParFile& par, const char* command, int how) {
  int32_t n = OptionalNumber(par);
  Window* w = present::GetWindow(par.task(), n);
  // Window 1 in fullscreen keeps its size, and the command ends quietly. A missing window falls
  // through, so that ScreenWindow reports it with the command's name.
  if (w && w->handle && IsFullscreenFirst(*w)) return;
  Window& window = ScreenWindow(par, command, n);
  if (window.page->HasPicture()) ws::ShowWindow(window.handle, how);
}
}  // namespace

void CmdPageMax(ParFile& par) { ShowSized(par, "PAGE MAX", ws::kSwShowMaximized); }
void CmdPageNorm(ParFile& par) { ShowSized(par, "PAGE NORM", ws::kSwShowNormal); }

void CmdPageMode(ParFile& par) {
  int32_t m = par.IntArgument();
  // The task's pages give up their pictures before the mode changes, so none made under the old
  // mode remains in them. Scripts must open or load their pages again afterwards.
  for (Window* w : par.task()->windows)
    if (w && w->page) {
      present::InvalidateDirty(*w);
      present::ReleasePicture(*w->page);
    }
  present::SetPageMode(m);
}

void CmdPagePos(ParFile& par) {
  int32_t n = 0;
  // The number is optional: a leading arrow means window 0, otherwise the arrow must follow the
  // number.
  if (!par.AcceptArrow()) {
    n = par.IntArgument();
    par.ExpectArrow();
  }
  // All four targets are read before the window is looked up, so a bad page number leaves the
  // script's variables unchanged.
  int32_t* out[4];
  for (int i = 0; i < 4; ++i) {
    if (i) par.ExpectComma();
    out[i] = par.IntRef();
  }
  Window& w = ScreenWindow(par, "PAGE POS", n);
  ws::Rect r{};
  ws::GetWindowRect(w.handle, r);
  // The results are the edges of the whole window on the screen, so the third and fourth values
  // are right and bottom, not width and height.
  kernel::StoreInt(out[0], r.left);
  kernel::StoreInt(out[1], r.top);
  kernel::StoreInt(out[2], r.right);
  kernel::StoreInt(out[3], r.bottom);
}

void CmdPageSet(ParFile& par) {
  int32_t n = par.IntArgument();
  Window& w = PageWindow(par, "PAGE SET", n);
  // A window can have a page that holds no picture; such a page cannot become current. The message
  // shows n as given, even when it is 0.
  if (!w.page->HasPicture()) report_error(kError, "%d: page does not exist", n);
  MakeCurrent(par.task(), w);
}

void CmdPageShow(ParFile& par) {
  // -1 marks a value as not given. Position and size are each given as a pair, and a size requires
  // a position before it.
  int32_t n = 0, x = -1, y = -1, width = -1, height = -1;
  if (par.MoreArguments()) {
    n = par.IntArgument();
    if (par.AcceptComma()) {
      x = par.IntArgument();
      par.ExpectComma();
      y = par.IntArgument();
      if (par.AcceptComma()) {
        width = par.IntArgument();
        par.ExpectComma();
        height = par.IntArgument();
      }
    }
  }
  Window& w = ScreenWindow(par, "PAGE SHOW", n);
  present::ShowWindowAt(w, x, y, width, height);
}

void CmdPageSize(ParFile& par) {
  int32_t n = 0;
  if (!par.AcceptArrow()) {
    n = par.IntArgument();
    par.ExpectArrow();
  }
  int32_t* wOut = par.IntRef();
  // The height target is optional, but both sizes are still computed, since the conversion works
  // on the pair.
  int32_t* hOut = par.AcceptComma() ? par.IntRef() : nullptr;
  Window& w = PageWindow(par, "PAGE SIZE", n);
  // A page without a picture reports 0 by 0 rather than an error, so scripts can use the command
  // to test for one.
  int32_t width = 0, height = 0;
  if (w.page->HasPicture()) {
    width = w.page->width;
    height = w.page->height;
    present::PageToScript(par.task(), width, height);
  }
  kernel::StoreInt(wOut, width);
  if (hOut) kernel::StoreInt(hOut, height);
}

void CmdCenter(ParFile& par) {
  Window& w = ScreenWindow(par, "CENTER", OptionalNumber(par));
  if (IsFullscreenFirst(w)) return;
  ws::Rect r{};
  ws::GetWindowRect(w.handle, r);
  // A window larger than the screen gets a negative position, which centres its overhang: 1200 on
  // a screen of 1024 starts at -88.
  ws::MoveWindow(w.handle, (ws::ScreenWidth() - r.Width()) >> 1, (ws::ScreenHeight() - r.Height()) >> 1, r.Width(),
                 r.Height(), true);
}

void CmdPic(ParFile& par) {
  int32_t n = par.IntBeforeString();
  PictureArgument picture;
  ReadPicture(par, picture);
  // Hot regions are on by default. The value matters for files alone, as the block branch ignores
  // it.
  int32_t hot = 1;
  if (par.AcceptComma()) hot = par.IntArgument();
  Window& w = PageWindow(par, "PIC", n);
  const imaging::ColourCorrection corrections = present::ReadColourCorrection(par.task());
  if (!picture.fromBlock) {
    present::LoadWindowPicture(w, picture.name, hot != 0, corrections);
    return;
  }
  imaging::PackedDib dib = BlockPicture(picture.handle);
  int32_t r = present::LoadPictureData(*w.page, static_cast<const uint8_t*>(dib.data.get()), dib.size, &corrections);
  // Passing BlockPicture does not guarantee that the data can be loaded, so a negative result is
  // reported with the same message.
  if (r < 0) report_error(kError, "%08X: memory block does not contain bitmap data", picture.handle);
  // As a picture from a file, without hot regions.
  if (w.hots) imaging::DestroyHotMap(w.hots);
  present::InvalidateDirty(w);
  // The task palette follows window 1 alone, and only when the load returned 1; other windows
  // leave it untouched.
  if (w.number == 1 && r == 1) w.task->palette = present::PaletteHandle(w.page->paletteSlot);
  if (w.number > 0 && w.handle) {
    // The window is fitted first, so the invalidation that follows covers its new size.
    present::FitToPage(w, false);
    ws::InvalidateRect(w.handle, nullptr, false);
  }
}

void CmdPSave(ParFile& par) {
  int32_t n = par.IntBeforeString();
  char file[kStringBuffer];
  par.StringArgument(file);
  // The four values are given together or not at all; -1 in each tells SaveAsFile that no area was
  // named.
  int32_t v[4] = {-1, -1, -1, -1};
  if (par.AcceptComma())
    for (int i = 0; i < 4; ++i) {
      if (i) par.ExpectComma();
      v[i] = par.IntArgument();
    }
  Window& w = PageWindow(par, "PSAVE", n);
  present::SaveAsFile(*w.page, v[0], v[1], v[2], v[3], file);
}

void CmdColor(ParFile& par) {
  Task* task = par.task();
  int32_t first = par.IntArgument();
  uint32_t colour;  // 0x00BBGGRR before the correction
  int32_t reported;
  if (par.AcceptComma()) {
    uint32_t r = static_cast<uint32_t>(first) & 0xFF;
    uint32_t g = static_cast<uint32_t>(par.IntArgument()) & 0xFF;
    par.ExpectComma();
    uint32_t b = static_cast<uint32_t>(par.IntArgument()) & 0xFF;
    // COLOR 255,128,0 gives 0x020080FF here and 0xFF8000 as reported. The top byte is masked off
    // again before the correction.
    colour = 0x02000000u | (b << 16) | (g << 8) | r;
    reported = static_cast<int32_t>((r << 16) | (g << 8) | b);
  } else {
    uint32_t rgb = static_cast<uint32_t>(first) & 0xFFFFFF;
    // Swaps red and blue: a single value of 0xFF8000 becomes 0x0080FF, the same colour as the
    // three values 255,128,0.
    colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
    reported = static_cast<int32_t>(rgb);
  }
  // The page is looked up after all arguments are read, and CURCOLOR is set last, so an illegal
  // page leaves both colours as they were.
  Window& w = CurrentWindow(task);
  // The page keeps the corrected colour for drawing, while CURCOLOR gets the uncorrected value the
  // script gave.
  w.page->colour = imaging::CorrectColour(colour & 0xFFFFFF, present::ReadColourCorrection(task));
  SetTaskInt(task, "CURCOLOR", reported);
}

void CmdClip(ParFile& par) {
  Task* task = par.task();
  // Asked before anything is read, because the absence of arguments is itself a command: it
  // removes the clip region.
  bool given = par.MoreArguments();
  Area a{};
  if (given) a = ReadArea(par);
  Window& w = CurrentWindow(task);
  w.page->hasClip = given;
  // The clip is stored as edges, not sizes. Far keeps a huge width or height from wrapping into an
  // empty region.
  w.page->clip = given ? ws::Rect{a.x, a.y, Far(a.x, a.w), Far(a.y, a.h)} : ws::Rect{};
}

void CmdLine(ParFile& par) {
  int32_t v[5];
  for (int i = 0; i < 5; ++i) {
    if (i) par.ExpectComma();
    v[i] = par.IntArgument();
  }
  // Each end point is converted as an x, y pair; the fifth value is the drawing mode and is not a
  // coordinate.
  present::ScriptToPage(par.task(), v[0], v[1]);
  present::ScriptToPage(par.task(), v[2], v[3]);
  Window& w = CurrentWindow(par.task());
  present::Line(*w.page, v[0], v[1], v[2], v[3], PageMode(v[4]));
  present::InvalidateDirty(w);
}

namespace {
void DrawRectangle(ParFile& par, bool filled) {
  Area a = ReadArea(par);
  par.ExpectComma();
  int32_t mode = PageMode(par.IntArgument());
  Window& w = CurrentWindow(par.task());
  if (filled) present::FilledRectangle(*w.page, a.x, a.y, Far(a.x, a.w), Far(a.y, a.h), mode);
  else present::Rectangle(*w.page, a.x, a.y, Far(a.x, a.w), Far(a.y, a.h), mode);
  // The shape is drawn into the page's pixels first; the window is then told which part changed.
  present::InvalidateDirty(w);
}
}  // namespace

void CmdRect(ParFile& par) { DrawRectangle(par, false); }
void CmdFRect(ParFile& par) { DrawRectangle(par, true); }

void CmdPlot(ParFile& par) {
  int32_t x = par.IntArgument();
  par.ExpectComma();
  int32_t y = par.IntArgument();
  present::ScriptToPage(par.task(), x, y);
  Window& w = CurrentWindow(par.task());
  present::Pixel(*w.page, x, y);
  present::InvalidateDirty(w);
}

namespace {
void FillPage(ParFile& par, uint32_t colour) {
  Window& w = CurrentWindow(par.task());
  // Animations in this page must stop before the fill, or the next poll would copy a cell over the
  // fresh colour.
  present::StopAnimationsIn(par.task(), w.number);
  present::Fill(*w.page, colour);
  present::InvalidateDirty(w);
}
}  // namespace

void CmdBlack(ParFile& par) { FillPage(par, 0x000000); }
void CmdWhite(ParFile& par) { FillPage(par, 0xFFFFFF); }

void CmdCut(ParFile& par) {
  Area a = ReadArea(par);
  Window& w = CurrentWindow(par.task());
  // The page is read but not changed, so there is nothing to invalidate. An earlier saved area is
  // dropped even if the new one turns out empty.
  present::SaveArea(*w.page, a.x, a.y, a.w, a.h);
}

void CmdPaste(ParFile& par) {
  Window& w = CurrentWindow(par.task());
  // Restoring also discards the saved area, so a second PASTE without a new CUT changes nothing.
  present::RestoreArea(*w.page);
  present::InvalidateDirty(w);
}

void CmdPaint(ParFile& par) {
  present::FlushAll(par.task());
  present::UpdateAll(par.task());
}

void CmdFullscreen(ParFile& par) {
  Task* task = par.task();
  PictureArgument picture;
  // The form without a picture removes the backdrop but still stores the tile and position values.
  bool given = par.StringNext() != 0;
  if (given) {
    ReadPicture(par, picture);
    par.AcceptComma();
  }
  int32_t tile = 0, x = 0, y = 0;
  if (par.MoreArguments()) {
    tile = par.IntArgument();
    if (par.AcceptComma()) {
      x = par.IntArgument();
      par.ExpectComma();
      y = par.IntArgument();
    }
  }
  // The old backdrop goes before the new picture is read, so after a failed load the task has
  // none.
  task->backdropPixels.clear();
  task->backdropColours.clear();
  if (task->backdropSlot >= 0) {
    // The task palette is cleared before its slot is released; otherwise it would keep the handle
    // of a released palette. A palette from elsewhere is left alone.
    if (task->palette == present::PaletteHandle(task->backdropSlot)) task->palette = 0;
    present::ReleasePalette(task->backdropSlot);
    task->backdropSlot = present::kNoPaletteSlot;
  }
  task->backdropWidth = task->backdropHeight = 0;
  task->backdropTile = tile;
  task->backdropX = x;
  task->backdropY = y;
  if (!given) return;
  imaging::PackedDib dib =
      picture.fromBlock ? BlockPicture(picture.handle) : imaging::LoadBitmapFromFile(picture.name, 2);
  // A file that cannot be loaded ends the command quietly here, while a bad memory block has
  // already raised its error in BlockPicture.
  if (!dib) return;
  auto* bytes = static_cast<const uint8_t*>(dib.data.get());
  imaging::DibCheck check = imaging::CheckDib({bytes, dib.size});
  // The backdrop is painted from an 8-bit copy; other depths are not kept.
  if (!check.layout || check.layout->header.bitCount != 8) return;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  // The colour table starts right behind the information header, whose length is taken from the
  // header's own size field.
  std::vector<uint32_t> colours = imaging::ColourTable(h, bytes + check.layout->headerOffset + h.size);
  // The pixels are kept for a fullscreen task alone; the palette below is taken over in either
  // case.
  if (task->fullscreen) {
    // A negative height marks a bitmap stored from the top row down, so its sign is removed to get
    // the number of rows.
    const int32_t height = h.height < 0 ? -h.height : h.height;
    task->backdropPixels.resize(static_cast<size_t>(h.width) * static_cast<size_t>(height));
    const uint8_t* src = bytes + check.layout->pixelOffset;
    for (int32_t row = 0; row < height; ++row) {
      // Turns the picture upright: with a height of 100 stored bottom-up, row 0 comes from stored
      // row 99.
      int32_t stored = h.height > 0 ? height - 1 - row : row;
      // Stored rows are padded to the stride, but the copy is packed to the width: a row of 101
      // pixels takes 104 bytes in the file and 101 here.
      std::memcpy(task->backdropPixels.data() + static_cast<size_t>(row) * static_cast<size_t>(h.width),
                  src + static_cast<ptrdiff_t>(stored) * static_cast<ptrdiff_t>(check.layout->stride),
                  static_cast<size_t>(h.width));
    }
    task->backdropWidth = h.width;
    task->backdropHeight = height;
    task->backdropColours.assign(colours.begin(), colours.end());
  }
  // The backdrop's colours become the task palette.
  if (!colours.empty()) {
    int slot = present::AddPalette(colours);
    // If no palette can be added, the slot keeps its empty mark, so the next FULLSCREEN does not
    // release a slot this one never got.
    if (slot >= 0) {
      task->palette = present::PaletteHandle(slot);
      task->backdropSlot = slot;
    }
  }
  if (ws::Handle first = present::GetWindowHandle(task, 1)) ws::InvalidateRect(first, nullptr, false);
}

void CmdFade(ParFile& par) {
  Task* task = par.task();
  // The command has three forms: an arrow reads the five settings back, five values store them,
  // and no arguments run the dissolve on the current page.
  if (par.AcceptArrow()) {
    for (int i = 0; i < 5; ++i) {
      if (i) par.ExpectComma();
      kernel::StoreInt(par.IntRef(), task->dissolve[i]);
    }
    return;
  }
  if (par.MoreArguments()) {
    // The values are collected first and copied together, so an error in a later argument does not
    // leave the settings half changed.
    int32_t v[5];
    for (int i = 0; i < 5; ++i) {
      if (i) par.ExpectComma();
      v[i] = par.IntArgument();
    }
    std::memcpy(task->dissolve, v, sizeof v);
    return;
  }
  int32_t n = PageValue(task);
  Window* w = n == 0 ? nullptr : present::GetWindow(task, n);
  // CurrentWindow is not enough here, because the dissolve also needs a screen window.
  if (!w || !w->handle || !w->page) report_error(kError, "Illegal active page %i", n);
  const int32_t* d = task->dissolve;
  // The order is tile width, tile height, across, down and milliseconds. The settings are stored
  // as given and limited inside Dissolve, so the arrow form returns the script's own values.
  present::Dissolve(*w, {d[0], d[1], d[2], d[3], d[4]});
}

}  // namespace kavrel::present
