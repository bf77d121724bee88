// The unpacker: the lh5 decoder (static Huffman blocks over an LZ77 window
// of 8192 bytes) behind the packed-stream header.
//
// Tables.  A code of up to kBits bits is found with one look-up of the next
// kBits input bits (12 for the literal/length code, 8 for the code-length and
// distance codes); a longer code continues from that entry through a link
// tree, one input bit per level.  The output buffer holds everything decoded
// so far, so it doubles as the window: a match reads at most 8192 bytes back,
// and what lies before the start of the data reads as the zeros of a fresh
// window.
//
// Corrupt input.  The decoder checks everything that could make it write
// outside its tables or its output, and gives up on the stream (kCorrupt;
// Unpack returns null) when it meets
//   - a count larger than its alphabet, or a single symbol outside it;
//   - a code length above 16, or a run of zero lengths past the count (the
//     2-bit run after the third code-length code may reach the alphabet's end,
//     as the classic encoder writes it);
//   - over-subscribed code lengths (more codes than bit patterns);
//   - a bit pattern that an incomplete code leaves unassigned.
// Incomplete codes are accepted as long as the data uses only their codes.
// Input that ends early reads as zero bits, the format's own rule.  A block
// count of 0 stands for 65536 symbols, as in the classic 16-bit decoders, so
// every block makes progress and zero input can never loop.
#include "base/unpack.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "base/datafile_format.h"
#include "base/errors.h"

namespace kavrel::base {

namespace {

using namespace packed;

// A table entry: a leaf (symbol << 8 | code length), a link to a tree node
// (kNodeFlag | node) or kInvalid for a bit pattern no code has.
constexpr uint32_t kNodeFlag = 0x80000000u;
constexpr uint32_t kInvalid = 0x40000000u;
constexpr uint32_t kNotLeaf = kNodeFlag | kInvalid;

constexpr uint32_t Leaf(unsigned symbol, unsigned length) { return symbol << 8 | length; }
constexpr unsigned LeafLength(uint32_t e) { return e & 0xFF; }
constexpr unsigned LeafSymbol(uint32_t e) { return e >> 8; }

uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads the coded data most significant bit first.  Past the end it yields
// zero bits for ever.
class BitReader {
 public:
  BitReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

  // Tops the buffer up to at least 56 valid bits.
  void Refill() {
    if (end_ - p_ >= 8) {
      // Loads eight bytes at once and keeps the whole ones that fit.  The bits
      // below `valid_` are the input that follows, so loading them again
      // later changes nothing.
      uint64_t v = 0;
      for (int i = 0; i < 8; ++i) v = v << 8 | p_[i];
      bits_ |= v >> valid_;
      p_ += (63 - valid_) >> 3;
      valid_ |= 56;
      return;
    }
    while (valid_ <= 56) {
      uint64_t byte = p_ < end_ ? *p_++ : 0;
      bits_ |= byte << (56 - valid_);
      valid_ += 8;
    }
  }

  // The next 64 bits (at least `valid()` of them real) without consuming.
  uint64_t bits() const { return bits_; }
  int valid() const { return valid_; }
  void Consume(unsigned n) {
    bits_ <<= n;
    valid_ -= static_cast<int>(n);
  }
  // Reads n bits, 0 <= n <= 32.
  uint32_t Get(unsigned n) {
    if (n == 0) return 0;
    if (valid_ < static_cast<int>(n)) Refill();
    auto v = static_cast<uint32_t>(bits_ >> (64 - n));
    Consume(n);
    return v;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t bits_ = 0;
  int valid_ = 0;
};

// A canonical Huffman code over kSymbols symbols, decoded with a kBits-bit
// direct table and link trees below it.
template <int kSymbols, int kBits>
struct DecodeTable {
  // Each code longer than kBits adds at most kMaxCodeLength - kBits nodes.
  static constexpr int kMaxNodes = kSymbols * (kMaxCodeLength - kBits);

  uint32_t direct[1u << kBits];
  uint32_t left[kMaxNodes];
  uint32_t right[kMaxNodes];
  uint8_t lengths[kSymbols];

