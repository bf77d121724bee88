// The PRINTER commands and the printer exports on the headless window
// system: the PDF a job writes is read back with poppler's tools (pdfinfo
// for the pages, pdftotext -bbox for where the words are, pdftoppm for the
// pixels) and checked against the millimetre positions the script gave.
// Jobs for CUPS destinations go to a stand-in spooler that keeps what it is
// handed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kavrel.h"
#include "platform/platform.h"
#include "platform/print_spooler.h"
#include "platform/printing.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

// Drives printer scripts through the headless window system and checks where their output ends up.
// PrintScenario points the print settings at a temporary folder, and RunInit turns script lines
// into a program, runs it and returns the debug text. The PDF then goes through Words or Render,
// which run the poppler tools with Command and turn the answer into millimetres or pixels.
// CupsScenario keeps that path but installs a spooler object that holds jobs in memory, and Saved
// puts such a job back on disk for the same tools. The print settings live in the platform layer,
// so a test chooses them before its script opens a job.
std::string Command(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

struct Word {
  std::string text;
  double left, top, right, bottom;  // millimetres from the page's top left
};

// A PDF point is 1/72 inch and an inch is 25.4 mm, so a millimetre is about 2.835 points. An xMin
// of 85.0 points thus becomes 29.99 mm.
constexpr double kPointsPerMm = 72.0 / 25.4;

// The print folder is made fresh under the scenario's own folder, so a count of its files is a
// count of the jobs written by one test.
class PrintScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    prints_ = dir_ + "/prints";
    std::filesystem::create_directories(prints_);
    // A starting choice: tests that need another printer or paper call Settings again before
    // RunInit.
    Settings("pdf", "A4");
  }
  void TearDown() override {
    // The settings belong to the platform and not to the fixture, so they are undone here, while
    // the members the platform may point to still exist.
    platform::ResetPrinting();
    Scenario::TearDown();
  }
  void Settings(const std::string& printer, const std::string& paper) {
    platform::SetPrintSettings({printer, prints_, paper});
  }
  // Runs lines at EV_INIT on a 40 by 30 page in window 1.
  std::string RunInit(std::initializer_list<const char*> lines) {
    // The lines become the body of an EV_INIT block. A C++ escape is spent before the script sees
    // it, so a script's \n has to be written \\n in a test.
    std::string main = "if event=EV_INIT\r\n";
    for (const char* l : lines) main += std::string(l) + "\r\n";
    main += "end\r\nreturn 0\r\n";
    App(main);
    EXPECT_TRUE(Build());
    present::NewPage(*task()->windows[0], 40, 30, {});
    Run("100 end\n");
    // The text is what debug_ holds by now, not just this run's share, so a test that runs twice
    // clears debug_ in between.
    return debug_;
  }
  std::vector<std::string> Pdfs() {
    std::vector<std::string> out;
    // A directory iterator promises no order, so callers count the files or take the single one,
    // and do not rely on positions.
    for (const auto& e : std::filesystem::directory_iterator(prints_)) out.push_back(e.path().string());
    return out;
  }
  // The one PDF the run wrote.
  std::string ThePdf() {
    std::vector<std::string> pdfs = Pdfs();
    // A function that returns a value cannot use ASSERT. With no PDF the empty path makes the
    // tools print nothing, and the caller's own size checks then stop the test.
    EXPECT_EQ(pdfs.size(), 1u);
    return pdfs.empty() ? "" : pdfs[0];
  }
  // Gives the words of one page, counted from 1, in the order pdftotext lists them. The tests
  // index into the result, so they check its size first.
  static std::vector<Word> Words(const std::string& pdf, int page) {
    std::string html = Command("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                               pdf + "' - 2>/dev/null");
    // <word xMin="85.0" yMin="84.2" xMax="110.3" yMax="99.1">Hello</word>
    std::vector<Word> out;
    // Searching again from at + 1 steps past the tag just read; starting at the same position
    // would find it forever.
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
      double v[4];
      const char* names[] = {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""};
      // Each name is six characters long with its opening quote, so + 6 lands on the number, and
      // stod stops at the closing quote. The names stand in the order of Word's fields, which the
      // braces below fill by position.
      for (int i = 0; i < 4; ++i) v[i] = std::stod(html.substr(html.find(names[i], at) + 6)) / kPointsPerMm;
      const size_t text = html.find('>', at) + 1;
      out.push_back({html.substr(text, html.find('<', text) - text), v[0], v[1], v[2], v[3]});
    }
    return out;
  }
  // The first page at one pixel a millimetre, as rows of RGB.
  struct Raster {
    int width = 0, height = 0;
    std::string rgb;
    // Rows lie one after another with three bytes a pixel: in a raster 210 wide, pixel (5, 5)
    // starts at byte (5 * 210 + 5) * 3 = 3165. The uint8_t casts keep a byte such as 0xFF from
    // being widened as -1 and flooding the higher bits. The position must lie inside the raster.
    uint32_t At(int x, int y) const {
      const size_t i = (static_cast<size_t>(y) * width + x) * 3;
      return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
    }
  };
  // At 25.4 pixels an inch one pixel is one millimetre, so script positions in millimetres serve
  // as pixel positions. Smoothing is off, which leaves plain colours that can be compared exactly.
  static Raster Render(const std::string& pdf) {
    std::string ppm = Command("pdftoppm -r 25.4 -f 1 -l 1 -aa no -aaVector no '" + pdf + "' 2>/dev/null");
    Raster r;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    // A single white-space byte separates the header from the pixels. Exactly one is taken,
    // because a pixel byte may itself have the value of a blank or a line end.
    in.get();
    r.rgb.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(r.rgb.size(), static_cast<size_t>(r.width) * r.height * 3);
    return r;
  }
  std::string prints_;
};

