// Printing over cairo: printer contexts whose documents are PDF drawn with
// cairo's PDF surface, written to files or handed to the print spooler; the
// settings that say where they go, the paper of the locale or the spooler's
// media, and the handle table of the contexts the C interface hands out.
#include "platform/printing.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cairo_api.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "platform/file_replacement.h"
#include "platform/fonts/face_finder.h"
#include "platform/platform.h"
#include "platform/print_spooler.h"

namespace kavrel::platform {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::optional<PrintSettings>& SetSettings() {
  static std::optional<PrintSettings> settings;
  return settings;
}

std::deque<std::string>& Delivered() {
  static std::deque<std::string> delivered;
  return delivered;
}

const char* Environment(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

struct SpoolerChoice {
  bool set = false;
  PrintSpooler* spooler = nullptr;
};

SpoolerChoice& SetSpooler() {
  static SpoolerChoice choice;
  return choice;
}

// Whether the debug output has said that CUPS printers print to PDF files
// in this build (it says so once).
bool& ToldNoSpooler() {
  static bool told = false;
  return told;
}

// The paper the settings name, if they name one.
std::optional<PaperSize> NamedPaper(const PrintSettings& s) {
  if (Upper(s.paper) == "LETTER") return kPaperLetter;
  if (Upper(s.paper) == "A4") return kPaperA4;
  return std::nullopt;
}

PaperSize LocalePaper() {
  const char* locale = Environment("LC_ALL");
  if (!locale) locale = Environment("LC_PAPER");
  if (!locale) locale = Environment("LANG");
  return PaperForLocale(locale ? locale : "C");
}

// A media name's size: "WxHunit", the unit mm, cm, in, or (custom sizes
// only) nothing for points.  Numbers are plain decimals, read here rather than with strtod so
// that neither the locale nor "inf" and hexadecimal spellings get in.
std::optional<std::pair<double, double>> MediaDimensions(const std::string& text, bool pointsAllowed) {
  size_t at = 0;
  auto number = [&](double& out) {
    double value = 0, scale = 0;
    size_t digits = 0;
    for (; at < text.size() && digits < 12; ++at) {
      const char c = text[at];
      if (c == '.' && scale == 0) {
        scale = 1;
      } else if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (scale != 0) scale *= 10;
        ++digits;
      } else {
        break;
      }
    }
    out = scale != 0 ? value / scale : value;
    return digits > 0;
  };
  double w = 0, h = 0;
  if (!number(w) || at >= text.size() || (text[at] != 'x' && text[at] != 'X')) return std::nullopt;
  ++at;
  if (!number(h)) return std::nullopt;
  const std::string unit = text.substr(at);
  double mm;
  if (unit == "mm") mm = 1.0;
  else if (unit == "cm") mm = 10.0;
  else if (unit == "in") mm = 25.4;
  else if (unit.empty() && pointsAllowed) mm = 25.4 / 72.0;
  else return std::nullopt;
  return std::pair<double, double>{w * mm, h * mm};
}

struct KnownPaper {
  PaperSize paper;
  const char* pwg;  // its PWG self-describing name
};
constexpr KnownPaper kKnownPapers[] = {
    {kPaperA4, "iso_a4_210x297mm"},
    {kPaperLetter, "na_letter_8.5x11in"},
    {{"A3", 297.0, 420.0}, "iso_a3_297x420mm"},
    {{"A5", 148.0, 210.0}, "iso_a5_148x210mm"},
    {{"B5", 176.0, 250.0}, "iso_b5_176x250mm"},
    {{"Legal", 215.9, 355.6}, "na_legal_8.5x14in"},
    {{"Executive", 184.15, 266.7}, "na_executive_7.25x10.5in"},
    {{"Tabloid", 279.4, 431.8}, "na_ledger_11x17in"},
};

// A size in portrait, named after the known paper it is (within half a
// millimetre) or "Custom"; nullopt outside 10 mm..10 m.
std::optional<PaperSize> PaperOfSize(double w, double h) {
  if (w > h) std::swap(w, h);
  if (!(w >= 10.0 && h <= 10000.0)) return std::nullopt;
  for (const KnownPaper& k : kKnownPapers)
    if (std::fabs(k.paper.widthMm - w) < 0.5 && std::fabs(k.paper.heightMm - h) < 0.5) return k.paper;
  return PaperSize{"Custom", w, h};
}

// What one comma-separated part of a media name says about the size.
std::optional<PaperSize> PaperOfMediaWord(const std::string& word) {
  const std::string upper = Upper(word);
  for (const KnownPaper& k : kKnownPapers)
    if (upper == Upper(k.paper.name)) return k.paper;
  if (upper.rfind("CUSTOM.", 0) == 0) {
    if (auto d = MediaDimensions(word.substr(7), true)) return PaperOfSize(d->first, d->second);
    return std::nullopt;
  }
  // class_name_size: the size is the part after the last underscore.
  const size_t underscore = word.rfind('_');
  if (underscore == std::string::npos || std::count(word.begin(), word.end(), '_') < 2) return std::nullopt;
  if (auto d = MediaDimensions(word.substr(underscore + 1), false)) return PaperOfSize(d->first, d->second);
  return std::nullopt;
}

const char* PwgNameOf(const PaperSize& paper) {
  for (const KnownPaper& k : kKnownPapers)
    if (std::string(k.paper.name) == paper.name) return k.pwg;
  return nullptr;
}

bool WritableFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

double Channel(uint32_t colour, int shift) { return ((colour >> shift) & 0xFF) / 255.0; }

}  // namespace

