// The table of FFmpeg functions, filled on first use (see ffmpeg_api.h).
#define KAVREL_FFMPEG_API_TABLE
#include "platform/ffmpeg_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::ffmpeg_api {

Functions table;

namespace {

#define KAVREL_FFMPEG_SYMBOL(name) {#name, reinterpret_cast<void**>(&table.name)},
const LazySymbol kSymbols[] = {KAVREL_FFMPEG_FUNCTIONS(KAVREL_FFMPEG_SYMBOL)};
#undef KAVREL_FFMPEG_SYMBOL

LazyLibrary& Library() {
  static LazyLibrary library("FFmpeg", {KAVREL_SONAME_AVFORMAT, KAVREL_SONAME_AVCODEC, KAVREL_SONAME_AVUTIL, KAVREL_SONAME_SWSCALE, KAVREL_SONAME_SWRESAMPLE}, kSymbols, sizeof kSymbols / sizeof kSymbols[0]);
  return library;
}

}  // namespace

bool Load() { return Library().Load(); }
const std::string& Problem() { return Library().Problem(); }

}  // namespace kavrel::platform::ffmpeg_api
