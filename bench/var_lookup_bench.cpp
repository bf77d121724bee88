// Variable lookup, done for every variable reference of a script line, and
// run-time creation, which inserts into the sorted index.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vars/var_table.h"

namespace {

using kavrel::vars::VarTable;

// A store as a mid-sized application has it: the system variables plus
// `extra` variables declared by scripts.
void Populate(VarTable& vars, int extra) {
  char name[32];
  for (int i = 0; i < extra; ++i) {
    std::snprintf(name, sizeof name, "%s_%d%s", i % 2 ? "SCORE" : "ITEM", i, i % 3 ? "" : "$");
    vars.CreateVar(name, 255);
  }
}

void BM_FindVarNoErr(benchmark::State& state) {
  VarTable vars({}, nullptr);
  Populate(vars, static_cast<int>(state.range(0)));
  std::vector<std::string> names = {"EVENT", "MOUSE_X", "PAGE", "ITEM_0$", "SCORE_1", "EV_LBUTDN", "PI@", "HOT"};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vars.FindVarNoErr(names[i].c_str()));
    i = (i + 1) % names.size();
  }
}
BENCHMARK(BM_FindVarNoErr)->Arg(0)->Arg(500)->Arg(5000);

void BM_CreateVar(benchmark::State& state) {
  for (auto _ : state) {
    VarTable vars({}, nullptr);
    Populate(vars, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(vars.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CreateVar)->Arg(500)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
