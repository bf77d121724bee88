// Sprite and block blits in pixels per second: a 128 by 128 sprite with
// about 40% transparency drawn into a 640 by 480 picture unclipped and half
// clipped, beside SDL2's run-length colour-key blit of the same image and a
// plain memcpy of the same rectangle; block copies beside memcpy of the
// same bytes.  Items processed are the pixels of the covered rectangle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/blocks.h"
#include "imaging/dib.h"
#include "imaging/sprite.h"
#include "kavrel.h"
#include "tools/kvsprite/sprite_encoder.h"

#if KAVREL_HAVE_SDL2
#include <SDL.h>
#endif

namespace {

using namespace kavrel::imaging;

// kHalfClippedX works out at 640 - 64 = 576, so exactly 64 of the 128 columns stay on the page and
// the other 64 fall past its right edge.
constexpr int kSide = 128;
constexpr int kPageW = 640, kPageH = 480;
constexpr uint8_t kKey = 0;
constexpr int kUnclippedX = 200, kHalfClippedX = kPageW - kSide / 2, kY = 160;

// Rows of opaque spans (mostly varied pixels, some flat) between gaps,
// about 40% of the pixels transparent.
kavrel::kvsprite::IndexedImage TestImage() {
  // The generator is seeded with a constant and std::mt19937 is fully specified, so each run draws
  // the same picture and timings can be compared between builds.
  kavrel::kvsprite::IndexedImage image;
  image.width = image.height = kSide;
  image.pixels.assign(kSide * kSide, kKey);
  std::mt19937 rng(7);
  for (int y = 0; y < kSide; ++y) {
    int x = static_cast<int>(rng() % 12);
    // Spans are 8 to 47 pixels and gaps 4 to 27. A span is cut at the row's end by the x < kSide
    // test in the inner loop, while a gap may carry x past it, which just ends the row.
    while (x < kSide) {
      const int opaque = 8 + static_cast<int>(rng() % 40);
      const bool flat = rng() % 4 == 0;
      // Colours come from 1 + rng() % 255, that is 1 to 255, so an opaque pixel can never equal
      // kKey and be counted as transparent.
      const uint8_t colour = static_cast<uint8_t>(1 + rng() % 255);
      for (int k = 0; k < opaque && x < kSide; ++k, ++x)
        image.pixels[y * kSide + x] = flat ? colour : static_cast<uint8_t>(1 + rng() % 255);
      x += 4 + static_cast<int>(rng() % 24);
    }
  }
  return image;
}

// Members are initialised in declaration order and two depend on earlier ones: sprite is encoded
// from image, and surface points into page's buffer. Reordering them would read objects not yet
// built, and resizing page would leave surface pointing at freed memory.
struct Fixture {
  kavrel::kvsprite::IndexedImage image = TestImage();
  std::vector<uint8_t> sprite = *kavrel::kvsprite::EncodeSprite(image, kKey, kavrel::kvsprite::SpriteStyle::kPlain);
  std::vector<uint8_t> page = std::vector<uint8_t>(kPageW * kPageH, 0x55);
  Surface8 surface{page.data(), kPageW, kPageW, kPageH};
  // Counts the pixels equal to the key in the unpacked image, so the reported share is that of the
  // picture itself and not of the encoded form.
  double transparency() const {
    size_t n = 0;
    for (uint8_t v : image.pixels) n += v == kKey;
    return static_cast<double>(n) / image.pixels.size();
  }
};
// Built on the first call and then shared by the benchmarks that draw into this page, so pixels
// left by one are still there when the next starts. Callers fetch it before their timed loop,
// which keeps the encoding out of the measurement.
Fixture& Shared() {
  static Fixture f;
  return f;
}

// Clips on the right edge only: x = 200 gives min(128, 440) = 128 and x = 576 gives min(128, 64) =
// 64. A negative x would still give 128, so SpriteMirrored works out its own width.
int VisibleWidth(int x) { return std::min(kSide, kPageW - x); }

void Sprite(benchmark::State& state, int x) {
  Fixture& f = Shared();
  SpriteDraw draw;
  draw.x = x;
  draw.y = kY;
  for (auto _ : state) {
    const bool ok = DrawSprite(f.surface, WholeSurface(f.surface), f.sprite, 0, draw, 12);
    benchmark::DoNotOptimize(ok);
    // Makes the compiler treat the page's bytes as read here, so the stores of one pass cannot be
    // dropped because the next pass overwrites them.
    benchmark::ClobberMemory();
  }
  // Transparent pixels count as well: 128 * 128 = 16384 items a pass unclipped and 64 * 128 = 8192
  // half clipped. This is the same measure the memcpy and SDL versions use, so the rates compare
  // directly.
  state.SetItemsProcessed(state.iterations() * VisibleWidth(x) * kSide);
  state.counters["transparent"] = f.transparency();
  state.counters["code_bytes"] = static_cast<double>(f.sprite.size());
}
void BM_SpriteUnclipped(benchmark::State& s) { Sprite(s, kUnclippedX); }
void BM_SpriteHalfClipped(benchmark::State& s) { Sprite(s, kHalfClippedX); }
BENCHMARK(BM_SpriteUnclipped);
BENCHMARK(BM_SpriteHalfClipped);

// The export takes the sprite by bare pointer and decodes it under the
// fault guard: the same sprite as BM_SpriteUnclipped, and a 4 by 4 one
// beside the bounded routine, where the guard's fixed cost per call shows.
BitmapInfoHeader PageHeader() {
  BitmapInfoHeader h{};
  h.size = sizeof h;
  h.width = kPageW;
  // A negative height marks a top-down bitmap, so row 0 is first in memory as it is in Fixture's
  // surface. The width of 640 is a multiple of 4, so DIB row padding adds nothing and the stride
  // is kPageW in both views.
  h.height = -kPageH;
  h.planes = 1;
  h.bitCount = 8;
  return h;
}
void BM_SpriteThroughExport(benchmark::State& state) {
  Fixture& f = Shared();
  const BitmapInfoHeader h = PageHeader();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DIBDisplaySprite(f.page.data(), &h, kUnclippedX, kY, 0, 0, f.sprite.data(), 0));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_SpriteThroughExport);

