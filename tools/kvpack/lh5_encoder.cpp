// The lh5 encoder: finds matches with hash chains over the last 8192 bytes
// (one step of lazy evaluation, as gzip does), collects the symbols of a
// block, and writes each block with its own Huffman codes: the block's
// symbol count, the code-length code, the literal/length code lengths coded
// with it, the distance code, then the symbols.
#include "tools/kvpack/lh5_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <queue>

#include "base/datafile_format.h"

namespace kavrel::kvpack {

using namespace base::packed;

namespace {

constexpr int kHashBits = 15;
constexpr uint32_t kRingSize = 2 * kWindowSize;  // chain links of the last 16384 positions
// A three-byte match further back than this costs more than its literals.
constexpr uint32_t kFarShortMatch = 4096;

struct Symbol {
  uint16_t code;      // 0..509
  uint16_t distance;  // distance (back - 1) for a match
};

struct Match {
  uint32_t length = 0;
  uint32_t back = 0;
};

class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, const EncoderOptions& options)
      : data_(data), options_(options), head_(size_t{1} << kHashBits, -1), prev_(kRingSize, -1) {}

  // The longest match for position p with a source before p.  Inserts every
  // position before p into the chains first.
  Match Find(size_t p) {
    InsertUpTo(p);
    Match best;
    size_t n = data_.size();
    if (p + kMinMatch > n) return best;
    const uint8_t* here = data_.data() + p;
    uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, n - p));
    uint32_t bestLength = kMinMatch - 1;
    int chain = options_.maxChain;
    for (int64_t c = head_[Hash(p)]; c >= 0 && chain-- > 0; c = prev_[static_cast<size_t>(c) % kRingSize]) {
      uint32_t back = static_cast<uint32_t>(p - static_cast<size_t>(c));
      if (back > kWindowSize) break;
      const uint8_t* there = data_.data() + c;
      if (there[bestLength] != here[bestLength] || there[0] != here[0] || there[1] != here[1]) continue;
      uint32_t len = 0;
      while (len + 8 <= limit) {
        uint64_t a, b;
        std::memcpy(&a, here + len, 8);
        std::memcpy(&b, there + len, 8);
        if (a != b) break;
        len += 8;
      }
      while (len < limit && here[len] == there[len]) ++len;
      if (len > bestLength) {
        bestLength = len;
        best = Match{len, back};
        if (len >= limit || static_cast<int>(len) >= options_.niceLength) break;
      }
    }
    if (best.length == kMinMatch && best.back > kFarShortMatch) best = Match{};
    return best;
  }

 private:
  size_t Hash(size_t p) const {
    uint32_t v = uint32_t{data_[p]} | uint32_t{data_[p + 1]} << 8 | uint32_t{data_[p + 2]} << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  void InsertUpTo(size_t end) {
    size_t last = data_.size() >= kMinMatch ? data_.size() - kMinMatch + 1 : 0;
    end = std::min(end, last);
    for (; inserted_ < end; ++inserted_) {
      size_t h = Hash(inserted_);
      prev_[inserted_ % kRingSize] = head_[h];
      head_[h] = static_cast<int64_t>(inserted_);
    }
  }

  std::span<const uint8_t> data_;
  const EncoderOptions& options_;
  std::vector<int64_t> head_;
  std::vector<int64_t> prev_;
  size_t inserted_ = 0;
};

unsigned DistanceSlot(uint32_t distance) {
  return distance == 0 ? 0 : static_cast<unsigned>(std::bit_width(distance));
}

// The code-length code or the distance code.
void WriteSmallLengths(BitWriter& w, std::span<const uint8_t> lengths, unsigned countBits, int specialIndex) {
  size_t n = lengths.size();
  while (n > 0 && lengths[n - 1] == 0) --n;
  w.Put(countBits, static_cast<uint32_t>(n));
  size_t i = 0;
  while (i < n) {
    unsigned k = lengths[i++];
    if (k <= 6)
      w.Put(3, k);
    else
      w.Put(k - 3, (1u << (k - 3)) - 2);  // 111, one 1 per unit above 7, then 0
    if (static_cast<int>(i) == specialIndex) {
      size_t zeros = 0;
      while (i < n && zeros < 3 && lengths[i] == 0) ++i, ++zeros;
      w.Put(2, static_cast<uint32_t>(zeros));
    }
  }
}