TEST_F(PrintScenario, PagesTextAndPaperSizeLandWhereTheScriptPutThem) {
  // 0.1 mm a logical unit on a printable area from (20 mm, 20 mm).
  std::string out = RunInit({"var ok", "printer open 20, 20, 170, 257, 1700, 2570,, 1 -> ok", "cprint \"%i\", ok",
                             "printer font \"Arial\", 0, 50, 0, 0, 0", "printer print 100, 100, \"Hello\"",
                             "printer print 800, 300, 2, \"Right\"", "printer page",
                             "printer print 0, 0, \"Second\\nThird\"", "printer close"});
  // The printed 1 is the ok value that printer open stored.
  EXPECT_EQ(out, "1\n");
  const std::string pdf = ThePdf();
  const std::string info = Command("pdfinfo '" + pdf + "'");
  // "Name:   value" lines.
  auto field = [&](const std::string& name) {
    // The colon is part of the search so that a name only matches as a whole label. A label that
    // is absent gives an empty string, which fails the comparison with a readable message.
    const size_t at = info.find(name + ":");
    if (at == std::string::npos) return std::string();
    const size_t start = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
  };
  EXPECT_EQ(field("Pages"), "2");
  // 210 mm * 72 / 25.4 is 595.276 points and 297 mm is 841.89 points.
  EXPECT_EQ(field("Page size"), "595.276 x 841.89 pts (A4)");
  // rfind with position 0 can match at the very start only, so this tests a prefix and leaves the
  // rest of the title open.
  EXPECT_EQ(field("Title").rfind("Kavrel ", 0), 0u) << field("Title");

  std::vector<Word> one = Words(pdf, 1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].text, "Hello");
  EXPECT_NEAR(one[0].left, 30.0, 0.6);  // 20 mm + 100 units
  EXPECT_NEAR(one[0].top, 30.0, 1.0);   // the top of a 5 mm cell
  EXPECT_NEAR(one[0].bottom, 35.0, 1.0);
  EXPECT_EQ(one[1].text, "Right");
  // 800 units are 80 mm, and with the 20 mm origin the line ends at 100 mm. The left edge is not
  // checked, since it depends on how wide the font sets the word.
  EXPECT_NEAR(one[1].right, 100.0, 0.6);  // alignment 2 ends the line at x
  std::vector<Word> two = Words(pdf, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].text, "Second");
  EXPECT_NEAR(two[0].left, 20.0, 0.6);
  EXPECT_EQ(two[1].text, "Third");
  // The cell is 50 units high and one more is added, so 51 units make 5.1 mm. Taking the
  // difference of two tops cancels the gap between cell and glyph box, which allows a tighter
  // tolerance than the positions on page one.
  EXPECT_NEAR(two[1].top - two[0].top, 5.1, 0.3);  // the cell's height + 1 unit lower
}

