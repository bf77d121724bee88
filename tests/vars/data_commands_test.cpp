// The array and memory commands run as scripts: the errors that matter
// (numbers out of range, missing arrays, bad indexes, invalid memory block
// handles), FFREE's three forms, the save check of ASAVE, and the release of
// a task's arrays and blocks when the task ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavrel.h"
#include "tests/kernel/script_support.h"

namespace kavrel::testing {
namespace {

// Runs short scripts that use the array and memory commands and compares the printed text with
// what each command should report. ExpectErrors covers the failures: it puts every case behind the
// same three declarations, runs it under a file name chosen by the test, and expects one message
// and an unfinished run. The other tests run whole scripts, two of which print the handles they
// obtained. One test then looks for those handles in later error messages, the other passes them
// to the exported check functions after the run.
struct ErrorCase {
  const char* text;
  const char* message;  // printed error, %s = file name
};

// name: a file of the test's own (the tests may run side by side).
void ExpectErrors(const std::string& name, const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    ScriptResult r = RunScript("VAR n\r\nVAR f@\r\nVAR s$, 10\r\n" + std::string(c.text) + "\r\n", name);
    char expected[256];
    // The message itself is the format string, so it may hold a single %s and no other percent
    // sign. A text longer than 255 characters would be cut and no longer match.
    std::snprintf(expected, sizeof expected, c.message, name.c_str());
    // The whole output is compared, so a CPRINT that still ran after the error would also fail the
    // case.
    EXPECT_EQ(r.output, expected) << c.text;
    EXPECT_EQ(r.completed, 0) << c.text;
  }
}

// Array numbers end at 20: 21 is refused here, while the release test below makes array 20. An
// array of size 2 has the indexes 0 and 1, so V2A 0, 1, 5, 6 stores 5 at index 1 and fails when 6
// would go to index 2. Accessors read inside an expression report with the prefix EvalExpression,
// while assignment targets and plain commands report with Error. Handles are printed as eight
// hexadecimal digits, which turns 1234 into 000004D2.
TEST(ArrayCommands, ErrorMessages) {
  ExpectErrors("array_error.par", {
      {"ARRAY MAKE 21, 3", "Error: Invalid array: 21 in file %s,line 4\n"},
      {"ARRAY STRING -1, 3", "Error: Invalid array: -1 in file %s,line 4\n"},
      {"ARRAY CLOSE 99", "Error: Invalid array: 99 in file %s,line 4\n"},
      {"SORT 21", "Error: Invalid array: 21 in file %s,line 4\n"},
      {"ALOAD \"x.txt\", 21", "Error: Invalid array: 21 in file %s,line 4\n"},
      {"A2V 3, 0, n", "Error: Array 3 does not exist in file %s,line 4\n"},
      {"V2A 3, 0, 1", "Error: Array 3 does not exist in file %s,line 4\n"},
      // The elements before a bad index have been transferred.
      {"ARRAY MAKE 0, 2\r\nA2V 0, 1, n, f@\r\n", "Error: Array 0: Illegal index 2 in file %s,line 5\n"},
      {"ARRAY MAKE 0, 2\r\nV2A 0, 1, 5, 6\r\nCPRINT \"x\"", "Error: Array 0: Illegal index 2 in file %s,line 5\n"},
      {"ARRAY MAKE 0, 2\r\nV2A 0, 1, 5, 6\r\n", "Error: Array 0: Illegal index 2 in file %s,line 5\n"},
      {"ARRAY MAKE 0, 2\r\nA2V 0, -1, n", "Error: Array 0: Illegal index -1 in file %s,line 5\n"},
      // Accessors in arguments and in expressions.
      {"ARRAY MAKE 4, 2\r\nSET @A4[2], 1", "Error: Array 4: Illegal index 2 in file %s,line 5\n"},
      {"ARRAY STRING 4, 2\r\nSET @A4[0], 1",
       "Error: Array 4: Cannot take integer address of a string array element in file %s,line 5\n"},
      {"ARRAY MAKE 4, 2\r\nSET n, @A4[-1]", "EvalExpression: Array 4: Index #-1 out of range in file %s,line 5\n"},
      {"ARRAY CLOSE 4\r\nSET n, @A4[0]", "EvalExpression: Array 4 does not exist in file %s,line 5\n"},
      {"ARRAY MAKE 4, 2\r\nSET @A4[1, 1", "Interpreter: ']' expected in file %s,line 5\n"},
      {"ALOAD *n, 0", "Error: 00000000: invalid memory block handle in file %s,line 4\n"},
      {"SET n, 1234\r\nALOAD *n, 0", "Error: 000004D2: invalid memory block handle in file %s,line 5\n"},
      // The save check: a file was written from a start the array lacks.
      {"ARRAY MAKE 0, 2\r\nASAVE \"data_tmp.txt\", 0, 3", "Error: Array 0: Illegal index 3 in file %s,line 5\n"},
      {"ARRAY MAKE 0, 2\r\nASAVE \"data_tmp.txt\", 0, -1", "Error: Array 0: Illegal index -1 in file %s,line 5\n"},
  });
  // The result is ignored, so it does not matter whether a case has left the file behind.
  std::remove("data_tmp.txt");
}

// A start equal to the length is accepted: 2 for an array of two elements, where the error cases
// above refuse 3. Array 1 has no elements and array 7 was never made, yet the script still reaches
// its last line.
TEST(ArrayCommands, SaveFromTheEndOrWithoutAnArrayIsNoError) {
  ScriptResult r = RunScript(
      "ARRAY MAKE 0, 2\r\nASAVE \"data_end_tmp.txt\", 0, 2\r\nARRAY MAKE 1, 0\r\nASAVE \"data_end_tmp.txt\", 1\r\n"
      "ASAVE \"data_end_tmp.txt\", 7\r\nCPRINT \"ok\"\r\n");
  EXPECT_EQ(r.output, "ok");
  std::remove("data_end_tmp.txt");
}

// The variable n is never assigned in the handle cases, so it is still 0 and its message shows
// 00000000. The star marks an argument as a block handle, and FFREE n without it is a syntax
// error, not a bad handle.
TEST(MemoryCommands, ErrorMessages) {
  ExpectErrors("memory_error.par", {
      {"MALLOC 21, 10", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"MFREE -1", "Error: Illegal memory block number -1 in file %s,line 4\n"},
      {"MLEN 30 -> n", "Error: Illegal memory block number 30 in file %s,line 4\n"},
      {"MSET 21, 0, 1, 1", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"MCOPY 0, 0, 21, 0, 1", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"PEEK 21, 0 -> n", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"FPOKE 21, 0, 1.5", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"SREAD s$, 21, 0, 1", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"SWRITE 22, 0, \"a\", 1", "Error: Illegal memory block number 22 in file %s,line 4\n"},
      {"BLOAD 21, \"x\"", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"BSAVE 21, \"x\"", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      {"BPUT 21, \"x\"", "Error: Illegal memory block number 21 in file %s,line 4\n"},
      // MALLOC reads its size before it checks the number.
      {"MALLOC 21, @A0[0]", "EvalExpression: Array 0 does not exist in file %s,line 4\n"},
      {"PEEK 0, 0", "Interpreter: '->' expected in file %s,line 4\n"},
      {"BLOAD 0, *n", "Error: 00000000: invalid memory block handle in file %s,line 4\n"},
      {"FFREE *n", "Error: 00000000: invalid memory block handle in file %s,line 4\n"},
      {"FFREE n", "Interpreter: '*' expected in file %s,line 4\n"},
      // In a batch run the warning for a missing file ends the run.
      {"FLOAD \"no_such_block.bin\" -> n", "Error: no_such_block.bin: File not found in file %s,line 4\n"},
      {"BLOAD 0, \"no_such_block.bin\" -> n", "Error: no_such_block.bin: File not found in file %s,line 4\n"},
      {"EXEC *n", "Error: 00000000: invalid memory block handle in file %s,line 4\n"},
  });
}

// The handle an FLOAD printed as "%08X", then freed or kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A last line without a line feed is still returned, which matters because the closing "end" is
  // printed without one.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// With no argument FFREE releases every loaded block, with handles only those named, and with a
// leading comma every block except those named.
TEST(MemoryCommands, FFreeInItsThreeForms) {
  std::ofstream("ffree_tmp.txt") << "block";
  const std::string load =
      "VAR a\r\nVAR b\r\nVAR c\r\nVAR n\r\n"
      "FLOAD \"ffree_tmp.txt\" -> a\r\nFLOAD \"ffree_tmp.txt\" -> b\r\nFLOAD \"ffree_tmp.txt\" -> c\r\n"
      "CPRINT \"%08X %08X %08X\\n\", a, b, c\r\n";
  struct Case {
    const char* free;
    // This is an index into a, b, c, not a position in the check: for "FFREE , *b" with the check
    // b then a, it is 0 because a is the freed block.
    int firstInvalid;  // which of a, b, c the check then finds invalid, -1 none
    const char* check;
  };
  // An invalid handle ends the run, so each check loads the surviving blocks first and one freed
  // block last. In the first case a and c must load quietly before b raises the error. For the
  // same reason a plain FFREE needs three cases, one for each handle.
  const Case cases[] = {
      {"FFREE *b", 1, "BLOAD 0, *a -> n\r\nBLOAD 0, *c -> n\r\nBLOAD 0, *b -> n"},
      {"FFREE *a, *c", 0, "BLOAD 0, *b -> n\r\nBLOAD 0, *a -> n"},
      {"FFREE", 0, "BLOAD 0, *a -> n"},
      {"FFREE", 1, "BLOAD 0, *b -> n"},
      {"FFREE", 2, "BLOAD 0, *c -> n"},
      {"FFREE , *b", 0, "BLOAD 0, *b -> n\r\nBLOAD 0, *a -> n"},
      {"FFREE , *b", 2, "BLOAD 0, *b -> n\r\nBLOAD 0, *c -> n"},
      {"FFREE , *a, *b, *c", -1, "BLOAD 0, *a -> n\r\nBLOAD 0, *b -> n\r\nBLOAD 0, *c -> n"},
      // A block freed by name is gone from the list: FFREE then skips it.
      {"FFREE *a\r\nFFREE", 2, "BLOAD 0, *c -> n"},
  };
  for (const Case& c : cases) {
    ScriptResult r = RunScript(load + c.free + "\r\n" + c.check + "\r\nCPRINT \"end\"\r\n", "ffree.par");
    std::vector<std::string> lines = Lines(r.output);
    // Both lines are indexed below, so the test has to stop here if either is missing.
    ASSERT_GE(lines.size(), 2u) << c.free;
    std::vector<std::string> handles;
    std::istringstream first(lines[0]);
    for (std::string h; first >> h;) handles.push_back(h);
    ASSERT_EQ(handles.size(), 3u);
    if (c.firstInvalid < 0) {
      // "end" is printed only if every BLOAD in the check accepted its handle.
      EXPECT_EQ(lines[1], "end") << c.free;
    } else {
      // Only the start of the line is compared, because the message goes on with the file name and
      // a line number that differs between the cases.
      std::string expected = "Error: " + handles[c.firstInvalid] + ": invalid memory block handle";
      EXPECT_EQ(lines[1].substr(0, expected.size()), expected)
          << c.free << " / " << c.check;
    }
  }
  std::remove("ffree_tmp.txt");
}

TEST(DataCommands, TheTaskReleasesItsArraysAndBlocksWhenItEnds) {
  std::ofstream("release_tmp.txt") << "block";
  ScriptResult r = RunScript(
      "VAR h\r\nARRAY MAKE 0, 5\r\nARRAY STRING 20, 5\r\nV2A 20, 0, \"text\"\r\nFLOAD \"release_tmp.txt\" -> h\r\n"
      "MALLOC 3, 100\r\nCPRINT \"%u %u %u\", _HARRAY(0), _HARRAY(20), h\r\n");
  // The script prints the handles in decimal, the form the stream reads back. By this point
  // RunScript has returned and the task is over.
  std::istringstream in(r.output);
  unsigned long a = 0, s = 0, h = 0;
  in >> a >> s >> h;
  // A handle that was not read stays 0, and 0 is not a valid handle anyway, so the checks below
  // would pass without proving anything.
  ASSERT_NE(a, 0u);
  ASSERT_NE(s, 0u);
  ASSERT_NE(h, 0u);
  // The old handles are only passed to the check functions and never dereferenced here, since
  // their memory is gone.
  EXPECT_EQ(isArray(reinterpret_cast<void*>(a)), 0);
  EXPECT_EQ(isArray(reinterpret_cast<void*>(s)), 0);
  EXPECT_EQ(isMemoryBlock(reinterpret_cast<void*>(h)), 0);
  std::remove("release_tmp.txt");
}

TEST(DataCommands, ExecAndLoadFromAMemoryBlock) {
  std::ofstream("block_called_tmp.par", std::ios::binary) << "CPRINT \"in %s \", PAR$\r\nLOAD *@1\r\n";
  std::ofstream("block_loaded_tmp.par", std::ios::binary) << "CPRINT \"loaded %d\", @0\r\n";
  // The caller passes the handle in b as an argument, and the called program picks it up as @1 and
  // continues with that second block through LOAD. When the loaded program ends, control returns
  // to the caller, which prints "back".
  ScriptResult r = RunScript(
      "VAR a\r\nVAR b\r\nFLOAD \"block_called_tmp.par\" -> a\r\nFLOAD \"block_loaded_tmp.par\" -> b\r\n"
      "EXEC *a, 0, b\r\nCPRINT \"back\"\r\n");
  // PAR$ inside the called block gives the name of the file it was loaded from. The 0 is the
  // loaded program's @0, and "back" follows directly because neither program prints a separator.
  EXPECT_EQ(r.output, "in block_called_tmp.par loaded 0back");
  std::remove("block_called_tmp.par");
  std::remove("block_loaded_tmp.par");
}

}  // namespace
}  // namespace kavrel::testing