// The literal/length code lengths as code-length symbols: 0 one zero, 1 a
// run of 3..18 zeros, 2 a run of 20..531, v >= 3 the length v - 2.  Calls
// emit(symbol, extraBits, extraValue) for each.
template <class Emit>
void ForEachLengthSymbol(std::span<const uint8_t> lengths, Emit emit) {
  size_t n = lengths.size();
  while (n > 0 && lengths[n - 1] == 0) --n;
  size_t i = 0;
  while (i < n) {
    unsigned k = lengths[i++];
    if (k != 0) {
      emit(k + 2, 0u, 0u);
      continue;
    }
    size_t run = 1;
    while (i < n && lengths[i] == 0) ++i, ++run;
    if (run <= 2) {
      for (size_t r = 0; r < run; ++r) emit(0u, 0u, 0u);
    } else if (run <= 18) {
      emit(1u, static_cast<unsigned>(kShortRunBits), static_cast<unsigned>(run - kShortRunBase));
    } else if (run == 19) {
      emit(0u, 0u, 0u);
      emit(1u, static_cast<unsigned>(kShortRunBits), 15u);
    } else {
      emit(2u, static_cast<unsigned>(kLongRunBits), static_cast<unsigned>(run - kLongRunBase));
    }
  }
}

int UsedSymbols(std::span<const uint32_t> freq, unsigned& only) {
  int used = 0;
  for (size_t s = 0; s < freq.size(); ++s)
    if (freq[s]) ++used, only = static_cast<unsigned>(s);
  return used;
}

void WriteBlock(BitWriter& w, std::span<const Symbol> symbols) {
  std::vector<uint32_t> codeFreq(kCodeCount), distanceFreq(kDistanceCodeCount);
  for (const Symbol& s : symbols) {
    ++codeFreq[s.code];
    if (s.code >= kLiteralCount) ++distanceFreq[DistanceSlot(s.distance)];
  }
  w.Put(kBlockCountBits, static_cast<uint32_t>(symbols.size()));

  unsigned onlyCode = 0;
  std::vector<uint8_t> codeLengths(kCodeCount);
  if (UsedSymbols(codeFreq, onlyCode) <= 1) {
    // One symbol: an unused code-length code, then the symbol itself.
    w.Put(kLengthCodeCountBits, 0);
    w.Put(kLengthCodeCountBits, 0);
    w.Put(kCodeCountBits, 0);
    w.Put(kCodeCountBits, onlyCode);
  } else {
    codeLengths = HuffmanLengths(codeFreq, kMaxCodeLength);
    std::vector<uint32_t> lengthFreq(kLengthCodeCount);
    ForEachLengthSymbol(codeLengths, [&](unsigned s, unsigned, unsigned) { ++lengthFreq[s]; });
    unsigned onlyLength = 0;
    std::vector<uint8_t> lengthLengths(kLengthCodeCount);
    if (UsedSymbols(lengthFreq, onlyLength) <= 1) {
      w.Put(kLengthCodeCountBits, 0);
      w.Put(kLengthCodeCountBits, onlyLength);
    } else {
      lengthLengths = HuffmanLengths(lengthFreq, kMaxCodeLength);
      WriteSmallLengths(w, lengthLengths, kLengthCodeCountBits, kLengthCodeSpecialIndex);
    }
    std::vector<uint32_t> lengthCodes = CanonicalCodes(lengthLengths);
    size_t n = codeLengths.size();
    while (n > 0 && codeLengths[n - 1] == 0) --n;
    w.Put(kCodeCountBits, static_cast<uint32_t>(n));
    ForEachLengthSymbol(codeLengths, [&](unsigned s, unsigned extraBits, unsigned extra) {
      w.Put(lengthLengths[s], lengthCodes[s]);
      w.Put(extraBits, extra);
    });
  }
  std::vector<uint32_t> codes = CanonicalCodes(codeLengths);

  unsigned onlyDistance = 0;
  std::vector<uint8_t> distanceLengths(kDistanceCodeCount);
  if (UsedSymbols(distanceFreq, onlyDistance) <= 1) {
    w.Put(kDistanceCodeCountBits, 0);
    w.Put(kDistanceCodeCountBits, onlyDistance);
  } else {
    distanceLengths = HuffmanLengths(distanceFreq, kMaxCodeLength);
    WriteSmallLengths(w, distanceLengths, kDistanceCodeCountBits, -1);
  }
  std::vector<uint32_t> distanceCodes = CanonicalCodes(distanceLengths);

  for (const Symbol& s : symbols) {
    w.Put(codeLengths[s.code], codes[s.code]);
    if (s.code < kLiteralCount) continue;
    unsigned slot = DistanceSlot(s.distance);
    w.Put(distanceLengths[slot], distanceCodes[slot]);
    if (slot >= 2) w.Put(slot - 1, s.distance - (1u << (slot - 1)));
  }
}

}  // namespace

