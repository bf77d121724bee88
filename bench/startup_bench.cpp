// Start-up: the whole `kavrel exec` of an empty script, as a user or a test
// harness runs it (process start, library load, task built and ended).  The
// reference is the same spawn of /bin/true, the floor of any process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

std::string EmptyScript() {
  static const std::string path = [] {
    std::string p = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/kavrel-startup-bench.par";
    if (std::FILE* f = std::fopen(p.c_str(), "w")) std::fclose(f);
    return p;
  }();
  return path;
}

void Spawn(benchmark::State& state, const char* const* argv) {
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
}

void BM_KavrelExecEmptyFile(benchmark::State& state) {
  const std::string script = EmptyScript();
  const char* argv[] = {KAVREL_RUNNER, "exec", script.c_str(), nullptr};
  Spawn(state, argv);
}
BENCHMARK(BM_KavrelExecEmptyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrueReference(benchmark::State& state) {
  const char* argv[] = {"/bin/true", nullptr};
  Spawn(state, argv);
}
BENCHMARK(BM_TrueReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