PaperSize PaperForLocale(const std::string& locale) {
  static const char* const kLetterTerritories[] = {"US", "CA", "MX", "PH", "CL", "CO", "VE", "PR",
                                                   "GT", "CR", "SV", "NI", "PA", "DO", "BZ"};
  const size_t underscore = locale.find('_');
  if (underscore == std::string::npos) return kPaperA4;
  const std::string territory = Upper(locale.substr(underscore + 1, 2));
  for (const char* t : kLetterTerritories)
    if (territory == t) return kPaperLetter;
  return kPaperA4;
}

std::optional<PaperSize> PaperFromMedia(const std::string& media) {
  size_t start = 0;
  while (start <= media.size()) {
    size_t comma = media.find(',', start);
    if (comma == std::string::npos) comma = media.size();
    if (auto paper = PaperOfMediaWord(media.substr(start, comma - start))) return paper;
    start = comma + 1;
  }
  return std::nullopt;
}

PrintSpooler* CurrentPrintSpooler() { return SetSpooler().set ? SetSpooler().spooler : SystemPrintSpooler(); }

void SetPrintSpooler(PrintSpooler* spooler) { SetSpooler() = {true, spooler}; }

void UseSystemPrintSpooler() { SetSpooler() = {}; }

PrintSettings CurrentPrintSettings() {
  if (SetSettings()) return *SetSettings();
  PrintSettings s;
  if (const char* v = Environment("KAVREL_PRINTER")) s.printer = v;
  if (const char* v = Environment("KAVREL_PRINT_FOLDER")) s.folder = v;
  if (const char* v = Environment("KAVREL_PAPER")) s.paper = v;
  return s;
}

void SetPrintSettings(const PrintSettings& settings) { SetSettings() = settings; }

void ResetPrinting() {
  SetSettings().reset();
  Delivered().clear();
  UseSystemPrintSpooler();
  ToldNoSpooler() = false;
}

std::vector<std::string> DeliveredPrintJobs() { return {Delivered().begin(), Delivered().end()}; }

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

// A cairo face for each font file used in the document; cairo keeps the
// FreeType face it is given, so each stays open until the document ends.
struct PrinterContext::Document {
  std::vector<unsigned char> bytes;  // the PDF as cairo writes it
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool inPage = false;
  int32_t pages = 0;
  Rect clip{};
  FT_Library library = nullptr;
  std::map<std::string, cairo_font_face_t*> faces;

  ~Document() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    for (auto& [key, face] : faces) cairo_font_face_destroy(face);
    if (library) FT_Done_FreeType(library);
  }

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* d = static_cast<Document*>(closure);
    d->bytes.insert(d->bytes.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  }

  // The cairo face of a font's file, or null when it cannot be opened.
  cairo_font_face_t* FaceOf(const Font& font) {
    const FontRequest& r = font.Request();
    fonts::FaceLocation where;
    if (!fonts::FindFace(r.face, r.weight >= 600, r.italic, where)) return nullptr;
    const std::string key = where.file + "#" + std::to_string(where.index) + (r.weight >= 600 && !where.bold ? "b" : "") +
                            (r.italic && !where.italic ? "i" : "");
    auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, where.file.c_str(), where.index, &face) != 0) return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t kFaceKey{};
    // The FreeType face is closed when cairo lets go of its face.
    if (cairo_font_face_set_user_data(cf, &kFaceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(cf);
      FT_Done_Face(face);
      return nullptr;
    }
    unsigned synth = 0;
    if (r.weight >= 600 && !where.bold) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (r.italic && !where.italic) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synth) cairo_ft_font_face_set_synthesize(cf, synth);
    faces.emplace(key, cf);
    return cf;
  }
};

