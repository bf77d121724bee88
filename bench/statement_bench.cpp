// The statement loop inside the core, on small loops: FOR with ADD, an
// expression of eight operators, variable references among 500 declared
// variables, subroutine calls and string statements.  Each benchmark reports
// statements per second and the heap allocations per statement (global
// operator new and the library allocator both count): the loops, calls and
// string statements allocate nothing once their lines have run.  The
// comparison with Lua is interpreter_bench, through the shared library.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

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
const std::string kSubroutine =
    "VAR r\r\nVAR i\r\nFOR i, 1, 100000\r\n# SQ i -> r\r\nNEXT\r\nRETURN 0\r\n:SQ\r\nRETURN (@0 * 3 + 1) % 1000\r\n";
const std::string kStrings =
    "VAR s$, 200\r\nVAR n$, 20\r\nVAR i\r\nFOR i, 1, 100000\r\nL2S n$, i % 1000\r\nSCAT s$, n$, \"-\"\r\n"
    "IF LEN(s$) > 40\r\nSCOPY s$, s$, 10, 12\r\nEND\r\nNEXT\r\n";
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

// One PAR loop pass is the body statement plus NEXT.
void BM_ForAdd(benchmark::State& state) { RunPar(state, kForAdd); }
void BM_Expression(benchmark::State& state) { RunPar(state, kExpression); }
void BM_Variables(benchmark::State& state) { RunPar(state, kVariables); }
void BM_Subroutine(benchmark::State& state) { RunPar(state, kSubroutine); }
void BM_Strings(benchmark::State& state) { RunPar(state, kStrings); }

BENCHMARK(BM_ForAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Variables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Subroutine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
