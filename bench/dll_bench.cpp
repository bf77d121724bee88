// DLL: what a call to a function of a loaded library costs in the statement
// loop, against the same loop with a plain SET in its place; the difference
// is our own work per call (reading the arguments, the lookup, the guarded
// call) plus the callee's (libc's abs, next to nothing).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "kernel/task.h"

namespace {

using kavrel::kernel::ParFile;
using kavrel::kernel::Task;

constexpr int kIterations = 10000;

Task* BenchTask() {
  static Task* task = [] {
    Task* t = nullptr;
    kavrel::kernel::BuildTask(&t, nullptr, "no-such-file-for-benchmarks.par", 0);
    return t;
  }();
  return task;
}

void RunLoop(benchmark::State& state, const std::string& body) {
  std::string text = "VAR h\r\nVAR r\r\nVAR i\r\nDLL \"libc.so.6\" -> h\r\nFOR i, 1, " + std::to_string(kIterations) +
                     "\r\n" + body + "\r\nNEXT\r\n";
  std::unique_ptr<ParFile> par = ParFile::LoadFromMemory(text.data(), text.size(), "BENCH.PAR", BenchTask(), false);
  kavrel::kernel::RunPar(par.get(), 1);
  for (auto _ : state) kavrel::kernel::RunPar(par.get(), 1);
  state.SetItemsProcessed(state.iterations() * kIterations);
}

void BM_DllCallOfALoadedLibrary(benchmark::State& state) { RunLoop(state, "DLL h, \"abs\", -5 -> r"); }
void BM_SetInTheSameLoop(benchmark::State& state) { RunLoop(state, "SET r, 5"); }

BENCHMARK(BM_DllCallOfALoadedLibrary);
BENCHMARK(BM_SetInTheSameLoop);

}  // namespace

BENCHMARK_MAIN();