PrinterContext::~PrinterContext() = default;

namespace {

// Where a printer's documents go: a CUPS destination, or PDF files without
// one.  ChoosePrinter gives nullopt for no printer at all.
struct PrinterChoice {
  std::optional<SpoolerDestination> destination;
};

std::optional<PrinterChoice> ChoosePrinter(const std::string& printer) {
  if (printer == "none") return std::nullopt;
  const bool automatic = printer.empty();
  const bool cups = printer == "cups" || printer.rfind("cups:", 0) == 0;
  if (!automatic && !cups) return PrinterChoice{};
  PrintSpooler* spooler = CurrentPrintSpooler();
  if (!spooler) {
    if (cups && !ToldNoSpooler()) {
      ToldNoSpooler() = true;
      DebugOutput("Printing: this build has no CUPS; CUPS printers print to PDF files in the print folder\n");
    }
    return PrinterChoice{};
  }
  const std::string name = cups && printer.size() > 5 ? printer.substr(5) : "";
  std::optional<SpoolerDestination> found = spooler->FindDestination(name);
  if (found) return PrinterChoice{std::move(found)};
  // Without a default destination the automatic printer is the PDF one; a
  // CUPS printer that was asked for and is not there is no printer.
  if (automatic) return PrinterChoice{};
  DebugOutput(("Printing: " + (name.empty() ? std::string("there is no default CUPS destination")
                                            : "there is no CUPS destination " + name) +
               "\n")
                  .c_str());
  return std::nullopt;
}

}  // namespace

std::unique_ptr<PrinterContext> OpenPrinter(PrintOrientation orientation, bool informationOnly) {
  const PrintSettings s = CurrentPrintSettings();
  std::string printer = s.printer;
  // The word is any case; a destination's name keeps its own.
  const size_t word = std::min(printer.find(':'), printer.size());
  for (size_t i = 0; i < word; ++i) printer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(printer[i])));
  std::optional<PrinterChoice> choice = ChoosePrinter(printer);
  if (!choice) return nullptr;
  std::unique_ptr<PrinterContext> p(new PrinterContext);
  p->folder_ = s.folder.empty() ? "." : s.folder;
  const std::optional<PaperSize> named = NamedPaper(s);
  if (choice->destination) {
    p->destination_ = choice->destination->name;
    p->printer_ = "cups:" + p->destination_;
    const std::optional<PaperSize> media = PaperFromMedia(choice->destination->media);
    p->paper_ = named ? *named : media ? *media : LocalePaper();
    // Paper the settings name is asked for; otherwise the destination uses
    // its own, which the page already has.
    if (named) p->media_ = PwgNameOf(*named);
  } else {
    p->printer_ = "pdf";
    p->paper_ = named ? *named : LocalePaper();
  }
  p->landscape_ = orientation == PrintOrientation::kLandscape;
  p->canPrint_ = !informationOnly;
  double w = p->paper_.widthMm, h = p->paper_.heightMm;
  if (p->landscape_) std::swap(w, h);
  p->page_.widthMm = static_cast<int32_t>(w);
  p->page_.heightMm = static_cast<int32_t>(h);
  p->page_.widthPixels = static_cast<int32_t>(std::lround(w / 25.4 * kPrinterDpi));
  p->page_.heightPixels = static_cast<int32_t>(std::lround(h / 25.4 * kPrinterDpi));
  return p;
}

std::unique_ptr<PrinterContext> ShowPrintDialog(Handle) { return OpenPrinter(PrintOrientation::kUnchanged, false); }

