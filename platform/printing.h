// Printing: printer contexts of the default printer, page by page, with the
// drawing the print commands need (lines, rectangles, text in a Font,
// pictures), in device pixels of the printer.
//
// Printers.  A print job is a PDF document drawn with cairo.  Where it goes
// depends on the printer the settings name (PrintSettings, read once from
// the environment unless set):
//   ""          automatic (the default): the default CUPS destination when
//               the spooler (print_spooler.h) has one, else "pdf".
//   "pdf"       a file "Kavrel N.pdf" (N the document's number) in the print
//               folder.
//   "cups", "cups:NAME"  the default CUPS destination, or the one named: the
//               document is handed to it when it ends.  No printer when the
//               destination does not exist.  A build without libcups has no
//               spooler: these print to PDF files like "pdf" and say so in
//               the debug output, once.
//   "none"      no printer at all: OpenPrinter returns null.
// Any other name prints to PDF files.
// The paper is the one the settings name; else, on a CUPS destination that
// reports its media, that media's size (PaperFromMedia); else the locale's
// (PaperForLocale): A4, or Letter where the locale's territory uses Letter.
//
// Device.  A page is kPrinterDpi dots per inch; the sizes in millimetres are
// the page's whole millimetres (as HORZSIZE and VERTSIZE report them).  All
// drawing is clipped to the clip rectangle (initially the page).
//
// Contract: call on the task's thread.  Nothing is visible anywhere until
// EndDocument: only then is the PDF written, as a whole (beside its final
// name and renamed over it) or not at all.  A document that is not ended is
// thrown away when its context is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/window_types.h"

namespace kavrel::platform {

inline constexpr int32_t kPrinterDpi = 300;

// 0 the printer's own orientation (portrait), 1 portrait, 2 landscape.
enum class PrintOrientation : int32_t { kUnchanged = 0, kPortrait = 1, kLandscape = 2 };

struct PaperSize {
  const char* name;  // "A4", "Letter"
  double widthMm, heightMm;  // portrait
};
inline constexpr PaperSize kPaperA4{"A4", 210.0, 297.0};
inline constexpr PaperSize kPaperLetter{"Letter", 215.9, 279.4};

// The default paper of a locale name as LC_PAPER or LANG spell it
// ("en_US.UTF-8", "fr_CA", "de_DE@euro"): Letter for the territories that
// use it (US, CA, MX, PH, CL, CO, VE, PR, GT, CR, SV, NI, PA, DO, BZ), A4
// for every other one and for names without a territory ("C", "POSIX").
PaperSize PaperForLocale(const std::string& locale);

// The paper of a media name as a spooler reports it: a PWG self-describing
// name ("iso_a4_210x297mm", "na_letter_8.5x11in", "om_photo_100x150mm"),
// a classic name ("A4", "Letter", "Legal", any case) or a custom size
// ("Custom.4x6in", "Custom.100x150mm", "Custom.288x432" in points), and
// possibly a media type and source after commas ("A4,Plain").  The sizes of
// the known papers carry their names; any other size is "Custom".  Nullopt
// for a name without a size, or a size outside 10 mm..10 m.
std::optional<PaperSize> PaperFromMedia(const std::string& media);

struct PrintSettings {
  std::string printer;          // see above; empty: automatic
  std::string folder = ".";     // where "pdf" writes its files
  std::string paper;            // "A4", "Letter", or empty: from the locale
};
// The settings in force.  Until SetPrintSettings is called they come from
// the environment: KAVREL_PRINTER, KAVREL_PRINT_FOLDER, KAVREL_PAPER (each
// optional), the locale from LC_ALL, LC_PAPER, LANG in that order.
PrintSettings CurrentPrintSettings();
void SetPrintSettings(const PrintSettings& settings);
// Forgets set settings, the record of written jobs, a stand-in spooler and
// that the debug output said there is no CUPS (tests).
void ResetPrinting();

// What a printer context reports about its page (GetDeviceCaps's HORZSIZE,
// VERTSIZE, HORZRES, VERTRES).
struct PrinterPage {
  int32_t widthMm = 0, heightMm = 0;
  int32_t widthPixels = 0, heightPixels = 0;
};

// One of the classic pen mixing modes (1..16, R2_BLACK..R2_WHITE).  On paper
// the page is white and ink is opaque, so the modes become PDF blend modes:
// copy, black, white and the "not pen" modes draw their colour; exclusive
// or and invert draw with the difference blend (ink over white shows the
// colour, over ink the difference); "and" modes multiply, "or" modes
// lighten, and "no operation" (11) draws nothing.
using PenMode = int32_t;

class PrinterContext {
 public:
  ~PrinterContext();
  PrinterContext(const PrinterContext&) = delete;
  PrinterContext& operator=(const PrinterContext&) = delete;

