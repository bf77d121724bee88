// The table of CUPS functions, filled on first use (see cups_api.h).
#define KAVREL_CUPS_API_TABLE
#include "platform/cups/cups_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::cups_api {

Functions table;

namespace {

#define KAVREL_CUPS_SYMBOL(name) {#name, reinterpret_cast<void**>(&table.name)},
const LazySymbol kSymbols[] = {KAVREL_CUPS_FUNCTIONS(KAVREL_CUPS_SYMBOL)};
#undef KAVREL_CUPS_SYMBOL

LazyLibrary& Library() {
  static LazyLibrary library("CUPS", {KAVREL_SONAME_CUPS}, kSymbols, sizeof kSymbols / sizeof kSymbols[0]);
  return library;
}

}  // namespace

bool Load() { return Library().Load(); }
const std::string& Problem() { return Library().Problem(); }

}  // namespace kavrel::platform::cups_api
