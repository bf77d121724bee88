// The compiled form of a line: what the statement loop learned about a line
// the first time it ran it (the command, where its arguments start) and, for
// the commands that opt in, the operands resolved to addresses and
// constants and a runner that does the statement's work without reading
// the text again.
#pragma once

#include <cstdint>
#include <cstring>

namespace kavrel::kernel {

class ParFile;
struct Command;
struct IntProgram;  // a recorded integer expression (expr.cpp)

// Runs a recorded integer expression: the same value and the same errors as
// evaluating its text.
int32_t RunIntProgram(const IntProgram& program);

// Variables sit in packed records: their values may be unaligned.
inline int32_t ReadInt(const int32_t* address) {
  int32_t v;
  std::memcpy(&v, address, sizeof v);
  return v;
}
inline void WriteInt(int32_t* address, int32_t v) { std::memcpy(address, &v, sizeof v); }

// An integer argument of a compiled line: a constant, a plain integer
// variable read on each run, or an integer expression program.
struct IntOperand {
  enum Kind : uint8_t { kConstant, kVariable, kProgram };
  Kind kind;
  int32_t value;
  const int32_t* address;
  const IntProgram* program;

  int32_t Get() const {
    if (kind == kVariable) return ReadInt(address);
    if (kind == kConstant) return value;
    return RunIntProgram(*program);
  }
};

struct CompiledLine;
// A compiled line's own run, for line n: does exactly what the command's
// handler would, leaving the current line where the handler would (the
// loop then goes on with the line after it).  It may hand the statement to
// the handler when a run-time condition is not the one it was built for.
using LineRunner = void (*)(ParFile& par, const CompiledLine& line, int32_t n);

struct CompiledLine {
  // Whether the line was considered for a runner: lines whose runner could
  // not be built yet (a variable did not exist) stay kUntried.
  enum State : uint8_t { kUntried, kDone };
  const Command* command;  // null: not yet known
  const char* arguments;   // where the arguments start
  LineRunner run;          // null: the handler runs the line
  State state;
  bool hasA;               // a holds the first argument
  int32_t target;          // a jump's line, or -1
  int32_t* ref;            // the variable a statement changes
  IntOperand a;            // the first integer argument (the condition of IF, WHILE, UNTIL)
};

}  // namespace kavrel::kernel