bool PrinterContext::StartDocument(const std::string& title) {
  error_.clear();
  if (!canPrint_ || document_) {
    error_ = canPrint_ ? "a document is already started" : "an information context cannot print";
    return false;
  }
  if (destination_.empty() && !WritableFolder(folder_)) {
    error_ = "the print folder " + folder_ + " cannot be written";
    DebugOutput(("Printing: " + error_ + "\n").c_str());
    return false;
  }
  if (!cairo_api::Load()) {
    error_ = cairo_api::Problem();
    DebugOutput(("Printing: " + error_ + "\n").c_str());
    return false;
  }
  auto d = std::make_unique<Document>();
  // Points: the page's size in millimetres as the paper has it.
  double w = paper_.widthMm, h = paper_.heightMm;
  if (landscape_) std::swap(w, h);
  d->surface = cairo_pdf_surface_create_for_stream(&Document::Write, d.get(), w / 25.4 * 72.0, h / 25.4 * 72.0);
  if (cairo_surface_status(d->surface) != CAIRO_STATUS_SUCCESS) {
    error_ = "cairo cannot make a PDF document";
    return false;
  }
  cairo_pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(d->surface, CAIRO_PDF_METADATA_CREATOR, "Kavrel");
  d->cr = cairo_create(d->surface);
  // Device pixels from here on.
  cairo_scale(d->cr, 72.0 / kPrinterDpi, 72.0 / kPrinterDpi);
  cairo_set_antialias(d->cr, CAIRO_ANTIALIAS_NONE);
  title_ = title;
  document_ = std::move(d);
  return true;
}

bool PrinterContext::StartPage() {
  if (!document_ || document_->inPage) return false;
  document_->inPage = true;
  ++document_->pages;
  // The paper is white: the blend modes of the pen modes mix with it.
  cairo_t* cr = document_->cr;
  cairo_reset_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  SetClip({0, 0, page_.widthPixels, page_.heightPixels});
  return true;
}

bool PrinterContext::EndPage() {
  if (!document_ || !document_->inPage) return false;
  cairo_show_page(document_->cr);
  document_->inPage = false;
  return true;
}