// A 4 by 4 block of colour 9 with no key pixels, encoded on the first call and kept. So little is
// drawn that the cost of the call itself dominates.
const std::vector<uint8_t>& TinySprite() {
  static const std::vector<uint8_t> sprite = [] {
    kavrel::kvsprite::IndexedImage image;
    image.width = image.height = 4;
    image.pixels.assign(16, 9);
    return *kavrel::kvsprite::EncodeSprite(image, kKey, kavrel::kvsprite::SpriteStyle::kPlain);
  }();
  return sprite;
}
void BM_TinySpriteBounded(benchmark::State& state) {
  Fixture& f = Shared();
  SpriteDraw draw;
  draw.x = kUnclippedX;
  draw.y = kY;
  for (auto _ : state) {
    // TinySprite() is called inside the loop here and in the export version alike, so its small
    // lookup cost weighs on both sides equally. No item count is set, because time per call is the
    // figure to compare.
    benchmark::DoNotOptimize(DrawSprite(f.surface, WholeSurface(f.surface), TinySprite(), 0, draw, 12));
    benchmark::ClobberMemory();
  }
}
void BM_TinySpriteThroughExport(benchmark::State& state) {
  Fixture& f = Shared();
  const BitmapInfoHeader h = PageHeader();
  for (auto _ : state) {
    benchmark::DoNotOptimize(DIBDisplaySprite(f.page.data(), &h, kUnclippedX, kY, 0, 0, TinySprite().data(), 0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TinySpriteBounded);
BENCHMARK(BM_TinySpriteThroughExport);

// Mirrored drawing copies runs with their bytes reversed: the sprite of
// BM_SpriteUnclipped flipped left to right, then half outside on the left.
void SpriteMirrored(benchmark::State& state, int left) {
  Fixture& f = Shared();
  SpriteDraw draw;
  // A mirrored sprite is placed by its right-hand column: left = 200 gives x = 327 and covers
  // columns 200 to 327, while left = -64 gives x = 63 and leaves columns 0 to 63 visible.
  draw.x = left + kSide - 1;
  draw.y = kY;
  draw.mirrorX = true;
  for (auto _ : state) {
    const bool ok = DrawSprite(f.surface, WholeSurface(f.surface), f.sprite, 0, draw, 12);
    benchmark::DoNotOptimize(ok);
    benchmark::ClobberMemory();
  }
  // Here the clipping is on the left, so the visible width is left + kSide: -64 + 128 = 64
  // columns, or the full 128 when left is 200.
  state.SetItemsProcessed(state.iterations() * std::min(kSide, left + kSide) * kSide);
}
void BM_SpriteMirrored(benchmark::State& s) { SpriteMirrored(s, kUnclippedX); }
void BM_SpriteMirroredHalfClipped(benchmark::State& s) { SpriteMirrored(s, -kSide / 2); }
BENCHMARK(BM_SpriteMirrored);
BENCHMARK(BM_SpriteMirroredHalfClipped);

void BM_SpriteMirroredTranslated(benchmark::State& state) {
  Fixture& f = Shared();
  uint8_t table[256];
  // An inverting table, 0 to 255 and 255 to 0, gives each index a different result, so no entry
  // leaves its pixel unchanged.
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(255 - k);
  SpriteDraw draw;
  draw.x = kUnclippedX + kSide - 1;
  draw.y = kY;
  draw.mirrorX = true;
  draw.paint = SpritePaint::kTranslate;
  draw.table = table;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawSprite(f.surface, WholeSurface(f.surface), f.sprite, 0, draw, 12));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_SpriteMirroredTranslated);

void BM_SpriteRotated30(benchmark::State& state) {
  Fixture& f = Shared();
  SpriteDraw draw;
  draw.x = 300;
  draw.y = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawSpriteRotated(f.surface, WholeSurface(f.surface), f.sprite, 0, 30.0, draw));
    benchmark::ClobberMemory();
  }
  // Counts the pixels of the upright 128 by 128 source, not of the larger box that the turned
  // sprite spans.
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_SpriteRotated30);

