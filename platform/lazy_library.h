// Shared libraries opened on first use.  The media libraries (SDL, Xlib,
// libsndfile, FluidSynth, FFmpeg, cairo, CUPS) and what they pull in are
// some hundred and fifty shared objects that take tens of milliseconds to load and initialise,
// while most runs never show a window, play a movie or print.  So the core
// does not link them: each is opened when its feature is first used, and
// its functions are called through a table filled then (see the *_api.h
// headers, which name every function a backend calls).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace kavrel::platform {

// One function of a library's table: its exported name and the slot that
// receives its address.
struct LazySymbol {
  const char* name;
  void** slot;
};

class LazyLibrary {
 public:
  // `what` names the library in messages ("SDL2"); `sonames` are the shared
  // objects that must all open (FFmpeg is five); each symbol is looked for
  // in them in that order.
  LazyLibrary(const char* what, std::initializer_list<const char*> sonames, const LazySymbol* symbols,
              size_t count);

  // Opens the libraries and fills every slot, once for the process (any
  // thread; later calls give the first answer at once).  False when a
  // library does not open or lacks a function: the slots are then left
  // null and Problem() says why.  Libraries that opened stay open.
  bool Load();
  const std::string& Problem();

 private:
  void Open();

  const char* what_;
  std::vector<const char*> sonames_;
  const LazySymbol* symbols_;
  size_t count_;
  std::once_flag once_;
  bool loaded_ = false;
  std::string problem_;
};

}  // namespace kavrel::platform

// Inside a library's namespace in its *_api.h: the table of the functions
// that LIST names (LIST(X) expands X(name) for each), and Load() and
// Problem() of the library behind it.
#define KAVREL_LAZY_SLOT(name) decltype(&::name) name = nullptr;
#define KAVREL_LAZY_DECLARATIONS(LIST) \
  struct Functions {                  \
    LIST(KAVREL_LAZY_SLOT)            \
  };                                  \
  extern Functions table;             \
  /* Opens the library once for the process; false when it cannot be had. */ \
  bool Load();                        \
  /* Why Load() failed: "<library> is not installed (...)". */ \
  const std::string& Problem();

// Inside the same namespace in its *_api.cpp: the table and the library,
// named `what` in messages, opened from the sonames that follow.
#define KAVREL_LAZY_SYMBOL(name) {#name, reinterpret_cast<void**>(&table.name)},
#define KAVREL_LAZY_DEFINITIONS(LIST, what, ...)                                            \
  Functions table;                                                                          \
  namespace {                                                                               \
  const ::kavrel::platform::LazySymbol kSymbols[] = {LIST(KAVREL_LAZY_SYMBOL)};             \
  ::kavrel::platform::LazyLibrary& Library() {                                              \
    static ::kavrel::platform::LazyLibrary library(what, {__VA_ARGS__}, kSymbols,           \
                                                   sizeof kSymbols / sizeof kSymbols[0]);   \
    return library;                                                                         \
  }                                                                                         \
  }                                                                                         \
  bool Load() { return Library().Load(); }                                                  \
  const std::string& Problem() { return Library().Problem(); }