bool PrinterContext::EndDocument() {
  error_.clear();
  if (!document_) {
    error_ = "no document is started";
    return false;
  }
  std::unique_ptr<Document> d = std::move(document_);
  // A document that never started a page still is one page (a blank one),
  // as a spooler prints it.
  if (d->pages == 0) cairo_show_page(d->cr);
  else if (d->inPage) cairo_show_page(d->cr);
  cairo_destroy(d->cr);
  d->cr = nullptr;
  cairo_surface_finish(d->surface);
  const bool drawn = cairo_surface_status(d->surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(d->surface);
  d->surface = nullptr;
  if (!drawn) {
    error_ = "cairo could not finish the PDF document";
    return false;
  }
  if (!destination_.empty()) return Spool(d->bytes);
  // The file is named after the document; a second one of the same name
  // gets a number of its own rather than replacing the first.
  std::string base = folder_ + "/" + title_;
  std::string path = base + ".pdf";
  struct stat st {};
  for (int n = 2; ::stat(path.c_str(), &st) == 0 && n < 10000; ++n) path = base + " (" + std::to_string(n) + ").pdf";
  FileReplacement file(path);
  if (!file.Write(d->bytes.data(), d->bytes.size()) || !file.Commit()) {
    error_ = "cannot write " + path;
    DebugOutput(("Printing: " + error_ + "\n").c_str());
    return false;
  }
  delivered_ = path;
  Delivered().push_back(path);
  if (Delivered().size() > 1000) Delivered().pop_front();
  return true;
}

bool PrinterContext::Spool(const std::vector<unsigned char>& pdf) {
  PrintSpooler* spooler = CurrentPrintSpooler();
  SpoolerOptions options;
  if (!media_.empty()) options.emplace_back("media", media_);
  std::string why;
  const int32_t job =
      spooler ? spooler->SubmitPdf(destination_, title_, options, pdf.data(), pdf.size(), why) : 0;
  if (job <= 0) {
    if (!spooler) why = "the print spooler is gone";
    error_ = "the CUPS destination " + destination_ + " did not take the document" + (why.empty() ? "" : ": " + why);
    DebugOutput(("Printing: " + error_ + "\n").c_str());
    return false;
  }
  delivered_ = printer_ + " job " + std::to_string(job);
  Delivered().push_back(delivered_);
  if (Delivered().size() > 1000) Delivered().pop_front();
  return true;
}

void PrinterContext::AbortDocument() { document_.reset(); }

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

namespace {

// How a pen mode draws on paper: the blend operator and the colour it
// draws with (nullopt: nothing).
struct Ink {
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  uint32_t colour = 0;
};

std::optional<Ink> InkOf(PenMode mode, uint32_t colour) {
  const uint32_t c = colour & 0xFFFFFF, inverse = ~colour & 0xFFFFFF;
  switch (mode) {
    case 1: return Ink{CAIRO_OPERATOR_OVER, 0};                         // black
    case 2: return Ink{CAIRO_OPERATOR_DARKEN, 0};                       // not (dst or pen)
    case 3: return Ink{CAIRO_OPERATOR_MULTIPLY, inverse};               // dst and not pen
    case 4: return Ink{CAIRO_OPERATOR_OVER, inverse};                   // not pen
    case 5: return Ink{CAIRO_OPERATOR_DIFFERENCE, 0xFFFFFF};            // pen and not dst
    case 6: return Ink{CAIRO_OPERATOR_DIFFERENCE, 0xFFFFFF};            // not dst
    case 7: return Ink{CAIRO_OPERATOR_DIFFERENCE, c};                   // dst xor pen
    case 8: return Ink{CAIRO_OPERATOR_DIFFERENCE, 0xFFFFFF};            // not (dst and pen)
    case 9: return Ink{CAIRO_OPERATOR_MULTIPLY, c};                     // dst and pen
    case 10: return Ink{CAIRO_OPERATOR_DIFFERENCE, inverse};            // not (dst xor pen)
    case 11: return std::nullopt;                                       // dst
    case 12: return Ink{CAIRO_OPERATOR_LIGHTEN, inverse};               // dst or not pen
    case 14: return Ink{CAIRO_OPERATOR_LIGHTEN, c};                     // pen or not dst
    case 15: return Ink{CAIRO_OPERATOR_LIGHTEN, c};                     // dst or pen
    case 16: return Ink{CAIRO_OPERATOR_OVER, 0xFFFFFF};                 // white
    default: return Ink{CAIRO_OPERATOR_OVER, c};                        // copy
  }
}

// Sets the ink and the clip on cr; false when nothing is to be drawn.
bool Prepare(cairo_t* cr, const Rect& clip, PenMode mode, uint32_t colour) {
  std::optional<Ink> ink = InkOf(mode, colour);
  if (!ink) return false;
  cairo_reset_clip(cr);
  cairo_rectangle(cr, clip.left, clip.top, static_cast<double>(clip.right) - clip.left,
                  static_cast<double>(clip.bottom) - clip.top);
  cairo_clip(cr);
  cairo_set_operator(cr, ink->op);
  cairo_set_source_rgb(cr, Channel(ink->colour, 0), Channel(ink->colour, 8), Channel(ink->colour, 16));
  return true;
}

// Coordinates come from scripts: kept inside a range that cairo's fixed
// point arithmetic holds (a far end point still draws the visible part).
double Limit(int64_t v) { return static_cast<double>(std::clamp<int64_t>(v, -(int64_t{1} << 21), int64_t{1} << 21)); }

}  // namespace

void PrinterContext::SetClip(const Rect& clip) {
  if (!document_) return;
  Rect page{0, 0, page_.widthPixels, page_.heightPixels};
  Rect c{std::max(clip.left, page.left), std::max(clip.top, page.top), std::min(clip.right, page.right),
         std::min(clip.bottom, page.bottom)};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  document_->clip = c;
}

void PrinterContext::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, PenMode mode) {
  if (!document_ || !document_->inPage) return;
  cairo_t* cr = document_->cr;
  if (!Prepare(cr, document_->clip, mode, colour)) return;
  // A one-pixel pen through the pixel centres.
  cairo_set_line_width(cr, 1.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, Limit(x1) + 0.5, Limit(y1) + 0.5);
  cairo_line_to(cr, Limit(x2) + 0.5, Limit(y2) + 0.5);
  cairo_stroke(cr);
}

void PrinterContext::FrameRect(const Rect& r, uint32_t colour, PenMode mode) {
  if (!document_ || !document_->inPage || r.right <= r.left || r.bottom <= r.top) return;
  cairo_t* cr = document_->cr;
  if (!Prepare(cr, document_->clip, mode, colour)) return;
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, Limit(r.left) + 0.5, Limit(r.top) + 0.5, Limit(int64_t{r.right} - r.left) - 1.0,
                  Limit(int64_t{r.bottom} - r.top) - 1.0);
  cairo_stroke(cr);
}

