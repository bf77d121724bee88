// The run routine and the statement loop.
#pragma once

#include "kernel/parfile.h"

namespace kavrel::kernel {

// Runs par from startLine: turns library messages into script errors for the
// length of the run, follows switches to other PAR files (parcall) and
// returns the script's value.  A null file gives 0.
int32_t RunPar(ParFile* par, int32_t startLine);

// Executes the lines of one file from a label (empty: none) or start line
// until the script returns.  Used by the run routine and for nested runs.
int32_t StatementLoop(ParFile& par, const char* label, int32_t startLine);

// Statements executed on this thread so far (benchmarks, tests).
uint64_t StatementsRun();
// Ends the task (as STOP does) once this many more statements have run on
// this thread; 0 removes the limit.  Lets fuzzers run arbitrary scripts.
// onLimit, when given, runs instead of ending the task, on the loop's thread
// inside the statement's error handling (tests make a processor fault in a
// statement with it).
void SetStatementLimit(uint64_t count, void (*onLimit)() = nullptr);

// Sets PAR$ and CALLER$ for par.
void SetParNames(ParFile& par);

// Sets an integer system variable when it exists.
void SetTaskInt(Task* task, const char* name, int32_t value);
// An integer variable's value, 0 when it does not exist.
int32_t GetTaskInt(Task* task, const char* name);

}  // namespace kavrel::kernel
