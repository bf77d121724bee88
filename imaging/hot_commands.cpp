// The hot-region commands of the scripts: loading maps into a window's hot
// set (HOT, XHOT), filling and copying blocks (HOTBLOCK, BLOCK), saving and
// restoring (HOTSAVE, HOTLOAD), renumbering (KILLHOT, XKILLHOT), asking for
// a region's rectangle (HOTRECT) and showing the map (XX HOT).  Positions
// are script coordinates; they are turned into page coordinates, which are
// the hot set's dimensions, and results are turned back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "imaging/imaging_commands.h"
#include "imaging/bitmap.h"
#include "imaging/hot.h"
#include "kernel/errors.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/page.h"
#include "present/scaling.h"
#include "present/window.h"
#include "kernel/command_support.h"
#include "vars/memory_block.h"
#include "vars/var_table.h"

namespace kavrel::imaging {

using kernel::kError;
using kernel::kStringBuffer;
using kernel::NumRef;
using kernel::report_error;
using kernel::Task;

namespace {

constexpr const char* kMemoryName = "Memory";
constexpr int32_t kSilent = 0;
constexpr int32_t kWarn = 2;
constexpr int32_t kNoKey = -1;
constexpr int32_t kNoHot = -1;
constexpr int32_t kHotFromFile = -2;
constexpr int32_t kCopyMode = 13;
constexpr int64_t kFar = int64_t{1} << 24;  // the raster operation that puts the pen colour

int32_t PageNumber(Task* task) {
  int32_t v = 0;
  if (task && task->vars)
    if (const void* p = task->vars->FindVarNoErr("PAGE")) std::memcpy(&v, p, sizeof v);
  return v;
}

[[noreturn]] void IllegalActivePage(Task* task) {
  report_error(kError, "Illegal active page %i", PageNumber(task));
}

// The window PAGE names, with its hot set; the active-page error otherwise.
present::Window& HotWindow(Task* task) {
  present::Window* w = present::GetWindow(task, 0);
  if (!w || !w->hots) IllegalActivePage(task);
  return *w;
}

imaging::HotSet* SetOf(present::Window& w) { return w.hots; }

// A picture argument: a file name, or "*var" naming a memory block.
struct PictureArgument {
  bool fromBlock = false;
  uint32_t handle = 0;
  char name[kStringBuffer] = {};
};

PictureArgument ReadPicture(ParFile& par) {
  PictureArgument p;
  if (par.AcceptStar()) {
    p.fromBlock = true;
    p.handle = par.MemoryHandle();
  } else {
    par.StringArgument(p.name);
  }
  return p;
}

// The bitmap held by a memory block (plain or packed), as a checked file
// image of known length; the memory-block error when there is none.
imaging::PackedDib BlockBitmap(uint32_t handle) {
  vars::MemoryBlock* block = vars::MemoryBlock::FromHandle(base::FromScriptAddress(handle));
  imaging::PackedDib dib;
  if (block && block->content && block->length > 0)
    dib = imaging::PackedDibFromBytes(block->content, static_cast<size_t>(block->length));
  if (!dib) report_error(kError, "%08X: memory block does not contain bitmap data", static_cast<unsigned>(handle));
  return dib;
}

std::span<const uint8_t> Bytes(const imaging::PackedDib& dib) {
  return {static_cast<const uint8_t*>(dib.data.get()), dib.size};
}

// HOT and XHOT: "file [, n]" or "*block [, n]".
void LoadMap(ParFile& par, const char* label, int32_t flags, bool needsSet) {
  PictureArgument picture = ReadPicture(par);
  int32_t n = 0;
  if (par.AcceptComma()) n = par.IntArgument();
  present::Window* w = present::GetWindow(par.task(), n);
  if (!w || (needsSet && !w->hots))
    report_error(kError, "%s: Illegal page number %d", label, n == 0 ? PageNumber(par.task()) : n);
  if (!w->hots) return;
  if (picture.fromBlock) {
    imaging::PackedDib dib = BlockBitmap(picture.handle);
    imaging::LoadHotImage(w->hots, Bytes(dib), kMemoryName, flags);
  } else {
    imaging::LoadHotMap(SetOf(*w), picture.name, flags);
  }
}

// Copies a picture's hot map (a file or a block's bitmap) into the set at a
// page position, width and height -1 meaning the whole bitmap.
void CopyHotBlock(imaging::HotSet* set, const PictureArgument& picture, int32_t x, int32_t y, int32_t width,
                  int32_t height, int32_t key) {
  if (picture.fromBlock) {
    imaging::PackedDib dib = BlockBitmap(picture.handle);
    imaging::LoadHotBlockImage(set, Bytes(dib), kMemoryName, x, y, width, height, kSilent,
                               key);
  } else {
    imaging::LoadHotMapBlock(set, picture.name, x, y, width, height, kSilent, key);
  }
}

// A file name with its extension (from the last '.' after the last folder
// separator) replaced by ".HOT"; appended when there is none.
std::string HotFileName(const char* file) {
  std::string name = file;
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("\\/:");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + ".HOT";
}

}  // namespace

void CmdHot(ParFile& par) { LoadMap(par, "HOT", kWarn, false); }

void CmdXHot(ParFile& par) { LoadMap(par, "XHOT", kWarn | imaging::kHotIntoOriginal, true); }

void CmdHotBlock(ParFile& par) {
  int32_t x = par.IntArgument();
  par.ExpectComma();
  int32_t y = par.IntArgument();
  par.ExpectComma();
  if (par.StringNext() != 0) {
    PictureArgument picture = ReadPicture(par);
    int32_t key = kNoKey;
    if (par.AcceptComma()) key = par.IntArgument();
    present::Window& w = HotWindow(par.task());
    present::ScriptToPage(par.task(), x, y);
    CopyHotBlock(SetOf(w), picture, x, y, -1, -1, key);
    return;
  }
  int32_t width = par.IntArgument();
  par.ExpectComma();
  int32_t height = par.IntArgument();
  par.ExpectComma();
  int32_t value = par.IntArgument();
  if (par.AcceptComma()) par.IntArgument();  // an old sixth value, read and ignored
  present::Window& w = HotWindow(par.task());
  present::ScriptToPage(par.task(), x, y);
  present::ScriptToPage(par.task(), width, height);
  imaging::FillHotBlock(SetOf(w), x, y, width, height, value);
}

void CmdHotSave(ParFile& par) { imaging::SaveHotMap(SetOf(HotWindow(par.task()))); }

void CmdHotLoad(ParFile& par) { imaging::RestoreHotMap(SetOf(HotWindow(par.task()))); }

void CmdHotRect(ParFile& par) {
  int32_t region = par.IntArgument();
  par.ExpectArrow();
  NumRef refs[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0) par.ExpectComma();
    refs[i] = par.NumericRef();
  }
  present::Window& w = HotWindow(par.task());
  KavrelRect r{};
  imaging::HotRegionRect(SetOf(w), region, &r);
  present::PageToScript(par.task(), r.left, r.top);
  present::PageToScript(par.task(), r.right, r.bottom);
  kernel::StoreInt(refs[0], r.left);
  kernel::StoreInt(refs[1], r.top);
  kernel::StoreInt(refs[2], static_cast<int32_t>(int64_t{r.right} - r.left));
  kernel::StoreInt(refs[3], static_cast<int32_t>(int64_t{r.bottom} - r.top));
}

