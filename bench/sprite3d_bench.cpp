// 3D sprites in voxels per second: a solid 64 by 64 by 64 box of varied
// colours drawn at the centre of an 800 by 800 picture (the exit logo's
// work picture) turned freely and at a quarter turn, and a hollow sphere
// of the same box.  Beside it palette mapping of a 640 by 480 picture
// (DibMapToPalette: 256 nearest-colour searches and one table pass) next
// to a plain table look-up pass over the same bytes.  Items processed are
// voxels of the box, bytes for the palette benchmarks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "imaging/dib.h"
#include "imaging/matrix.h"
#include "imaging/palette.h"
#include "imaging/sprite3d.h"
#include "platform/surfaces.h"
#include "tests/imaging/voxel_fixture.h"

namespace {

using namespace kavrel::imaging;
using kavrel::imaging::testing::VoxelBox;

constexpr int kSide = 64;
constexpr int kPage = 800;

std::vector<uint8_t> Box(bool hollowSphere) {
  VoxelBox b(kSide, kSide, kSide);
  std::mt19937 rng(11);
  const int c = kSide / 2;
  for (int z = 0; z < kSide; ++z)
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const int d2 = (x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c);
        if (hollowSphere && (d2 > c * c || d2 < (c - 3) * (c - 3))) continue;
        // Runs of a colour a few voxels long, as shaded objects have.
        b.At(x, y, z) = 16 + static_cast<int>((x / 5 + y / 7 + z / 3 + (rng() % 2)) % 200);
      }
  b.SetPivot(c, c, c);
  return b.Encode();
}

struct Page {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPage * kPage, 0);
  BitmapInfoHeader header{40, kPage, kPage, 1, 8, 0, 0, 0, 0, 0, 0};
  Surface8 surface() { return *SurfaceFromDib(pixels.data(), &header); }
};

void Draw(benchmark::State& state, bool hollow, float ax, float ay, float az) {
  const auto sprite = Box(hollow);
  Page page;
  const Surface8 s = page.surface();
  Projection projection;
  SetProjection(projection, 0.4f, 0.4f, 0);
  for (auto _ : state) {
    Matrix3 m;
    CreateRotationMatrix(m, ax, ay, az, 1, 161);
    benchmark::DoNotOptimize(Draw3dSprite(s, kPage / 2, kPage / 2, 0, sprite, m, projection));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide * kSide);
}

void BM_Display3dSpriteSolidFree(benchmark::State& state) { Draw(state, false, 30, 45, 10); }
void BM_Display3dSpriteSolidQuarter(benchmark::State& state) { Draw(state, false, 0, 90, 0); }
void BM_Display3dSpriteSphereFree(benchmark::State& state) { Draw(state, true, 30, 45, 10); }
BENCHMARK(BM_Display3dSpriteSolidFree);
BENCHMARK(BM_Display3dSpriteSolidQuarter);
BENCHMARK(BM_Display3dSpriteSphereFree);

constexpr int kPictureW = 640, kPictureH = 480;

struct Picture8 {
  std::vector<uint8_t> header = std::vector<uint8_t>(40 + 1024, 0);
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPictureW * kPictureH);
  Picture8() {
    BitmapInfoHeader h{40, kPictureW, kPictureH, 1, 8, 0, 0, 0, 0, 256, 0};
    std::memcpy(header.data(), &h, 40);
    std::mt19937 rng(3);
    for (int k = 0; k < 1024; ++k) header[40 + k] = static_cast<uint8_t>(rng());
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng());
  }
};

void BM_MapToPalette640x480(benchmark::State& state) {
  std::vector<uint32_t> colours;
  std::mt19937 rng(5);
  for (int k = 0; k < 256; ++k) colours.push_back(rng() & 0xFFFFFF);
  const kavrel::platform::SurfaceHandle palette = kavrel::platform::CreatePalette(colours);
  Picture8 picture;
  const uint64_t bytes = MappedPixelBytes(picture.header.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(DibMapToPalette(picture.pixels.data(), bytes, picture.header.data(), palette));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.pixels.size()));
  kavrel::platform::DeleteSurfaceObject(palette);
}
BENCHMARK(BM_MapToPalette640x480);

// The physical reference: one table look-up per byte, nothing else.
void BM_TableLookupPass640x480(benchmark::State& state) {
  Picture8 picture;
  uint8_t table[256];
  for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(255 - k);
  for (auto _ : state) {
    uint8_t* p = picture.pixels.data();
    for (size_t k = 0, n = picture.pixels.size(); k < n; ++k) p[k] = table[p[k]];
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.pixels.size()));
}
BENCHMARK(BM_TableLookupPass640x480);

}  // namespace

BENCHMARK_MAIN();
