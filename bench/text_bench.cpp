// Text drawing: a 40-character line of 16-pixel text into an 8-bit page,
// plain (one-bit glyphs) and smoothed (twice the size, reduced through the
// blend table), side by side with SDL2_ttf rendering the same string with
// the same font file (TTF_RenderText_Solid and _Shaded, blitted into an
// 8-bit surface).  Items are characters.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/blend_table.h"
#include "imaging/text_draw.h"
#include "kernel/task.h"
#include "platform/fonts.h"
#include "platform/fonts/face_finder.h"
#include "present/page.h"
#include "present/palette_manager.h"
#include "present/text_render.h"

namespace {

using namespace kavrel;

const char kLine[] = "The quick brown fox jumps over a lazy do";  // 40 characters
// 40 characters and the terminating zero. The item counts below use a literal 40, so changing the
// text without them stops the build here.
static_assert(sizeof kLine == 41);

// Gives the path of the file the face finder picks for Arial, or an empty string when it finds
// none. SdlText opens that path, so a missing face shows up there as a null font.
std::string FontFile() {
  platform::fonts::FaceLocation where;
  return platform::fonts::FindFace("Arial", false, false, where) ? where.file : std::string();
}

present::LogicalPalette Greys() {
  present::LogicalPalette p;
  // Multiplying by 0x010101 repeats the index in all three colour bytes: 0x80 becomes 0x808080.
  // Index and brightness are then the same number, whatever the byte order.
  for (uint32_t i = 0; i < 256; ++i) p.push_back(i * 0x010101u);
  return p;
}

void BM_KavrelPlain(benchmark::State& state) {
  // The font is created before the loop, so only drawing is timed.
  platform::FontRef font = platform::CreateFont({"Arial", 0, -16});
  std::vector<uint8_t> pixels(640 * 480);
  const imaging::Surface8 page{pixels.data(), 640, 640, 480};
  for (auto _ : state) {
    imaging::DrawText(page, imaging::WholeSurface(page), *font, 10, 100, kLine, 255);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_KavrelPlain);

void BM_KavrelSmoothed(benchmark::State& state) {
  kernel::Task* task = new kernel::Task();
  task->smoothing = true;
  present::Page* page = present::CreatePage(task);
  present::NewBlank(*page, 640, 480, Greys());
  // The blend table is built from the colours in the page's palette slot, so this has to follow
  // NewBlank, which is given the grey palette.
  present::SetBlendTable(page->paletteSlot, imaging::BuildBlendTable(present::PaletteColours(page->paletteSlot)));
  platform::FontRef font = platform::CreateFont({"Arial", 0, -16});
  for (auto _ : state) {
    // Takes a colour where the plain version takes an index; in the grey palette white is entry
    // 255, so both ask for the same shade.
    present::DrawTextLine(*page, *font, 10, 100, kLine, 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
  // The page was created for this task, so it goes first.
  present::DestroyPage(page);
  delete task;
}
BENCHMARK(BM_KavrelSmoothed);

// Owns the font and page for one benchmark run. Either pointer may stay null after a failure,
// which the caller must check.
struct SdlText {
  TTF_Font* font = nullptr;
  SDL_Surface* page = nullptr;
  SdlText() {
    TTF_Init();
    font = TTF_OpenFont(FontFile().c_str(), 16);
    page = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color greys[256];
    for (int i = 0; i < 256; ++i) greys[i] = {Uint8(i), Uint8(i), Uint8(i), 255};
    if (page) SDL_SetPaletteColors(page->format->palette, greys, 0, 256);
  }
  ~SdlText() {
    // Fonts have to be closed before TTF_Quit shuts the library down.
    if (font) TTF_CloseFont(font);
    if (page) SDL_FreeSurface(page);
    TTF_Quit();
  }
};

// kShaded selects the smoothed or the one-bit renderer at compile time, so the choice costs
// nothing in the loop.
template <bool kShaded>
void BM_SdlTtf(benchmark::State& state) {
  SdlText sdl;
  if (!sdl.font || !sdl.page) {
    state.SkipWithError("SDL2_ttf could not open the font");
    return;
  }
  for (auto _ : state) {
    // SDL_ttf returns a new surface for each string, so allocating, blitting and freeing it are
    // part of the measured time.
    SDL_Surface* text = kShaded ? TTF_RenderText_Shaded(sdl.font, kLine, {255, 255, 255, 255}, {0, 0, 0, 255})
                                : TTF_RenderText_Solid(sdl.font, kLine, {255, 255, 255, 255});
    SDL_Rect at{10, 100, 0, 0};
    SDL_BlitSurface(text, nullptr, sdl.page, &at);
    SDL_FreeSurface(text);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_SdlTtf<false>)->Name("BM_SdlTtfSolid");
BENCHMARK(BM_SdlTtf<true>)->Name("BM_SdlTtfShaded");

}  // namespace
BENCHMARK_MAIN();
