// The blit commands: COPY, EXCHANGE, SPRITE and XCSPRITE move areas between
// pages; the XSPRITE family draws run-length coded sprites on the current
// page and reports their sizes.  Each command reads its arguments, converts
// positions from script to page coordinates, calls the page operation,
// hands the changed areas to the windows and only then turns the
// operation's result into a script error.
#include <cstdint>
#include <span>

#include "base/datafile.h"
#include "imaging/imaging_commands.h"
#include "imaging/sprite.h"
#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "present/page.h"
#include "present/scaling.h"
#include "present/window.h"
#include "kernel/command_support.h"
#include "vars/memory_block.h"

namespace kavrel::imaging {

using kernel::kError;
using kernel::kStringBuffer;
using kernel::NumRef;
using kernel::report_error;

namespace {

using present::Page;
using present::Window;

// Reads a page number and returns its window; an invalid number is the
// command's page error, raised before anything else is read.
Window& PageArgument(ParFile& par, const char* label) {
  int32_t n = par.IntArgument();
  Window* w = present::GetWindow(par.task(), n);
  if (!w || !w->page) report_error(kError, "%s: Illegal page number %d", label, n);
  return *w;
}

struct Point {
  int32_t x, y;
};

Point PairArgument(ParFile& par) {
  Point p;
  p.x = par.IntArgument();
  par.ExpectComma();
  p.y = par.IntArgument();
  return p;
}

void ToPage(const ParFile& par, Point& p) { present::ScriptToPage(par.task(), p.x, p.y); }

// The rectangle arguments of the block forms: x, y, w, h [, sx, sy], each
// pair converted by itself once all are read.  A missing source position
// stays negative, which the page operations complete with the
// destination's.
struct BlockArguments {
  Point at, size, from{-1, -1};
};

BlockArguments ReadBlock(ParFile& par) {
  BlockArguments b;
  b.at = PairArgument(par);
  par.ExpectComma();
  b.size = PairArgument(par);
  bool withSource = par.AcceptComma();
  if (withSource) b.from = PairArgument(par);
  ToPage(par, b.at);
  ToPage(par, b.size);
  if (withSource) ToPage(par, b.from);
  return b;
}

// The palette index of the key colour of a transparent blit: black for key
// 0, white otherwise, looked up in the source page's palette (the first
// entry of exactly that colour, else the nearest one).
uint8_t KeyIndex(const Page& source, int32_t key) {
  const uint32_t colour = key == 0 ? 0x000000 : 0xFFFFFF;
  const present::LogicalPalette& colours = present::PaletteColours(source.paletteSlot);
  int best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    int64_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      int64_t c = static_cast<int64_t>((colours[i] >> shift) & 0xFF) - static_cast<int64_t>((colour >> shift) & 0xFF);
      d += c * c;
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

// Where the sprites of an XSPRITE command come from: a memory block's bytes
// as they are, or a file read whole for this one command (freed when the
// command ends, also by a script error).
class SpriteSource {
 public:
  // Reads "*var" or a string argument; nothing is loaded yet.
  explicit SpriteSource(ParFile& par) {
    if (par.StringNext() == 2) {
      par.AcceptStar();
      block_ = vars::MemoryBlock::FromHandle(base::FromScriptAddress(par.MemoryHandle()));
    } else {
      par.StringArgument(name_);
    }
  }

  // The sprite bytes, empty when the file cannot be read.  A missing file
  // is the loader's warning (a script error while a script runs).
  std::span<const uint8_t> Bytes() {
    if (block_) return {block_->content, static_cast<size_t>(block_->length)};
    if (!file_) file_ = base::LoadDataFile(name_, base::kLoadReportWarning);
    if (!file_) return {};
    return {file_.data.get(), file_.length};
  }

 private:
  vars::MemoryBlock* block_ = nullptr;
  char name_[kStringBuffer] = {};
  base::DataFile file_;
};

// The common part of COPY and EXCHANGE: the changed areas go to the
// windows before the result is looked at.
void Flush(Window& a, Window* b = nullptr) {
  present::InvalidateDirty(a);
  if (b && b != &a) present::InvalidateDirty(*b);
}

enum class Turn { kNone, kQuarter, kFree };

// XSPRITE DISPLAY and R90: source, x, y or source, index, x, y [, mirror].
// ROTATE: source, index, x, y, angle [, mirror].
void DrawSpriteCommand(ParFile& par, Turn turn) {
  SpriteSource source(par);
  par.ExpectComma();
  int32_t index = 0, mirror = 0;
  double angle = 0;
  Point at;
  if (turn == Turn::kFree) {
    index = par.IntArgument();
    par.ExpectComma();
    at = PairArgument(par);
    par.ExpectComma();
    angle = par.FloatArgument();
    if (par.AcceptComma()) mirror = par.IntArgument();
  } else {
    Point first = PairArgument(par);
    if (par.AcceptComma()) {
      index = first.x;
      at.x = first.y;
      at.y = par.IntArgument();
      if (par.AcceptComma()) mirror = par.IntArgument();
    } else {
      at = first;
    }
  }
  ToPage(par, at);
  // Without a current page, or with pages that are not device-independent
  // sections, there is nothing to draw on: the file is not even read.
  Window* w = present::GetWindow(par.task(), 0);
  if (!w || !w->page || present::PageMode() != 1) return;
  std::span<const uint8_t> sprites = source.Bytes();
  if (sprites.empty()) return;
  const bool mirrorX = (mirror & 1) != 0, mirrorY = (mirror & 2) != 0;
  Page& page = *w->page;
  switch (turn) {
    case Turn::kNone: present::DrawPageSprite(page, sprites, index, at.x, at.y, mirrorX, mirrorY); break;
    case Turn::kQuarter: present::DrawPageSprite90(page, sprites, index, at.x, at.y, mirrorX, mirrorY); break;
    case Turn::kFree: present::DrawPageSpriteRotated(page, sprites, index, at.x, at.y, angle, mirrorX, mirrorY); break;
  }
  present::InvalidateDirty(*w);
}

// INFO and SIZE: source [, index] -> variables.  The variables get zeros
// first, so that a missing file (whose warning ends the command) leaves
// them zero.
template <int Count>
void SizeCommand(ParFile& par, bool info) {
  SpriteSource source(par);
  int32_t index = 0;
  if (par.AcceptComma()) index = par.IntArgument();
  par.ExpectArrow();
  NumRef refs[Count];
  for (int i = 0; i < Count; ++i) {
    if (i) par.ExpectComma();
    refs[i] = par.NumericRef();
  }
  for (const NumRef& r : refs) kernel::StoreInt(r, 0);
  std::span<const uint8_t> sprites = source.Bytes();
  if (sprites.empty()) return;
  auto sizes = imaging::QuerySpriteSizes(sprites, index, info);
  if (!sizes) return;
  Point pairs[2];
  if (info) {
    pairs[0] = {sizes->offsetX, sizes->offsetY};
    pairs[1] = {sizes->storedWidth, sizes->storedHeight};
  } else {
    pairs[0] = {sizes->frameWidth, sizes->frameHeight};
  }
  for (int i = 0; i < Count / 2; ++i) {
    present::PageToScript(par.task(), pairs[i].x, pairs[i].y);
    kernel::StoreInt(refs[2 * i], pairs[i].x);
    kernel::StoreInt(refs[2 * i + 1], pairs[i].y);
  }
}

}  // namespace

void CmdCopy(ParFile& par) {
  Window& d = PageArgument(par, "COPY");
  par.ExpectComma();
  Window& s = PageArgument(par, "COPY");
  int32_t result;
  const bool block = par.AcceptComma();
  if (block) {
    BlockArguments b = ReadBlock(par);
    result = present::CopyBlock(*d.page, b.at.x, b.at.y, b.size.x, b.size.y, *s.page, b.from.x, b.from.y);
  } else {
    result = present::CopyPage(*d.page, *s.page);
  }
  Flush(d);
  if (result == present::kPageNoPicture) report_error(kError, "Source page does not exist");
  if (result == present::kPageCreateFailed) report_error(kError, "Destination page could not be created");
  if (!block && result == present::kPageOk) present::FitToPage(d, true);
}

void CmdExchange(ParFile& par) {
  Window& a = PageArgument(par, "EXCHANGE");
  par.ExpectComma();
  Window& b = PageArgument(par, "EXCHANGE");
  int32_t result;
  const bool block = par.AcceptComma();
  if (block) {
    BlockArguments r = ReadBlock(par);
    result = present::ExchangeBlocks(*a.page, r.at.x, r.at.y, r.size.x, r.size.y, *b.page, r.from.x, r.from.y);
  } else {
    result = present::SwapPictures(*a.page, *b.page);
  }
  Flush(a, &b);
  if (result == present::kPageNoPicture) report_error(kError, "Two existing pages expected");
  if (result == present::kPageOutside) report_error(kError, "Exchange-area out of bounds");
  if (result == present::kPageOverlap) report_error(kError, "Overlapping exchange-areas");
  if (!block && result == present::kPageOk) {
    present::FitToPage(a, true);
    if (&b != &a) present::FitToPage(b, true);
  }
}

void CmdSprite(ParFile& par) {
  Window& d = PageArgument(par, "SPRITE");
  par.ExpectComma();
  Window& s = PageArgument(par, "SPRITE");
  par.ExpectComma();
  int32_t key = par.IntArgument();
  par.ExpectComma();
  BlockArguments b = ReadBlock(par);
  int32_t result = present::TransparentCopy(*d.page, b.at.x, b.at.y, b.size.x, b.size.y, *s.page, b.from.x,
                                            b.from.y, KeyIndex(*s.page, key));
  Flush(d);
  if (result == present::kPageNoPicture) report_error(kError, "Source page does not exist");
  if (result == present::kPageNoDestination) report_error(kError, "Destination page does not exist");
}

void CmdXcSprite(ParFile& par) {
  Window& d = PageArgument(par, "XSPRITE");
  par.ExpectComma();
  Window& s = PageArgument(par, "XSPRITE");
  par.ExpectComma();
  int32_t key = par.IntArgument();
  par.ExpectComma();
  BlockArguments b = ReadBlock(par);
  int32_t result = present::TransparentExchange(*d.page, b.at.x, b.at.y, b.size.x, b.size.y, *s.page, b.from.x,
                                                b.from.y, KeyIndex(*s.page, key));
  Flush(d, &s);
  if (result == present::kPageNoPicture) report_error(kError, "Two existing pages expected");
  if (result == present::kPageOutside) report_error(kError, "Exchange-area out of bounds");
  if (result == present::kPageOverlap) report_error(kError, "Overlapping exchange-areas");
}

void CmdXSpriteDisplay(ParFile& par) { DrawSpriteCommand(par, Turn::kNone); }
void CmdXSpriteR90(ParFile& par) { DrawSpriteCommand(par, Turn::kQuarter); }
void CmdXSpriteRotate(ParFile& par) { DrawSpriteCommand(par, Turn::kFree); }
void CmdXSpriteInfo(ParFile& par) { SizeCommand<4>(par, true); }
void CmdXSpriteSize(ParFile& par) { SizeCommand<2>(par, false); }

}  // namespace kavrel::imaging
