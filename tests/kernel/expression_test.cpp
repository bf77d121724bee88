// The expression evaluator: values, precedence, types, functions and errors,
// through scripts and through EvalExpression.
#include <gtest/gtest.h>

#include "kavrel.h"
#include "tests/kernel/script_support.h"

namespace kavrel::testing {
namespace {

// Runs small scripts and compares their printed output, so the evaluator is tested together with
// the interpreter around it. Value tests turn a table of these rows into one script with a CPRINT
// line per row, while error tests run one script per row because an error ends the run. Later
// tests loop over the same line to show that a repeated evaluation gives fresh results.
// EvalExpression is called directly, without a script, and accepts less than a script does.
struct Case {
  const char* expression;
  const char* expected;  // printed with %d for integers, %g for floats
  bool isFloat;
};

// Each expression is printed by one CPRINT line of one script.
void RunCases(const std::vector<Case>& cases) {
  // Both strings grow in step, one line per row, so the first line that differs in a failure
  // points to the row.
  std::string script, expected;
  for (const Case& c : cases) {
    // The row "7/2" becomes CPRINT {"%d\n", 7/2}. The \n reaches the script as a backslash and a
    // letter and is turned into a line end there. A wrong isFloat would print the value with the
    // wrong format.
    script += std::string("CPRINT {\"") + (c.isFloat ? "%g" : "%d") + "\\n\", " + c.expression + "}\r\n";
    expected += std::string(c.expected) + "\n";
  }
  // All rows share one run, so a row that raises an error also takes away the output of the rows
  // after it.
  ScriptResult r = RunScript(script);
  EXPECT_EQ(r.output, expected);
  EXPECT_EQ(r.completed, 1);
}

TEST(Expressions, IntegerAndFloatArithmetic) {
  // Shifts do not bind looser than multiplication as in C: 1<<3*2 is (1<<3)*2 = 16, not 64.
  // Integers wrap at 32 bits, and the smallest one divided by -1 gives itself, with remainder 0,
  // instead of a processor fault. A shift count of 33 acts as 1. Division truncates toward zero,
  // so -7/2 is -3 and -7%3 is -1.
  RunCases({
      {"7/2", "3", false},       {"7.0/2", "3.5", true},   {"-7/2", "-3", false},   {"-7%3", "-1", false},
      {"7.5%2", "1.5", true},    {"1<<3*2", "16", false},  {"2+3*4", "14", false},  {"(2+3)*4", "20", false},
      {"2147483647+1", "-2147483648", false},              {"-2147483647-1/-1", "-2147483646", false},
      {"(-2147483647-1)/-1", "-2147483648", false},        {"(-2147483647-1)%-1", "0", false},
      {"10-4-3", "3", false},    {"100/10/5", "2", false}, {"-8>>1", "-4", false},  {"1<<33", "2", false},
      {"~0", "-1", false},       {"!5", "0", false},       {"!0.0", "1", false},    {"- -3", "3", false},
      {"6&3", "2", false},       {"6|3", "7", false},      {"6^3", "5", false},     {"1|2^3&4", "3", false},
  });
}

TEST(Expressions, Literals) {
  // A leading zero does not mean octal, so 010 is 10. A decimal number too large for 32 bits
  // becomes a float, while $FFFFFFFF keeps its bits and reads as -1.
  RunCases({
      {"$FF", "255", false},     {"0xFF", "255", false},    {"0b11111111", "255", false},
      {"010", "10", false},      {"'A'", "65", false},      {"1.5e3", "1500", true},
      {".5", "0.5", true},       {"3000000000", "3e+09", true}, {"$FFFFFFFF", "-1", false},
  });
}

TEST(Expressions, ComparisonsAndLogic) {
  // The logical operators yield 0 or 1, so 2 AND 3 is 1 and not the bitwise 2. SHR keeps the sign:
  // -16 SHR 2 is -4. An integer and a float compare by value.
  RunCases({
      {"3 # 4", "1", false},     {"3 <> 3", "0", false},    {"3 != 4", "1", false},   {"2 = 2.0", "1", false},
      {"2 == 3", "0", false},    {"1 < 2.5", "1", false},   {"3 >= 3", "1", false},   {"3 <= 2", "0", false},
      {"1 && 0", "0", false},    {"1 || 0", "1", false},    {"2 AND 3", "1", false},  {"0 OR 0", "0", false},
      {"NOT 0", "1", false},     {"7 MOD 4", "3", false},   {"1 SHL 4", "16", false}, {"-16 SHR 2", "-4", false},
      {"1 ? 2 : 3", "2", false}, {"0 ? 2 : 3", "3", false}, {"0 ? 1 : 0 ? 2 : 3", "3", false},
      {"1 ? 2.5 : 3", "2.5", true},
  });
}

TEST(Expressions, StringComparisons) {
  // A single = ignores case and == does not. The ordering operators ignore case as well: "a" < "B"
  // and "B" > "a" both hold, although the code of B (66) is below that of a (97).
  RunCases({
      {"\"abc\" = \"ABC\"", "1", false},  {"\"abc\" == \"ABC\"", "0", false}, {"\"abc\" == \"abc\"", "1", false},
      {"\"a\" # \"b\"", "1", false},      {"\"a\" < \"b\"", "1", false},      {"\"B\" > \"a\"", "1", false},
      {"\"a\" < \"B\"", "1", false},      {"\"a\" <= \"A\"", "1", false},     {"\"\" < \"a\"", "1", false},
  });
}

TEST(Expressions, Functions) {
  // SGN(0) is 1, not 0, which is why SGN(LEN("")) is 1 too. Look-ups such as MEMORYLEN(99) answer
  // 0, and PEEK(0) answers -1, without raising an error; an error would cut the shared script
  // short.
  RunCases({
      {"ABS(-5)", "5", false},   {"ABS(-2.5)", "2.5", true},   {"SGN(0)", "1", false},   {"SGN(-3)", "-1", false},
      {"SQRT(16)", "4", true},   {"LEN(\"hello\")", "5", false}, {"EXP(0)", "1", true},  {"LN(1)", "0", true},
      {"LOG10(1000)", "3", true}, {"COS(0)", "1", true},        {"ATAN(1)*4", "3.14159", true},
      {"SGN(LEN(\"\"))", "1", false}, {"MEMORYLEN(3)", "0", false}, {"MEMORYLEN(99)", "0", false},
      {"_HARRAY(2)", "0", false}, {"_HPAGE(11)", "0", false},    {"_HWND(0)", "0", false}, {"_HHOT(1)", "0", false},
      {"PEEK(0)", "-1", false},  {"EXIST(\"no-such-file.xyz\")", "0", false},
  });
}

TEST(Expressions, VariablesLocalsAndIndirection) {
  // s$[0] is the code of the character 2, which is 50, while [s$] evaluates the text "2+2" and
  // gives 4. In the last line [name$] holds "N", which finds the variable declared as n, so the
  // result is 5 + 1 = 6.
  ScriptResult r = RunScript(
      "VAR n, 5\r\nVAR s$, 20, \"2+2\"\r\nVAR f@, 1.5\r\nVAR name$, 20, \"N\"\r\n"
      "SET @3, 7\r\n"
      "CPRINT {\"%d %g %d %d %d %d\\n\", n*2, f@*2, @3, s$[0], [s$], EV_SAMPLE = EV_SOUND}\r\n"
      "CPRINT {\"%d\\n\", [name$] + 1}\r\n");
  EXPECT_EQ(r.output, "10 3 7 50 4 1\n6\n");
}

struct ErrorCase {
  const char* line;
  const char* message;
};

// Each error ends the run; the message names file and line 1.
TEST(Expressions, ErrorsAreReportedWithTheirText) {
  // Both branches of ?: are evaluated, so 1 ? 2 : 1/0 still fails. An exponent needs a decimal
  // point before it: 1.5e3 is a number, but 1e3 is read as 1 followed by a variable named E3.
  // Names appear in upper case in the messages.
  const ErrorCase cases[] = {
      {"SET x, 1/0", "EvalExpression: Division by zero in file %s,line 1"},
      {"SET x, 1.0/0.0", "EvalExpression: Division by zero in file %s,line 1"},
      {"SET x, 1 ? 2 : 1/0", "EvalExpression: Division by zero in file %s,line 1"},
      {"SET x, 1.5 | 1", "EvalExpression: Illegal floating point operation in file %s,line 1"},
      {"SET x, (1", "EvalExpression: ')' expected in file %s,line 1"},
      {"SET x, 1 ? 2", "EvalExpression: ':' expected in file %s,line 1"},
      {"SET x, 2 +", "EvalExpression: Syntax error in file %s,line 1"},
      {"SET x, FOO(1)", "EvalExpression: FOO: Unknown function in file %s,line 1"},
      {"SET x, NOPE", "EvalExpression: NOPE: variable not found in file %s,line 1"},
      {"SET x, 1e3", "EvalExpression: E3: variable not found in file %s,line 1"},
      {"SET x, 'A", "EvalExpression: \"'\" expected in file %s,line 1"},
      {"SET x, \"a\" ~ \"b\"", "EvalExpression: Illegal string comparison operator in file %s,line 1"},
      {"SET x, \"a\" = 3", "EvalExpression: String type expected in file %s,line 1"},
      {"SET x, LEN(3)", "EvalExpression: String type expected in file %s,line 1"},
      {"SET x, @A25[0]", "EvalExpression: Invalid array #25 in file %s,line 1"},
      {"SET x, @AX", "EvalExpression: Array accessor syntax Error in file %s,line 1"},
      {"SET x, @A1 0", "EvalExpression: '[' expected in file %s,line 1"},
      {"SET x, @A1[0", "EvalExpression: ']' expected in file %s,line 1"},
      {"SET x, @A1[0]", "EvalExpression: Array 1 does not exist in file %s,line 1"},
      {"SET x, @x", "EvalExpression: Illegal local variable in file %s,line 1"},
      {"SET x, [x]", "EvalExpression: String type expected in file %s,line 1"},
      {"SET x, PAR$[300]", "EvalExpression: String index out of range in file %s,line 1"},
      {"SET x, ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1",
       "EvalExpression: Expression too complex in file %s,line 1"},
  };
  for (const ErrorCase& c : cases) {
    // A fixed name is passed because the message quotes it; without one RunScript would make up
    // its own.
    std::string name = "exprerr.par";
    ScriptResult r = RunScript(std::string("VAR x\r\n") + c.line + "\r\n", name);
    char expected[512];
    std::snprintf(expected, sizeof expected, c.message, name.c_str());
    // The VAR line is line 1; the tested line is line 2.
    std::string want = expected;
    want.replace(want.find("line 1"), 6, "line 2");
    EXPECT_EQ(r.output, want + "\n") << c.line;
    EXPECT_EQ(r.completed, 0) << c.line;
  }
}

TEST(Expressions, IndirectExpressionsNeedACompleteText) {
  ScriptResult r = RunScript("VAR s$, 20, \"2+\"\r\nVAR x\r\nSET x, [s$]\r\n", "indirect.par");
  EXPECT_EQ(r.output, "EvalExpression: Syntax error in file indirect.par,line 3\n");
  r = RunScript("VAR s$, 20, \"2 3\"\r\nVAR x\r\nSET x, [s$]\r\n", "indirect.par");
  EXPECT_EQ(r.output, "EvalExpression: Syntax error in file indirect.par,line 3\n");
  // A string that refers to itself is stopped, not followed forever.
  r = RunScript("VAR s$, 20, \"[s$]\"\r\nVAR x\r\nSET x, [s$]\r\n", "indirect.par");
  // This is the message that the deeply nested parentheses give in the table above.
  EXPECT_EQ(r.output, "EvalExpression: Expression too complex in file indirect.par,line 3\n");
}

TEST(EvalExpression, NumbersAndOperatorsOnly) {
  // Variables, locals, strings and functions taking strings are refused with 0, although scripts
  // accept them. A float result is cut toward zero, so 7.9 gives 7 and -7.9 gives -7. Text after a
  // semicolon is ignored, but other leftover text, as in "2 junk", is a failure.
  struct {
    const char* text;
    int32_t ok;
    int32_t value;
  } cases[] = {
      {"2+3*4", 1, 14}, {"", 0, 0},      {"   ", 0, 0},   {"PAGE", 0, 0},  {"7.9", 1, 7},   {"-7.9", 1, -7},
      {"\"a\"=\"a\"", 0, 0}, {"@1", 0, 0}, {"SQRT(81)", 1, 9}, {"1/0", 0, 0}, {"2 junk", 0, 0}, {"2 + ", 0, 0},
      {"EXIST(\"x\")", 0, 0}, {"LEN(\"x\")", 0, 0}, {"_HKAVREL()", 1, 0}, {"3 ; comment", 1, 3},
  };
  for (const auto& c : cases) {
    // The odd starting value shows up if a successful call forgets to store its result. After a
    // failure the variable is not examined, so these rows promise nothing about its content.
    int32_t value = -12345;
    EXPECT_EQ(EvalExpression(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  EXPECT_EQ(EvalExpression(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace kavrel::testing

namespace kavrel::testing {
namespace {

// An argument evaluated again reads its variables again and raises its
// errors again: running the same line in a loop must give what a fresh
// evaluation gives each time.
TEST(Expressions, RepeatedEvaluationSeesNewValues) {
  // On the first pass i is -1 and @0 is 0, giving -3, then f@ = -0.5 gives -1.5, and s$[0] is 97.
  // On the third pass i is 1 and @0 is 2, giving 3 + 2 = 5, and s$[2] is the 0 that ends "ab". The
  // values change sign, type of branch and index between passes, so a result kept from an earlier
  // pass would show.
  ScriptResult r = RunScript(
      "VAR i\r\nVAR f@\r\nVAR s$, 10, \"ab\"\r\n"
      "FOR i, -1, 2\r\n"
      "  SET f@, i * 0.5\r\n"
      "  CPRINT \"%d %g %d %d %d %g|\", i * 3 + @0, f@ + i, i ? 10 : 20, SGN(i), s$[i + 1], ABS(f@)\r\n"
      "  INC @0\r\n"
      "NEXT\r\n"
      "CPRINT \"\\n\"\r\n");
  EXPECT_EQ(r.output, "-3 -1.5 10 -1 97 0.5|1 0 20 1 98 0|5 1.5 10 1 0 0.5|9 3 10 1 0 1|\n");
}

TEST(Expressions, AnErrorOnALaterRunIsStillRaised) {
  // The same division succeeds with i = 2 and i = 1, printing 5 and 10, and fails with i = 0. What
  // was printed before the error stays in the output.
  ScriptResult r = RunScript("VAR i\r\nVAR x\r\nFOR i, 2, 0, -1\r\n  SET x, 10 / i\r\n  CPRINT \"%d \", x\r\nNEXT\r\n",
                             "later.par");
  EXPECT_EQ(r.output, "5 10 EvalExpression: Division by zero in file later.par,line 4\n");
}

}  // namespace
}  // namespace kavrel::testing

namespace kavrel::testing {
namespace {

// Text that is not a line of the file (a DO statement, an indirect name)
// lives in a buffer whose address holds other text the next time: what is
// read there must be read afresh.
TEST(Expressions, TextOutsideTheFileIsReadAfreshEachTime) {
  // On pass 1 t$ holds "# SHOW 10" and n$ holds "S$[0]", so 10 is printed and the first character
  // becomes 66, B. Passes 2 and 3 print 20 and 30 and store C and D. Text remembered from pass 1
  // would repeat 10 or leave the later characters alone. The RETURN before :SHOW keeps the script
  // from running into the subroutine at its end.
  ScriptResult r = RunScript(
      "VAR i\r\nVAR s$, 10, \"ab\"\r\nVAR t$, 20\r\nVAR n$, 20, \"S$[0]\"\r\n"
      "FOR i, 1, 3\r\n"
      "  SSET t$, \"# SHOW %d\", i * 10\r\n"
      "  DO t$\r\n"
      "  SSET n$, \"S$[%d]\", i - 1\r\n"
      "  SET [n$], 65 + i\r\n"
      "NEXT\r\n"
      "CPRINT \"%s\\n\", s$\r\n"
      "RETURN\r\n"
      ":SHOW\r\n"
      "CPRINT \"%d \", @0\r\n"
      "RETURN\r\n");
  EXPECT_EQ(r.output, "10 20 30 BCD\n");
}

}  // namespace
}  // namespace kavrel::testing
