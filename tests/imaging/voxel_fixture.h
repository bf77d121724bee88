// Hand-built 3D sprites for the tests, the fuzz corpus and the benchmarks:
// a box of voxels (value or empty) encoded as "3DSP"/"3DSX" with its three
// run sets, and containers of such sprites.
#pragma once

#include <cstdint>
#include <vector>

namespace kavrel::imaging::testing {

class VoxelBox {
 public:
  static constexpr int kEmpty = -1;

  VoxelBox(int sx, int sy, int sz) : size_{sx, sy, sz}, cells_(static_cast<size_t>(sx) * sy * sz, kEmpty) {}

  int& At(int x, int y, int z) { return cells_[(static_cast<size_t>(z) * size_[1] + y) * size_[0] + x]; }
  int At(int x, int y, int z) const { return cells_[(static_cast<size_t>(z) * size_[1] + y) * size_[0] + x]; }
  int size(int axis) const { return size_[axis]; }

  void SetPivot(int px, int py, int pz) { pivot_[0] = px, pivot_[1] = py, pivot_[2] = pz; }

  // wide: "3DSX" with a second byte 0x77 after every value.  explicitEmpty:
  // lines without voxels are written as empty runs instead of no bytes.
  std::vector<uint8_t> Encode(bool wide = false, bool explicitEmpty = false) const {
    std::vector<uint8_t> out = {'3', 'D', 'S', static_cast<uint8_t>(wide ? 'X' : 'P')};
    for (int a = 0; a < 3; ++a) Put16(out, size_[a]);
    for (int a = 0; a < 3; ++a) Put16(out, pivot_[a]);
    out.resize(28);
    // X: z slices of y lines along x; Y: z slices of x lines along y; Z: y
    // slices of x lines along z.
    const int axes[3][3] = {{2, 1, 0}, {2, 0, 1}, {1, 0, 2}};
    for (int set = 0; set < 3; ++set) {
      const int sliceAxis = axes[set][0], lineAxis = axes[set][1], runAxis = axes[set][2];
      Put32At(out, 16 + 4 * set, static_cast<uint32_t>(out.size()));
      const size_t table = out.size();
      out.resize(table + 4 * static_cast<size_t>(size_[sliceAxis]));
      const size_t slicesStart = out.size();
      for (int s = 0; s < size_[sliceAxis]; ++s) {
        Put32At(out, table + 4 * static_cast<size_t>(s), static_cast<uint32_t>(out.size() - slicesStart));
        std::vector<std::vector<uint8_t>> lines;
        for (int k = 0; k < size_[lineAxis]; ++k) {
          std::vector<int> line;
          for (int i = 0; i < size_[runAxis]; ++i) {
            int c[3];
            c[sliceAxis] = s, c[lineAxis] = k, c[runAxis] = i;
            line.push_back(At(c[0], c[1], c[2]));
          }
          lines.push_back(EncodeLine(line, wide, explicitEmpty));
        }
        uint16_t offset = 0;
        for (const auto& l : lines) {
          Put16(out, offset);
          offset = static_cast<uint16_t>(offset + l.size());
        }
        Put16(out, offset);
        for (const auto& l : lines) out.insert(out.end(), l.begin(), l.end());
      }
    }
    return out;
  }

  static std::vector<uint8_t> EncodeLine(const std::vector<int>& v, bool wide, bool explicitEmpty) {
    std::vector<uint8_t> out;
    bool any = false;
    for (int value : v) any = any || value != kEmpty;
    if (!any && !explicitEmpty) return out;
    size_t i = 0;
    auto value = [&](int x) {
      out.push_back(static_cast<uint8_t>(x));
      if (wide) out.push_back(0x77);
    };
    while (i < v.size()) {
      size_t j = i;
      if (v[i] == kEmpty) {
        while (j < v.size() && v[j] == kEmpty && j - i < 80) ++j;
        out.push_back(static_cast<uint8_t>(175 + (j - i)));
      } else if (i + 1 < v.size() && v[i + 1] == v[i]) {
        while (j < v.size() && v[j] == v[i] && j - i < 80) ++j;
        const auto code = static_cast<uint8_t>(95 + (j - i));
        out.push_back(code);
        value(v[i]);
        out.push_back(code);
      } else {
        while (j < v.size() && v[j] != kEmpty && (j + 1 >= v.size() || v[j + 1] != v[j]) && j - i < 80) ++j;
        if (j == i) j = i + 1;
        const auto code = static_cast<uint8_t>(15 + (j - i));
        out.push_back(code);
        for (size_t k = i; k < j; ++k) value(v[k]);
        out.push_back(code);
      }
      i = j;
    }
    return out;
  }

  static void Put16(std::vector<uint8_t>& b, int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void Put32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }

 private:
  int size_[3];
  int pivot_[3] = {0, 0, 0};
  std::vector<int> cells_;
};

// A "3DCP" container of three sprites (full, half, quarter resolution).
inline std::vector<uint8_t> Container(const std::vector<uint8_t>& full, const std::vector<uint8_t>& half,
                                      const std::vector<uint8_t>& quarter) {
  std::vector<uint8_t> out = {'3', 'D', 'C', 'P'};
  out.resize(28);
  const std::vector<uint8_t>* parts[3] = {&full, &half, &quarter};
  for (int k = 0; k < 3; ++k) {
    VoxelBox::Put32At(out, 16 + 4 * k, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), parts[k]->begin(), parts[k]->end());
  }
  return out;
}

}  // namespace kavrel::imaging::testing
