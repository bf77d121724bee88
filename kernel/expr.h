// The expression evaluator: every numeric argument of every command.
#pragma once

#include "kernel/parfile.h"

namespace kavrel::kernel {

// Evaluates the expression at text.  par and task give local variables, the
// variable store and arrays; both may be null (then variables, strings and
// the task's functions raise errors).  *end receives the start of the token
// that ended the expression.  Errors are script errors of severity 4.
Value Evaluate(const char* text, ParFile* par, Task* task, const char** end);

// The numeric argument at text, a position in one of par's lines: the first
// evaluation records the expression as a small postfix program when it is
// made of numbers, numeric variables, locals, operators and the
// mathematical functions; later evaluations of the same text run that
// program instead of reading the text again.  Same values, same errors.
Value EvaluateArgument(ParFile& par, const char* text, const char** end);

// The integer argument at text as an operand of a compiled line, when its
// expression was recorded (it ran before) and works on integers only (no
// float variable, constant or function); *end is where it ends.  False
// otherwise: the argument is then read from the text on each run.
bool CompileIntArgument(ParFile& par, const char* text, IntOperand& out, const char** end);

}  // namespace kavrel::kernel
