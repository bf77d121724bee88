// kvsprite: builds sprite sets from 8-bit images, lists a set's sprites, and
// draws one sprite into a BMP file.  Drawing and size queries use the
// runtime's own routines, so what kvsprite shows is what the runtime draws.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/sprite.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_files.h"
#include "tools/kvsprite/image_io.h"
#include "tools/kvsprite/sprite_encoder.h"

namespace {

using namespace kavrel;
using kvsprite::Bytes;
using tools::Fail;
using tools::kExitUsage;

// Runs a command-line tool with three commands: main passes the words after the command to Build,
// Info or Render and returns their exit status. Build reads each image, encodes it as a sprite and
// writes all of them as one set. Info and Render load a set and read it through the imaging
// routines. Errors go to Fail, and the code after such a call counts on it not returning. Build
// and Render write their output as the last step, once the whole result is in memory.
const char kUsage[] =
    "usage: kvsprite build [--key N] [--kind plain|trimmed] [--palette PICTURE] -o OUT.set IMAGE...\n"
    "       kvsprite info SET\n"
    "       kvsprite render [--key N] [--palette IMAGE] SET INDEX OUT.bmp\n"
    "       kvsprite --help | --version\n"
    "\n"
    "build   makes a sprite set (\"IDSP\") from images, one sprite each, in order:\n"
    "        8-bit BMP, palette PNG (entries its transparency makes clear become\n"
    "        colour N), or RGB/RGBA PNG mapped to the colours of --palette PICTURE\n"
    "        (nearest colour; pixels less than half opaque become colour N).\n"
    "        Pixels of colour index N (default 0) are transparent.  plain\n"
    "        (\"PKSC\") stores the whole frame; trimmed (\"PKXW\", the default)\n"
    "        only the box around the opaque pixels.  -o OUT.set (--output) names\n"
    "        the set; the older form `build OUT.set IMAGE...` only replaces a file\n"
    "        that is a sprite set.\n"
    "info    prints each sprite's kind, frame size, offsets and stored size\n"
    "render  draws sprite INDEX on a frame-sized picture filled with colour N,\n"
    "        with the colour table of --palette (a grey ramp without one)\n"
    "\n"
    "Options are --opt=value or --opt value; -- ends them.  An input - reads\n"
    "standard input, OUT - writes standard output.  Outputs are written whole or\n"
    "not at all and never over an input.  Exit status 1 for bad input or an\n"
    "output that cannot be written, 2 for usage errors.\n";

// The bounds passed on are those of a byte, so the cast loses nothing; without the option the key
// is 0.
uint8_t KeyOf(const tools::ParsedOptions& parsed) {
  return static_cast<uint8_t>(tools::ParseNumber("--key", parsed.ValueOr("key", "0"), 0, 255));
}

// The colour table of a picture, for --palette.
std::vector<uint8_t> PaletteOf(const std::string& picture) {
  std::string error;
  // No target is passed, so ReadPng refuses an RGB or RGBA picture here: a palette has to come
  // from a picture that has one.
  const auto source = kvsprite::ReadImage(picture, &error);
  if (!source) Fail(picture + ": " + error);
  if (source->colourTable.empty()) Fail(picture + ": has no colour table");
  return source->colourTable;
}

int Build(const std::vector<std::string>& args) {
  const tools::ParsedOptions parsed = tools::ParseOptions(
      args, {{"key", 0, true}, {"kind", 0, true}, {"palette", 0, true}, {"output", 'o', true}});
  // Passed to ReadImage even without --palette, because clear entries of a palette PNG need its
  // key. Its empty table is what makes ReadPng turn down truecolour pictures.
  kvsprite::PaletteTarget target;
  target.key = KeyOf(parsed);
  const std::string kind = parsed.ValueOr("kind", "trimmed");
  kvsprite::SpriteStyle style = kvsprite::SpriteStyle::kTrimmed;
  if (kind == "plain") style = kvsprite::SpriteStyle::kPlain;
  else if (kind != "trimmed") Fail("--kind is plain or trimmed, not '" + kind + "'", kExitUsage);
  // A copy, since the older form takes the set's name off the front.
  std::vector<std::string> images = parsed.operands;
  std::string out;
  if (auto given = parsed.Value("output")) {
    out = *given;
  } else {
    // The older form: the first operand is the set.  It replaces nothing
    // but a sprite set, so a forgotten name cannot destroy a picture.
    if (images.empty()) Fail("build wants -o OUT.set and at least one IMAGE", kExitUsage);
    out = images.front();
    images.erase(images.begin());
    std::error_code ec;
    // With ec given, a failed lookup returns false instead of throwing. The name - is left out
    // because it stands for standard output.
    if (out != "-" && std::filesystem::exists(out, ec)) {
      const Bytes existing = tools::ReadInput(out);
      // The size test comes first so that the comparison does not read past a file shorter than
      // four bytes.
      if (existing.size() < 4 || std::memcmp(existing.data(), "IDSP", 4) != 0)
        Fail("refusing to replace '" + out + "', which is not a sprite set (name the set with -o)", kExitUsage);
    }
  }
  // Both forms come through here: `build OUT.set` alone has no image left once the name is taken
  // off.
  if (images.empty()) Fail("build wants at least one IMAGE", kExitUsage);
  // Every image is compared with the output before the first one is decoded.
  for (const std::string& image : images) tools::RefuseOverwrite(image, out);
  // Has to come before the loop, since ReadImage maps truecolour pixels to this table.
  if (auto palette = parsed.Value("palette")) target.colourTable = PaletteOf(*palette);
  std::vector<Bytes> sprites;
  // The order on the command line becomes the order of the sprites, so the first image is sprite
  // 0.
  for (const std::string& name : images) {
    std::string error;
    const auto image = kvsprite::ReadImage(name, &error, &target);
    if (!image) Fail(name + ": " + error);
    // The same key that ReadImage gave to clear pixels, which is why they come out as transparent.
    auto sprite = kvsprite::EncodeSprite(*image, target.key, style);
    if (!sprite) Fail(name + ": too large for a sprite");
    sprites.push_back(std::move(*sprite));
  }
  // Reached only when every image was read and encoded; one bad image ends the run with the old
  // output untouched.
  tools::WriteOutput(out, kvsprite::BuildSpriteSet(sprites), ".kvsprite-tmp");
  return 0;
}

// The number of sprites in a set, or 1 for a lone sprite; -1 when neither.
int SpriteCount(const Bytes& set) {
  if (set.size() >= 8 && std::memcmp(set.data(), "IDSP", 4) == 0) {
    int32_t count;
    // Reads the count that BuildSpriteSet puts after the tag. It is returned unchecked, and Info
    // treats a negative one as no set at all.
    std::memcpy(&count, set.data() + 4, 4);
    return count;
  }
  // Without the set tag, the bytes count as one sprite if index 0 can be selected from them.
  return imaging::SelectSprite(set, 0, 8) ? 1 : -1;
}

int Info(const std::vector<std::string>& args) {
  const tools::ParsedOptions parsed = tools::ParseOptions(args, {});
  if (parsed.operands.size() != 1) Fail("info wants one SET", kExitUsage);
  const std::string& name = parsed.operands[0];
  const Bytes set = tools::ReadInput(name);
  const int count = SpriteCount(set);
  if (count < 0) Fail(name + ": not a sprite set");
  std::printf("%d sprite%s\n", count, count == 1 ? "" : "s");
  // An unreadable sprite does not stop the listing, but it does change the exit status at the end.
  int status = 0;
  for (int i = 0; i < count; ++i) {
    const auto sprite = imaging::SelectSprite(set, i, 8);
    if (!sprite) {
      std::printf("%d: unreadable\n", i);
      status = tools::kExitBadInput;
      continue;
    }
    std::printf("%d: %s frame %dx%d offset %d,%d stored %dx%d, %zu bytes of code\n", i,
                sprite->kind == imaging::SpriteKind::kOffset ? "PKXW" : "plain", sprite->frameWidth,
                sprite->frameHeight, sprite->offsetX, sprite->offsetY, sprite->storedWidth, sprite->storedHeight,
                sprite->stream.size());
  }
  return status;
}

int Render(const std::vector<std::string>& args) {
  const tools::ParsedOptions parsed = tools::ParseOptions(args, {{"key", 0, true}, {"palette", 0, true}});
  const uint8_t key = KeyOf(parsed);
  if (parsed.operands.size() != 3) Fail("render wants SET INDEX OUT.bmp", kExitUsage);
  const std::string& name = parsed.operands[0];
  const std::string& out = parsed.operands[2];
  tools::RefuseOverwrite(name, out);
  const Bytes set = tools::ReadInput(name);
  // The upper bound is the largest int, so the cast keeps the value.
  const int index = static_cast<int>(tools::ParseNumber("INDEX", parsed.operands[1], 0, 0x7FFFFFFF));
  const auto sprite = imaging::SelectSprite(set, index, 8);
  if (!sprite) Fail(name + ": no sprite " + std::to_string(index));
  kvsprite::IndexedImage image;
  image.width = sprite->frameWidth;
  image.height = sprite->frameHeight;
  // Starting from the key makes every pixel the sprite leaves out show up as colour N.
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, key);
  if (auto palette = parsed.Value("palette")) image.colourTable = PaletteOf(*palette);
  // The image is drawn at the frame's origin: "PKXW" offsets place it.
  imaging::Surface8 surface{image.pixels.data(), image.width, image.width, image.height};
  imaging::SpriteDraw draw;
  // A sprite can be selected and still fail here while its code is drawn; the output is not
  // written then.
  if (!imaging::DrawSprite(surface, imaging::WholeSurface(surface), set, index, draw, 8))
    Fail(name + ": sprite " + std::to_string(index) + " is malformed");
  tools::WriteOutput(out, kvsprite::WriteBmp(image), ".kvsprite-tmp");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::RunProgram("kvsprite", kUsage, argc, argv, [](const std::vector<std::string>& args) {
    const std::string command = tools::CommandWord(args);
    // Needs at least the command word in args, which CommandWord has just been asked for.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "build") return Build(rest);
    if (command == "info") return Info(rest);
    if (command == "render") return Render(rest);
    Fail("unknown command '" + command + "'", kExitUsage);
  });
}
