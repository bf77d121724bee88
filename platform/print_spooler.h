// The print spooler: the door to a system's printer queues (CUPS), the only
// place the printing code asks which destinations exist and hands them
// finished documents.  The printer contexts of printing.h use it for the
// "cups" printers and to find a default destination.
//
// The system's spooler is the CUPS one when the build has libcups, and none
// otherwise (SystemPrintSpooler returns null: printing to CUPS is not
// possible, and the printer contexts print to PDF files instead).  Tests put
// a stand-in in its place with SetPrintSpooler, so that no real printer is
// needed to see what would be handed to one.
//
// Contract: call on the task's thread.  Each call asks the spooler afresh
// (a destination can appear or go away between two calls); each may block
// for as long as the spooler takes to answer, which for a local CUPS server
// is a few milliseconds, and a server that is not running answers at once
// that there is nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavrel::platform {

struct SpoolerDestination {
  // The destination's name as the spooler spells it ("Office", or
  // "Office/duplex" for an instance).
  std::string name;
  // The media the destination uses by default as the spooler names it: a
  // PWG self-describing name ("iso_a4_210x297mm", "na_letter_8.5x11in"), a
  // classic one ("A4", "Letter", "Custom.100x150mm"), possibly with a type
  // and source after commas; empty when it reports none.
  std::string media;
};

// Options of a job, name and value ("media", "iso_a4_210x297mm").
using SpoolerOptions = std::vector<std::pair<std::string, std::string>>;

class PrintSpooler {
 public:
  virtual ~PrintSpooler() = default;
  // The destination of that name, or the default destination for an empty
  // name; nullopt when there is none (or the spooler cannot be reached).
  virtual std::optional<SpoolerDestination> FindDestination(const std::string& name) = 0;
  // Hands a whole PDF document to the destination as one job titled title.
  // The bytes are the caller's and are not kept.  The job number (above 0)
  // once the spooler has accepted all of it; 0 when the destination refused
  // it or went away, with error saying why.  A job that fails part-way is
  // cancelled, never left to print half.
  virtual int32_t SubmitPdf(const std::string& destination, const std::string& title, const SpoolerOptions& options,
                            const unsigned char* data, size_t size, std::string& error) = 0;
};

// The system's spooler (the process keeps it), or null when this build has
// none.
PrintSpooler* SystemPrintSpooler();

// The spooler in use: the one set with SetPrintSpooler, else the system's;
// null when there is none.
PrintSpooler* CurrentPrintSpooler();
// Test seam: from now on the printer contexts use this spooler (not owned;
// it must outlive its use), or none at all for null, as a build without
// libcups does.  UseSystemPrintSpooler (and ResetPrinting) go back to the
// system's.
void SetPrintSpooler(PrintSpooler* spooler);
void UseSystemPrintSpooler();

}  // namespace kavrel::platform
