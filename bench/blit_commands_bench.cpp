// The blit commands as a script runs them, beside the page operation they
// call and memcpy of the same bytes: COPY of a 640 by 480 block, SPRITE
// (transparent copy) of 256 by 256, XSPRITE DISPLAY of a 128 by 128 sprite
// from a memory block.  A script holds 64 copies of the command, so the run
// routine's own cost is spread thin; bytes processed are the pixels of the
// area, so the rates compare directly.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "kavrel.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/page.h"
#include "present/window.h"
#include "tools/kvsprite/sprite_encoder.h"
#include "vars/memory_block.h"

namespace {

namespace fs = std::filesystem;
using namespace kavrel;

constexpr int kPageW = 640, kPageH = 480, kCopyRepeat = 64;
constexpr int kSpriteSide = 128, kSpriteX = 200, kSpriteY = 160;
constexpr int kTransparentSide = 256;

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Opaque spans between transparent gaps, about 40% of the pixels key 0.
kvsprite::Bytes SpriteSet() {
  kvsprite::IndexedImage image;
  image.width = image.height = kSpriteSide;
  image.pixels.assign(kSpriteSide * kSpriteSide, 0);
  std::mt19937 rng(7);
  for (int y = 0; y < kSpriteSide; ++y) {
    int x = static_cast<int>(rng() % 12);
    while (x < kSpriteSide) {
      const int opaque = 8 + static_cast<int>(rng() % 40);
      for (int k = 0; k < opaque && x < kSpriteSide; ++k, ++x)
        image.pixels[y * kSpriteSide + x] = static_cast<uint8_t>(1 + rng() % 255);
      x += 4 + static_cast<int>(rng() % 24);
    }
  }
  return kvsprite::BuildSpriteSet({*kvsprite::EncodeSprite(image, 0, kvsprite::SpriteStyle::kPlain)});
}

// A headless task with window 1 and the off-screen page -1, both 640 by
// 480 in mode 1, and the sprite set in a memory block.
class Bench {
 public:
  Bench() {
    char pattern[] = "/tmp/kavrel_blit_bench_XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    previous_ = fs::current_path();
    WriteFile(dir_ / "APP.INI", "[startup]\r\nvar.inf=(NONE)\r\n");
    WriteFile(dir_ / "PAR/GLOBAL.PAR", "return 0\r\n");
    WriteFile(dir_ / "PAR/MAIN.PAR", "return 0\r\n");
    kvsprite::Bytes set = SpriteSet();
    WriteFile(dir_ / "SPR.SET", std::string(set.begin(), set.end()));
    fs::current_path(dir_);
    platform::SetDebugOutputSink([](const char*, void*) {}, nullptr);
    KavrelSetHostModule((dir_ / "APP.EXE").c_str());
    system_ = new platform::headless::HeadlessWindowSystem;
    KavrelRegisterWindowClass("BenchWindow", 0);
    KavrelWindowClassEntry classes[10];
    for (auto& c : classes) c = {"BenchWindow", platform::kWsOverlappedWindow, 0, 0};
    KavrelInitTask(nullptr, classes, &handle_);
    task_ = kernel::FromHandle(handle_);
    present::SetPageMode(1);
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101;
    for (int n : {1, -1}) {
      present::Window* w = present::GetWindow(task_, n);
      present::NewPage(*w, kPageW, kPageH, palette);
      present::Page& p = *w->page;
      for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) p.pixels[y * p.pitch + x] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
    }
    block_ = vars::MemoryBlock::Load("SPR.SET", 0);
  }
  ~Bench() {
    if (block_) vars::MemoryBlock::Release(block_);
    if (handle_) KavrelDeleteTaskEx(handle_, 0);
    present::SetPageMode(0);
    platform::UnregisterClass("BenchWindow");
    delete system_;
    platform::SetDebugOutputSink(nullptr, nullptr);
    KavrelSetHostModule(nullptr);
    if (!dir_.empty()) {
      fs::current_path(previous_);
      fs::remove_all(dir_);
    }
  }
  bool Ready() const { return task_ && block_; }
  kernel::Task* TaskOf() { return task_; }
  present::Page& PageOf(int n) { return *present::GetWindow(task_, n)->page; }
  vars::MemoryBlock& Block() { return *block_; }

  // A script of the line repeated kCopyRepeat times, the block's handle in @1.
  std::unique_ptr<kernel::ParFile> Script(const std::string& line) {
    char set[64];
    std::snprintf(set, sizeof set, "set @1, %u\r\n", base::ToScriptAddress(block_));
    std::string text = set;
    for (int i = 0; i < kCopyRepeat; ++i) text += line + "\r\n";
    return kernel::ParFile::LoadFromMemory(text.data(), text.size(), "BENCH.PAR", task_, false);
  }