// The 40 by 30 window is painted half red, half blue and copied to (100, 10), so it covers x 100
// to 140 and y 10 to 40. The two boxes span x 10 to 40 and 30 to 60 and overlap from 30 to 40,
// where exclusive or of red with red leaves 0x000000. Over white paper it gives 0xFFFFFF ^
// 0xFF0000 = 0x00FFFF.
TEST_F(PrintScenario, CopyColoursAndPenModesDrawAtTheirMillimetres) {
  // Logical units of a millimetre from the page's corner.
  RunInit({"color 255, 0, 0", "frect 0, 0, 20, 30, 0", "color 0, 0, 255", "frect 20, 0, 20, 30, 0",
           "printer open 0, 0, 210, 297, 210, 297",
           "printer copy 100, 10, 40, 30, 1",  // red left half, blue right half
           "printer color 0xFF0000", "printer box 10, 10, 30, 20",
           "printer box 30, 10, 30, 20, -4",  // exclusive or: red over red is black, over white cyan
           "printer color 0, 128, 0", "printer line 10, 60, 80, 60, 20", "printer rect 10, 80, 40, 20",
           "printer plot 5, 5", "printer close"});
  Raster r = Render(ThePdf());
  // At does no range check, so the size is asserted before any probe. The farthest probes are x
  // 145 and y 90.
  ASSERT_GE(r.width, 210);
  ASSERT_GE(r.height, 297);
  struct Probe {
    const char* what;
    int x, y;
    uint32_t rgb;
  };
  // The probes of filled areas sit well inside them, so rounding at an edge cannot change their
  // colour. Those for the line, the outline and the plot have to hit the drawn pixel itself.
  const Probe probes[] = {
      {"copied red half", 110, 25, 0xFF0000}, {"copied blue half", 130, 25, 0x0000FF},
      {"beside the copy", 145, 25, 0xFFFFFF}, {"below the copy", 110, 42, 0xFFFFFF},
      {"plain box", 15, 20, 0xFF0000},        {"xor over the box", 35, 20, 0x000000},
      {"xor over paper", 50, 20, 0x00FFFF},   {"line in copy mode", 40, 60, 0x008000},
      {"outline", 10, 90, 0x008000},          {"inside the outline", 30, 90, 0xFFFFFF},
      {"plot", 5, 5, 0x008000},
  };
  for (const Probe& p : probes) EXPECT_EQ(r.At(p.x, p.y), p.rgb) << p.what;
}

// The box starts at 100 units and is 500 wide, so it runs from 10 mm to 60 mm. Two ? statements
// feed the same box, and the blank after delta keeps it apart from epsilon. With the later printer
// print that makes seven words.
TEST_F(PrintScenario, TextBoxWrapsWordsRightAlignedAndFlushes) {
  RunInit({"printer open 0, 0, 210, 297, 2100, 2970", "printer font \"Arial\", 0, 50, 0, 0, 0",
           "printer text 'r', 100, 100, 500", "printer ? \"alpha beta gamma delta \"", "printer ? \"epsilon zeta\"",
           "printer flush", "printer print 100, 1000, \"after\"", "printer close"});
  std::vector<Word> words = Words(ThePdf(), 1);
  ASSERT_EQ(words.size(), 7u);
  // Starting below zero makes the first word count as a new line, as its top lies more than 1 mm
  // down.
  double lastTop = -1;
  int lines = 0;
  for (const Word& w : words) {
    EXPECT_GE(w.left, 9.9) << w.text;
    // The word after is printed on its own at x 100, so it shares the left limit of 10 mm but not
    // the right edge or the line count.
    if (w.text == "after") continue;
    EXPECT_LE(w.right, 60.1) << w.text;
    // Words of one line may differ slightly in their tops; a step of more than 1 mm is taken as
    // the next line.
    if (w.top > lastTop + 1) {
      ++lines;
      lastTop = w.top;
    }
  }
  EXPECT_GE(lines, 2);  // 50 mm hold only some of the words on a line
  // Each line ends at the box's right edge.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    // A word ends its line when the next one sits lower or is the separate word after. The loop
    // stops one short because it looks at the following word.
    if (words[i + 1].top > words[i].top + 1 || words[i + 1].text == "after") {
      EXPECT_NEAR(words[i].right, 60.0, 0.6) << words[i].text;
    }
  }
}

