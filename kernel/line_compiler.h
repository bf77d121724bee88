// Building the compiled form of a line after its first run.
#pragma once

#include "kernel/parfile.h"

namespace kavrel::kernel {

// Called once line n of par has run through its handler without an error:
// resolves what the line's command reads (from what that run learned: the
// variable references and recorded expressions at the line's text) and
// sets a runner for the commands that have one.  Anything it cannot
// resolve leaves the line to its handler.  position and the current line
// are left as they were.
void CompileLine(ParFile& par, CompiledLine& line, int32_t n);

}  // namespace kavrel::kernel
