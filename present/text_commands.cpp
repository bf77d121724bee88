// The text commands: PRINT, SDIM and the FONT family (the page's font, the
// smoothing settings, and the blend tables of palette slots).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/datafile.h"
#include "base/file_replace.h"
#include "imaging/blend_table.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/task.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "present/page_arguments.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/text_render.h"
#include "present/window.h"
#include "vars/var_table.h"

namespace kavrel::present {

using kernel::kError;
using kernel::kStringBuffer;
using kernel::report_error;
using kernel::Task;

namespace {

// Where a line of width v goes for alignment a at x (page pixels).
int64_t Place(int32_t a, int64_t x, int64_t v, int32_t pageWidth) {
  switch (a) {
    case 0: return x;
    case 1: return x == -1 ? (pageWidth - v) / 2 : x - v / 2;
    case 2: return x < 0 ? pageWidth + x - v : x - v;
    default: return v;
  }
}

// Positions are summed in 64 bits and limited here, so an extreme coordinate stops at the end of
// the range instead of wrapping round.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The fonts an application brings: the font files in its folder (the
// current one, where its files are found, and the profile's), and the
// [fonts] section of its profile mapping face names to installed families
// or font files.  Once a task.
void PrepareFonts(Task* task) {
  if (task->fontsPrepared) return;
  // Set before the work starts, so the folders and face mappings are registered a single time for
  // the task, however often a font is chosen.
  task->fontsPrepared = true;
  platform::AddFontFolder(".");
  std::string profile = task->profilePath;
  if (!profile.empty()) {
    size_t slash = profile.find_last_of('/');
    if (slash != std::string::npos) platform::AddFontFolder(profile.substr(0, slash + 1));
    for (const auto& [name, target] : platform::ProfileSection("fonts", profile))
      platform::MapFontFace(name, target);
  }
}

}  // namespace

void CmdPrint(ParFile& par) {
  int32_t x = par.IntArgument();
  par.ExpectComma();
  int32_t y = par.IntArgument();
  par.ExpectComma();
  int32_t flags = par.IntBeforeString();
  char text[kStringBuffer];
  par.FormattedText(text, sizeof text);
  // Negative x values are positions from the right edge or the centring
  // mark, in page pixels; the others are converted with y.
  int32_t px = x, py = y;
  ScriptToPage(par.task(), px, py);
  // Scaling would change the meaning of a negative x: at 2 to 1 the centring mark -1 would become
  // -2, which Place no longer recognises.
  if (x < 0) px = x;
  Window& w = CurrentWindow(par.task());
  Page& page = *w.page;
  const platform::FontRef fontRef = TextFont(page);
  platform::Font& font = *fontRef;
  const TextSize size = MeasureText(font, text);
  // Bit 4 asks for the area to be saved and the rest selects the alignment, so flags 5 means
  // centred with the area saved.
  const int32_t align = flags & ~4;
  // This is the left edge of the widest line and serves the saved and changed areas. The drawing
  // loop places each line again by its own width.
  const int64_t left = Place(align, px, size.width, page.width);
  const bool smoothed = par.task()->smoothing;
  if (smoothed) {
    // Runs before any drawing. The margin of 5 matches the smoothing renderer, whose buffer starts
    // 5 pixels left of and above the text. The changed rectangle below spans the same area: from
    // left - 5, a width of size.width + 12 ends at left + size.width + 7.
    if (flags & 4) SaveArea(page, Clamp32(left - 5), py - 5, size.width + 12, size.height + 11);
    platform::Rect r{Clamp32(left - 5), Clamp32(int64_t{py} - 5), Clamp32(left + size.width + 7),
                     Clamp32(int64_t{py} + size.height + 6)};
    MarkChanged(page, &r, false);
  } else {
    if (flags & 4) SaveArea(page, Clamp32(left - 1), py, size.width + 2, size.height);
    platform::Rect r{Clamp32(left - 1), py, Clamp32(left + size.width + 2), Clamp32(int64_t{py} + size.height + 1)};
    MarkChanged(page, &r, false);
  }
  std::string_view all(text);
  int64_t lineY = py;
  // The same line step as in MeasureText, so the drawn lines fill the measured height. An empty
  // line between two newlines takes a step too.
  const int32_t step = font.Metrics().height + 1;
  size_t start = 0;
  while (true) {
    size_t end = all.find('\n', start);
    std::string_view line = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const int32_t width = font.Measure(line.data(), line.size());
    DrawTextLine(page, font, Clamp32(Place(align, px, width, page.width)), Clamp32(lineY), line, page.colour);
    if (end == std::string_view::npos) break;
    start = end + 1;
    lineY += step;
  }
  InvalidateDirty(w);
}

void CmdSdim(ParFile& par) {
  char text[kStringBuffer];
  par.StringArgument(text);
  par.ExpectArrow();
  int32_t* wOut = par.IntRef();
  int32_t* hOut = par.AcceptComma() ? par.IntRef() : nullptr;
  Window& w = CurrentWindow(par.task());
  TextSize size = MeasureText(*TextFont(*w.page), text);
  // The text is measured in page pixels, while scripts expect their own coordinates, the reverse
  // of what PRINT does with its position. The height includes one extra pixel a line, so two lines
  // of a font 16 high measure 34 before conversion.
  PageToScript(par.task(), size.width, size.height);
  kernel::StoreInt(wOut, size.width);
  if (hOut) kernel::StoreInt(hOut, size.height);
}

void CmdFontSet(ParFile& par) {
  char face[kStringBuffer];
  par.StringArgument(face);
  int32_t v[5];
  for (int i = 0; i < 5; ++i) {
    par.ExpectComma();
    v[i] = par.IntArgument();
  }
  ScriptToPage(par.task(), v[0], v[1]);
  Window& w = CurrentWindow(par.task());
  // Has to come before CreateFont, so that the application's own fonts and face mappings are known
  // when the face is looked up.
  PrepareFonts(par.task());
  platform::FontRequest request;
  request.face = std::string(face).substr(0, 32);
  request.width = v[0];
  request.height = v[1];
  // Weight steps: 0 gives 400, 1 gives 700 and 2 gives 1000. Larger steps stay at 1000 and
  // negative ones stop at 0. The product is taken in 64 bits because the script may pass any
  // integer.
  request.weight = static_cast<int32_t>(std::clamp<int64_t>(400 + int64_t{300} * v[2], 0, 1000));
  request.italic = v[3] != 0;
  request.underline = v[4] != 0;
  platform::FontRef font = platform::CreateFont(request);
  // A warning goes on with the next line (outside strict mode silently):
  // the page keeps its font then.
  if (!font) report_error(kernel::kWarning, "Unable to create font '%s'", request.face.c_str());
  else SetPageFont(*w.page, font);
}

void CmdFontSystem(ParFile& par) { SetPageFont(*CurrentWindow(par.task()).page, platform::SystemFont()); }
void CmdFontFixed(ParFile& par) { SetPageFont(*CurrentWindow(par.task()).page, platform::FixedFont()); }

void CmdFontAntialias(ParFile& par) {
  Task* task = par.task();
  double factor = 2;
  bool factorGiven = false;
  // The factor in parentheses is optional, and so is the comma after it. The numbers that follow
  // are collected first because their count decides what the command does.
  if (par.AcceptOpen()) {
    factor = std::clamp(par.FloatArgument(), 1.0, 2.0);
    par.ExpectClose();
    factorGiven = true;
    par.AcceptComma();
  }
  std::vector<int32_t> values;
  if (par.MoreArguments()) {
    values.push_back(par.IntArgument());
    while (par.AcceptComma()) values.push_back(par.IntArgument());
  }
  // Both outcomes start from an empty list, so shadows of an earlier call do not add up.
  task->shadows.clear();
  if (values.size() == 1) {
    // A single number switches smoothing off, whatever its value.
    task->smoothing = false;
    task->fontScale = 2;
    return;
  }
  task->smoothing = true;
  task->fontScale = factorGiven ? factor : 2;
  // Each shadow takes three numbers: x offset, y offset and colour. An incomplete group at the end
  // is ignored, so seven numbers give two shadows. No numbers at all switch smoothing on without
  // shadows. The renderer draws the list backwards, which puts the first shadow above the later
  // ones.
  for (size_t i = 0; i + 2 < values.size(); i += 3)
    task->shadows.push_back({values[i], values[i + 1], static_cast<uint32_t>(values[i + 2]) & 0xFFFFFF});
}

namespace {

// Page 0 stands in when no argument is left or a string comes next; the string is not consumed.
int32_t OptionalPage(ParFile& par) { return par.MoreArguments() && par.StringNext() == 0 ? par.IntArgument() : 0; }

}  // namespace

void CmdFontCreate(ParFile& par) {
  Window& w = PageWindow(par, "FONT CREATE", OptionalPage(par));
  const int slot = w.page->paletteSlot;
  // An existing table is kept as it is, so building a new one for the slot takes a FONT DELETE
  // first.
  if (slot < 0 || !BlendTable(slot).empty()) return;
  SetBlendTable(slot, imaging::BuildBlendTable(PaletteColours(slot)));
}

void CmdFontDelete(ParFile& par) {
  Window& w = PageWindow(par, "FONT DELETE", OptionalPage(par));
  // Without a table smoothed text falls back to plain drawing, with each shadow at half its
  // offset.
  SetBlendTable(w.page->paletteSlot, {});
}

void CmdFontLoad(ParFile& par) {
  int32_t n = par.IntBeforeString();
  char file[kStringBuffer];
  par.StringArgument(file);
  int32_t* ok = par.AcceptArrow() ? par.IntRef() : nullptr;
  Window& w = PageWindow(par, "FONT LOAD", n);
  const int slot = w.page->paletteSlot;
  // The old table goes before the file is read, so after a failed load the slot has none and text
  // is drawn plainly.
  SetBlendTable(slot, {});
  std::vector<uint8_t> table;
  if (base::DataFile data = base::LoadDataFile(file, 0))
    table = imaging::BlendTableFromBytes({static_cast<const uint8_t*>(data.data.get()), data.length});
  // Success needs both usable file contents and a slot that accepts the table. The script learns
  // of a failure through the optional result, 1 or 0.
  const bool loaded = !table.empty() && SetBlendTable(slot, std::move(table));
  if (ok) kernel::StoreInt(ok, loaded ? 1 : 0);
}

void CmdFontSave(ParFile& par) {
  int32_t n = par.IntBeforeString();
  char file[kStringBuffer];
  par.StringArgument(file);
  Window& w = PageWindow(par, "FONT SAVE", n);
  std::span<const uint8_t> table = BlendTable(w.page->paletteSlot);
  // The same size test as in the renderer: without a full table the command ends quietly and
  // leaves the file alone.
  if (table.size() < imaging::kBlendTableSize) return;
  std::vector<uint8_t> copy(table.begin(), table.end());
  if (!base::ReplaceFile(platform::ResolvePath(file), copy.data(), copy.size()))
    report_error(kError, "%s: unable to create file", file);
}

}  // namespace kavrel::present
