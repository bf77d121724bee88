// The SDL display backend: the path from an SDL mouse event to the changed
// pixels handed to the renderer, the cost of presenting a 64x64 change of a
// 640x480 window against a full upload, and the processor time an idle
// application takes while it waits (timers 1 and 2 running, as in every
// task).  Runs on SDL's offscreen driver, or on the X display in DISPLAY
// when one is set (run under xvfb-run for the idle figure on a real
// driver); the software renderer, so vsync plays no part.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/display_backends.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_display.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

namespace {

using namespace kavrel::platform;

std::vector<uint8_t> square(64 * 64, 1);
PaletteEntry palette[256];

// Paints a 64x64 square where the button went down, as a script drawing a
// sprite under the mouse would.
intptr_t ClickProc(Handle h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg == kWmLButtonDown)
    PaintPixels(h, LowSigned(l) % 500, HighSigned(l) % 400, square.data(), 64, 64, 64, palette);
  if (msg == kWmTimer) return 0;
  return DefWindowProc(h, msg, w, l);
}

struct Session {
  std::unique_ptr<Display> display;
  Handle window = 0;
  Session() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DisplayOptions options;
    options.scale = 1;
    display = sdl::CreateDisplay(options);
    if (!display) return;
    RegisterClass(WindowClass{"Bench", ClickProc, 0, 0x000000, 0});
    window = CreateWindow("bench", "Bench", kWsVisible | kWsPopup, 0, 0, 640, 480);
    palette[1] = PaletteEntry{200, 100, 50, 0};
    Drain();
    sdl::PresentNow();
  }
  ~Session() {
    if (window) DestroyWindow(window);
    UnregisterClass("bench");
  }
  static void Drain() {
    Message m;
    while (PeekMessage(m, 0, 0, 0, kPmRemove) && m.message != kWmQuit) DispatchMessage(m);
  }
};

void BM_MouseEventToRenderer(benchmark::State& state) {
  Session s;
  if (!s.window) {
    state.SkipWithError("SDL video does not start");
    return;
  }
  SDL_Window* native = SDL_GetMouseFocus();
  uint32_t id = 0;
  for (uint32_t i = 1; i < 64 && !id; ++i)
    if (SDL_GetWindowFromID(i)) id = i;
  (void)native;
  int n = 0;
  for (auto _ : state) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = (n * 37) % 500;
    e.button.y = (n * 53) % 400;
    ++n;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    ActiveWindowBackend()->Pump();  // the events become queued messages
    Session::Drain();               // the procedure paints
    sdl::PresentNow();              // the change goes to the renderer
  }
  sdl::PresentStats st = sdl::Stats();
  state.counters["pixels_per_upload"] = st.uploads ? static_cast<double>(st.uploadedPixels) / st.uploads : 0;
}
BENCHMARK(BM_MouseEventToRenderer)->Unit(benchmark::kMicrosecond);

// Presenting a change: a 64x64 square (range 0) or the whole 640x480 (1).
void BM_Present(benchmark::State& state) {
  Session s;
  if (!s.window) {
    state.SkipWithError("SDL video does not start");
    return;
  }
  const bool full = state.range(0) == 1;
  std::vector<uint8_t> page(640 * 480);
  sdl::PresentStats before = sdl::Stats();
  uint8_t colour = 1;
  for (auto _ : state) {
    colour = static_cast<uint8_t>(colour % 200 + 1);
    palette[colour] = PaletteEntry{colour, static_cast<uint8_t>(255 - colour), 7, 0};
    if (full) {
      std::fill(page.begin(), page.end(), colour);
      PaintPixels(s.window, 0, 0, page.data(), 640, 640, 480, palette);
    } else {
      std::fill(square.begin(), square.end(), colour);
      PaintPixels(s.window, 288, 208, square.data(), 64, 64, 64, palette);
    }
    sdl::PresentNow();
  }
  sdl::PresentStats after = sdl::Stats();
  state.counters["uploaded_pixels"] = benchmark::Counter(
      static_cast<double>(after.uploadedPixels - before.uploadedPixels), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Present)->Arg(0)->Arg(1)->ArgNames({"full"})->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// An application waiting for input for 10 s: the message loop with the two
// timers every task has (50 and 100 ms).  Reports the share of one core used.
void BM_IdleWait(benchmark::State& state) {
  Session s;
  if (!s.window) {
    state.SkipWithError("SDL video does not start");
    return;
  }
  SetTimer(s.window, 1, 50);
  SetTimer(s.window, 2, 100);
  double share = 0;
  for (auto _ : state) {
    double cpu0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    auto end = t0 + std::chrono::seconds(10);
    Message m;
    while (std::chrono::steady_clock::now() < end && GetMessage(m) > 0) DispatchMessage(m);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share = (CpuSeconds() - cpu0) / wall * 100.0;
  }
  state.counters["cpu_percent"] = share;
}
BENCHMARK(BM_IdleWait)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
