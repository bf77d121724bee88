// The table of FluidSynth functions, filled on first use (see fluidsynth_api.h).
#define KAVREL_FLUIDSYNTH_API_TABLE
#include "platform/fluidsynth_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::fluidsynth_api {

Functions table;

namespace {

#define KAVREL_FLUIDSYNTH_SYMBOL(name) {#name, reinterpret_cast<void**>(&table.name)},
const LazySymbol kSymbols[] = {KAVREL_FLUIDSYNTH_FUNCTIONS(KAVREL_FLUIDSYNTH_SYMBOL)};
#undef KAVREL_FLUIDSYNTH_SYMBOL

LazyLibrary& Library() {
  static LazyLibrary library("FluidSynth", {KAVREL_SONAME_FLUIDSYNTH}, kSymbols, sizeof kSymbols / sizeof kSymbols[0]);
  return library;
}

}  // namespace

bool Load() { return Library().Load(); }
const std::string& Problem() { return Library().Problem(); }

}  // namespace kavrel::platform::fluidsynth_api
