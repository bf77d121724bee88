// The PRINTER commands and the printer exports on the headless window
// system: the PDF a job writes is read back with poppler's tools (pdfinfo
// for the pages, pdftotext -bbox for where the words are, pdftoppm for the
// pixels) and checked against the millimetre positions the script gave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavrel.h"
#include "platform/printing.h"
#include "tests/present/scenario.h"

namespace kavrel::testing {
namespace {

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

constexpr double kPointsPerMm = 72.0 / 25.4;

class PrintScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    prints_ = dir_ + "/prints";
    std::filesystem::create_directories(prints_);
    Settings("pdf", "A4");
  }
  void TearDown() override {
    platform::ResetPrinting();
    Scenario::TearDown();
  }
  void Settings(const std::string& printer, const std::string& paper) {
    platform::SetPrintSettings({printer, prints_, paper});
  }
  // Runs lines at EV_INIT on a 40 by 30 page in window 1.
  std::string RunInit(std::initializer_list<const char*> lines) {
    std::string main = "if event=EV_INIT\r\n";
    for (const char* l : lines) main += std::string(l) + "\r\n";
    main += "end\r\nreturn 0\r\n";
    App(main);
    EXPECT_TRUE(Build());
    present::NewPage(*task()->windows[0], 40, 30, {});
    Run("100 end\n");
    return debug_;
  }
  std::vector<std::string> Pdfs() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(prints_)) out.push_back(e.path().string());
    return out;
  }
  // The one PDF the run wrote.
  std::string ThePdf() {
    std::vector<std::string> pdfs = Pdfs();
    EXPECT_EQ(pdfs.size(), 1u);
    return pdfs.empty() ? "" : pdfs[0];
  }
  static std::vector<Word> Words(const std::string& pdf, int page) {
    std::string html = Command("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                               pdf + "' - 2>/dev/null");
    // <word xMin="85.0" yMin="84.2" xMax="110.3" yMax="99.1">Hello</word>
    std::vector<Word> out;
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
      double v[4];
      const char* names[] = {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""};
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
    uint32_t At(int x, int y) const {
      const size_t i = (static_cast<size_t>(y) * width + x) * 3;
      return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
    }
  };
  static Raster Render(const std::string& pdf) {
    std::string ppm = Command("pdftoppm -r 25.4 -f 1 -l 1 -aa no -aaVector no '" + pdf + "' 2>/dev/null");
    Raster r;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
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
  EXPECT_EQ(out, "1\n");
  const std::string pdf = ThePdf();
  const std::string info = Command("pdfinfo '" + pdf + "'");
  // "Name:   value" lines.
  auto field = [&](const std::string& name) {
    const size_t at = info.find(name + ":");
    if (at == std::string::npos) return std::string();
    const size_t start = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
  };
  EXPECT_EQ(field("Pages"), "2");
  EXPECT_EQ(field("Page size"), "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(field("Title").rfind("Kavrel ", 0), 0u) << field("Title");

  std::vector<Word> one = Words(pdf, 1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].text, "Hello");
  EXPECT_NEAR(one[0].left, 30.0, 0.6);  // 20 mm + 100 units
  EXPECT_NEAR(one[0].top, 30.0, 1.0);   // the top of a 5 mm cell
  EXPECT_NEAR(one[0].bottom, 35.0, 1.0);
  EXPECT_EQ(one[1].text, "Right");
  EXPECT_NEAR(one[1].right, 100.0, 0.6);  // alignment 2 ends the line at x
  std::vector<Word> two = Words(pdf, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].text, "Second");
  EXPECT_NEAR(two[0].left, 20.0, 0.6);
  EXPECT_EQ(two[1].text, "Third");
  EXPECT_NEAR(two[1].top - two[0].top, 5.1, 0.3);  // the cell's height + 1 unit lower
}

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
  ASSERT_GE(r.width, 210);
  ASSERT_GE(r.height, 297);
  struct Probe {
    const char* what;
    int x, y;
    uint32_t rgb;
  };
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

TEST_F(PrintScenario, TextBoxWrapsWordsRightAlignedAndFlushes) {
  RunInit({"printer open 0, 0, 210, 297, 2100, 2970", "printer font \"Arial\", 0, 50, 0, 0, 0",
           "printer text 'r', 100, 100, 500", "printer ? \"alpha beta gamma delta \"", "printer ? \"epsilon zeta\"",
           "printer flush", "printer print 100, 1000, \"after\"", "printer close"});
  std::vector<Word> words = Words(ThePdf(), 1);
  ASSERT_EQ(words.size(), 7u);
  double lastTop = -1;
  int lines = 0;
  for (const Word& w : words) {
    EXPECT_GE(w.left, 9.9) << w.text;
    if (w.text == "after") continue;
    EXPECT_LE(w.right, 60.1) << w.text;
    if (w.top > lastTop + 1) {
      ++lines;
      lastTop = w.top;
    }
  }
  EXPECT_GE(lines, 2);  // 50 mm hold only some of the words on a line
  // Each line ends at the box's right edge.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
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
  const Case cases[] = {
      {"pdf", "A4", "210 297 297 210 210 297 1\n"},
      {"pdf", "Letter", "215 279 279 215 215 279 1\n"},
      {"none", "A4", "-1 -1 -1 -1 -1 -1 0\n"},
  };
  for (const Case& c : cases) {
    Settings(c.printer, c.paper);
    debug_.clear();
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

TEST_F(PrintScenario, AFolderThatCannotBeWrittenOpensNoJob) {
  platform::SetPrintSettings({"pdf", prints_ + "/missing", "A4"});
  std::string out = RunInit({"var ok", "printer open 0, 0, 100, 100, 100, 100, -> ok", "printer line 0, 0, 5, 5",
                             "printer close", "cprint \"[%i]\", ok"});
  EXPECT_NE(out.find("[0]"), std::string::npos);
  EXPECT_NE(out.find("cannot be written"), std::string::npos) << out;
  EXPECT_TRUE(Pdfs().empty());
}

TEST_F(PrintScenario, AJobLeftOpenIsDeliveredAtShutdown) {
  RunInit({"printer open 0, 0, 100, 100, 100, 100", "printer print 10, 10, \"kept\""});
  EXPECT_TRUE(Pdfs().empty());  // nothing is written while the job is open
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
  const Case cases[] = {{"en_US.UTF-8", "Letter"}, {"fr_CA", "Letter"}, {"es_MX.utf8", "Letter"},
                        {"en_GB.UTF-8", "A4"},     {"de_DE@euro", "A4"}, {"C", "A4"},
                        {"POSIX", "A4"},           {"", "A4"}};
  for (const Case& c : cases) EXPECT_STREQ(platform::PaperForLocale(c.locale).name, c.paper) << c.locale;
}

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
  EXPECT_EQ(GetPrinterPageSize(dc, size), 0);
  EXPECT_EQ(DeleteSurfaceObject(dc), 0);
  EXPECT_EQ(GetPrinterPageSize(0x1234, size), 0);
  platform::SetPrintSettings({"none", folder, "A4"});
  EXPECT_EQ(GetPrinterDC(0), 0u);
  EXPECT_EQ(GetPrinterIC(0), 0u);
  platform::ResetPrinting();
}

}  // namespace
}  // namespace kavrel::testing
