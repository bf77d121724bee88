// A task's print job: the page mapping of the printable area, drawing in
// logical units, text lines and the word-wrapped text box.
#include "system/print_job.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kavrel::system {

namespace {

// Rounded a * b / c in 64 bits (c nonzero).
int64_t Scale(int64_t a, int64_t b, int64_t c) {
  // Halves round away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3. A negative c moves its
  // sign to a, so the recursion goes one level deep.
  const int64_t p = a * b;
  if (c < 0) return Scale(-a, b, -c);
  return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

// Values beyond 32 bits stop at the limit instead of wrapping to the other side of the page.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Both corners are mapped, not the size, so rectangles that touch in logical units share the same
// device edge. The swaps put the edges in order when a size or an extent is negative.
platform::Rect DeviceRect(const PrintJob& job, int64_t x, int64_t y, int64_t w, int64_t h) {
  int64_t l = DeviceX(job, x), t = DeviceY(job, y), r = DeviceX(job, x + w), b = DeviceY(job, y + h);
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return {Clamp32(l), Clamp32(t), Clamp32(r), Clamp32(b)};
}

// The system font as the printer has it: the screen's 16-pixel cell at the
// size it has on a 96-dot screen.
platform::FontRequest SystemFontRequest() {
  // Multiplying before dividing keeps the fraction: at 600 dots the height is 9600 / 96 = 100,
  // where 600 / 96 first would give 96.
  return {"System", 0, 16 * platform::kPrinterDpi / 96, 700, false, false};
}

}  // namespace

// With origin 100, extent 2000 and logical width 500, x = 50 maps to 100 + 200 = 300. Without a
// logical width one unit is one pixel, which also avoids dividing by zero.
int64_t DeviceX(const PrintJob& job, int64_t x) {
  if (job.area.logicalWidth == 0) return job.originX + x;
  return job.originX + Scale(x, job.extentX, job.area.logicalWidth);
}

int64_t DeviceY(const PrintJob& job, int64_t y) {
  if (job.area.logicalHeight == 0) return job.originY + y;
  return job.originY + Scale(y, job.extentY, job.area.logicalHeight);
}

// Converts a length, so the origin plays no part: with extent 2000 and logical width 500, 200
// pixels are 50 units. A zero on either side leaves the length unscaled.
int32_t LogicalWidth(const PrintJob& job, int64_t pixels) {
  if (job.extentX == 0 || job.area.logicalWidth == 0) return Clamp32(pixels);
  return Clamp32(Scale(pixels, job.area.logicalWidth, job.extentX));
}

int32_t LogicalHeight(const PrintJob& job, int64_t pixels) {
  if (job.extentY == 0 || job.area.logicalHeight == 0) return Clamp32(pixels);
  return Clamp32(Scale(pixels, job.area.logicalHeight, job.extentY));
}

void ApplyPageMapping(PrintJob& job) {
  const platform::PrinterPage& p = job.printer->Page();
  // A page that reports no size in millimetres counts as 1 mm, which keeps the divisions below
  // from dividing by zero.
  const int64_t mmX = std::max(1, p.widthMm), mmY = std::max(1, p.heightMm);
  // Integer arithmetic, truncating, as the mapping has always been figured.
  job.originX = Clamp32(int64_t{p.widthPixels} * job.area.left / mmX);
  // For 3508 pixels on 297 mm, a top of 10 mm gives 35080 / 297, cut to 118.
  job.originY = Clamp32(int64_t{p.heightPixels} * job.area.top / mmY);
  job.extentX = Clamp32(int64_t{p.widthPixels} * job.area.width / mmX);
  job.extentY = Clamp32(int64_t{p.heightPixels} * job.area.height / mmY);
  platform::Rect clip{job.originX, job.originY, Clamp32(int64_t{job.originX} + job.extentX),
                      Clamp32(int64_t{job.originY} + job.extentY)};
  // A negative area size gives a negative extent. Only the clip is put in order; the extent keeps
  // its sign for the mapping.
  if (clip.right < clip.left) std::swap(clip.left, clip.right);
  if (clip.bottom < clip.top) std::swap(clip.top, clip.bottom);
  job.printer->SetClip(clip);
}

std::unique_ptr<PrintJob> StartPrintJob(std::unique_ptr<platform::PrinterContext> printer, const PrintArea& area,
                                        uint32_t milliseconds) {
  if (!printer) return nullptr;
  char name[32];
  std::snprintf(name, sizeof name, "Kavrel %u", milliseconds);
  // The function owns the context, so returning here destroys it.
  if (!printer->StartDocument(name)) return nullptr;
  auto job = std::make_unique<PrintJob>();
  job->printer = std::move(printer);
  job->area = area;
  job->documentName = name;
  // Gives the job a font before any SetPrintFont. Its size is already in device pixels, so it is
  // not recorded in fontRequest, which holds logical sizes.
  job->font = platform::CreateFont(SystemFontRequest());
  job->printer->StartPage();
  // Needs the printer and area set above, and follows StartPage here as it does in NextPage.
  ApplyPageMapping(*job);
  return job;
}

bool EndPrintJob(PrintJob& job) {
  // The pending text box must be drawn while its page is still open.
  FlushPrintText(job);
  job.printer->EndPage();
  return job.printer->EndDocument();
}

// The mapping and clip are set again for the new page, while the colour and font carry over from
// the job.
void NextPage(PrintJob& job) {
  FlushPrintText(job);
  job.printer->EndPage();
  job.printer->StartPage();
  ApplyPageMapping(job);
}

platform::PenMode PenModeOf(int32_t rop) {
  // Numbers in the range of the GDI pen modes pass unchanged. 0 is outside it and ends in the
  // default, 13.
  if (rop >= 1 && rop <= 16) return rop;
  switch (rop) {
    case -1: return 6;
    case -2: return 1;
    case -3: return 16;
    case -4: return 7;
    default: return 13;
  }
}

void PrintLine(PrintJob& job, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rop) {
  job.printer->DrawLine(Clamp32(DeviceX(job, x1)), Clamp32(DeviceY(job, y1)), Clamp32(DeviceX(job, x2)),
                        Clamp32(DeviceY(job, y2)), job.colour, PenModeOf(rop));
}

void PrintRect(PrintJob& job, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rop, bool filled) {
  const platform::Rect r = DeviceRect(job, x, y, w, h);
  if (filled) job.printer->FillRect(r, job.colour, PenModeOf(rop));
  else job.printer->FrameRect(r, job.colour, PenModeOf(rop));
}

bool SetPrintFont(PrintJob& job, const platform::FontRequest& request) {
  // The copy is scaled for the printer while the request stays in logical units, to be stored
  // beside the font.
  platform::FontRequest device = request;
  // Font sizes are logical units: heights go with the vertical scale,
  // widths with the horizontal one.
  if (job.area.logicalHeight != 0) device.height = Clamp32(Scale(request.height, job.extentY, job.area.logicalHeight));
  if (job.area.logicalWidth != 0) device.width = Clamp32(Scale(request.width, job.extentX, job.area.logicalWidth));
  // A small height may round to 0: 1 unit at 1000 pixels to 4000 units does. It then becomes one
  // pixel with the sign of the request.
  if (request.height != 0 && device.height == 0) device.height = request.height < 0 ? -1 : 1;
  platform::FontRef font = platform::CreateFont(device);
  // Font and request are replaced only after this check, so they still belong together when it
  // fails.
  if (!font) return false;
  job.font = std::move(font);
  job.fontRequest = request;
  return true;
}

namespace {

// Where a line of width w starts for the alignment.
int64_t LineStart(const PrintJob& job, int32_t alignment, int32_t x, int32_t w) {
  // With a logical width of 1000 and a line of 200, centring gives 400 for x = -1 and also for x =
  // 500. Right alignment gives 700 for x = 900, while a negative x counts from the right edge: -1
  // gives 799.
  switch (alignment) {
    case 0: return x;
    case 1: return x == -1 ? (int64_t{job.area.logicalWidth} - w) / 2 : int64_t{x} - w / 2;
    case 2: return x < 0 ? int64_t{x} + job.area.logicalWidth - w : int64_t{x} - w;
    default: return w;  // as it always has been: the width itself
  }
}

}  // namespace

void PrintText(PrintJob& job, int32_t x, int32_t y, int32_t alignment, std::string_view text) {
  if (!job.font) return;
  platform::Font& font = *job.font;
  // Bit 4 does not take part in the choice, so 5 aligns like 1.
  const int32_t align = alignment & ~4;
  // The font is measured in device pixels, so its height is converted back: 50 pixels at extent
  // 2000 and logical height 500 round to 13 units, and the step is 14.
  const int32_t step = LogicalHeight(job, font.Metrics().height) + 1;
  int64_t lineY = y;
  size_t start = 0;
  while (true) {
    // Text after the last line feed is a line too, even when empty, so the loop runs at least
    // once.
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const int32_t width = LogicalWidth(job, font.Measure(line.data(), line.size()));
    const int64_t lineX = LineStart(job, align, x, width);
    job.printer->DrawText(Clamp32(DeviceX(job, lineX)), Clamp32(DeviceY(job, lineY)), font, std::string(line),
                          job.colour);
    if (end == std::string_view::npos) break;
    start = end + 1;
    lineY += step;
  }
}

void StartPrintTextBox(PrintJob& job, char alignment, int32_t x, int32_t y, int32_t width) {
  // Pending text belongs to the previous box and must be drawn before its position is overwritten.
  FlushPrintText(job);
  job.hasTextBox = true;
  job.textLeft = x;
  job.textTop = y;
  // The right edge is inclusive: x = 10 and width 100 give 109. FlushPrintText adds the 1 again.
  job.textRight = Clamp32(int64_t{x} + width - 1);
  // The caller gives no height, so the box reaches down to this logical coordinate.
  job.textBottom = 32767;
  job.textAlignment = alignment == 'R' || alignment == 'C' ? alignment : 'L';
}

void AppendPrintText(PrintJob& job, std::string_view text) {
  // The subtraction is unsigned and relies on the pending text never exceeding the limit. With
  // 10000 characters pending, 240 fit, and a piece of 300 loses its last 60.
  const size_t room = kPrintTextSize - job.text.size();
  job.text.append(text.substr(0, std::min(room, text.size())));
}

void FlushPrintText(PrintJob& job) {
  std::string text = std::move(job.text);
  // A moved-from string has no specified content, so it is cleared explicitly.
  job.text.clear();
  const bool box = job.hasTextBox;
  // The flag is dropped before the early return: one flush ends the box, and text appended without
  // a new box is discarded at the next flush.
  job.hasTextBox = false;
  if (!box || text.empty() || !job.font) return;
  platform::Font& font = *job.font;
  // The box in device pixels; lines are laid out there.
  const int64_t left = DeviceX(job, job.textLeft), right = DeviceX(job, int64_t{job.textRight} + 1);
  const int64_t top = DeviceY(job, job.textTop), bottom = DeviceY(job, int64_t{job.textBottom} + 1);
  const int64_t boxWidth = std::max<int64_t>(0, right - left);
  const int32_t lineHeight = font.Metrics().height;
  int64_t y = top;
  auto draw = [&](std::string_view line) {
    const int64_t w = font.Measure(line.data(), line.size());
    int64_t x = left;
    if (job.textAlignment == 'R') x = right - w;
    else if (job.textAlignment == 'C') x = left + (boxWidth - w) / 2;
    // Only the top of the line is compared with the bottom edge, so a line that starts inside is
    // drawn whole. y advances even for lines that are not drawn.
    if (y < bottom) job.printer->DrawText(Clamp32(x), Clamp32(y), font, std::string(line), job.colour);
    y += lineHeight;
  };
  // Paragraphs end at line feeds (CR LF counts as one); within one, words
  // go on a line while they fit, and a word wider than the box stands on
  // a line of its own.
  size_t start = 0;
  // The end position itself is allowed, so text ending in a line feed yields one more, empty
  // paragraph.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view paragraph(text.data() + start, end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    std::string line;
    size_t p = 0;
    bool drewAny = false;
    while (p < paragraph.size()) {
      size_t q = paragraph.find(' ', p);
      if (q == std::string_view::npos) q = paragraph.size();
      std::string_view word = paragraph.substr(p, q - p);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // With 10-pixel characters and a box of 100, "PRINT THIS" fits exactly and stays; adding
      // "TEXT" makes 150, so the line is drawn and "TEXT" starts the next one.
      if (!line.empty() && font.Measure(candidate.data(), candidate.size()) > boxWidth) {
        draw(line);
        drewAny = true;
        line = std::string(word);
      } else {
        line = std::move(candidate);
      }
      // Steps over the space. Two spaces in a row give an empty word, which keeps the extra space
      // inside a line but not at its start.
      p = q + 1;
    }
    // An empty paragraph still draws one empty line, so that y moves on. After a wrap, nothing is
    // added for an empty rest.
    if (!line.empty() || !drewAny) draw(line);
    if (end >= text.size()) break;
    start = end + 1;
  }
}