TEST_F(PrintScenario, SizeReportsThePaperAndNoPrinterGivesMinusOne) {
  struct Case {
    const char* printer;
    const char* paper;
    const char* expected;
  };
  // The numbers are w and h, then the sizes for 2 and for 7, then ok. Size 2 gives the sides
  // swapped and 7 gives them as the plain form does. Letter is 215.9 by 279.4 mm and reads 215
  // 279, so fractions are cut off and not rounded.
  const Case cases[] = {
      {"pdf", "A4", "210 297 297 210 210 297 1\n"},
      {"pdf", "Letter", "215 279 279 215 215 279 1\n"},
      {"none", "A4", "-1 -1 -1 -1 -1 -1 0\n"},
  };
  for (const Case& c : cases) {
    Settings(c.printer, c.paper);
    debug_.clear();
    // Each case needs a task of its own, so the previous one goes before RunInit builds the next.
    // The pointer is cleared so that it is not deleted a second time.
    if (task_) KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
    EXPECT_EQ(RunInit({"var w", "var h", "var a", "var b", "var c", "var d", "var ok", "printer size -> w, h",
                       "printer size 2 -> a, b", "printer size 7 -> c, d",
                       "printer open 0, 0, 100, 100, 100, 100, -> ok", "printer box 0, 0, 10, 10", "printer close",
                       "cprint \"%i %i %i %i %i %i %i\", w, h, a, b, c, d, ok"}),
              c.expected)
        << c.printer << " " << c.paper;
  }
  // Only the two jobs with a printer wrote a file.
  EXPECT_EQ(Pdfs().size(), 2u);
}

// The subfolder is never created. The open answers 0 and reports the reason, and the following
// printer commands let the script run on to its cprint.
TEST_F(PrintScenario, AFolderThatCannotBeWrittenOpensNoJob) {
  platform::SetPrintSettings({"pdf", prints_ + "/missing", "A4"});
  std::string out = RunInit({"var ok", "printer open 0, 0, 100, 100, 100, 100, -> ok", "printer line 0, 0, 5, 5",
                             "printer close", "cprint \"[%i]\", ok"});
  EXPECT_NE(out.find("[0]"), std::string::npos);
  EXPECT_NE(out.find("cannot be written"), std::string::npos) << out;
  // The listing is of the parent folder, so it would also show a job written there instead or the
  // missing folder being created.
  EXPECT_TRUE(Pdfs().empty());
}

TEST_F(PrintScenario, AJobLeftOpenIsDeliveredAtShutdown) {
  RunInit({"printer open 0, 0, 100, 100, 100, 100", "printer print 10, 10, \"kept\""});
  EXPECT_TRUE(Pdfs().empty());  // nothing is written while the job is open
  // Deleting the task ends the job that the script never closed, and only then does the PDF
  // appear.
  KavrelDeleteTaskEx(task_, 0);
  task_ = nullptr;
  std::vector<Word> words = Words(ThePdf(), 1);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "kept");
}

TEST(Printing, PaperFollowsTheLocalesTerritory) {
  struct Case {
    const char* locale;
    const char* paper;
  };
  // The territory after the underscore decides: US, CA and MX give Letter. A character set after a
  // dot or a modifier after @ changes nothing, and names without a territory fall to A4.
  const Case cases[] = {{"en_US.UTF-8", "Letter"}, {"fr_CA", "Letter"}, {"es_MX.utf8", "Letter"},
                        {"en_GB.UTF-8", "A4"},     {"de_DE@euro", "A4"}, {"C", "A4"},
                        {"POSIX", "A4"},           {"", "A4"}};
  for (const Case& c : cases) EXPECT_STREQ(platform::PaperForLocale(c.locale).name, c.paper) << c.locale;
}

