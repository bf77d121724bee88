// The table of SDL2 functions, filled on first use (see sdl_api.h).
#define KAVREL_SDL_API_TABLE
#include "platform/sdl/sdl_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::sdl_api {

Functions table;

namespace {

#define KAVREL_SDL_SYMBOL(name) {#name, reinterpret_cast<void**>(&table.name)},
const LazySymbol kSymbols[] = {KAVREL_SDL_FUNCTIONS(KAVREL_SDL_SYMBOL)};
#undef KAVREL_SDL_SYMBOL

LazyLibrary& Library() {
  static LazyLibrary library("SDL2", {KAVREL_SONAME_SDL2}, kSymbols, sizeof kSymbols / sizeof kSymbols[0]);
  return library;
}

}  // namespace

bool Load() { return Library().Load(); }
const std::string& Problem() { return Library().Problem(); }

}  // namespace kavrel::platform::sdl_api
