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
#include "tools/kvhot/picture_io.h"
#include "tools/kvhot/hot_map.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_files.h"
#include "tools/kvpack/packed_file.h"

namespace {

using namespace kavrel;
using namespace kavrel::tools;

// Each command checks its options and operand count before it opens a file. Build goes from
// picture and legend to cells, then to an 8-bit BMP image that may be packed before it is written.
// Info and Render both start from LoadMap, which has the runtime load the file and copies the
// cells out of its handle, so the rest of the code works on a plain HotCells. The runtime's error
// text reaches LoadMap through lastMessage, a global filled by the registered message handler.
// Failures leave as exceptions thrown by Fail.
const char kUsage[] =
    "usage: kvhot build [--cell N] [--unlisted REGION] [--pack] PICTURE LEGEND OUT.HOT\n"
    "       kvhot info FILE.HOT...\n"
    "       kvhot render [--legend LEGEND] [--scale N] FILE.HOT OUT.bmp\n"
    "       kvhot --help | --version\n"
    "\n"
    "build   PICTURE (8-, 24- or 32-bit uncompressed BMP, or PNG; pixels of a PNG\n"
    "        less than half opaque count as black) is painted one colour per\n"
    "        region; LEGEND has one line per colour: RRGGBB REGION (0 to 255, or\n"
    "        none for 255), ';' starts a comment.  --cell N makes one cell of\n"
    "        each N by N pixels (the region covering most of them); --unlisted\n"
    "        gives colours the legend lacks a region instead of refusing them;\n"
    "        --pack writes the map packed.\n"
    "info    the size of each map and, per region, its cells and bounds\n"
    "render  a 24-bit BMP of the map, each cell N by N pixels (default 1), in\n"
    "        the legend's colours or else distinct ones (no region: black)\n"
    "\n"
    "Options are --opt=value or --opt value; -- ends them.  PICTURE or LEGEND -\n"
    "reads standard input, OUT - writes standard output.  Outputs are written\n"
    "whole or not at all and never over an input.  Exit status 1 for bad input\n"
    "or an output that cannot be written, 2 for usage errors.\n";

// The tools:: qualifier is needed: a plain WriteOutput in this namespace would find this
// two-argument function and hide the shared one.
void WriteOutput(const std::string& out, const Bytes& data) { tools::WriteOutput(out, data, ".kvhot-tmp"); }

// The runtime's report of why a map did not load, kept for our message.
std::string lastMessage;
// Copies the text into a string, so it can still be used after the runtime's call has ended.
int32_t KAVREL_CALL KeepMessage(const char* text, int32_t) {
  lastMessage = text;
  return 5;
}
// Does nothing and returns, so that LoadMap can go on to delete its handle and report the failure
// itself.
void KAVREL_CALL NoAbort() {}

// A ".HOT" file as the runtime loads it.
kvhot::HotCells LoadMap(const std::string& path) {
  // Both handlers are installed before the first runtime call that could report something.
  SetMessageHandler(KeepMessage);
  SetErrorHandler(NoAbort);
  KavrelHotSet* handle = CreateHot(0, 0);
  if (!handle) Fail("out of memory");
  // Drops any text left by earlier calls, so that a message found below comes from this load.
  lastMessage.clear();
  bool loaded = LoadHot(handle, path.c_str(), KAVREL_HOT_REPORT_ERROR) == 1;
  const imaging::HotSet* set = imaging::FromHandle(handle);
  kvhot::HotCells map;
  if (loaded) {
    map.width = set->mapWidth;
    map.height = set->mapHeight;
    // The cells are copied because the map belongs to the handle, which is deleted next. They are
    // taken as one block, width bytes a row with no padding.
    map.cells.assign(set->map, set->map + static_cast<size_t>(map.width) * static_cast<size_t>(map.height));
  }
  // The handle has to be deleted before Fail: Fail throws, and nothing else would release this raw
  // pointer.
  DeleteHot(handle);
  if (!loaded) Fail(lastMessage.empty() ? path + ": cannot load" : lastMessage);
  return map;
}

kvhot::Legend ReadLegend(const std::string& path) {
  Bytes text = ReadInput(path);
  kvhot::Legend legend;
  std::string error;
  // The view shares the bytes of text without copying them. That suffices because legend entries
  // hold only numbers, so nothing in the returned legend points back into text.
  if (!ParseLegend(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &legend, &error))
    Fail(path + ": " + error);
  return legend;
}

int Build(const std::vector<std::string>& args) {
  const ParsedOptions parsed = ParseOptions(args, {{"cell", 0, true}, {"unlisted", 0, true}, {"pack"}});
  const int cellSize = static_cast<int>(ParseNumber("--cell", parsed.ValueOr("cell", "1"), 1, 256));
  // -1 lies outside the region range and makes BuildCells refuse colours missing from the legend;
  // "none" and 255 both give them no region.
  int unlisted = -1;
  if (auto u = parsed.Value("unlisted")) unlisted = *u == "none" ? 255 : static_cast<int>(ParseNumber("--unlisted", *u, 0, 255));
  const bool pack = parsed.Has("pack");
  const std::vector<std::string>& files = parsed.operands;
  if (files.size() != 3) Fail("build wants PICTURE LEGEND OUT.HOT", kExitUsage);
  // Neither the picture nor the legend may be the output, and this is settled before anything is
  // read.
  RefuseOverwrite(files[0], files[2]);
  RefuseOverwrite(files[1], files[2]);

  Bytes file = ReadInput(files[0]);
  kvhot::RgbImage picture;
  std::string error;
  if (!kvhot::ReadPicture(file, &picture, &error)) Fail(files[0] + ": " + error);
  kvhot::Legend legend = ReadLegend(files[1]);
  kvhot::HotCells map;
  if (!kvhot::BuildCells(picture, legend, cellSize, unlisted, &map, &error)) Fail(files[0] + ": " + error);

  Bytes hot = kvhot::WriteBmp8(map.width, map.height, map.cells, kvhot::HotPalette(legend));
  // Packing wraps the finished BMP image, palette included, so it has to come after WriteBmp8.
  if (pack) hot = kvpack::MakePackedFile(hot);
  WriteOutput(files[2], hot);
  return 0;
}

int Info(const std::vector<std::string>& args) {
  const std::vector<std::string> files = ParseOptions(args, {}).operands;
  if (files.empty()) Fail("info wants at least one file", kExitUsage);
  for (const std::string& path : files) {
    // The raw bytes serve only for the size and for telling packed from plain; the cells come from
    // LoadMap, which opens the file again.
    Bytes raw = ReadInput(path);
    // A missing BM signature alone would also fit a file of another sort, but the word "packed" is
    // printed only once LoadMap has accepted the file.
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
        // The first cell of a region replaces the zero bounds, which would otherwise hold left and
        // top at 0. Right and bottom are exclusive: cells at (2, 1) and (4, 3) give left 2, top 1,
        // right 5, bottom 4.
        if (e.cells++ == 0) e = {1, x, y, x + 1, y + 1};
        e.left = std::min(e.left, x), e.right = std::max(e.right, x + 1), e.bottom = y + 1;
        e.top = std::min(e.top, y);
      }
    }
    std::printf("  region   cells  left  top  right  bottom\n");
    for (int v = 0; v < 256; ++v) {
      const Extent& e = regions[static_cast<size_t>(v)];
      // Regions without cells are left out, so their zero bounds are never shown.
      if (e.cells == 0) continue;
      std::string name = v == kvhot::kNoRegion ? "none" : std::to_string(v);
      std::printf("  %6s %7zu %5d %4d %6d %7d\n", name.c_str(), e.cells, e.left, e.top, e.right, e.bottom);
    }
  }
  return 0;
}