// These exports need no script, so there is no fixture and the settings are made and reset by
// hand. Orientation 2 gives the A4 sides swapped, 297 by 210, and 0 gives 210 by 297.
TEST(Printing, ExportsGiveContextsOfTheDefaultPrinter) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  platform::SetPrintSettings({"pdf", folder, "A4"});
  int32_t size[2] = {0, 0};
  KavrelSurface dc = GetPrinterDC(2);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(GetPrinterPageSize(dc, size), 1);
  EXPECT_EQ(size[0], 297);
  EXPECT_EQ(size[1], 210);
  KavrelSurface ic = GetPrinterIC(0);
  ASSERT_NE(ic, 0u);
  EXPECT_EQ(GetPrinterPageSize(ic, size), 1);
  EXPECT_EQ(size[0], 210);
  EXPECT_EQ(size[1], 297);
  EXPECT_FALSE(platform::PrinterFromHandle(ic)->StartDocument("x"));  // information only
  EXPECT_EQ(DeleteSurfaceObject(dc), 1);
  EXPECT_EQ(DeleteSurfaceObject(ic), 1);
  // A deleted handle is refused by both calls with 0, as is a made-up number, instead of being
  // followed.
  EXPECT_EQ(GetPrinterPageSize(dc, size), 0);
  EXPECT_EQ(DeleteSurfaceObject(dc), 0);
  EXPECT_EQ(GetPrinterPageSize(0x1234, size), 0);
  platform::SetPrintSettings({"none", folder, "A4"});
  EXPECT_EQ(GetPrinterDC(0), 0u);
  EXPECT_EQ(GetPrinterIC(0), 0u);
  platform::ResetPrinting();
}

// ---------------------------------------------------------------------------
// CUPS destinations, through a stand-in spooler
// ---------------------------------------------------------------------------

// A spooler with the destinations a test gives it (the one named "" is the
// default), keeping every job it accepts; a destination marked gone refuses
// jobs as a printer that disappeared does.
class StandInSpooler : public platform::PrintSpooler {
 public:
  // Holds copies, so a test can examine a job after the platform has finished with it.
  struct Job {
    std::string destination, title;
    platform::SpoolerOptions options;
    std::vector<unsigned char> pdf;
  };
  // The key is the name asked for, while the value carries the destination's own name: the key ""
  // may lead to a destination called Office.
  std::map<std::string, platform::SpoolerDestination> destinations;
  // Compared with the destination's own name and not with the key in destinations, so a printer
  // can be found and still refuse its job.
  std::vector<std::string> gone;
  std::vector<Job> jobs;
  int lookups = 0;

  std::optional<platform::SpoolerDestination> FindDestination(const std::string& name) override {
    ++lookups;
    auto it = destinations.find(name);
    if (it == destinations.end()) return std::nullopt;
    return it->second;
  }
  // Returns a job number, or 0 with the reason in error. The bytes are copied into the job because
  // the pointer is not the spooler's to keep.
  int32_t SubmitPdf(const std::string& destination, const std::string& title,
                    const platform::SpoolerOptions& options, const unsigned char* data, size_t size,
                    std::string& error) override {
    for (const std::string& g : gone)
      if (g == destination) {
        error = "The printer or class does not exist.";
        return 0;
      }
    jobs.push_back({destination, title, options, std::vector<unsigned char>(data, data + size)});
    // The job is already stored when its number is formed, so the first one is 40 + 1 = 41.
    return static_cast<int32_t>(40 + jobs.size());
  }
};

class CupsScenario : public PrintScenario {
 protected:
  void SetUp() override {
    PrintScenario::SetUp();
    // The platform gets a pointer to a member, not ownership. The inherited TearDown resets
    // printing before that member is destroyed.
    platform::SetPrintSpooler(&spooler_);
  }
  // The job's PDF as a file the poppler tools can read.
  std::string Saved(const StandInSpooler::Job& job) {
    // The file goes beside the print folder and not into it, so Pdfs still counts just what the
    // platform wrote. A second call overwrites it.
    const std::string path = dir_ + "/spooled.pdf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(job.pdf.data()),
                                                static_cast<std::streamsize>(job.pdf.size()));
    return path;
  }
  static std::string PageSize(const std::string& pdf) {
    const std::string info = Command("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Page size:");
    if (at == std::string::npos) return "";
    // 10 is the length of "Page size:".
    const size_t start = info.find_first_not_of(' ', at + 10);
    return info.substr(start, info.find('\n', start) - start);
  }
  StandInSpooler spooler_;
};

