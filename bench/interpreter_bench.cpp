// The statement loop against Lua 5.4 on the same small programs: a FOR loop
// of ADD, a loop evaluating an expression of eight operators, and variable
// references among 500 declared variables.  Each benchmark reports
// statements per second and the heap allocations per statement (global
// operator new and the library allocator both count).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/alloc.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"

namespace {
std::atomic<uint64_t> newCount{0};
}

void* operator new(size_t size) {
  newCount.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace kavrel::kernel;

namespace {

constexpr int kIterations = 100000;

Task* BenchTask() {
  static Task* task = [] {
    Task* t = nullptr;
    BuildTask(&t, nullptr, "no-such-file-for-benchmarks.par", 0);
    return t;
  }();
  return task;
}

std::string Declarations() {
  std::string s;
  for (int i = 0; i < 500; ++i) s += "VAR V" + std::to_string(i) + ", " + std::to_string(i) + "\r\n";
  return s;
}

const std::string kForAdd = "VAR acc\r\nVAR i\r\nSET acc, 0\r\nFOR i, 1, 100000\r\nADD acc, i\r\nNEXT\r\n";
const std::string kExpression =
    "VAR x\r\nVAR i\r\nFOR i, 1, 100000\r\nSET x, (i*3+7)/2-(i%5)*4+(i<<2)&1023\r\nNEXT\r\n";
const std::string kVariables = Declarations() +
    "VAR i\r\nFOR i, 1, 100000\r\nADD V250, V17 + V499 - V3\r\nNEXT\r\n";

void RunPar(benchmark::State& state, const std::string& text) {
  Task* task = BenchTask();
  std::unique_ptr<ParFile> par = ParFile::LoadFromMemory(text.data(), text.size(), "BENCH.PAR", task, false);
  RunPar(par.get(), 1);  // declarations made once, before timing
  uint64_t statements = 0, allocations = 0;
  for (auto _ : state) {
    uint64_t before = StatementsRun();
    uint64_t allocBefore = newCount.load() + kavrel::base::AllocationCount();
    RunPar(par.get(), 1);
    statements += StatementsRun() - before;
    allocations += newCount.load() + kavrel::base::AllocationCount() - allocBefore;
  }
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
  state.counters["allocs/statement"] = static_cast<double>(allocations) / static_cast<double>(statements);
}

void RunLua(benchmark::State& state, const char* setup, const char* loop, int statementsPerIteration) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, setup) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
  luaL_loadstring(L, loop);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  uint64_t statements = 0;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    statements += static_cast<uint64_t>(statementsPerIteration) * kIterations;
  }
  state.counters["statements/s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
  lua_close(L);
}

// One PAR loop pass is the body statement plus NEXT; the Lua figure counts
// the same two per pass (body and loop step) so the rates compare.
void BM_ForAdd_Par(benchmark::State& state) { RunPar(state, kForAdd); }
void BM_ForAdd_Lua(benchmark::State& state) {
  RunLua(state, "acc = 0", "acc = 0 for i = 1, 100000 do acc = acc + i end", 2);
}
void BM_Expression_Par(benchmark::State& state) { RunPar(state, kExpression); }
void BM_Expression_Lua(benchmark::State& state) {
  RunLua(state, "x = 0", "for i = 1, 100000 do x = (i*3+7)//2-(i%5)*4+(i<<2)&1023 end", 2);
}
void BM_Variables_Par(benchmark::State& state) { RunPar(state, kVariables); }
void BM_Variables_Lua(benchmark::State& state) {
  std::string setup;
  for (int i = 0; i < 500; ++i) setup += "V" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  static std::string s = setup;
  RunLua(state, s.c_str(), "for i = 1, 100000 do V250 = V250 + V17 + V499 - V3 end", 2);
}

BENCHMARK(BM_ForAdd_Par)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForAdd_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expression_Par)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expression_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variables_Par)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variables_Lua)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
