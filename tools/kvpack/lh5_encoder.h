// The lh5 encoder of kvpack: LZ77 over an 8192-byte window with hash chains
// and lazy matching, coded in blocks of static Huffman codes exactly as any
// lh5 decoder reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kavrel::kvpack {

// Writes bits most significant first.
class BitWriter {
 public:
  // Appends the low n bits of value (0 <= n <= 32).
  void Put(unsigned n, uint32_t value) {
    if (n == 0) return;
    acc_ = acc_ << n | (value & ((uint64_t{1} << n) - 1));
    pending_ += n;
    while (pending_ >= 8) {
      pending_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> pending_));
    }
  }
  // Pads the last byte with zero bits and hands the bytes over.
  std::vector<uint8_t> Finish() {
    if (pending_) out_.push_back(static_cast<uint8_t>(acc_ << (8 - pending_)));
    pending_ = 0;
    return std::move(out_);
  }
  size_t BitCount() const { return out_.size() * 8 + pending_; }

 private:
  std::vector<uint8_t> out_;
  uint64_t acc_ = 0;
  unsigned pending_ = 0;
};

struct EncoderOptions {
  int maxChain = 256;          // candidates tried per position
  int niceLength = 128;        // a match this long is taken without looking further
  uint32_t blockSymbols = 16384;  // symbols per Huffman block (at most 65535)
};

// The lh5-coded form of data (no header).  Matches never reach before the
// start of the data.
std::vector<uint8_t> EncodeLh5(std::span<const uint8_t> data, const EncoderOptions& options = {});

// Code lengths of a Huffman code for the frequencies, none longer than
// maxLength; symbols of frequency 0 get length 0.  With fewer than two used
// symbols every length is 0 (such codes are written in the one-symbol form).
std::vector<uint8_t> HuffmanLengths(std::span<const uint32_t> frequencies, int maxLength);

// Canonical codes for the lengths: increasing length, then symbol order.
std::vector<uint32_t> CanonicalCodes(std::span<const uint8_t> lengths);

}  // namespace kavrel::kvpack
