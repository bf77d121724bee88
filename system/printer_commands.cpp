// The PRINTER commands: one print job per task on the default printer (or
// the one the print dialog gives), drawing in the logical units of its
// printable area.  Every drawing command does nothing without an open job,
// and the task's event lock is held while a printing command runs.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/command_support.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "platform/printing.h"
#include "present/dialog_support.h"
#include "present/palette_manager.h"
#include "present/window.h"
#include "system/print_job.h"
#include "system/system_area.h"
#include "system/system_commands.h"
#include "vars/array.h"

namespace kavrel::system {

using kernel::kError;
using kernel::kStringBuffer;
using kernel::kWarning;
using kernel::report_error;

namespace {

// Keeps a task's print job in its printJob field, a raw pointer that owns the job from PRINTER
// OPEN until PRINTER CLOSE, another OPEN or the release at shut-down. The drawing handlers parse
// their whole argument list first and look up the job last, so a statement is read to its end and
// its argument errors are raised even when nothing is open. They then pass the numbers on to the
// print job functions. PRINTER SIZE stands apart: it opens a printer of its own just to measure
// the page and leaves the task's job alone.
PrintJob* JobOf(ParFile& par) { return par.task()->printJob; }

// An optional ", rop" at the end of a drawing command (0: copy).
int32_t OptionalRop(ParFile& par) { return par.AcceptComma() ? par.IntArgument() : 0; }

// n integer arguments separated by commas.
template <size_t N>
void IntArguments(ParFile& par, int32_t (&v)[N]) {
  // The caller's array size sets how many arguments are read. No comma is taken after the last
  // one, so the caller can still test for an optional argument such as the rop.
  for (size_t i = 0; i < N; ++i) {
    if (i) par.ExpectComma();
    v[i] = par.IntArgument();
  }
}

// Modes other than 1 and 2 leave the orientation as it is. Negative modes do not get here: OPEN
// sends them to the dialog and SIZE turns them into 0.
platform::PrintOrientation OrientationOf(int32_t mode) {
  return mode == 1 ? platform::PrintOrientation::kPortrait
         : mode == 2 ? platform::PrintOrientation::kLandscape
                     : platform::PrintOrientation::kUnchanged;
}


}  // namespace

// Reads six integers for the area and an optional mode: 1 portrait, 2 landscape, negative for the
// print dialog, anything else the printer's present orientation. The result is 1 only when both a
// printer and a job were obtained.
void CmdPrinterOpen(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[6];
  IntArguments(par, v);
  // The mode follows a second comma: "..., 2570,, 1".  The first one may be
  // left out when no mode follows.
  int32_t mode = par.AcceptComma() && par.AcceptComma() ? par.IntArgument() : 0;
  if (mode > 2) mode = 0;
  // The old job is ended before the new printer is opened, so a task does not hold two jobs, and
  // an OPEN that fails leaves it with none.
  ReleasePrintJob(par.task());
  std::unique_ptr<platform::PrinterContext> printer =
      mode < 0 ? platform::ShowPrintDialog(present::GetWindowHandle(par.task(), 1))
               : platform::OpenPrinter(OrientationOf(mode), false);
  // Noted before the move below, which leaves printer null whether or not one was found.
  const bool obtained = printer != nullptr;
  PrintArea area{v[0], v[1], v[2], v[3], v[4], v[5]};
  std::unique_ptr<PrintJob> job = StartPrintJob(std::move(printer), area, platform::TickCount());
  // From here the task owns the job through a raw pointer; CmdPrinterClose and ReleasePrintJob
  // wrap it in a unique_ptr again to free it.
  par.task()->printJob = job.release();
  // A printer whose document could not be started is no printer to the
  // script: its drawing would go nowhere.
  kernel::StoreResultIfAsked(par, obtained && par.task()->printJob ? 1 : 0);
}

void CmdPrinterClose(ParFile& par) {
  present::EventLockScope lock(par.task());
  PrintJob* job = JobOf(par);
  if (!job) return;
  std::unique_ptr<PrintJob> owned(job);
  // The task forgets the job before it is ended, so an error raised below cannot leave a pointer
  // to a freed job. The local owner keeps the document name and the printer's error text alive for
  // the message.
  par.task()->printJob = nullptr;
  if (!EndPrintJob(*owned))
    report_error(kError, "Unable to print '%s': %s", owned->documentName.c_str(), owned->printer->error().c_str());
}

void CmdPrinterPage(ParFile& par) {
  present::EventLockScope lock(par.task());
  if (PrintJob* job = JobOf(par)) NextPage(*job);
}

// Takes either three components or one packed number and stores both with red in the lowest byte.
// The colour stays in the job for later drawing.
void CmdPrinterColor(ParFile& par) {
  const int32_t first = par.IntArgument();
  uint32_t colour;
  if (par.AcceptComma()) {
    const int32_t green = par.IntArgument();
    par.ExpectComma();
    const int32_t blue = par.IntArgument();
    // Each component is cut to its low byte, so 256 counts as 0 and -1 as 255. 255, 128, 0 gives
    // 0x020080FF; the top byte 2 is set in this form only.
    colour = 0x02000000u + ((static_cast<uint32_t>(blue) & 0xFF) << 16) + ((static_cast<uint32_t>(green) & 0xFF) << 8) +
             (static_cast<uint32_t>(first) & 0xFF);
  } else {
    // 0xRRGGBB with red and blue swapped.
    const uint32_t rgb = static_cast<uint32_t>(first);
    // 0xFF8000 becomes 0x0080FF: red moves to the low byte, green stays, blue moves up, and bits
    // above the 24 are dropped.
    colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  }
  if (PrintJob* job = JobOf(par)) job->colour = colour;
}

void CmdPrinterFont(ParFile& par) {
  present::EventLockScope lock(par.task());
  char face[kStringBuffer];
  par.StringArgument(face);
  int32_t v[5];
  par.ExpectComma();
  IntArguments(par, v);
  PrintJob* job = JobOf(par);
  if (!job) return;
  platform::FontRequest request;
  // The request takes at most 32 characters of the name, while the warning below shows the name as
  // it was given.
  request.face = std::string(face).substr(0, 32);
  request.width = v[0];
  request.height = v[1];
  // The script's weight is a step, not a font weight: 0 gives 400 and 1 gives 700.
  request.weight = v[2] * 300 + 400;
  request.italic = v[3] != 0;
  request.underline = v[4] != 0;
  if (!SetPrintFont(*job, request)) report_error(kWarning, "Unable to create font '%s'", face);
}

void CmdPrinterLine(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[4];
  IntArguments(par, v);
  const int32_t rop = OptionalRop(par);
  if (PrintJob* job = JobOf(par)) PrintLine(*job, v[0], v[1], v[2], v[3], rop);
}

void CmdPrinterRect(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[4];
  IntArguments(par, v);
  const int32_t rop = OptionalRop(par);
  // The last argument is all that separates RECT from BOX, which passes true.
  if (PrintJob* job = JobOf(par)) PrintRect(*job, v[0], v[1], v[2], v[3], rop, false);
}

void CmdPrinterBox(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[4];
  IntArguments(par, v);
  const int32_t rop = OptionalRop(par);
  if (PrintJob* job = JobOf(par)) PrintRect(*job, v[0], v[1], v[2], v[3], rop, true);
}

void CmdPrinterPlot(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[2];
  IntArguments(par, v);
  const int32_t rop = OptionalRop(par);
  // A point is drawn as a BOX with an extent of 1 by 1 logical units.
  if (PrintJob* job = JobOf(par)) PrintRect(*job, v[0], v[1], 1, 1, rop, true);
}

void CmdPrinterPrint(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[2];
  IntArguments(par, v);
  par.ExpectComma();
  int32_t alignment = par.IntBeforeString();
  char text[kStringBuffer];
  par.FormattedText(text, sizeof text);
  if (PrintJob* job = JobOf(par)) PrintText(*job, v[0], v[1], alignment, text);
}

void CmdPrinterText(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[4];
  IntArguments(par, v);
  char alignment = static_cast<char>(v[0]);
  // Lower-case letter codes are folded to upper case, so 'c' (99) becomes 'C' (67). Other codes
  // pass unchanged.
  if (alignment >= 'a' && alignment <= 'z') alignment = static_cast<char>(alignment - 32);
  if (PrintJob* job = JobOf(par)) StartPrintTextBox(*job, alignment, v[1], v[2], v[3]);
}

// Builds one string from an array element (A), a formatted text (F) or a list of values, and
// appends it to the job's text. F or the plain form without arguments appends a line break;
// otherwise none is added.
void CmdPrinterAppend(ParFile& par) {
  present::EventLockScope lock(par.task());
  // The form's letter follows "?" directly.
  const char* p = par.position();
  const char form = *p == 'A' || *p == 'a' ? 'A' : *p == 'F' || *p == 'f' ? 'F' : 0;
  if (form) par.SetPosition(p + 1);
  std::string text;
  if (form == 'A') {
    const int32_t n = par.IntArgument();
    par.ExpectComma();
    const int32_t index = par.IntArgument();
    // The range check has to come before the lookup, since n indexes the task's array table
    // directly.
    if (n < 0 || n > 20) report_error(kError, "Invalid array: %d", n);
    vars::Array* a = vars::Array::FromHandle(par.task()->arrays[n]);
    if (!a) report_error(kError, "Invalid array: %d", n);
    char element[256];
    if (!a->GetString(static_cast<uint32_t>(index), element, sizeof element))
      report_error(kError, "Array %d: Illegal index %d", n, index);
    element[255] = 0;
    text = element;
  } else if (form == 'F') {
    if (par.MoreArguments()) {
      char formatted[kStringBuffer];
      par.FormattedText(formatted, sizeof formatted);
      text = formatted;
    } else {
      text = "\n";
    }
  } else if (par.MoreArguments()) {
    // The values are joined without a separator, so the script must supply its own spaces.
    do text += kernel::ValueArgumentText(par);
    while (par.AcceptComma());
  } else {
    text = "\n";
  }
  if (PrintJob* job = JobOf(par)) AppendPrintText(*job, text);
}

void CmdPrinterFlush(ParFile& par) {
  present::EventLockScope lock(par.task());
  if (PrintJob* job = JobOf(par)) FlushPrintText(*job);
}

void CmdPrinterCopy(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t v[5];
  IntArguments(par, v);
  // Without a source size the destination size is used: "0, 0, 100, 50, 3, 10, 20" takes 100 by 50
  // pixels from 10, 20 of page 3.
  int32_t sx = 0, sy = 0, sw = v[2], sh = v[3];
  if (par.AcceptComma()) {
    sx = par.IntArgument();
    par.ExpectComma();
    sy = par.IntArgument();
    if (par.AcceptComma()) {
      sw = par.IntArgument();
      par.ExpectComma();
      sh = par.IntArgument();
    }
  }
  PrintJob* job = JobOf(par);
  if (!job) return;
  // Page 0 means the page in the task's PAGE variable; if that is 0 too, the error below is
  // raised. This comes after the job check, so a bad page goes unreported when no job is open.
  const int32_t number = v[4] == 0 ? kernel::GetTaskInt(par.task(), "PAGE") : v[4];
  present::Window* w = number == 0 ? nullptr : present::GetWindow(par.task(), number);
  if (!w || !w->page) report_error(kError, "Illegal page %i", number);
  const present::Page& page = *w->page;
  if (!page.pixels) return;
  const present::LogicalPalette& colours = present::PaletteColours(page.paletteSlot);
  PrintPicture(*job, page.pixels, page.width, page.height, page.pitch, colours.data(), colours.size(), v[0], v[1], v[2],
               v[3], sx, sy, sw, sh);
}

// Stores the page's width and height in millimetres, or -1 in both when no printer can be opened.
// The mode before the arrow is optional.
void CmdPrinterSize(ParFile& par) {
  present::EventLockScope lock(par.task());
  int32_t mode = 0;
  if (!par.AcceptArrow()) {
    mode = par.IntArgument();
    par.ExpectArrow();
  }
  // Negative modes count as 0 here, as SIZE shows no dialog.
  if (mode < 0 || mode > 2) mode = 0;
  kernel::NumRef width = par.IntOrCharRef();
  par.ExpectComma();
  kernel::NumRef height = par.IntOrCharRef();
  std::unique_ptr<platform::PrinterContext> info = platform::OpenPrinter(OrientationOf(mode), true);
  kernel::StoreInt(width, info ? info->Page().widthMm : -1);
  kernel::StoreInt(height, info ? info->Page().heightMm : -1);
}

}  // namespace kavrel::system