// The physical reference: the same rectangle copied row by row.
void Memcpy(benchmark::State& state, int x) {
  Fixture& f = Shared();
  const int w = VisibleWidth(x);
  for (auto _ : state) {
    // Source rows are 128 bytes apart and page rows 640, so the block has to be copied a row at a
    // time. Key pixels are copied too, since nothing is tested, and w is already clipped because
    // memcpy would run on into the next page row.
    for (int row = 0; row < kSide; ++row)
      std::memcpy(f.page.data() + (kY + row) * kPageW + x, f.image.pixels.data() + row * kSide, w);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * kSide);
}
void BM_MemcpyUnclipped(benchmark::State& s) { Memcpy(s, kUnclippedX); }
void BM_MemcpyHalfClipped(benchmark::State& s) { Memcpy(s, kHalfClippedX); }
BENCHMARK(BM_MemcpyUnclipped);
BENCHMARK(BM_MemcpyHalfClipped);

#if KAVREL_HAVE_SDL2
// Holds the same picture as Shared() in SDL surfaces. The pixels must be in place before the
// colour key and run-length flag take effect in the first blit, which is done here so that
// encoding stays outside the timed loops.
struct SdlFixture {
  SDL_Surface* src = nullptr;
  SDL_Surface* dst = nullptr;
  SDL_Palette* palette = nullptr;
  SdlFixture() {
    const auto& image = Shared().image;
    src = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 8, SDL_PIXELFORMAT_INDEX8);
    dst = SDL_CreateRGBSurfaceWithFormat(0, kPageW, kPageH, 8, SDL_PIXELFORMAT_INDEX8);
    palette = SDL_AllocPalette(256);
    SDL_SetSurfacePalette(src, palette);  // one palette: an identity blit
    SDL_SetSurfacePalette(dst, palette);
    // Copied by row because SDL chooses the pitch, which may be wider than the picture.
    for (int row = 0; row < kSide; ++row)
      std::memcpy(static_cast<uint8_t*>(src->pixels) + row * src->pitch, image.pixels.data() + row * kSide, kSide);
    SDL_SetColorKey(src, SDL_TRUE, kKey);
    SDL_SetSurfaceRLE(src, 1);
    SDL_Rect r{0, 0, kSide, kSide};
    SDL_BlitSurface(src, nullptr, dst, &r);  // the first blit encodes the runs
  }
};
SdlFixture& Sdl() {
  static SdlFixture f;
  return f;
}

void SdlBlit(benchmark::State& state, int x) {
  SdlFixture& f = Sdl();
  for (auto _ : state) {
    // SDL_BlitSurface writes the clipped rectangle back into r, so each pass starts from a fresh
    // one.
    SDL_Rect r{x, kY, kSide, kSide};
    benchmark::DoNotOptimize(SDL_BlitSurface(f.src, nullptr, f.dst, &r));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * VisibleWidth(x) * kSide);
}
void BM_SdlRleUnclipped(benchmark::State& s) { SdlBlit(s, kUnclippedX); }
void BM_SdlRleHalfClipped(benchmark::State& s) { SdlBlit(s, kHalfClippedX); }
BENCHMARK(BM_SdlRleUnclipped);
BENCHMARK(BM_SdlRleHalfClipped);
#endif

// Block copies between two pictures, beside memcpy of the same bytes.
void BM_CopyBlock(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<uint8_t> a(kPageW * kPageH, 1), b(kPageW * kPageH, 2);
  // The two surfaces have separate buffers, so the blocks never overlap and plain memcpy is a fair
  // reference.
  const Surface8 src{a.data(), kPageW, kPageW, kPageH}, dst{b.data(), kPageW, kPageW, kPageH};
  for (auto _ : state) {
    CopyBlock(dst, 8, 8, w, h, src, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
void BM_CopyBlockMemcpy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<uint8_t> a(kPageW * kPageH, 1), b(kPageW * kPageH, 2);
  for (auto _ : state) {
    // Same rectangle as CopyBlock above: from the source's top left corner to column 8, row 8 of
    // the destination.
    for (int row = 0; row < h; ++row) std::memcpy(b.data() + (8 + row) * kPageW + 8, a.data() + row * kPageW, w);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
// Arguments are width, then height. Keep both lists equal so that each copy has its memcpy
// partner; the larger block ends at column 328, row 248, well inside the page.
BENCHMARK(BM_CopyBlock)->Args({128, 128})->Args({320, 240});
BENCHMARK(BM_CopyBlockMemcpy)->Args({128, 128})->Args({320, 240});

}  // namespace

BENCHMARK_MAIN();