 private:
  fs::path dir_, previous_;
  platform::headless::HeadlessWindowSystem* system_ = nullptr;
  KavrelTask* handle_ = nullptr;
  kernel::Task* task_ = nullptr;
  vars::MemoryBlock* block_ = nullptr;
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

void Report(benchmark::State& state, int64_t commands, int64_t bytesEach) {
  state.SetBytesProcessed(commands * bytesEach);
  state.counters["per_s"] = benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

void RunCommand(benchmark::State& state, const std::string& line, int64_t bytesEach) {
  Bench& b = Shared();
  if (!b.Ready()) return state.SkipWithError("no benchmark task");
  std::unique_ptr<kernel::ParFile> par = b.Script(line);
  for (auto _ : state) kernel::RunPar(par.get(), 1);
  Report(state, static_cast<int64_t>(state.iterations()) * kCopyRepeat, bytesEach);
}

void RunMemcpy(benchmark::State& state, int w, int h) {
  std::vector<uint8_t> from(static_cast<size_t>(kPageW) * kPageH, 3), to(from.size());
  for (auto _ : state) {
    for (int y = 0; y < h; ++y)
      std::memcpy(to.data() + static_cast<size_t>(y) * kPageW, from.data() + static_cast<size_t>(y) * kPageW,
                  static_cast<size_t>(w));
    benchmark::ClobberMemory();
  }
  Report(state, static_cast<int64_t>(state.iterations()), int64_t{w} * h);
}

// ---- COPY of 640 by 480 ----------------------------------------------------
void BM_CopyCommand(benchmark::State& state) { RunCommand(state, "copy 1, -1, 0, 0, 640, 480", kPageW * kPageH); }
void BM_CopyBlockOperation(benchmark::State& state) {
  Bench& b = Shared();
  if (!b.Ready()) return state.SkipWithError("no benchmark task");
  for (auto _ : state) present::CopyBlock(b.PageOf(1), 0, 0, kPageW, kPageH, b.PageOf(-1), 0, 0);
  Report(state, static_cast<int64_t>(state.iterations()), kPageW * kPageH);
}
void BM_CopyMemcpy(benchmark::State& state) { RunMemcpy(state, kPageW, kPageH); }

// ---- SPRITE of 256 by 256 ---------------------------------------------------
void BM_SpriteCommand(benchmark::State& state) {
  RunCommand(state, "sprite 1, -1, 0, 100, 100, 256, 256, 50, 50", kTransparentSide * kTransparentSide);
}
void BM_TransparentCopyOperation(benchmark::State& state) {
  Bench& b = Shared();
  if (!b.Ready()) return state.SkipWithError("no benchmark task");
  for (auto _ : state)
    present::TransparentCopy(b.PageOf(1), 100, 100, kTransparentSide, kTransparentSide, b.PageOf(-1), 50, 50, 0);
  Report(state, static_cast<int64_t>(state.iterations()), kTransparentSide * kTransparentSide);
}
void BM_TransparentMemcpy(benchmark::State& state) { RunMemcpy(state, kTransparentSide, kTransparentSide); }

// ---- XSPRITE DISPLAY of 128 by 128 from a memory block ---------------------
void BM_XSpriteDisplayCommand(benchmark::State& state) {
  RunCommand(state, "xsprite display *@1, 200, 160", kSpriteSide * kSpriteSide);
}
void BM_DrawPageSpriteOperation(benchmark::State& state) {
  Bench& b = Shared();
  if (!b.Ready()) return state.SkipWithError("no benchmark task");
  std::span<const uint8_t> sprites(b.Block().content, static_cast<size_t>(b.Block().length));
  for (auto _ : state) present::DrawPageSprite(b.PageOf(1), sprites, 0, kSpriteX, kSpriteY, false, false);
  Report(state, static_cast<int64_t>(state.iterations()), kSpriteSide * kSpriteSide);
}
void BM_SpriteMemcpy(benchmark::State& state) { RunMemcpy(state, kSpriteSide, kSpriteSide); }

// ---- FADE of 640 by 480 -------------------------------------------------------
// The dissolve's waits go through the platform clock, which the headless
// window system advances without waiting: what is timed is the tile work
// (25 steps of one 4 by 4 tile in each of the 33 by 25 blocks, then the
// final copy).  Window 1 is invalidated before each run so that FADE draws.
void BM_FadeCommand(benchmark::State& state) {
  Bench& b = Shared();
  if (!b.Ready()) return state.SkipWithError("no benchmark task");
  static const char kFade[] = "page set 1\r\nfade\r\n";
  std::unique_ptr<kernel::ParFile> par =
      kernel::ParFile::LoadFromMemory(kFade, sizeof kFade - 1, "BENCH.PAR", b.TaskOf(), false);
  platform::Handle window = present::GetWindowHandle(b.TaskOf(), 1);
  for (auto _ : state) {
    platform::InvalidateRect(window, nullptr, false);
    kernel::RunPar(par.get(), 1);
  }
  Report(state, static_cast<int64_t>(state.iterations()), kPageW * kPageH);
}
void BM_FadeMemcpy(benchmark::State& state) { RunMemcpy(state, kPageW, kPageH); }

BENCHMARK(BM_FadeCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FadeMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyCommand);
BENCHMARK(BM_CopyBlockOperation);
BENCHMARK(BM_CopyMemcpy);
BENCHMARK(BM_SpriteCommand);
BENCHMARK(BM_TransparentCopyOperation);
BENCHMARK(BM_TransparentMemcpy);
BENCHMARK(BM_XSpriteDisplayCommand);
BENCHMARK(BM_DrawPageSpriteOperation);
BENCHMARK(BM_SpriteMemcpy);

}  // namespace

BENCHMARK_MAIN();