  const PrinterPage& Page() const { return page_; }
  // The printer's name ("pdf", "cups:NAME" with the destination's name).
  const std::string& PrinterName() const { return printer_; }
  // False for an information context: it reports its page but cannot print.
  bool CanPrint() const { return canPrint_; }

  // Starts the document (its title, e.g. "Kavrel 1234").  False when it
  // cannot be printed: an information context, a document already started,
  // or (pdf) a print folder that does not exist or cannot be written.
  bool StartDocument(const std::string& title);
  // Starts a page (the clip becomes the whole page) / ends it.  False
  // outside a document.
  bool StartPage();
  bool EndPage();
  // Ends the document and delivers it (see above).  False when it could not
  // be delivered: the file could not be written or the CUPS destination
  // refused it or disappeared; error() then says why.  Nothing is left
  // half-written.
  bool EndDocument();
  // Throws the document away.
  void AbortDocument();
  // Why the last StartDocument or EndDocument failed ("" when it did not).
  const std::string& error() const { return error_; }
  // Where the last ended document went (the PDF's path, or the CUPS
  // destination and job number).
  const std::string& delivered() const { return delivered_; }

  // Drawing, in device pixels, inside the clip; nothing outside a page.
  // colour is a COLORREF (0x00BBGGRR).
  void SetClip(const Rect& clip);
  // A one-pixel line from (x1, y1) to (x2, y2), the end point excluded.
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, PenMode mode);
  // The rectangle's one-pixel outline, inside it.
  void FrameRect(const Rect& r, uint32_t colour, PenMode mode);
  void FillRect(const Rect& r, uint32_t colour, PenMode mode);
  // One line of text with the top of its cell at (x, y), each character at
  // the advance font.Advance gives it (so it is as wide as font.Measure
  // says), as real text that PDF readers can search and copy; underlined
  // when the font is.
  void DrawText(int32_t x, int32_t y, Font& font, const std::string& text, uint32_t colour);
  // A picture of width by height pixels, rows top-down pitch bytes apart,
  // 3 bytes a pixel in the order blue, green, red, stretched into the
  // destination rectangle.
  void DrawPicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, const Rect& destination);

  struct Document;  // the cairo side (printing.cpp)

 private:
  friend std::unique_ptr<PrinterContext> OpenPrinter(PrintOrientation, bool);
  PrinterContext() = default;
  // Hands the finished PDF to the CUPS destination (EndDocument).
  bool Spool(const std::vector<unsigned char>& pdf);
  PrinterPage page_;
  PaperSize paper_ = kPaperA4;
  bool landscape_ = false;
  bool canPrint_ = false;
  std::string printer_, folder_, title_, error_, delivered_;
  std::string destination_;  // the CUPS destination; empty for PDF files
  std::string media_;        // the media option the job asks the destination for
  std::unique_ptr<Document> document_;
};

// A context of the default printer in the orientation, or null when there is
// no printer.  informationOnly: a context that only reports its page.
std::unique_ptr<PrinterContext> OpenPrinter(PrintOrientation orientation, bool informationOnly);

// The print dialog: headless and without a desktop dialog it is answered
// with the default printer at once (copies and collation are the
// printer's); null when there is no printer.  The owner window is not used
// yet.
std::unique_ptr<PrinterContext> ShowPrintDialog(Handle owner);

// Every document delivered since the last reset, oldest first (the latest
// 1000 are kept): where it went.
std::vector<std::string> DeliveredPrintJobs();

// Printer contexts handed out through the C interface (GetPrinterDC and
// GetPrinterIC): a nonzero handle each, in a range of their own
// (kPrinterHandleBase and up) that the surface handles never reach.
inline constexpr uint32_t kPrinterHandleBase = 0x7F000000;
uint32_t AddPrinterHandle(std::unique_ptr<PrinterContext> context);
PrinterContext* PrinterFromHandle(uint32_t handle);
// Deletes the context of a printer handle (its open document is thrown
// away); false for any other value.
bool DeletePrinterHandle(uint32_t handle);

}  // namespace kavrel::platform
