// Loading PAR text: lines, the jump table of the pre-scan, label look-ups
// and the mapping of appended lines to their files.
#include "kernel/parfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/task.h"

namespace kavrel::kernel {
namespace {

struct Loaded {
  std::unique_ptr<ParFile> par;
  explicit Loaded(const std::string& text, Task* task = nullptr, const char* name = "TEST.PAR")
      : par(ParFile::LoadFromMemory(text.data(), text.size(), name, task, task != nullptr)) {}
  std::vector<int32_t> Table() const {
    std::vector<int32_t> table;
    for (int32_t n = 1; n <= par->lineCount(); ++n) table.push_back(par->JumpEntry(n));
    return table;
  }
};

// Lines joined by CR LF.  Text from memory gets a line end of its own, so
// the last line has none here.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += (s.empty() ? "" : "\r\n") + std::string(l);
  return s;
}

TEST(ParFileLines, LastLineWithoutLineEndAndLeadingBlanks) {
  Loaded a("  first\r\n\tsecond\r\nthird");
  ASSERT_EQ(a.par->lineCount(), 3);
  EXPECT_EQ(std::string(a.par->LineText(1), 5), "first");
  EXPECT_EQ(std::string(a.par->LineText(2), 6), "second");
  EXPECT_EQ(std::string(a.par->LineText(3), 5), "third");
  Loaded b("return 0");
  EXPECT_EQ(b.par->lineCount(), 1);
}

TEST(Prescan, BlocksPairWithTheirPartners) {
  Loaded l(Lines({"FOR i, 1, 2",   // 1
                  "FOR j, 1, 2",   // 2
                  "NEXT",          // 3
                  "NEXT",          // 4
                  "IF x",          // 5
                  "ELSE",          // 6
                  "END",           // 7
                  "WHILE 1",       // 8
                  "WEND",          // 9
                  "REPEAT",        // 10
                  "UNTIL 1",       // 11
                  "SWITCH x",      // 12
                  "CASE 1",        // 13
                  "CASE 2",        // 14
                  "DEFAULT",       // 15
                  "ENDSWITCH"}));  // 16
  EXPECT_TRUE(l.par->blockTableValid());
  std::vector<int32_t> want = {4, 3, 2, 1, 6, 7, -1, 9, 8, 11, 10, 16, 13, 14, 15, -1};
  EXPECT_EQ(l.Table(), want);
}

TEST(Prescan, UnbalancedBlocksStopThePrescanButLoad) {
  Loaded l(Lines({"NEXT", "FOR i, 1, 2", "NEXT"}));
  EXPECT_FALSE(l.par->blockTableValid());
  EXPECT_EQ(l.Table(), (std::vector<int32_t>{-1, -1, -1}));
  // ENDIF is not END: the IF stays open, which is not an error.
  Loaded m(Lines({"IF 1", "ENDIF"}));
  EXPECT_TRUE(m.par->blockTableValid());
  EXPECT_EQ(m.Table(), (std::vector<int32_t>{-1, -1}));
}

TEST(Prescan, JumpsResolveToTheFirstLabelLine) {
  Loaded l(Lines({":START", "J START", "# SUB 1", "RESTORE DATA1", "JUMP NOWHERE", "::SUB", ":SUB", ":DATA1"}));
  EXPECT_EQ(l.Table(), (std::vector<int32_t>{-1, 1, 6, 8, -1, -1, -1, -1}));
}

TEST(Labels, SearchFindsSingleAndDoubleColonLabels) {
  Loaded l(Lines({":FIRST", "SET x, 1", "::START", ":DUP", ":DUP"}));
  ParFile* p = l.par.get();
  struct {
    const char* label;
    int32_t line;
  } cases[] = {{"FIRST", 1}, {"START", 3}, {"DUP", 4}};
  for (const auto& c : cases) {
    p->SetCurrentLine(2);  // a line without a table entry
    p->LookupLabel(c.label, true);
    EXPECT_EQ(p->currentLine(), c.line) << c.label;
    EXPECT_EQ(p->position(), p->LineText(c.line));
  }
  p->SetCurrentLine(2);
  try {
    p->LookupLabel("MISSING", true);
    ADD_FAILURE() << "no error";
  } catch (const ErrorDescription& e) {
    EXPECT_STREQ(e.message, "MISSING: label not found");
    EXPECT_EQ(e.severity, kInterpreter);
  }
  p->SetCurrentLine(2);
  p->LookupLabel("MISSING", false);
  EXPECT_EQ(p->currentLine(), 1);
}

TEST(AppendedLines, MapToTheGlobalAndLibraryFiles) {
  Task* task = new Task();
  Loaded library(Lines({"LIB1", "LIB2"}), nullptr, "LIBRARY.PAR");
  task->globalPar = library.par.get();
  // The global file gets the library appended, the main file the global.
  std::unique_ptr<ParFile> global = ParFile::LoadFromMemory("G1\r\nG2\r\nG3", 10, "GLOBAL.PAR", task, true);
  task->globalPar = global.get();
  std::unique_ptr<ParFile> main = ParFile::LoadFromMemory("M1\r\nM2", 6, "MAIN.PAR", task, true);
  // main: M1 M2 | return | G1 G2 G3 | return | LIB1 LIB2
  EXPECT_EQ(main->ownLineCount(), 2);
  EXPECT_EQ(main->lineCount(), 2 + 1 + 3 + 1 + 2);
  EXPECT_EQ(main->globalStart(), 3);
  EXPECT_EQ(main->libraryStart(), 7);
  struct {
    int32_t n;
    const char* file;
    int32_t line;
  } cases[] = {{2, "MAIN.PAR", 2}, {3, "GLOBAL.PAR", 0}, {4, "GLOBAL.PAR", 1}, {6, "GLOBAL.PAR", 3},
               {7, "LIBRARY.PAR", 0}, {8, "LIBRARY.PAR", 1}};
  for (const auto& c : cases) {
    const char* file;
    int32_t line;
    main->MapLine(c.n, &file, &line);
    EXPECT_STREQ(file, c.file) << c.n;
    EXPECT_EQ(line, c.line) << c.n;
  }
  EXPECT_EQ(std::string(main->LineText(3), 8), "return 0");
  // A global file with nothing appended of its own: all its lines map to it.
  task->globalPar = library.par.get();
  std::unique_ptr<ParFile> other = ParFile::LoadFromMemory("O1", 2, "OTHER.PAR", task, true);
  const char* file;
  int32_t line;
  other->MapLine(4, &file, &line);
  EXPECT_STREQ(file, "LIBRARY.PAR");
  EXPECT_EQ(line, 2);
  task->globalPar = nullptr;
  delete task;
}

}  // namespace
}  // namespace kavrel::kernel
