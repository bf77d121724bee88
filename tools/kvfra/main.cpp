// kvfra: builds ".FRA" frame animations from a sequence of 8-bit pictures
// and prints what an animation file holds.  Files are read with the
// runtime's own checks, so what kvfra accepts is what the runtime plays.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/sprite.h"
#include "present/frame_file.h"
#include "tools/common/tool_files.h"
#include "tools/kvfra/fra_builder.h"
#include "tools/kvsprite/image_io.h"

namespace {

using namespace kavrel;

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
    "info   prints the tile grid, and per frame its kind, tiles and bytes\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return tools::kExitUsage;
}

int Build(int argc, char** argv) {
  kvfra::FrameStyle style = kvfra::FrameStyle::kDelta;
  std::string background;
  int k = 0;
  for (; k < argc && argv[k][0] == '-'; ++k) {
    if (!std::strcmp(argv[k], "--kind") && k + 1 < argc) {
      const std::string kind = argv[++k];
      if (kind == "delta") style = kvfra::FrameStyle::kDelta;
      else if (kind == "frame") style = kvfra::FrameStyle::kRelative;
      else return Usage();
    } else if (!std::strcmp(argv[k], "--background") && k + 1 < argc) {
      background = argv[++k];
    } else {
      return Usage();
    }
  }
  if (argc - k < 2) return Usage();
  const std::string out = argv[k++];
  std::vector<kvfra::IndexedImage> pictures;
  for (; k < argc; ++k) {
    tools::RefuseOverwrite(argv[k], out);
    if (!background.empty()) tools::RefuseOverwrite(argv[k], background);
    std::string error;
    auto image = kvsprite::ReadImage(argv[k], &error);
    if (!image) tools::Fail(std::string(argv[k]) + ": " + error);
    pictures.push_back(std::move(*image));
  }
  std::string error;
  auto file = kvfra::BuildAnimation(pictures, style, &error);
  if (!file) tools::Fail(error);
  tools::WriteOutput(out, *file, ".kvfra-tmp");
  if (!background.empty()) tools::WriteOutput(background, kvsprite::WriteBmp(pictures[0]), ".kvfra-tmp");
  return 0;
}

int Info(int argc, char** argv) {
  if (argc != 1) return Usage();
  const tools::Bytes bytes = tools::ReadInput(argv[0]);
  present::FrameFile file;
  switch (present::ReadFrameFile(bytes, file)) {
    case present::FrameFileError::kNone: break;
    case present::FrameFileError::kNotAnimation: tools::Fail(std::string(argv[0]) + ": not a frame animation");
    case present::FrameFileError::kNoDirectory: tools::Fail(std::string(argv[0]) + ": missing directory");
    case present::FrameFileError::kCorrupted: tools::Fail(std::string(argv[0]) + ": corrupted file");
  }
  std::printf("grid %d x %d tiles, %zu frames\n", file.columns, file.rows, file.directory.size());
  for (size_t f = 0; f < file.directory.size(); ++f) {
    const present::FrameDirectoryEntry& e = file.directory[f];
    if (e.size == 0) {
      std::printf("frame %zu: empty\n", f);
      continue;
    }
    present::FrameChunk chunk;
    const std::span<const uint8_t> bytesOfChunk(bytes.data() + e.offset, e.size);
    const present::ChunkError r = present::ReadFrameChunk(bytesOfChunk, file.columns, file.rows, chunk);
    if (r == present::ChunkError::kUnknownKind) {
      std::printf("frame %zu: unknown kind, %u bytes (not drawn)\n", f, e.size);
      continue;
    }
    if (r != present::ChunkError::kNone) tools::Fail(std::string(argv[0]) + ": frame " + std::to_string(f) + " is corrupted");
    for (const present::FrameTile& t : chunk.tiles)
      if (!imaging::QuerySpriteSizes(t.sprite, 0, false))
        tools::Fail(std::string(argv[0]) + ": frame " + std::to_string(f) + " has a malformed tile sprite");
    std::printf("frame %zu: %s, %zu tiles, %u bytes\n", f, chunk.kind == present::FrameKind::kDelt ? "DELT" : "FRAM",
                chunk.tiles.size(), e.size);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "build") return Build(argc - 2, argv + 2);
    if (command == "info") return Info(argc - 2, argv + 2);
  } catch (const tools::Failure& f) {
    std::fprintf(stderr, "kvfra: %s\n", f.message.c_str());
    return f.status;
  }
  return Usage();
}