// The settings name no paper, so the destination's medium decides: 8.5 by 11 inches are 612 by 792
// points, and in whole millimetres 215 by 279. Here 170 units span 170 mm, so x 10 lands at 20 +
// 10 = 30 mm.
TEST_F(CupsScenario, AJobForADestinationIsHandedToTheSpoolerOnItsMediaNotWritten) {
  spooler_.destinations["Office"] = {"Office", "na_letter_8.5x11in"};
  Settings("cups:Office", "");
  std::string out = RunInit({"var ok", "var w", "var h", "printer size -> w, h",
                             "printer open 20, 20, 170, 230, 170, 230, -> ok",
                             "printer font \"Arial\", 0, 5, 0, 0, 0", "printer print 10, 10, \"Certificate\"",
                             "printer page", "printer print 10, 10, \"Scores\"", "printer close",
                             "cprint \"%i %i %i\", ok, w, h"});
  EXPECT_EQ(out, "1 215 279\n");
  EXPECT_TRUE(Pdfs().empty());  // nothing in the print folder
  ASSERT_EQ(spooler_.jobs.size(), 1u);
  const StandInSpooler::Job& job = spooler_.jobs[0];
  EXPECT_EQ(job.destination, "Office");
  EXPECT_EQ(job.title.rfind("Kavrel ", 0), 0u) << job.title;
  EXPECT_TRUE(job.options.empty());  // the destination's own paper
  const std::string pdf = Saved(job);
  EXPECT_EQ(PageSize(pdf), "612 x 792 pts (letter)");
  std::vector<Word> one = Words(pdf, 1), two = Words(pdf, 2);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].text, "Certificate");
  EXPECT_NEAR(one[0].left, 30.0, 0.6);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].text, "Scores");
  // The log joins the destination with the number SubmitPdf returned.
  EXPECT_EQ(platform::DeliveredPrintJobs(), std::vector<std::string>{"cups:Office job 41"});
}

TEST_F(CupsScenario, ThePrinterSettingPicksTheDestinationOrPdfFiles) {
  struct Case {
    const char* printer;
    bool defaultExists;
    const char* destination;  // where the job goes; "" a PDF file, nullptr no printer
  };
  // A named destination that is missing does not fall back to the default, and plain cups does not
  // fall back to files. Just the empty setting does that.
  const Case cases[] = {
      {"", true, "Default"},          // automatic: the default destination
      {"", false, ""},                // automatic without one: a PDF file
      {"CUPS", true, "Default"},      // the word in any case
      {"cups:Lab", false, "Lab"},     // a named one, whatever the default
      {"cups:Lab/duplex", true, "Lab/duplex"},
      {"cups", false, nullptr},       // asked for and not there
      {"cups:Attic", true, nullptr},
      {"pdf", true, ""},              // PDF files even with a destination
  };
  for (const Case& c : cases) {
    spooler_.destinations.clear();
    spooler_.jobs.clear();
    if (c.defaultExists) spooler_.destinations[""] = {"Default", ""};
    spooler_.destinations["Lab"] = {"Lab", "iso_a4_210x297mm"};
    // The name with the slash is a key of its own, so this case shows that the whole text after
    // cups: is looked up.
    spooler_.destinations["Lab/duplex"] = {"Lab/duplex", ""};
    // Emptied for each case, because the checks below count the files of one job.
    std::filesystem::remove_all(prints_);
    std::filesystem::create_directories(prints_);
    Settings(c.printer, "A4");
    debug_.clear();
    if (task_) KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
    const std::string out = RunInit({"var ok", "printer open 0, 0, 100, 100, 100, 100, -> ok",
                                     "printer box 0, 0, 10, 10", "printer close", "cprint \"[%i]\", ok"});
    if (!c.destination) {
      EXPECT_NE(out.find("[0]"), std::string::npos) << c.printer << out;
      EXPECT_NE(out.find("there is no"), std::string::npos) << c.printer << out;
      EXPECT_TRUE(spooler_.jobs.empty()) << c.printer;
      EXPECT_TRUE(Pdfs().empty()) << c.printer;
    } else if (!*c.destination) {
      // The exact match also shows that nothing was reported on the way.
      EXPECT_EQ(out, "[1]\n") << c.printer;
      EXPECT_TRUE(spooler_.jobs.empty()) << c.printer;
      EXPECT_EQ(Pdfs().size(), 1u) << c.printer;
    } else {
      EXPECT_EQ(out, "[1]\n") << c.printer;
      ASSERT_EQ(spooler_.jobs.size(), 1u) << c.printer;
      EXPECT_EQ(spooler_.jobs[0].destination, c.destination);
      EXPECT_TRUE(Pdfs().empty()) << c.printer;
    }
  }
}

