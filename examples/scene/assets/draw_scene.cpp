// Draws the source pictures of the scene example as 8-bit BMP files: the
// background, the ball (colour 0 is transparent for kvsprite) and the
// region picture that kvhot turns into the hot map (one colour a region).
//   draw_scene OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Paints three pictures in memory as palette indices and writes each as an uncompressed 8-bit BMP.
// A Picture starts filled with colour 0; Fill sets a half-open rectangle and drops what lies
// outside, and Disc paints through Fill, so it is clipped too. main lets later shapes cover
// earlier ones, and Save then turns the picture into file bytes. The region picture repeats the
// scene's coordinates, so a shape moved in one must be moved in the other.
struct Picture {
  int width, height;
  std::vector<uint8_t> pixels;  // top row first
  uint8_t palette[256][3] = {};
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  void Fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
  }
  void Disc(int cx, int cy, int r, uint8_t c) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Fill(x, y, x + 1, y + 1, c);
  }
};

void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
// Low half first keeps the little-endian order BMP needs: 1078 becomes 36 04 00 00 in hex.
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

bool Save(const Picture& p, const std::string& path) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 21 would give 24, while 320 and 24
  // stay as they are.
  const uint32_t stride = (static_cast<uint32_t>(p.width) + 3) & ~3u;
  const uint32_t offset = 14 + 40 + 256 * 4, size = offset + stride * static_cast<uint32_t>(p.height);
  std::string s = "BM";
  Put32(s, size), Put32(s, 0), Put32(s, offset);
  Put32(s, 40), Put32(s, static_cast<uint32_t>(p.width)), Put32(s, static_cast<uint32_t>(p.height));
  Put16(s, 1), Put16(s, 8), Put32(s, 0), Put32(s, stride * static_cast<uint32_t>(p.height));
  Put32(s, 2835), Put32(s, 2835), Put32(s, 256), Put32(s, 0);
  // BMP palette entries run blue, green, red, zero, while palette holds red first.
  for (const auto& c : p.palette) s += char(c[2]), s += char(c[1]), s += char(c[0]), s += char(0);
  // A positive height in the header means the bottom row comes first, so the rows are written in
  // reverse.
  for (int y = p.height - 1; y >= 0; --y) {
    s.append(reinterpret_cast<const char*>(&p.pixels[static_cast<size_t>(y) * p.width]), static_cast<size_t>(p.width));
    s.append(stride - static_cast<uint32_t>(p.width), '\0');
  }
  std::ofstream out(path, std::ios::binary);
  out << s;
  return static_cast<bool>(out);
}

// The scene's colours: 0 black, 1..64 a sky ramp, then named colours.
enum : uint8_t { kGrass = 70, kWall, kRoof, kDoor, kWindowColour, kTrunk, kLeaves, kSun, kBall, kBallLight };

void ScenePalette(Picture& p) {
  for (int i = 1; i <= 64; ++i) {
    p.palette[i][0] = static_cast<uint8_t>(70 + i);
    p.palette[i][1] = static_cast<uint8_t>(120 + i);
    p.palette[i][2] = 255;
  }
  // The entries follow the enum from kGrass to kBallLight, 70 to 79; a new colour needs a place in
  // both and a higher loop bound.
  const uint8_t named[][3] = {{60, 160, 60}, {220, 200, 160}, {170, 50, 40}, {110, 70, 30}, {250, 240, 120},
                              {100, 60, 20}, {30, 120, 40},   {255, 220, 0},  {230, 40, 40}, {255, 160, 160}};
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 3; ++k) p.palette[kGrass + i][k] = named[i][k];
  p.palette[255][0] = p.palette[255][1] = p.palette[255][2] = 255;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_scene OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];

  Picture scene(320, 240);
  ScenePalette(scene);
  // Integer division maps row 0 to colour 1, row 85 to 32 and row 169 to 64, so the sky uses the
  // ramp from end to end.
  for (int y = 0; y < 170; ++y) scene.Fill(0, y, 320, y + 1, static_cast<uint8_t>(1 + y * 63 / 169));
  scene.Fill(0, 170, 320, 240, kGrass);
  scene.Disc(270, 40, 18, kSun);
  scene.Fill(40, 100, 150, 180, kWall);                                   // house
  // The first row is column 95 alone and the last spans columns 37 to 153, just past the walls on
  // both sides.
  for (int y = 0; y < 40; ++y) scene.Fill(95 - y * 60 / 40, 60 + y, 96 + y * 60 / 40, 61 + y, kRoof);  // roof
  scene.Fill(80, 130, 105, 180, kDoor);                                   // door: region 1
  scene.Fill(115, 115, 140, 140, kWindowColour);                          // window: region 2
  scene.Fill(222, 120, 232, 180, kTrunk);                                 // tree: region 3
  scene.Disc(227, 105, 28, kLeaves);

  Picture ball(24, 24);
  ScenePalette(ball);
  ball.Disc(11, 11, 11, kBall);
  ball.Disc(8, 8, 4, kBallLight);

  // Regions: 0 stays "no region" in the legend; door, window and tree.
  Picture regions(320, 240);
  ScenePalette(regions);
  regions.palette[1][0] = 255, regions.palette[1][1] = 0, regions.palette[1][2] = 0;
  regions.palette[2][0] = 0, regions.palette[2][1] = 255, regions.palette[2][2] = 0;
  regions.palette[3][0] = 0, regions.palette[3][1] = 0, regions.palette[3][2] = 255;
  regions.palette[0][0] = regions.palette[0][1] = regions.palette[0][2] = 0;
  regions.Fill(80, 130, 105, 180, 1);
  regions.Fill(115, 115, 140, 140, 2);
  // This box just encloses the tree: the crown spans columns 199 to 255 from row 77 down, and the
  // trunk ends at row 179.
  regions.Fill(199, 77, 256, 180, 3);

  bool ok = Save(scene, dir + "/scene.bmp") && Save(ball, dir + "/ball.bmp") && Save(regions, dir + "/regions.bmp");
  if (!ok) std::fprintf(stderr, "draw_scene: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