  // A code of one symbol that takes no bits.
  void SetSingle(unsigned symbol) { std::fill(std::begin(direct), std::end(direct), Leaf(symbol, 0)); }

  // Builds the tables from lengths[] (each at most kMaxCodeLength).  False
  // for over-subscribed lengths.
  bool Build() {
    unsigned perLength[kMaxCodeLength + 1] = {};
    for (int s = 0; s < kSymbols; ++s) ++perLength[lengths[s]];
    uint32_t used = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) used += perLength[l] << (kMaxCodeLength - l);
    if (used > (1u << kMaxCodeLength)) return false;

    // Codes in increasing length and, within a length, in symbol order.
    uint32_t next[kMaxCodeLength + 1] = {};
    uint32_t code = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
      code = (code + (l > 1 ? perLength[l - 1] : 0)) << 1;
      next[l] = code;
    }
    std::fill(std::begin(direct), std::end(direct), kInvalid);
    int nodes = 0;
    for (int s = 0; s < kSymbols; ++s) {
      unsigned len = lengths[s];
      if (len == 0) continue;
      uint32_t c = next[len]++;
      if (len <= static_cast<unsigned>(kBits)) {
        uint32_t first = c << (kBits - len);
        std::fill(direct + first, direct + first + (1u << (kBits - len)), Leaf(s, len));
        continue;
      }
      uint32_t* slot = &direct[c >> (len - kBits)];
      for (int bit = static_cast<int>(len) - kBits - 1; bit >= 0; --bit) {
        if (*slot == kInvalid) {
          if (nodes == kMaxNodes) return false;
          left[nodes] = right[nodes] = kInvalid;
          *slot = kNodeFlag | static_cast<uint32_t>(nodes++);
        } else if (!(*slot & kNodeFlag)) {
          return false;  // a shorter code is a prefix of this one
        }
        uint32_t node = *slot & ~kNodeFlag;
        slot = (c >> bit) & 1 ? &right[node] : &left[node];
      }
      if (*slot != kInvalid) return false;
      *slot = Leaf(s, len);
    }
    return true;
  }

  // Follows the link tree from a direct entry that is not a leaf.  The bits
  // are the reader's, the first kBits of them already used by the look-up.
  uint32_t Walk(uint32_t e, uint64_t bits) const {
    bits <<= kBits;
    while (e & kNodeFlag) {
      uint32_t node = e & ~kNodeFlag;
      e = (bits >> 63) ? right[node] : left[node];
      bits <<= 1;
    }
    return e;  // a leaf, or kInvalid
  }

