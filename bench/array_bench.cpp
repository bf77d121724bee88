// Arrays: loading array text files (which grows the array ten elements at a
// time), sorting strings with the locale comparison, and the handle check
// every export does first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kavrel.h"
#include "vars/array.h"

namespace {

using kavrel::vars::Array;

// Generates numbered text lines and times three array operations on them or on a small integer
// array. The load and sort benchmarks both take their input from here, so the data is the same in
// every run; the sort benchmark loads it once and copies it for each iteration.
std::string Lines(int n) {
  std::string text;
  char line[32];
  for (int i = 0; i < n; ++i) {
    // 7919 shares no factor with the sizes used, so the first numbers are a shuffled 0 to n - 1
    // without repeats: for n = 1000 they begin 0, 919, 838. The backslash and 'n' are two literal
    // characters.
    std::snprintf(line, sizeof line, "Item %d\\n%d\r\n", (i * 7919) % n, i);
    text += line;
  }
  return text;
}

void BM_LoadArrayText(benchmark::State& state) {
  std::string text = Lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Array* a = Array::Create(kavrel::vars::kStringArray, 0);
    benchmark::DoNotOptimize(kavrel::vars::LoadArrayText(*a, reinterpret_cast<const uint8_t*>(text.data()),
                                                         text.size(), 0, -1, 0, 0));
    delete a;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadArrayText)->Arg(1000)->Arg(100000);

void BM_SortStrings(benchmark::State& state) {
  std::string text = Lines(static_cast<int>(state.range(0)));
  Array* source = Array::Create(kavrel::vars::kStringArray, 0);
  kavrel::vars::LoadArrayText(*source, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0, -1, 0, 0);
  for (auto _ : state) {
    // Each iteration sorts a fresh unsorted copy; building and deleting it stay outside the
    // timing.
    state.PauseTiming();
    Array* a = Array::Create(kavrel::vars::kStringArray, source->Size());
    char buffer[64];
    for (int32_t i = 0; i < source->Size(); ++i) {
      source->GetString(static_cast<uint32_t>(i), buffer, sizeof buffer);
      a->SetString(static_cast<uint32_t>(i), buffer);
    }
    state.ResumeTiming();
    a->Sort(0, 0, 1);
    state.PauseTiming();
    delete a;
    state.ResumeTiming();
  }
  delete source;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortStrings)->Arg(10000);

void BM_ArrayToInt(benchmark::State& state) {
  void* a = CreateArray(KAVREL_ARRAY_INT, 16);
  int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ArrayToInt(a, i));
    // The mask cycles the index through 0 to 15, matching the 16 elements created above.
    i = (i + 1) & 15;
  }
  DeleteArray(a);
}
BENCHMARK(BM_ArrayToInt);

}  // namespace
BENCHMARK_MAIN();