// The destination's own medium is Letter but the settings say A4. The job then has to carry a
// media option, and the PDF's pages must have the same size.
TEST_F(CupsScenario, PaperTheSettingsNameIsAskedOfTheDestination) {
  spooler_.destinations[""] = {"Office", "na_letter_8.5x11in"};
  Settings("cups", "A4");
  RunInit({"printer open 0, 0, 100, 100, 100, 100", "printer close"});
  ASSERT_EQ(spooler_.jobs.size(), 1u);
  EXPECT_EQ(spooler_.jobs[0].options, (platform::SpoolerOptions{{"media", "iso_a4_210x297mm"}}));
  EXPECT_EQ(PageSize(Saved(spooler_.jobs[0])), "595.276 x 841.89 pts (A4)");
}

TEST_F(CupsScenario, ADestinationWithoutMediaUsesTheLocalesPaper) {
  spooler_.destinations[""] = {"Office", ""};
  Settings("cups", "");
  const char* saved = std::getenv("LC_ALL");
  // setenv may invalidate the pointer from getenv, so the text is copied first. Afterwards the
  // pointer only tells whether the variable was set at all.
  const std::string previous = saved ? saved : "";
  setenv("LC_ALL", "en_CA.UTF-8", 1);
  RunInit({"var w", "var h", "printer size 2 -> w, h", "cprint \"%i %i\", w, h"});
  if (saved) setenv("LC_ALL", previous.c_str(), 1);
  else unsetenv("LC_ALL");
  // CA means Letter, and size 2 swaps its sides: 279 by 215.
  EXPECT_EQ(debug_, "279 215\n");
}

TEST_F(CupsScenario, ADestinationThatWentAwayFailsTheCloseAndKeepsNothing) {
  spooler_.destinations[""] = {"Office", "A4"};
  // The lookup under "" still succeeds, so the job opens and the refusal comes at the close.
  spooler_.gone = {"Office"};
  Settings("cups", "");
  // The failed close shows a message box; answering Ignore lets the script reach its last line.
  platform::SetDefaultMessageBoxAnswer(platform::kIdIgnore);
  std::string out = RunInit({"printer open 0, 0, 100, 100, 100, 100", "printer print 10, 10, \"lost\"",
                             "printer close", "cprint \"after\""});
  EXPECT_NE(out.find("Printing: the CUPS destination Office did not take the document: The printer or class does "
                     "not exist."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("after"), std::string::npos) << out;  // the script goes on
  std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxesShown();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().text.find("Unable to print 'Kavrel "), std::string::npos) << boxes.back().text;
  EXPECT_TRUE(spooler_.jobs.empty());
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_TRUE(platform::DeliveredPrintJobs().empty());
}

TEST_F(CupsScenario, WithoutASpoolerCupsPrintsToPdfFilesAndSaysSoOnce) {
  platform::SetPrintSpooler(nullptr);
  Settings("cups:Office", "A4");
  std::string out = RunInit({"printer open 0, 0, 100, 100, 100, 100", "printer close",
                             "printer open 0, 0, 100, 100, 100, 100", "printer close"});
  const std::string line = "Printing: this build has no CUPS; CUPS printers print to PDF files in the print folder\n";
  // Two jobs ran, so equality with a single line proves the notice is not repeated.
  EXPECT_EQ(out, line);
  EXPECT_EQ(Pdfs().size(), 2u);
  // The automatic printer says nothing: PDF files are what it means here.
  debug_.clear();
  platform::ResetPrinting();
  // Set again after the reset, so that this half also runs without a spooler whatever the reset
  // restores.
  platform::SetPrintSpooler(nullptr);
  Settings("", "A4");
  KavrelSurface dc = GetPrinterDC(0);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(platform::PrinterFromHandle(dc)->PrinterName(), "pdf");
  EXPECT_EQ(DeleteSurfaceObject(dc), 1);
  EXPECT_EQ(debug_, "");
}

TEST(Printing, TheCupsSpoolerReportsAServerThatIsNotThere) {
  platform::PrintSpooler* cups = platform::SystemPrintSpooler();
  if (!cups) GTEST_SKIP() << "built without libcups";
  // A server on a socket that does not exist: libcups reads CUPS_SERVER
  // when this thread first talks to a server.
  const char* saved = std::getenv("CUPS_SERVER");
  const std::string previous = saved ? saved : "";
  setenv("CUPS_SERVER", "/nonexistent/kavrel-test/cups.sock", 1);
  EXPECT_FALSE(cups->FindDestination("KavrelNoSuchQueue").has_value());
  std::string error;
  const unsigned char pdf[] = "%PDF-1.4\n%%EOF\n";
  // The array ends with a NUL that is not part of the document, hence sizeof pdf - 1. A failed
  // submission answers 0 and must explain itself in error.
  EXPECT_EQ(cups->SubmitPdf("KavrelNoSuchQueue", "Kavrel 1", {}, pdf, sizeof pdf - 1, error), 0);
  EXPECT_FALSE(error.empty());
  if (saved) setenv("CUPS_SERVER", previous.c_str(), 1);
  else unsetenv("CUPS_SERVER");
}

