// The table of cairo functions, filled on first use (see cairo_api.h).
#define KAVREL_CAIRO_API_TABLE
#include "platform/cairo_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::cairo_api {

Functions table;

namespace {

#define KAVREL_CAIRO_SYMBOL(name) {#name, reinterpret_cast<void**>(&table.name)},
const LazySymbol kSymbols[] = {KAVREL_CAIRO_FUNCTIONS(KAVREL_CAIRO_SYMBOL)};
#undef KAVREL_CAIRO_SYMBOL

LazyLibrary& Library() {
  static LazyLibrary library("cairo", {KAVREL_SONAME_CAIRO}, kSymbols, sizeof kSymbols / sizeof kSymbols[0]);
  return library;
}

}  // namespace

bool Load() { return Library().Load(); }
const std::string& Problem() { return Library().Problem(); }

}  // namespace kavrel::platform::cairo_api
