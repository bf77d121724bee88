// kvfra: builds ".FRA" frame animations from a sequence of 8-bit pictures
// and prints what an animation file holds.  Files are read with the
// runtime's own checks, so what kvfra accepts is what the runtime plays.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/sprite.h"
#include "present/frame_file.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_files.h"
#include "tools/kvfra/fra_builder.h"
#include "tools/kvsprite/image_io.h"

namespace {

using namespace kavrel;

// The command word picks Build or Info, which parse the remaining arguments themselves. Build
// loads the pictures, has BuildAnimation turn them into one file image in memory, and writes that
// and, on request, the background picture. Info goes the other way: it reads a file whole and
// walks its directory, checking each frame's chunk and tile sprites before printing a line for it.
// Errors leave through tools::Fail, which throws, so a normal return means success.
const char kUsage[] =
    "usage: kvfra build [--kind delta|frame] [--background OUT.bmp] OUT.fra IMAGE...\n"
    "       kvfra info FILE.fra\n"
    "\n"
    "build  makes an animation of one frame per picture (8-bit BMP or palette\n"
    "       PNG, all of one size) over the first picture as background.  Each\n"
    "       frame stores only the 40 by 40 tiles that change: from the picture\n"
    "       before it (delta, \"DELT\", the default: play in order) or from the\n"
    "       background (frame, \"FRAM\": any order).  --background writes the\n"
    "       first picture as the background BMP.\n"
    "info   prints the tile grid, and per frame its kind, tiles and bytes\n"
    "\n"
    "kvfra --help and kvfra --version tell about kvfra.  Options are --opt=value\n"
    "or --opt value; -- ends them; IMAGE or FILE - reads standard input, OUT -\n"
    "writes standard output.  Exit status 1 for bad input or an output that\n"
    "cannot be written, 2 for usage errors.\n";

using tools::kExitUsage;

// Each input is checked against the output names before it is read, and nothing is written until
// every picture has loaded and the animation is complete, so a bad picture leaves existing outputs
// alone.
int Build(const std::vector<std::string>& args) {
  const tools::ParsedOptions parsed = tools::ParseOptions(args, {{"kind", 0, true}, {"background", 0, true}});
  kvfra::FrameStyle style = kvfra::FrameStyle::kDelta;
  const std::string kind = parsed.ValueOr("kind", "delta");
  if (kind == "delta") style = kvfra::FrameStyle::kDelta;
  else if (kind == "frame") style = kvfra::FrameStyle::kRelative;
  else tools::Fail("--kind is delta or frame, not '" + kind + "'", kExitUsage);
  const std::string background = parsed.ValueOr("background", "");
  // At least two operands also guarantees that pictures is not empty when pictures[0] is written
  // below.
  if (parsed.operands.size() < 2) tools::Fail("build wants OUT.fra and at least one IMAGE", kExitUsage);
  const std::string out = parsed.operands[0];
  std::vector<kvfra::IndexedImage> pictures;
  for (size_t k = 1; k < parsed.operands.size(); ++k) {
    const std::string& name = parsed.operands[k];
    tools::RefuseOverwrite(name, out);
    if (!background.empty()) tools::RefuseOverwrite(name, background);
    std::string error;
    auto image = kvsprite::ReadImage(name, &error);
    if (!image) tools::Fail(name + ": " + error);
    pictures.push_back(std::move(*image));
  }
  std::string error;
  auto file = kvfra::BuildAnimation(pictures, style, &error);
  if (!file) tools::Fail(error);
  tools::WriteOutput(out, *file, ".kvfra-tmp");
  // This is the same picture that BuildAnimation compares frames with, so the animation plays
  // correctly over it.
  if (!background.empty()) tools::WriteOutput(background, kvsprite::WriteBmp(pictures[0]), ".kvfra-tmp");
  return 0;
}

int Info(const std::vector<std::string>& args) {
  const tools::ParsedOptions parsed = tools::ParseOptions(args, {});
  if (parsed.operands.size() != 1) tools::Fail("info wants one FILE.fra", kExitUsage);
  const std::string& name = parsed.operands[0];
  const tools::Bytes bytes = tools::ReadInput(name);
  present::FrameFile file;
  // The error cases need no break: Fail never returns.
  switch (present::ReadFrameFile(bytes, file)) {
    case present::FrameFileError::kNone: break;
    case present::FrameFileError::kNotAnimation: tools::Fail(name + ": not a frame animation");
    case present::FrameFileError::kNoDirectory: tools::Fail(name + ": missing directory");
    case present::FrameFileError::kCorrupted: tools::Fail(name + ": corrupted file");
  }
  std::printf("grid %d x %d tiles, %zu frames\n", file.columns, file.rows, file.directory.size());
  for (size_t f = 0; f < file.directory.size(); ++f) {
    // The lines for earlier frames are already printed when a later frame turns out to be bad, so
    // output followed by a failure is possible.
    const present::FrameDirectoryEntry& e = file.directory[f];
    // BuildAnimation stores offset 0 and size 0 for a picture without changes. There is no chunk
    // to read then, so this test comes before the span is made.
    if (e.size == 0) {
      std::printf("frame %zu: empty\n", f);
      continue;
    }
    present::FrameChunk chunk;
    // A view into bytes, not a copy: bytes must stay alive and unchanged while the chunk is in
    // use. The bounds are not tested here, so the entry must come from a file that ReadFrameFile
    // accepted.
    const std::span<const uint8_t> bytesOfChunk(bytes.data() + e.offset, e.size);
    const present::ChunkError r = present::ReadFrameChunk(bytesOfChunk, file.columns, file.rows, chunk);
    // An unknown kind is reported and passed over, while any other chunk error ends the run; this
    // test therefore has to come before the general one.
    if (r == present::ChunkError::kUnknownKind) {
      std::printf("frame %zu: unknown kind, %u bytes (not drawn)\n", f, e.size);
      continue;
    }
    if (r != present::ChunkError::kNone) tools::Fail(name + ": frame " + std::to_string(f) + " is corrupted");
    // Reading the chunk is not taken as proof that its sprites are well formed: each one is
    // queried as well, and the frame's line is printed only if all of them pass.
    for (const present::FrameTile& t : chunk.tiles)
      if (!imaging::QuerySpriteSizes(t.sprite, 0, false))
        tools::Fail(name + ": frame " + std::to_string(f) + " has a malformed tile sprite");
    std::printf("frame %zu: %s, %zu tiles, %u bytes\n", f, chunk.kind == present::FrameKind::kDelt ? "DELT" : "FRAM",
                chunk.tiles.size(), e.size);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The lambda needs no return after the last Fail, which does not come back. The first argument
  // is the command, so args must hold at least one element when rest is built.
  return tools::RunProgram("kvfra", kUsage, argc, argv, [](const std::vector<std::string>& args) {
    const std::string command = tools::CommandWord(args);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "build") return Build(rest);
    if (command == "info") return Info(rest);
    tools::Fail("unknown command '" + command + "'", kExitUsage);
  });
}
