// kvsprite: builds sprite sets from 8-bit images, lists a set's sprites, and
// draws one sprite into a BMP file.  Drawing and size queries use the
// runtime's own routines, so what kvsprite shows is what the runtime draws.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/sprite.h"
#include "tools/kvsprite/image_io.h"
#include "tools/kvsprite/sprite_encoder.h"

namespace {

using namespace kavrel;
using kvsprite::Bytes;

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: kvsprite build [--key N] [--kind plain|trimmed] OUT.set IMAGE...\n"
    "       kvsprite info SET\n"
    "       kvsprite render [--key N] [--palette IMAGE] SET INDEX OUT.bmp\n"
    "\n"
    "build   makes a sprite set (\"IDSP\") from 8-bit BMP or palette PNG images,\n"
    "        one sprite each, in order; pixels of colour index N (default 0)\n"
    "        are transparent.  plain (\"PKSC\") stores the whole frame; trimmed\n"
    "        (\"PKXW\", the default) only the box around the opaque pixels.\n"
    "info    prints each sprite's kind, frame size, offsets and stored size\n"
    "render  draws sprite INDEX on a frame-sized picture filled with colour N,\n"
    "        with the colour table of --palette (a grey ramp without one)\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

bool ParseByte(const char* text, uint8_t& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (end == text || *end != 0 || v < 0 || v > 255) return false;
  out = static_cast<uint8_t>(v);
  return true;
}

int Build(int argc, char** argv) {
  uint8_t key = 0;
  kvsprite::SpriteStyle style = kvsprite::SpriteStyle::kTrimmed;
  int k = 0;
  for (; k < argc && argv[k][0] == '-'; ++k) {
    if (!std::strcmp(argv[k], "--key") && k + 1 < argc) {
      if (!ParseByte(argv[++k], key)) return Usage();
    } else if (!std::strcmp(argv[k], "--kind") && k + 1 < argc) {
      const std::string kind = argv[++k];
      if (kind == "plain") style = kvsprite::SpriteStyle::kPlain;
      else if (kind == "trimmed") style = kvsprite::SpriteStyle::kTrimmed;
      else return Usage();
    } else {
      return Usage();
    }
  }
  if (argc - k < 2) return Usage();
  const std::string out = argv[k++];
  std::vector<Bytes> sprites;
  for (; k < argc; ++k) {
    std::string error;
    const auto image = kvsprite::ReadImage(argv[k], &error);
    if (!image) {
      std::fprintf(stderr, "kvsprite: %s: %s\n", argv[k], error.c_str());
      return kExitBadInput;
    }
    auto sprite = kvsprite::EncodeSprite(*image, key, style);
    if (!sprite) {
      std::fprintf(stderr, "kvsprite: %s: too large for a sprite\n", argv[k]);
      return kExitBadInput;
    }
    sprites.push_back(std::move(*sprite));
  }
  if (!kvsprite::WriteWholeFile(out, kvsprite::BuildSpriteSet(sprites))) {
    std::fprintf(stderr, "kvsprite: %s: cannot write\n", out.c_str());
    return kExitBadInput;
  }
  return 0;
}

// The number of sprites in a set, or 1 for a lone sprite; -1 when neither.
int SpriteCount(const Bytes& set) {
  if (set.size() >= 8 && std::memcmp(set.data(), "IDSP", 4) == 0) {
    int32_t count;
    std::memcpy(&count, set.data() + 4, 4);
    return count;
  }
  return imaging::SelectSprite(set, 0, 8) ? 1 : -1;
}

int Info(int argc, char** argv) {
  if (argc != 1) return Usage();
  Bytes set;
  if (!kvsprite::ReadWholeFile(argv[0], set)) {
    std::fprintf(stderr, "kvsprite: %s: cannot read\n", argv[0]);
    return kExitBadInput;
  }
  const int count = SpriteCount(set);
  if (count < 0) {
    std::fprintf(stderr, "kvsprite: %s: not a sprite set\n", argv[0]);
    return kExitBadInput;
  }
  std::printf("%d sprite%s\n", count, count == 1 ? "" : "s");
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const auto sprite = imaging::SelectSprite(set, i, 8);
    if (!sprite) {
      std::printf("%d: unreadable\n", i);
      status = kExitBadInput;
      continue;
    }
    std::printf("%d: %s frame %dx%d offset %d,%d stored %dx%d, %zu bytes of code\n", i,
                sprite->kind == imaging::SpriteKind::kOffset ? "PKXW" : "plain", sprite->frameWidth,
                sprite->frameHeight, sprite->offsetX, sprite->offsetY, sprite->storedWidth, sprite->storedHeight,
                sprite->stream.size());
  }
  return status;
}

int Render(int argc, char** argv) {
  uint8_t key = 0;
  std::string palette;
  int k = 0;
  for (; k < argc && argv[k][0] == '-'; ++k) {
    if (!std::strcmp(argv[k], "--key") && k + 1 < argc) {
      if (!ParseByte(argv[++k], key)) return Usage();
    } else if (!std::strcmp(argv[k], "--palette") && k + 1 < argc) {
      palette = argv[++k];
    } else {
      return Usage();
    }
  }
  if (argc - k != 3) return Usage();
  Bytes set;
  if (!kvsprite::ReadWholeFile(argv[k], set)) {
    std::fprintf(stderr, "kvsprite: %s: cannot read\n", argv[k]);
    return kExitBadInput;
  }
  const int index = std::atoi(argv[k + 1]);
  const auto sprite = imaging::SelectSprite(set, index, 8);
  if (!sprite) {
    std::fprintf(stderr, "kvsprite: %s: no sprite %d\n", argv[k], index);
    return kExitBadInput;
  }
  kvsprite::IndexedImage image;
  image.width = sprite->frameWidth;
  image.height = sprite->frameHeight;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, key);
  if (!palette.empty()) {
    std::string error;
    const auto source = kvsprite::ReadImage(palette, &error);
    if (!source) {
      std::fprintf(stderr, "kvsprite: %s: %s\n", palette.c_str(), error.c_str());
      return kExitBadInput;
    }
    image.colourTable = source->colourTable;
  }
  // The image is drawn at the frame's origin: "PKXW" offsets place it.
  imaging::Surface8 surface{image.pixels.data(), image.width, image.width, image.height};
  imaging::SpriteDraw draw;
  if (!imaging::DrawSprite(surface, imaging::WholeSurface(surface), set, index, draw, 8)) {
    std::fprintf(stderr, "kvsprite: %s: sprite %d is malformed\n", argv[k], index);
    return kExitBadInput;
  }
  if (!kvsprite::WriteWholeFile(argv[k + 2], kvsprite::WriteBmp(image))) {
    std::fprintf(stderr, "kvsprite: %s: cannot write\n", argv[k + 2]);
    return kExitBadInput;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "build") return Build(argc - 2, argv + 2);
  if (command == "info") return Info(argc - 2, argv + 2);
  if (command == "render") return Render(argc - 2, argv + 2);
  return Usage();
}
