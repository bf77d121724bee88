// The table of libsndfile functions, filled on first use (see sndfile_api.h).
#define KAVREL_SNDFILE_API_TABLE
#include "platform/sndfile_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::sndfile_api {

Functions table;

namespace {

#define KAVREL_SNDFILE_SYMBOL(name) {#name, reinterpret_cast<void**>(&table.name)},
const LazySymbol kSymbols[] = {KAVREL_SNDFILE_FUNCTIONS(KAVREL_SNDFILE_SYMBOL)};
#undef KAVREL_SNDFILE_SYMBOL

LazyLibrary& Library() {
  static LazyLibrary library("libsndfile", {KAVREL_SONAME_SNDFILE}, kSymbols, sizeof kSymbols / sizeof kSymbols[0]);
  return library;
}

}  // namespace

bool Load() { return Library().Load(); }
const std::string& Problem() { return Library().Problem(); }

}  // namespace kavrel::platform::sndfile_api