std::vector<uint8_t> HuffmanLengths(std::span<const uint32_t> frequencies, int maxLength) {
  size_t count = frequencies.size();
  std::vector<uint8_t> lengths(count);
  std::vector<unsigned> used;
  for (size_t s = 0; s < count; ++s)
    if (frequencies[s]) used.push_back(static_cast<unsigned>(s));
  if (used.size() < 2) return lengths;

  // Huffman's construction; leaves are 0..count-1, inner nodes follow.
  std::vector<uint64_t> weight(frequencies.begin(), frequencies.end());
  std::vector<int> parent(count, -1);
  using Entry = std::pair<uint64_t, int>;  // weight, node
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  for (unsigned s : used) heap.push({weight[s], static_cast<int>(s)});
  while (heap.size() > 1) {
    Entry a = heap.top();
    heap.pop();
    Entry b = heap.top();
    heap.pop();
    int node = static_cast<int>(weight.size());
    weight.push_back(a.first + b.first);
    parent.push_back(-1);
    parent[a.second] = parent[b.second] = node;
    heap.push({a.first + b.first, node});
  }
  // Leaves per depth, deeper ones counted at maxLength, then the counts
  // mended until they form a complete code again: each step moves one leaf
  // off the deepest level and splits a shallower leaf into two.
  std::vector<uint32_t> perLength(static_cast<size_t>(maxLength) + 1);
  for (unsigned s : used) {
    int depth = 0;
    for (int node = static_cast<int>(s); parent[node] >= 0; node = parent[node]) ++depth;
    ++perLength[std::min(depth, maxLength)];
  }
  uint64_t total = 0;
  for (int l = 1; l <= maxLength; ++l) total += uint64_t{perLength[l]} << (maxLength - l);
  while (total > (uint64_t{1} << maxLength)) {
    --perLength[maxLength];
    for (int l = maxLength - 1; l > 0; --l) {
      if (perLength[l]) {
        --perLength[l];
        perLength[l + 1] += 2;
        break;
      }
    }
    --total;
  }
  // The most frequent symbols get the shortest codes.
  std::stable_sort(used.begin(), used.end(),
                   [&](unsigned a, unsigned b) { return frequencies[a] > frequencies[b]; });
  size_t next = 0;
  for (int l = 1; l <= maxLength; ++l)
    for (uint32_t k = 0; k < perLength[l]; ++k) lengths[used[next++]] = static_cast<uint8_t>(l);
  return lengths;
}

std::vector<uint32_t> CanonicalCodes(std::span<const uint8_t> lengths) {
  uint32_t perLength[kMaxCodeLength + 2] = {};
  for (uint8_t l : lengths) ++perLength[l];
  uint32_t next[kMaxCodeLength + 2] = {};
  uint32_t code = 0;
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    code = (code + (l > 1 ? perLength[l - 1] : 0)) << 1;
    next[l] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

std::vector<uint8_t> EncodeLh5(std::span<const uint8_t> data, const EncoderOptions& options) {
  BitWriter w;
  MatchFinder finder(data, options);
  std::vector<Symbol> block;
  uint32_t perBlock = std::clamp<uint32_t>(options.blockSymbols, 1, 65535);
  block.reserve(perBlock);
  auto emit = [&](Symbol s) {
    block.push_back(s);
    if (block.size() == perBlock) {
      WriteBlock(w, block);
      block.clear();
    }
  };
  auto literal = [&](size_t p) { emit(Symbol{data[p], 0}); };
  auto match = [&](const Match& m) {
    emit(Symbol{static_cast<uint16_t>(m.length + kMatchSymbolBias), static_cast<uint16_t>(m.back - 1)});
  };

  size_t n = data.size();
  size_t pos = 0;
  while (pos < n) {
    Match m = pos + kMinMatch <= n ? finder.Find(pos) : Match{};
    if (m.length == 0) {
      literal(pos++);
      continue;
    }
    // Lazy evaluation: while the next position starts a longer match, this
    // byte goes out as a literal.
    while (static_cast<int>(m.length) < options.niceLength && pos + 1 + kMinMatch <= n) {
      Match next = finder.Find(pos + 1);
      if (next.length <= m.length) break;
      literal(pos++);
      m = next;
    }
    match(m);
    pos += m.length;
  }
  if (!block.empty()) WriteBlock(w, block);
  return w.Finish();
}

}  // namespace kavrel::kvpack
