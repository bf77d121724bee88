// Loading and pre-scanning arbitrary PAR text, then looking labels up.
// Whatever the line ends, every line's statement must end at a CR before any
// LF: a statement that reads through an LF runs the next line as well.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kernel/errors.h"
#include "kernel/parfile.h"

using namespace kavrel::kernel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<ParFile> par = ParFile::LoadFromMemory(data, size, "FUZZ.PAR", nullptr, false);
  if (par) {
    for (int32_t n = 1; n <= par->lineCount(); ++n) {
      const char* p = par->LineText(n);
      while (*p != '\r')
        if (*p++ == '\n') __builtin_trap();
    }
    for (const char* label : {"START", "", "A", "LOOP"}) {
      try {
        par->SetCurrentLine(1);
        par->LookupLabel(label, true);
      } catch (const ErrorDescription&) {
      }
    }
    for (int32_t n = 0; n <= par->lineCount() + 1; ++n) {
      const char* file;
      int32_t line;
      par->MapLine(n, &file, &line);
    }
  }
  return 0;
}
