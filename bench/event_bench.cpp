// Events through the whole path, headless: a posted button message taken
// from the queue, KavrelProc, dispatch, the global and the current PAR file
// (a few statements each), then the repaint of the area the event changed
// (a 64 by 64 block of a 320 by 240 page).  Reports events per second and
// the median time from posting to the end of the repaint, real and virtual.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kavrel.h"
#include "kernel/task.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/events.h"
#include "present/page.h"
#include "present/window.h"

namespace {

namespace fs = std::filesystem;
using namespace kavrel;

void WriteFile(const fs::path& p, const char* text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Stands for the drawing an event handler does: the user procedure marks a
// block of window 1's page changed and lets the scripts see the event.
present::Page* drawnPage = nullptr;
int32_t KAVREL_CALL Draw(KavrelTask*, KavrelEventInfo*) {
  platform::Rect r{16, 16, 80, 80};
  present::MarkChanged(*drawnPage, &r, false);
  return present::kPassOn;
}

void BM_EventPath(benchmark::State& state) {
  char pattern[] = "/tmp/kavrel_event_bench_XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fs::path dir = pattern, previous = fs::current_path();
  WriteFile(dir / "APP.INI", "[startup]\r\nvar.inf=(NONE)\r\n");
  WriteFile(dir / "PAR/GLOBAL.PAR", "if event=EV_RBUTDN\r\n  inc @1\r\nend\r\nreturn 0\r\n");
  WriteFile(dir / "PAR/MAIN.PAR",
            "if event=EV_LBUTDN\r\n  set @1, mouse_x + mouse_y * 2\r\n  inc @2\r\nend\r\nreturn 0\r\n");
  fs::current_path(dir);
  platform::SetDebugOutputSink([](const char*, void*) {}, nullptr);
  KavrelSetHostModule((dir / "APP.EXE").c_str());
  {
    platform::headless::HeadlessWindowSystem system;
    KavrelRegisterWindowClass("BenchWindow", 0);
    KavrelWindowClassEntry classes[10];
    for (auto& c : classes) c = {"BenchWindow", platform::kWsOverlappedWindow, 0, 0};
    KavrelTask* handle = nullptr;
    KavrelInitTask(nullptr, classes, &handle);
    kernel::Task* task = kernel::FromHandle(handle);
    present::Window* w = task->windows[0];
    present::NewPage(*w, 320, 240, {0x000000, 0xFFFFFF});
    platform::ShowWindow(w->handle, platform::kSwShow);
    platform::UpdateWindow(w->handle);
    drawnPage = w->page;
    KavrelSetUserProc(handle, Draw);
    platform::KillTimer(w->handle, 1);  // timer messages would mix into the measured path
    platform::KillTimer(w->handle, 2);
    std::vector<double> latency;
    latency.reserve(1 << 20);
    uint64_t virtualStart = system.Time();
    platform::Message msg;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      platform::PostMessage(w->handle, platform::kWmLButtonDown, platform::kMkLButton, platform::MakeLParam(40, 30));
      platform::GetMessage(msg);
      platform::TranslateMessage(msg);
      platform::DispatchMessage(msg);
      auto end = std::chrono::steady_clock::now();
      if (latency.size() < latency.capacity()) latency.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations());
    if (!latency.empty()) {
      std::nth_element(latency.begin(), latency.begin() + static_cast<ptrdiff_t>(latency.size() / 2), latency.end());
      state.counters["median_us"] = latency[latency.size() / 2];
    }
    state.counters["virtual_ms"] = static_cast<double>(system.Time() - virtualStart) /
                                   static_cast<double>(std::max<int64_t>(1, static_cast<int64_t>(state.iterations())));
    KavrelDeleteTaskEx(handle, 0);
    platform::UnregisterClass("BenchWindow");
  }
  platform::SetDebugOutputSink(nullptr, nullptr);
  KavrelSetHostModule(nullptr);
  fs::current_path(previous);
  fs::remove_all(dir);
}
BENCHMARK(BM_EventPath);

}  // namespace

BENCHMARK_MAIN();
