// Loading PAR text: lines and their ends, the jump table of the pre-scan,
// label look-ups and the mapping of appended lines to their files.
#include "kernel/parfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/errors.h"
#include "kernel/task.h"
#include "tests/kernel/script_support.h"
#include "tests/support/library_test.h"

namespace kavrel::kernel {
namespace {

// Loads PAR text from memory or from a file and checks what the loader builds from it: lines, jump
// table, label positions and the origin of appended lines. This helper owns the loaded file;
// giving it a task also asks the loader to append the task's global file, and without a task the
// text stands alone. Line numbers start at 1 throughout, and -1 in the jump table means the line
// has no target. Some tests also run the text as a script, to show that the line ends make no
// difference there.
struct Loaded {
  std::unique_ptr<ParFile> par;
  explicit Loaded(const std::string& text, Task* task = nullptr, const char* name = "TEST.PAR")
      : par(ParFile::LoadFromMemory(text.data(), text.size(), name, task, task != nullptr)) {}
  // Line n ends up at index n - 1, so an expected table can be written in the order of the
  // script's lines.
  std::vector<int32_t> Table() const {
    std::vector<int32_t> table;
    for (int32_t n = 1; n <= par->lineCount(); ++n) table.push_back(par->JumpEntry(n));
    return table;
  }
};

// Lines joined by CR LF.  Text from memory gets a line end of its own, so
// the last line has none here.
std::string Lines(std::initializer_list<const char*> lines) {
  // The separator is added only once s has text, so the first entry must not be empty or its line
  // would be missing.
  std::string s;
  for (const char* l : lines) s += (s.empty() ? "" : "\r\n") + std::string(l);
  return s;
}

TEST(ParFileLines, LastLineWithoutLineEndAndLeadingBlanks) {
  Loaded a("  first\r\n\tsecond\r\nthird");
  ASSERT_EQ(a.par->lineCount(), 3);
  // The length is given explicitly because a line's text is not closed by a zero: the rest of the
  // file follows it.
  EXPECT_EQ(std::string(a.par->LineText(1), 5), "first");
  EXPECT_EQ(std::string(a.par->LineText(2), 6), "second");
  EXPECT_EQ(std::string(a.par->LineText(3), 5), "third");
  Loaded b("return 0");
  EXPECT_EQ(b.par->lineCount(), 1);
}

// Every line-end form a PAR file may have, read from a file as the loader
// reads it.  Each line is the text the statement loop sees: from its first
// non-blank character (the last line keeps its blanks) up to the CR that
// ends its statement.
class ParFileLineEnds : public kavrel::testing::LibraryTest {};

TEST_F(ParFileLineEnds, EveryFormEndsEachLineAtACarriageReturn) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  // In the mixed blank-line row, the first LF ends A, then CR LF, CR LF, LF and CR each end an
  // empty line, and B follows: six lines. A CR followed by LF counts as one end, so "\r\n" alone
  // is one empty line, not two. Empty text also gives one empty line.
  const Case cases[] = {
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"LF", "A\nB\n", {"A", "B"}},
      {"CR", "A\rB\r", {"A", "B"}},
      {"mixed", "A\r\nB\nC\rD\n", {"A", "B", "C", "D"}},
      {"blank lines, CR LF", "A\r\n\r\n\r\nB\r\n", {"A", "", "", "B"}},
      {"blank lines, LF", "A\n\n\nB\n", {"A", "", "", "B"}},
      {"blank lines, CR", "A\r\r\rB\r", {"A", "", "", "B"}},
      {"blank lines, mixed", "A\n\r\n\r\n\n\rB", {"A", "", "", "", "", "B"}},
      {"lines of spaces", "A\n  \t\n \r\n\t B\r   \n", {"A", "", "", "B", "   "}},
      {"a blank line first", "\nA\n", {"", "A"}},
      {"last line without an end, LF", "A\nB", {"A", "B"}},
      {"last line without an end, CR LF", "A\r\nB", {"A", "B"}},
      {"last line without an end, CR", "A\rB", {"A", "B"}},
      {"one empty line, CR LF", "\r\n", {""}},
      {"one empty line, LF", "\n", {""}},
      {"one empty line, CR", "\r", {""}},
      {"no text at all", "", {""}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ParFile> par = ParFile::LoadFromFile(Write("LINES.PAR", c.text).c_str(), nullptr, 0, false);
    ASSERT_NE(par, nullptr) << c.what;
    std::vector<std::string> lines;
    for (int32_t n = 1; n <= par->lineCount(); ++n) {
      const char* l = par->LineText(n);
      // Even a file written with LF alone must have a CR here, and so must a last line that had no
      // end, because the loader supplies it.
      const char* end = std::strchr(l, '\r');
      ASSERT_NE(end, nullptr) << c.what << " line " << n;
      lines.emplace_back(l, end);
      EXPECT_EQ(lines.back().find('\n'), std::string::npos) << c.what << " line " << n;
    }
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

TEST(ParFileLineEndsRun, BlankLinesBetweenStatementsRunNothing) {
  struct Case {
    std::vector<std::string> lines;
    const char* output;
  };
  // The first two scripts have a blank line right after END, where a false IF continues. It must
  // neither run as a statement nor upset the block that starts next.
  const Case cases[] = {
      {{"IF 0", "END", "", "CPRINT \"ok\""}, "ok"},
      {{"IF 0", "END", "", "IF 0", "END", "CPRINT \"ok\""}, "ok"},
      {{"CPRINT \"a\"", "", "  ", "", "CPRINT \"b\""}, "ab"},
      {{"VAR x, 2", "SET x, x*3", "CPRINT {\"%d\", x}"}, "6"},
  };
  // Every script runs in six layouts, three kinds of line end with and without one after the last
  // line, and must print the same in each.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    for (bool finalEnd : {true, false}) {
      for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.lines.size(); ++i)
          text += c.lines[i] + (i + 1 < c.lines.size() || finalEnd ? end : "");
        kavrel::testing::ScriptResult r = kavrel::testing::RunScript(text);
        EXPECT_EQ(r.output, c.output) << ::testing::PrintToString(text);
        EXPECT_EQ(r.completed, 1) << ::testing::PrintToString(text);
      }
    }
  }
  EXPECT_EQ(kavrel::testing::RunScript("").completed, 1);
  EXPECT_EQ(kavrel::testing::RunScript("return 0").completed, 1);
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
    // The starting line is set again for every label, since the look-up moves the current line.
    p->SetCurrentLine(2);  // a line without a table entry
    p->LookupLabel(c.label, true);
    EXPECT_EQ(p->currentLine(), c.line) << c.label;
    EXPECT_EQ(p->position(), p->LineText(c.line));
  }
  p->SetCurrentLine(2);
  // A look-up that does not throw reaches ADD_FAILURE, so the absence of an error also fails the
  // test.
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
  // Whatever globalPar points to while a file loads is what gets appended to it. The library
  // therefore has to be set before the global file loads, and the global file before the main one.
  task->globalPar = library.par.get();
  // The global file gets the library appended, the main file the global.
  std::unique_ptr<ParFile> global = ParFile::LoadFromMemory("G1\r\nG2\r\nG3", 10, "GLOBAL.PAR", task, true);
  task->globalPar = global.get();
  std::unique_ptr<ParFile> main = ParFile::LoadFromMemory("M1\r\nM2", 6, "MAIN.PAR", task, true);
  // main: M1 M2 | return | G1 G2 G3 | return | LIB1 LIB2
  EXPECT_EQ(main->ownLineCount(), 2);
  EXPECT_EQ(main->lineCount(), 2 + 1 + 3 + 1 + 2);
  // Each start is the line number of the inserted return: 2 own lines put the first at 3, and
  // three global lines later the second is at 7.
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
  // The files belong to the smart pointers of this test and not to the task, so the task's pointer
  // is cleared before the task is deleted.
  task->globalPar = nullptr;
  delete task;
}

}  // namespace
}  // namespace kavrel::kernel
