// Loading and pre-scanning arbitrary PAR text, then looking labels up.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kernel/errors.h"
#include "kernel/parfile.h"

using namespace kavrel::kernel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParFile* par = ParFile::LoadFromMemory(data, size, "FUZZ.PAR", nullptr, false);
  if (par->HasText()) {
    for (const char* label : {"START", "", "A", "LOOP"}) {
      try {
        par->currentLine_ = 1;
        par->LookupLabel(label, true);
      } catch (const ErrorDescription&) {
      }
    }
    for (int32_t n = 0; n <= par->lineCount_ + 1; ++n) {
      const char* file;
      int32_t line;
      par->MapLine(n, &file, &line);
    }
  }
  delete par;
  return 0;
}
