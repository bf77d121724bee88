// Helpers of the variable-store tests: records by name and an error handler
// that throws instead of ending the process.
#pragma once

#include <cstring>

#include "kavrel.h"
#include "vars/var_table.h"

namespace kavrel::vars::testing {

// Raised by the throwing error handler.
struct ErrorHandlerCalled {};

inline void KAVREL_CALL ThrowFromErrorHandler() { throw ErrorHandlerCalled{}; }

inline int& ReturningHandlerCalls() {
  static int calls = 0;
  return calls;
}
inline void KAVREL_CALL CountAndReturn() { ++ReturningHandlerCalls(); }

// Installs an error handler for one test and puts the previous one back.
class ScopedErrorHandler {
 public:
  explicit ScopedErrorHandler(KavrelErrorProc handler = ThrowFromErrorHandler)
      : previous_(SetErrorHandler(handler)) {}
  ~ScopedErrorHandler() { SetErrorHandler(previous_); }
  ScopedErrorHandler(const ScopedErrorHandler&) = delete;
  ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

 private:
  KavrelErrorProc previous_;
};

// The record of a name, found through the index (null when absent).
inline const uint8_t* RecordNamed(const VarTable& vars, const char* name) {
  for (uint32_t i = 0; i < vars.Count(); ++i)
    if (std::strcmp(reinterpret_cast<const char*>(vars.Record(i) + 2), name) == 0) return vars.Record(i);
  return nullptr;
}

inline const char* RecordName(const uint8_t* record) { return reinterpret_cast<const char*>(record + 2); }

}  // namespace kavrel::vars::testing