void CmdKillHot(ParFile& par) {
  int32_t region = -1, newValue = 0;
  if (par.MoreArguments()) {
    region = par.IntArgument();
    if (par.AcceptComma()) newValue = par.IntArgument();
  }
  imaging::RenumberHotRegion(SetOf(HotWindow(par.task())), region, newValue);
}

void CmdXKillHot(ParFile& par) {
  int32_t region = par.IntArgument();
  imaging::RenumberHotRegion(SetOf(HotWindow(par.task())), region, imaging::kHotRestoreFromOriginal);
}

void CmdBlock(ParFile& par) {
  present::Window* w = present::GetWindow(par.task(), 0);
  if (!w || !w->page) IllegalActivePage(par.task());
  present::Page& page = *w->page;
  int32_t x = par.IntArgument();
  par.ExpectComma();
  int32_t y = par.IntArgument();
  par.ExpectComma();
  present::ScriptToPage(par.task(), x, y);
  const bool isPicture = par.StringNext() != 0;
  PictureArgument picture;
  int32_t width = 0, height = 0;
  if (isPicture) {
    picture = ReadPicture(par);
  } else {
    width = par.IntArgument();
    par.ExpectComma();
    height = par.IntArgument();
    present::ScriptToPage(par.task(), width, height);
  }
  int32_t hot = kNoHot;
  if (par.AcceptComma()) hot = par.IntArgument();

  // The covered area is what the drawing marked changed; nothing drawn,
  // nothing covered.
  bool drawn = false;
  if (isPicture && picture.fromBlock) {
    imaging::PackedDib dib = BlockBitmap(picture.handle);
    drawn = present::DrawPictureImageAt(page, x, y, Bytes(dib)) != 0;
  } else if (isPicture) {
    drawn = present::DrawPictureAt(page, x, y, picture.name) != 0;
  } else if (page.HasPicture()) {
    // The corners may lie anywhere in the 32-bit range; they are kept
    // within a range far beyond any page, so that the marked rectangle and
    // its sizes stay representable.
    auto bound = [](int64_t v) { return static_cast<int32_t>(std::clamp(v, -kFar, kFar)); };
    present::FilledRectangle(page, bound(x), bound(y), bound(int64_t{x} + width), bound(int64_t{y} + height),
                             kCopyMode);
    drawn = true;
  }
  const platform::Rect covered = page.changedRect;
  present::InvalidateDirty(*w);
  if (!drawn || hot == kNoHot || !w->hots) return;

  imaging::HotSet* set = SetOf(*w);
  if (hot == kHotFromFile && isPicture && !picture.fromBlock) {
    std::string hotFile = HotFileName(picture.name);
    // Copied into the current map only, as HOTBLOCK does with files.
    if (platform::FileReadable(platform::ResolvePath(hotFile.c_str())))
      imaging::LoadHotMapBlock(set, hotFile.c_str(), covered.left, covered.top, covered.Width(), covered.Height(),
                               kSilent, kNoKey);
    return;
  }
  imaging::FillHotBlock(set, covered.left, covered.top, covered.Width(), covered.Height(), hot & 0xFF);
}

void CmdXxHot(ParFile& par) {
  present::Window* w = present::GetWindow(par.task(), 0);
  if (!w || !w->hots || !w->page || !w->handle) return;
  const present::Page& page = *w->page;
  if (page.width <= 0 || page.height <= 0) return;
  // Each page pixel shows the palette entry of the region under it; no
  // region shows entry 255.
  std::vector<uint8_t> pixels(static_cast<size_t>(page.width) * static_cast<size_t>(page.height));
  imaging::HotSet* set = SetOf(*w);
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(page.width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(imaging::HotRegionAt(set, x, y));
  platform::PaletteEntry palette[256];
  present::PaintPalette(page, palette);
  platform::Point origin = present::PageOrigin(*w);
  platform::PaintPixels(w->handle, origin.x, origin.y, pixels.data(), page.width, page.width, page.height, palette);
}

}  // namespace kavrel::imaging