void PrintPicture(PrintJob& job, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                  const uint32_t* colours, size_t colourCount, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  // sw and sh are divisors in the scaling below, so they must be positive.
  if (!pixels || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  // The part of the source inside the picture, and the part of the
  // destination it covers.
  const int64_t l = std::max<int64_t>(sx, 0), t = std::max<int64_t>(sy, 0);
  const int64_t r = std::min<int64_t>(int64_t{sx} + sw, width), b = std::min<int64_t>(int64_t{sy} + sh, height);
  if (r <= l || b <= t) return;
  // The destination shrinks in proportion: for sx = -10, sw = 100, a picture 50 wide, x = 0 and w
  // = 200, the source columns 0 to 50 land on 20 to 120.
  const int64_t dx = int64_t{x} + Scale(l - sx, w, sw), dy = int64_t{y} + Scale(t - sy, h, sh);
  const int64_t dr = int64_t{x} + Scale(r - sx, w, sw), db = int64_t{y} + Scale(b - sy, h, sh);
  const int32_t cw = static_cast<int32_t>(r - l), ch = static_cast<int32_t>(b - t);
  std::vector<uint8_t> rgb(static_cast<size_t>(cw) * 3 * static_cast<size_t>(ch));
  for (int32_t row = 0; row < ch; ++row) {
    // Rows are pitch bytes apart, which may be more than the width, while the output rows are
    // packed without padding.
    const uint8_t* in = pixels + (t + row) * static_cast<int64_t>(pitch) + l;
    uint8_t* out = rgb.data() + static_cast<size_t>(row) * cw * 3;
    for (int32_t col = 0; col < cw; ++col) {
      // An index without a colour entry becomes black instead of reading past the table.
      const uint32_t c = in[col] < colourCount ? colours[in[col]] : 0;
      out[3 * col] = static_cast<uint8_t>(c >> 16);  // blue
      out[3 * col + 1] = static_cast<uint8_t>(c >> 8);
      out[3 * col + 2] = static_cast<uint8_t>(c);
    }
  }
  // The corners are not put in order as in DeviceRect, so a negative width or height reaches
  // DrawPicture as a reversed rectangle.
  platform::Rect dest{Clamp32(DeviceX(job, dx)), Clamp32(DeviceY(job, dy)), Clamp32(DeviceX(job, dr)),
                      Clamp32(DeviceY(job, db))};
  job.printer->DrawPicture(rgb.data(), cw, ch, cw * 3, dest);
}

}  // namespace kavrel::system
