// The interpreter against Lua 5.4 on the same jobs, end to end: the five
// programs of bench/interp (a FOR/ADD loop, a WHILE/IF loop, string
// statements, an arithmetic expression, subroutine calls), each a PAR file
// run through the shared library's batch entry point as a host runs it
// (task built, file loaded and run, task deleted) and its Lua twin run from
// its file by a fresh interpreter state (Lua locals, as a Lua programmer
// writes them).  Both print the same checksum line, which is sent to
// /dev/null while timing.  Read the ratio of a pair, not the absolute time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "kavrel.h"

namespace {

// Standard output goes to /dev/null for the life of the object.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

std::string Program(const char* name) { return std::string(KAVREL_BENCH_DATA) + "/interp/" + name; }

void RunKavrel(benchmark::State& state, const char* name) {
  // The programs open their files by name in their own folder.
  std::string folder = std::string(KAVREL_BENCH_DATA) + "/interp";
  if (chdir(folder.c_str()) != 0) state.SkipWithError("no bench/interp folder");
  std::string file = std::string(name) + ".par";
  QuietStdout quiet;
  for (auto _ : state)
    if (KavrelExecute(file.c_str(), 1) != 1) state.SkipWithError("the PAR program did not complete");
}

void RunLua(benchmark::State& state, const char* name) {
  std::string file = Program((std::string(name) + ".lua").c_str());
  QuietStdout quiet;
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dofile(L, file.c_str()) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
}

#define KAVREL_PAIR(name)                                               \
  void BM_##name##_Kavrel(benchmark::State& s) { RunKavrel(s, #name); } \
  void BM_##name##_Lua(benchmark::State& s) { RunLua(s, #name); }      \
  BENCHMARK(BM_##name##_Kavrel)->Unit(benchmark::kMillisecond);         \
  BENCHMARK(BM_##name##_Lua)->Unit(benchmark::kMillisecond);

KAVREL_PAIR(a_for_add)
KAVREL_PAIR(b_while_if)
KAVREL_PAIR(c_strings)
KAVREL_PAIR(d_expr)
KAVREL_PAIR(e_gosub)

}  // namespace

BENCHMARK_MAIN();
