// The expression evaluator: every numeric argument of every command.
#pragma once

#include "kernel/parfile.h"

namespace kavrel::kernel {

// Evaluates the expression at text.  par and task give local variables, the
// variable store and arrays; both may be null (then variables, strings and
// the task's functions raise errors).  *end receives the start of the token
// that ended the expression.  Errors are script errors of severity 4.
Value Evaluate(const char* text, ParFile* par, Task* task, const char** end);

}  // namespace kavrel::kernel
