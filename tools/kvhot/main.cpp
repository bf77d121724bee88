// kvhot: builds ".HOT" hot-region maps from pictures painted one colour per
// region, and shows what a map holds.  Maps are read back through the
// runtime's own loader (LoadHot), so what kvhot shows is what applications get.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/hot.h"
#include "kavrel.h"
#include "tools/kvhot/bmp_io.h"
#include "tools/kvhot/hot_map.h"
#include "tools/common/tool_files.h"
#include "tools/kvpack/packed_file.h"

namespace {

using namespace kavrel;
using namespace kavrel::tools;

const char kUsage[] =
    "usage: kvhot build [--cell N] [--unlisted REGION] [--pack] PICTURE.bmp LEGEND OUT.HOT\n"
    "       kvhot info FILE.HOT...\n"
    "       kvhot render [--legend LEGEND] [--scale N] FILE.HOT OUT.bmp\n"
    "\n"
    "build   PICTURE (8-, 24- or 32-bit uncompressed BMP) is painted one colour per\n"
    "        region; LEGEND has one line per colour: RRGGBB REGION (0 to 255, or\n"
    "        none for 255), ';' starts a comment.  --cell N makes one cell of\n"
    "        each N by N pixels (the region covering most of them); --unlisted\n"
    "        gives colours the legend lacks a region instead of refusing them;\n"
    "        --pack writes the map packed.\n"
    "info    the size of each map and, per region, its cells and bounds\n"
    "render  a 24-bit BMP of the map, each cell N by N pixels (default 1), in\n"
    "        the legend's colours or else distinct ones (no region: black)\n";

void WriteOutput(const std::string& out, const Bytes& data) { tools::WriteOutput(out, data, ".kvhot-tmp"); }

int ParseCount(const std::string& option, const char* text, int low, int high) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || !*text || *end || v < low || v > high)
    Fail(option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high), kExitUsage);
  return static_cast<int>(v);
}

// The runtime's report of why a map did not load, kept for our message.
std::string lastMessage;
int32_t KAVREL_CALL KeepMessage(const char* text, int32_t) {
  lastMessage = text;
  return 5;
}
void KAVREL_CALL NoAbort() {}

// A ".HOT" file as the runtime loads it.
kvhot::HotCells LoadMap(const std::string& path) {
  SetMessageHandler(KeepMessage);
  SetErrorHandler(NoAbort);
  KavrelHotSet* handle = CreateHot(0, 0);
  if (!handle) Fail("out of memory");
  lastMessage.clear();
  bool loaded = LoadHot(handle, path.c_str(), KAVREL_HOT_REPORT_ERROR) == 1;
  const imaging::HotSet* set = imaging::FromHandle(handle);
  kvhot::HotCells map;
  if (loaded) {
    map.width = set->mapWidth;
    map.height = set->mapHeight;
    map.cells.assign(set->map, set->map + static_cast<size_t>(map.width) * static_cast<size_t>(map.height));
  }
  DeleteHot(handle);
  if (!loaded) Fail(lastMessage.empty() ? path + ": cannot load" : lastMessage);
  return map;
}

kvhot::Legend ReadLegend(const std::string& path) {
  Bytes text = ReadInput(path);
  kvhot::Legend legend;
  std::string error;
  if (!ParseLegend(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &legend, &error))
    Fail(path + ": " + error);
  return legend;
}

int Build(const std::vector<std::string>& args) {
  int cellSize = 1, unlisted = -1;
  bool pack = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--cell" && hasValue) cellSize = ParseCount(a, args[++i].c_str(), 1, 256);
    else if (a == "--unlisted" && hasValue) unlisted = args[++i] == "none" ? 255 : ParseCount(a, args[i].c_str(), 0, 255);
    else if (a == "--pack") pack = true;
    else if (a.starts_with("--")) Fail("unknown option '" + a + "'", kExitUsage);
    else files.push_back(a);
  }
  if (files.size() != 3) Fail("build wants PICTURE.bmp LEGEND OUT.HOT", kExitUsage);
  RefuseOverwrite(files[0], files[2]);
  RefuseOverwrite(files[1], files[2]);

  Bytes file = ReadInput(files[0]);
  kvhot::RgbImage picture;
  std::string error;
  if (!kvhot::ReadBmp(file, &picture, &error)) Fail(files[0] + ": " + error);
  kvhot::Legend legend = ReadLegend(files[1]);
  kvhot::HotCells map;
  if (!kvhot::BuildCells(picture, legend, cellSize, unlisted, &map, &error)) Fail(files[0] + ": " + error);

  Bytes hot = kvhot::WriteBmp8(map.width, map.height, map.cells, kvhot::HotPalette(legend));
  if (pack) hot = kvpack::MakePackedFile(hot);
  WriteOutput(files[2], hot);
  return 0;
}