void PrinterContext::FillRect(const Rect& r, uint32_t colour, PenMode mode) {
  if (!document_ || !document_->inPage || r.right <= r.left || r.bottom <= r.top) return;
  cairo_t* cr = document_->cr;
  if (!Prepare(cr, document_->clip, mode, colour)) return;
  cairo_rectangle(cr, Limit(r.left), Limit(r.top), Limit(int64_t{r.right} - r.left), Limit(int64_t{r.bottom} - r.top));
  cairo_fill(cr);
}

void PrinterContext::DrawText(int32_t x, int32_t y, Font& font, const std::string& text, uint32_t colour) {
  if (!document_ || !document_->inPage || text.empty()) return;
  cairo_t* cr = document_->cr;
  if (!Prepare(cr, document_->clip, 13, colour)) return;
  cairo_font_face_t* face = document_->FaceOf(font);
  const FontMetrics& m = font.Metrics();
  if (face) {
    cairo_set_font_face(cr, face);
    // The em of the face is the cell less its internal leading.
    cairo_set_font_size(cr, std::max(1, m.height - m.internalLeading));
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    std::vector<cairo_glyph_t> glyphs;
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
    double pen = x;
    const double baseline = static_cast<double>(y) + m.ascent;
    for (unsigned char c : text) {
      const uint32_t u = Windows1252ToUnicode(c);
      const size_t before = utf8.size();
      if (u < 0x80) {
        utf8 += static_cast<char>(u);
      } else if (u < 0x800) {
        utf8 += static_cast<char>(0xC0 | (u >> 6));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (u >> 12));
        utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
      glyphs.push_back({ft ? FT_Get_Char_Index(ft, u) : 0, pen, baseline});
      clusters.push_back({static_cast<int>(utf8.size() - before), 1});
      pen += font.Advance(c);
    }
    if (ft) cairo_ft_scaled_font_unlock_face(scaled);
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                           clusters.data(), static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
  }
  if (font.Request().underline) {
    const int32_t width = font.Measure(text.data(), text.size());
    cairo_rectangle(cr, x, static_cast<double>(y) + m.ascent + m.underlinePosition, width,
                    std::max(1, m.underlineThickness));
    cairo_fill(cr);
  }
}

void PrinterContext::DrawPicture(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                 const Rect& destination) {
  if (!document_ || !document_->inPage || !pixels || width <= 0 || height <= 0) return;
  const int64_t dw = int64_t{destination.right} - destination.left, dh = int64_t{destination.bottom} - destination.top;
  if (dw == 0 || dh == 0) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  cairo_surface_flush(image);
  uint8_t* out = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* in = pixels + static_cast<ptrdiff_t>(row) * pitch;
    auto* o = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(row) * stride);
    for (int32_t col = 0; col < width; ++col)
      o[col] = 0xFF000000u | uint32_t{in[3 * col + 2]} << 16 | uint32_t{in[3 * col + 1]} << 8 | in[3 * col];
  }
  cairo_surface_mark_dirty(image);
  cairo_t* cr = document_->cr;
  Prepare(cr, document_->clip, 13, 0);
  cairo_save(cr);
  // A negative extent mirrors the picture, as a stretch with one does.
  cairo_translate(cr, Limit(destination.left), Limit(destination.top));
  cairo_scale(cr, static_cast<double>(dw) / width, static_cast<double>(dh) / height);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

// ---------------------------------------------------------------------------
// Handles of the C interface
// ---------------------------------------------------------------------------

namespace {

struct HandleTable {
  std::mutex lock;
  std::map<uint32_t, std::unique_ptr<PrinterContext>> contexts;
  uint32_t next = kPrinterHandleBase;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

}  // namespace

uint32_t AddPrinterHandle(std::unique_ptr<PrinterContext> context) {
  if (!context) return 0;
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.next == 0) return 0;  // all of the range is used up
  const uint32_t h = t.next++;
  t.contexts.emplace(h, std::move(context));
  return h;
}

PrinterContext* PrinterFromHandle(uint32_t handle) {
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.contexts.find(handle);
  return it == t.contexts.end() ? nullptr : it->second.get();
}

bool DeletePrinterHandle(uint32_t handle) {
  std::unique_ptr<PrinterContext> gone;
  HandleTable& t = Handles();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.contexts.find(handle);
  if (it == t.contexts.end()) return false;
  gone = std::move(it->second);
  t.contexts.erase(it);
  return true;
}

}  // namespace kavrel::platform
