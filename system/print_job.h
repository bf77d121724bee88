// A task's print job: the printer context, the printable area in
// millimetres with its logical coordinate system, the colour and font, and
// the pending text box; the page mapping from logical units to the
// printer's pixels and the drawing of the print commands in logical units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fonts.h"
#include "platform/printing.h"

namespace kavrel::system {

inline constexpr size_t kPrintTextSize = 10240;

// The area on the page and the logical size mapped onto it.
struct PrintArea {
  int32_t left = 0, top = 0, width = 0, height = 0;  // millimetres
  int32_t logicalWidth = 0, logicalHeight = 0;
};

struct PrintJob {
  std::unique_ptr<platform::PrinterContext> printer;
  uint32_t colour = 0;  // COLORREF; palette-relative colours keep their 0x02 byte
  // The font as the script asked for it, in logical units, and as made for
  // the printer's pixels.
  platform::FontRequest fontRequest;
  platform::FontRef font;
  std::string text;  // pending text of the text box, at most kPrintTextSize
  bool hasTextBox = false;
  int32_t textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;  // logical, inclusive
  char textAlignment = 'L';  // 'L', 'C', 'R'
  PrintArea area;
  std::string documentName;

  // The page mapping (origin and extent in device pixels).
  int32_t originX = 0, originY = 0, extentX = 0, extentY = 0;
};

// Opens a job on the context: starts the document "Kavrel N" (N the
// milliseconds given) and the first page, applies the mapping.  Null when
// the document cannot be started (the context is deleted then).
std::unique_ptr<PrintJob> StartPrintJob(std::unique_ptr<platform::PrinterContext> printer, const PrintArea& area,
                                        uint32_t milliseconds);
// Ends the page and the document and delivers it; false when delivering
// failed (the printer's error() says why).
bool EndPrintJob(PrintJob& job);

// Applies the page mapping of the area for the page being started.
void ApplyPageMapping(PrintJob& job);
// Draws the pending text box, ends the page and starts the next one.
void NextPage(PrintJob& job);

// Logical to device pixels.
int64_t DeviceX(const PrintJob& job, int64_t x);
int64_t DeviceY(const PrintJob& job, int64_t y);
// Device lengths to logical ones.
int32_t LogicalWidth(const PrintJob& job, int64_t pixels);
int32_t LogicalHeight(const PrintJob& job, int64_t pixels);

// The classic mode number of a script's rop: 1..16 as they are, 0 copy,
// -1 invert, -2 black, -3 white, -4 exclusive or, anything else copy.
platform::PenMode PenModeOf(int32_t rop);

void PrintLine(PrintJob& job, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rop);
void PrintRect(PrintJob& job, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rop, bool filled);

// Makes the font (sizes in logical units) the job's; false when it cannot
// be made (the job keeps its font).
bool SetPrintFont(PrintJob& job, const platform::FontRequest& request);

// PRINTER PRINT: the text line by line from (x, y) with the alignment.
void PrintText(PrintJob& job, int32_t x, int32_t y, int32_t alignment, std::string_view text);

// The text box: starts one (after drawing the pending one), appends text
// (dropped beyond kPrintTextSize) and draws the pending text word-wrapped
// into the box.
void StartPrintTextBox(PrintJob& job, char alignment, int32_t x, int32_t y, int32_t width);
void AppendPrintText(PrintJob& job, std::string_view text);
void FlushPrintText(PrintJob& job);

// PRINTER COPY: an 8-bit picture with its colours (COLORREF), the source
// rectangle of it stretched into the logical rectangle.  Parts of the
// source outside the picture are left out, with the destination shrunk to
// match.
void PrintPicture(PrintJob& job, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                  const uint32_t* colours, size_t colourCount, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh);

}  // namespace kavrel::system
