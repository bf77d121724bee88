// The file-name resolver and the profile reader on the sizes the system
// commands meet: 10 000 mixed-case Windows names in a folder of 5 000 files
// beside a plain stat of the exact names, and 1 000 keys read from a
// 5 000-line profile file (bench/profile_configparser.py reads the same
// keys with Python's configparser, for comparison).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

namespace platform = kavrel::platform;

struct Folder {
  std::string dir;
  std::vector<std::string> windowsNames;  // mixed case, through drive B:
  std::vector<std::string> exactNames;    // native, as on disk
  std::string profile;
  std::vector<std::pair<std::string, std::string>> keys;

  Folder() {
    char pattern[] = "/tmp/kavrel_bench_XXXXXX";
    dir = mkdtemp(pattern);
    setenv("KAVREL_DRIVE_B", dir.c_str(), 1);
    std::filesystem::create_directories(dir + "/Data Files");
    char name[64];
    for (int i = 0; i < 5000; ++i) {
      std::snprintf(name, sizeof name, "Level_%04d.Dat", i);
      std::ofstream(dir + "/Data Files/" + name) << i;
    }
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
      int n = static_cast<int>(random() % 5000);
      std::snprintf(name, sizeof name, "Level_%04d.Dat", n);
      exactNames.push_back(dir + "/Data Files/" + name);
      std::string mixed = name;
      for (char& c : mixed)
        if (random() % 2) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : (c >= 'A' && c <= 'Z' ? c + 32 : c));
      windowsNames.push_back("B:\\DATA files\\" + mixed);
    }
    // 50 sections of 99 keys and a header each: 5 000 lines.
    profile = dir + "/big.ini";
    std::ofstream out(profile);
    for (int s = 0; s < 50; ++s) {
      out << "[Section" << s << "]\r\n";
      for (int k = 0; k < 99; ++k) out << "Key" << k << "=value " << s << "." << k << "\r\n";
    }
    out.close();
    for (int i = 0; i < 1000; ++i)
      keys.emplace_back("section" + std::to_string(random() % 50), "KEY" + std::to_string(random() % 99));
  }
  ~Folder() { std::filesystem::remove_all(dir); }
};

Folder& Data() {
  static Folder folder;
  return folder;
}

void BM_StatExactNames(benchmark::State& state) {
  Folder& f = Data();
  for (auto _ : state) {
    for (const std::string& n : f.exactNames) {
      struct stat st{};
      benchmark::DoNotOptimize(stat(n.c_str(), &st));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.exactNames.size()));
}
BENCHMARK(BM_StatExactNames)->Unit(benchmark::kMillisecond);

void BM_ResolveMixedCaseNames(benchmark::State& state) {
  Folder& f = Data();
  for (const std::string& n : f.windowsNames) platform::ResolvePath(n.c_str());  // warm
  for (auto _ : state) {
    for (const std::string& n : f.windowsNames) benchmark::DoNotOptimize(platform::ResolvePath(n.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.windowsNames.size()));
}
BENCHMARK(BM_ResolveMixedCaseNames)->Unit(benchmark::kMillisecond);

void BM_ProfileRead1000Keys(benchmark::State& state) {
  Folder& f = Data();
  for (auto _ : state) {
    for (const auto& [section, key] : f.keys)
      benchmark::DoNotOptimize(platform::ProfileString(section.c_str(), key.c_str(), "", f.profile));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.keys.size()));
}
BENCHMARK(BM_ProfileRead1000Keys)->Unit(benchmark::kMillisecond);

// The first read after the file changed: parsing the 5 000 lines again.
void BM_ProfileReadAfterChange(benchmark::State& state) {
  Folder& f = Data();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::WriteProfileString("Section0", "Key0", std::to_string(n++).c_str(), f.profile);
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::ProfileString("Section1", "Key1", "", f.profile));
  }
}
BENCHMARK(BM_ProfileReadAfterChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