TEST_F(CupsScenario, ExportsOfAMissingDestinationGiveNoContext) {
  Settings("cups", "A4");
  EXPECT_EQ(GetPrinterDC(0), 0u);
  EXPECT_EQ(GetPrinterIC(2), 0u);
  spooler_.destinations[""] = {"Office", "iso_a5_148x210mm"};
  KavrelSurface ic = GetPrinterIC(2);
  ASSERT_NE(ic, 0u);
  int32_t size[2] = {0, 0};
  EXPECT_EQ(GetPrinterPageSize(ic, size), 1);
  EXPECT_EQ(size[0], 297);  // the settings' A4 wins over the destination's A5
  EXPECT_EQ(size[1], 210);
  // The setting was plain cups, but the context reports the name of the destination that was
  // found.
  EXPECT_EQ(platform::PrinterFromHandle(ic)->PrinterName(), "cups:Office");
  EXPECT_EQ(DeleteSurfaceObject(ic), 1);
}

TEST(Printing, PaperFromMediaReadsPwgClassicAndCustomNames) {
  struct Case {
    const char* media;
    const char* paper;  // nullptr: no size
    double widthMm, heightMm;
  };
  // The size is read from the last part of a PWG name, so the 4x6 inside index-4x6 does not count.
  // Inches are multiplied by 25.4, and a Custom size without a unit is in points: 288 / 72 * 25.4
  // = 101.6 mm. The smaller side becomes the width, and comma-separated entries without a size are
  // passed over.
  const Case cases[] = {
      {"iso_a4_210x297mm", "A4", 210, 297},
      {"na_letter_8.5x11in", "Letter", 215.9, 279.4},
      {"na_legal_8.5x14in", "Legal", 215.9, 355.6},
      {"iso_a5_148x210mm", "A5", 148, 210},
      {"om_photo_100x150mm", "Custom", 100, 150},
      {"na_index-4x6_4x6in", "Custom", 101.6, 152.4},
      {"iso_a4_297x210mm", "A4", 210, 297},  // landscape spelling, portrait paper
      {"oe_label_2.5x1in", "Custom", 25.4, 63.5},
      {"letter", "Letter", 215.9, 279.4},
      {"A4,Plain,Tray1", "A4", 210, 297},
      {"Plain,iso_a3_297x420mm", "A3", 297, 420},
      {"Custom.100x150mm", "Custom", 100, 150},
      {"Custom.4x6in", "Custom", 101.6, 152.4},
      {"Custom.10x15cm", "Custom", 100, 150},
      {"Custom.288x432", "Custom", 101.6, 152.4},  // points
      {"", nullptr, 0, 0},
      {"auto", nullptr, 0, 0},
      {"iso_a4", nullptr, 0, 0},
      {"iso_a4_210x297", nullptr, 0, 0},   // a PWG size always has its unit
      {"iso_a4_x297mm", nullptr, 0, 0},
      {"iso_a4_210x297furlong", nullptr, 0, 0},
      {"Custom.5x5mm", nullptr, 0, 0},     // smaller than any paper
      {"Custom.1000x20000cm", nullptr, 0, 0},
      {"Custom.-4x6in", nullptr, 0, 0},
      {"Custom.infxinfin", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<platform::PaperSize> paper = platform::PaperFromMedia(c.media);
    if (!c.paper) {
      EXPECT_FALSE(paper.has_value()) << c.media;
      continue;
    }
    ASSERT_TRUE(paper.has_value()) << c.media;
    EXPECT_STREQ(paper->name, c.paper) << c.media;
    // The tolerance covers the conversion from inches and points, which is not exact in binary.
    EXPECT_NEAR(paper->widthMm, c.widthMm, 0.01) << c.media;
    EXPECT_NEAR(paper->heightMm, c.heightMm, 0.01) << c.media;
  }
}

}  // namespace
}  // namespace kavrel::testing
