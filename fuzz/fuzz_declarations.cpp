// Fuzzes the reader of the variable declarations file: a store is built from
// arbitrary bytes, then its index and records are checked.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "kavrel.h"
#include "vars/var_table.h"

namespace {

struct HandlerCalled {};
// A report must not end the fuzzing process.
void KAVREL_CALL ThrowFromErrorHandler() { throw HandlerCalled{}; }

}  // namespace

using kavrel::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (SetErrorHandler(ThrowFromErrorHandler), true);
  (void)installed;
  try {
    kavrel::vars::VarTable vars({}, data, size);
    Require(vars.Count() >= 119);
    for (uint32_t i = 0; i < vars.Count(); ++i) {
      const uint8_t* record = vars.Record(i);
      const char* name = reinterpret_cast<const char*>(record + 2);
      size_t n = strnlen(name, 250);
      Require(n > 0 && n <= 30);
      Require(record[0] <= 254 && record[1] == n + (name[n - 1] == '$' ? 4 : 3) && record[0] > record[1]);
      if (name[n - 1] == '$') Require(n + record[n + 3] <= 249 && record[0] == n + record[n + 3] + 5);
      if (i > 0) Require(std::strcmp(reinterpret_cast<const char*>(vars.Record(i - 1) + 2), name) < 0);
      Require(vars.FindVarNoErr(name) == record + record[1]);
    }
    // The store stays usable after any file.
    char fresh[] = "FUZZ_FRESH$";
    Require(vars.CreateVar(fresh, 255) != 0);
    vars.SetString("FUZZ_FRESH$", "text");
  } catch (const HandlerCalled&) {
  }
  return 0;
}