int Info(const std::vector<std::string>& files) {
  if (files.empty()) Fail("info wants at least one file", kExitUsage);
  for (const std::string& path : files) {
    Bytes raw = ReadInput(path);
    bool packed = !(raw.size() >= 2 && raw[0] == 'B' && raw[1] == 'M');
    kvhot::HotCells map = LoadMap(path);
    std::printf("%s: %d by %d cells, %s (%zu bytes)\n", path.c_str(), map.width, map.height,
                packed ? "packed" : "plain", raw.size());
    struct Extent {
      size_t cells = 0;
      int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    std::vector<Extent> regions(256);
    for (int32_t y = 0; y < map.height; ++y) {
      for (int32_t x = 0; x < map.width; ++x) {
        Extent& e = regions[map.cells[static_cast<size_t>(y) * static_cast<size_t>(map.width) + static_cast<size_t>(x)]];
        if (e.cells++ == 0) e = {1, x, y, x + 1, y + 1};
        e.left = std::min(e.left, x), e.right = std::max(e.right, x + 1), e.bottom = y + 1;
        e.top = std::min(e.top, y);
      }
    }
    std::printf("  region   cells  left  top  right  bottom\n");
    for (int v = 0; v < 256; ++v) {
      const Extent& e = regions[static_cast<size_t>(v)];
      if (e.cells == 0) continue;
      std::string name = v == kvhot::kNoRegion ? "none" : std::to_string(v);
      std::printf("  %6s %7zu %5d %4d %6d %7d\n", name.c_str(), e.cells, e.left, e.top, e.right, e.bottom);
    }
  }
  return 0;
}

int Render(const std::vector<std::string>& args) {
  int scale = 1;
  std::string legendPath;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--scale" && hasValue) scale = ParseCount(a, args[++i].c_str(), 1, 64);
    else if (a == "--legend" && hasValue) legendPath = args[++i];
    else if (a.starts_with("--")) Fail("unknown option '" + a + "'", kExitUsage);
    else files.push_back(a);
  }
  if (files.size() != 2) Fail("render wants FILE.HOT OUT.bmp", kExitUsage);
  RefuseOverwrite(files[0], files[1]);
  kvhot::HotCells map = LoadMap(files[0]);
  std::array<uint32_t, 256> colours{};
  if (legendPath.empty()) {
    for (int v = 0; v < 256; ++v) colours[static_cast<size_t>(v)] = kvhot::DefaultColour(static_cast<uint8_t>(v));
  } else {
    colours = kvhot::HotPalette(ReadLegend(legendPath));
  }
  if (static_cast<int64_t>(map.width) * scale > (1 << 15) || static_cast<int64_t>(map.height) * scale > (1 << 15))
    Fail("the picture would be larger than 32768 pixels across", kExitUsage);
  WriteOutput(files[1], kvhot::WriteBmp24(kvhot::RenderCells(map, colours, scale)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
      std::fputs(kUsage, args.empty() ? stderr : stdout);
      return args.empty() ? kExitUsage : 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "build") return Build(args);
    if (command == "info") return Info(args);
    if (command == "render") return Render(args);
    Fail("unknown command '" + command + "'", kExitUsage);
  } catch (const Failure& f) {
    std::fprintf(stderr, "kvhot: %s\n", f.message.c_str());
    if (f.status == kExitUsage) std::fputs(kUsage, stderr);
    return f.status;
  }
}