int Render(const std::vector<std::string>& args) {
  const ParsedOptions parsed = ParseOptions(args, {{"scale", 0, true}, {"legend", 0, true}});
  const int scale = static_cast<int>(ParseNumber("--scale", parsed.ValueOr("scale", "1"), 1, 64));
  const std::string legendPath = parsed.ValueOr("legend", "");
  const std::vector<std::string>& files = parsed.operands;
  if (files.size() != 2) Fail("render wants FILE.HOT OUT.bmp", kExitUsage);
  RefuseOverwrite(files[0], files[1]);
  kvhot::HotCells map = LoadMap(files[0]);
  std::array<uint32_t, 256> colours{};
  // Without a legend every region takes its default colour. With one, HotPalette falls back to
  // those same defaults for regions the legend lacks.
  if (legendPath.empty()) {
    for (int v = 0; v < 256; ++v) colours[static_cast<size_t>(v)] = kvhot::DefaultColour(static_cast<uint8_t>(v));
  } else {
    colours = kvhot::HotPalette(ReadLegend(legendPath));
  }
  // Multiplied in 64 bits and tested before RenderCells, which computes the same products in 32
  // bits. The limit equals the largest side ReadBmp accepts, so a rendered picture can be read
  // back.
  if (static_cast<int64_t>(map.width) * scale > (1 << 15) || static_cast<int64_t>(map.height) * scale > (1 << 15))
    Fail("the picture would be larger than 32768 pixels across", kExitUsage);
  WriteOutput(files[1], kvhot::WriteBmp24(kvhot::RenderCells(map, colours, scale)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything after the command word is handed on, so the commands never see their own name among
  // the operands. Each returns 0 when it finishes, and an unknown word ends in Fail with the usage
  // status.
  return RunProgram("kvhot", kUsage, argc, argv, [](const std::vector<std::string>& args) {
    const std::string command = CommandWord(args);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "build") return Build(rest);
    if (command == "info") return Info(rest);
    if (command == "render") return Render(rest);
    Fail("unknown command '" + command + "'", kExitUsage);
  });
}