  // Decodes one symbol; false for a bit pattern the code does not assign.
  bool Decode(BitReader& in, unsigned& symbol) const {
    if (in.valid() < kMaxCodeLength) in.Refill();
    uint32_t e = direct[in.bits() >> (64 - kBits)];
    if (e & kNotLeaf) {
      e = Walk(e, in.bits());
      if (e & kInvalid) return false;
    }
    in.Consume(LeafLength(e));
    symbol = LeafSymbol(e);
    return true;
  }
};

using CodeTable = DecodeTable<kCodeCount, 12>;
using LengthCodeTable = DecodeTable<kLengthCodeCount, 8>;
using DistanceTable = DecodeTable<kDistanceCodeCount, 8>;

struct Tables {
  CodeTable code;
  LengthCodeTable lengthCode;
  DistanceTable distance;
};

// The unpacker's process-wide state and the lock that guards it.
std::mutex unpackLock;
Tables tables;

// The code-length code or the distance code: a count, then the lengths in
// 3 bits, 7 and more as 7 followed by one 1 bit per further unit and a 0.
template <class Table>
bool ReadSmallCode(BitReader& in, Table& t, unsigned alphabet, unsigned countBits, unsigned specialIndex) {
  unsigned n = in.Get(countBits);
  if (n == 0) {
    unsigned symbol = in.Get(countBits);
    if (symbol >= alphabet) return false;
    t.SetSingle(symbol);
    return true;
  }
  if (n > alphabet) return false;
  std::memset(t.lengths, 0, sizeof t.lengths);
  unsigned i = 0;
  while (i < n) {
    unsigned len = in.Get(3);
    if (len == 7) {
      while (in.Get(1))
        if (++len > static_cast<unsigned>(kMaxCodeLength)) return false;
    }
    t.lengths[i++] = static_cast<uint8_t>(len);
    if (i == specialIndex) {
      unsigned zeros = in.Get(2);
      if (i + zeros > alphabet) return false;
      i += zeros;  // the lengths are zero already
    }
  }
  return t.Build();
}

// The literal/length code lengths, coded with the code-length code.
bool ReadCodeLengths(BitReader& in, Tables& t) {
  unsigned n = in.Get(kCodeCountBits);
  if (n == 0) {
    unsigned symbol = in.Get(kCodeCountBits);
    if (symbol >= static_cast<unsigned>(kCodeCount)) return false;
    t.code.SetSingle(symbol);
    return true;
  }
  if (n > static_cast<unsigned>(kCodeCount)) return false;
  std::memset(t.code.lengths, 0, sizeof t.code.lengths);
  unsigned i = 0;
  while (i < n) {
    unsigned c;
    if (!t.lengthCode.Decode(in, c)) return false;
    if (c <= 2) {
      unsigned run = c == 0 ? 1 : c == 1 ? in.Get(kShortRunBits) + kShortRunBase : in.Get(kLongRunBits) + kLongRunBase;
      if (i + run > n) return false;
      i += run;
    } else {
      t.code.lengths[i++] = static_cast<uint8_t>(c - 2);  // c <= 18: at most 16
    }
  }
  return t.code.Build();
}

// Copies a match of len bytes from back bytes behind pos (len <= n - pos).
inline void CopyMatch(uint8_t* out, size_t pos, size_t back, size_t len, size_t n) {
  uint8_t* dst = out + pos;
  if (back > pos) {
    // Reaches before the start of the data: the window held zeros there.
    for (size_t k = 0; k < len; ++k) dst[k] = pos + k >= back ? out[pos + k - back] : 0;
    return;
  }
  const uint8_t* src = dst - back;
  if (back >= 8 && n - pos >= len + 8) {
    // Eight bytes at a time; the few bytes written past the match lie inside
    // the output and are overwritten by what follows.  Every byte read was
    // written before, as the source stays at least eight bytes behind.
    for (size_t k = 0; k < len; k += 8) std::memcpy(dst + k, src + k, 8);
  } else if (back == 1) {
    std::memset(dst, *src, len);
  } else {
    for (size_t k = 0; k < len; ++k) dst[k] = src[k];
  }
}

bool Decode(BitReader& in, uint8_t* out, size_t n, Tables& t) {
  size_t pos = 0;
  while (pos < n) {
    uint32_t count = in.Get(kBlockCountBits);
    if (count == 0) count = 1u << kBlockCountBits;
    if (!ReadSmallCode(in, t.lengthCode, kLengthCodeCount, kLengthCodeCountBits, kLengthCodeSpecialIndex) ||
        !ReadCodeLengths(in, t) ||
        !ReadSmallCode(in, t.distance, kDistanceCodeCount, kDistanceCodeCountBits, 0))
      return false;

    for (; count != 0 && pos < n; --count) {
      // One symbol takes at most 16 + 16 + 12 bits.
      if (in.valid() < 44) in.Refill();
      uint32_t e = t.code.direct[in.bits() >> (64 - 12)];
      if (e & kNotLeaf) {
        e = t.code.Walk(e, in.bits());
        if (e & kInvalid) return false;
      }
      in.Consume(LeafLength(e));
      unsigned symbol = LeafSymbol(e);
      if (symbol < static_cast<unsigned>(kLiteralCount)) {
        out[pos++] = static_cast<uint8_t>(symbol);
        continue;
      }
      size_t len = symbol - kMatchSymbolBias;

      uint32_t d = t.distance.direct[in.bits() >> (64 - 8)];
      if (d & kNotLeaf) {
        d = t.distance.Walk(d, in.bits());
        if (d & kInvalid) return false;
      }
      in.Consume(LeafLength(d));
      size_t back = LeafSymbol(d);  // distance + 1 from here on
      if (back >= 2) {
        unsigned extra = static_cast<unsigned>(back) - 1;
        back = (size_t{1} << extra) + static_cast<size_t>(in.bits() >> (64 - extra)) + 1;
        in.Consume(extra);
      } else {
        back += 1;
      }
      len = std::min(len, n - pos);
      CopyMatch(out, pos, back, len, n);
      pos += len;
    }
  }
  return true;
}

// Every block opens with its symbol count and the counts of its three codes.
constexpr uint64_t kMinBlockBits = kBlockCountBits + kLengthCodeCountBits + kCodeCountBits + kDistanceCodeCountBits;
// A block count of 0 stands for 65536 symbols; a symbol gives at most a match.
constexpr uint64_t kMaxBlockBytes = (uint64_t{1} << kBlockCountBits) * kMaxMatch;

}  // namespace

uint64_t MaxUnpackedSize(uint64_t codedBytes) {
  if (codedBytes == 0) return 0;
  // Blocks start at least kMinBlockBits apart, and each starts inside the data.
  uint64_t blocks = (codedBytes * 8 - 1) / kMinBlockBits + 1;
  return blocks * kMaxBlockBytes;
}

bool SizesFitStream(const PackedHeader& header, size_t size) {
  return size >= header.dataOffset && header.packedSize <= size - header.dataOffset &&
         header.unpackedSize <= MaxUnpackedSize(header.packedSize);
}

std::optional<PackedHeader> ReadPackedHeader(const uint8_t* stream, size_t size, bool strictTag) {
  if (!stream || size < kMinHeaderSize) return std::nullopt;
  uint8_t h = stream[kHeaderLengthOffset];
  if (h < kMinHeaderLength || size < size_t{2} + h) return std::nullopt;
  char method = static_cast<char>(stream[kMethodOffset]);
  if (strictTag) {
    if (std::memcmp(stream + kTagOffset, kTag, kTagLength) != 0) return std::nullopt;
  } else {
    if (!std::memchr(kMethodCharacters, method, sizeof kMethodCharacters - 1)) return std::nullopt;
    for (size_t i = 0; i < kTagLength; ++i) {
      char c = i + kTagOffset == kMethodOffset ? 'x' : static_cast<char>(stream[kTagOffset + i]);
      if (c != kTag[i]) return std::nullopt;
    }
  }
  return PackedHeader{h, method, LoadLE32(stream + kPackedSizeOffset), LoadLE32(stream + kUnpackedSizeOffset),
                      size_t{2} + h};
}

UnpackResult UnpackStream(const uint8_t* stream, size_t size, uint32_t slack) {
  UnpackResult result;
  auto header = ReadPackedHeader(stream, size);
  if (!header) return result;

  uint64_t total = uint64_t{header->unpackedSize} + slack;
  if (total > std::numeric_limits<uint32_t>::max()) {
    OutOfMemory(std::numeric_limits<int32_t>::max());
    result.status = UnpackStatus::kNoMemory;
    return result;
  }
  // Allocated before taking the lock: an out-of-memory box must not hold up
  // every other thread's unpacking.
  MallocBuffer out(static_cast<uint8_t*>(Allocate(static_cast<uint32_t>(total))));
  if (!out) {
    result.status = UnpackStatus::kNoMemory;
    return result;
  }

  const uint8_t* data = stream + header->dataOffset;
  size_t available = std::min<size_t>(size - header->dataOffset, header->packedSize);
  bool ok;
  {
    std::lock_guard<std::mutex> guard(unpackLock);
    BitReader in(data, data + available);
    ok = Decode(in, out.get(), header->unpackedSize, tables);
  }
  if (!ok) {
    result.status = UnpackStatus::kCorrupt;
    return result;
  }
  result.data = std::move(out);
  result.unpackedSize = header->unpackedSize;
  result.status = UnpackStatus::kOk;
  return result;
}

}  // namespace kavrel::base
