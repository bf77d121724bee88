// Cinepak pictures straight to palette indices: a copy of the state of
// FFmpeg's Cinepak decoder (its checks of a frame, its strips and their
// codebooks) kept from the same packets, with every codebook entry held both
// as the decoder's 24-bit colours and as the palette entries a
// nearest-colour table gives them, so the 4 x 4 blocks of a frame are
// written as indices with one table lookup per codebook entry instead of one
// per pixel.
//
// The colours of an entry are made with the decoder's own formula, so the
// indices written are exactly what the table gives for the decoder's pixels.
// What cannot be written that way - blocks off the 4-pixel grid or across
// the picture's edge, entries not known since this copy and the decoder
// disagreed - is marked in a change map, to be converted from the decoder's
// picture.  Only for the decoder's 24-bit output (not paletted Cinepak).
//
// Pure code on bytes; not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/cinepak_changes.h"

namespace kavrel::platform {

class CinepakIndexer {
 public:
  // A copy for a picture of width x height pixels (both above 0) whose
  // decoder still shows frames with at least (100 - damagedPercent)% of
  // their bytes (the decoder's discard_damaged_percentage), in the state of
  // a decoder that has seen no packet: every codebook entry black.
  CinepakIndexer(int width, int height, int damagedPercent);
  ~CinepakIndexer();
  CinepakIndexer(const CinepakIndexer&) = delete;
  CinepakIndexer& operator=(const CinepakIndexer&) = delete;

  // The nearest-colour table for the indices from now on: 32768 entries
  // indexed by red << 10 | green << 5 | blue (5 bits each), copied, and a
  // number naming it; the codebooks are looked up again when it is new.
  void UseTable(const uint8_t* entries, uint64_t serial);
  // The number of the table in use, 0 before the first.
  uint64_t TableSerial() const { return tableSerial_; }

  // Follows one packet as the decoder reads it.  With pixels (width x
  // height indices, rows width bytes apart; a table must be in use), writes
  // the blocks of the frame it can and marks the rest in changes (a block
  // of one colour per 2 x 2 quarter as kQuarters); without, keeps only the
  // codebooks, and any block may have changed.  Returns whether the decoder
  // takes the packet without an error (it then shows a picture for it,
  // unless the frame has no strips).
  bool Apply(std::span<const uint8_t> packet, uint8_t* pixels, CinepakChanges& changes);

  // The decoder answered a packet otherwise than Apply said: every entry is
  // unknown until a codebook writes it again.
  void Lose();

 private:
  struct Strip;
  bool DecodeStrip(Strip& strip, const uint8_t* data, const uint8_t* end, int x1, int y1, int x2, int y2,
                   uint8_t* pixels, CinepakChanges& changes);
  void DecodeCodebook(Strip& strip, bool v1, int chunkId, const uint8_t* data, const uint8_t* end);
  bool DecodeVectors(const Strip& strip, int chunkId, const uint8_t* data, const uint8_t* end, int x1, int y1, int x2,
                     int y2, uint8_t* pixels, CinepakChanges& changes);
  void IndexEntry(Strip& strip, bool v1, int i);

  int width_, height_;
  int damagedPercent_;
  // Bytes the decoder skips after a frame's header, decided at the first
  // frame it checks (-1 before).
  int skip_ = -1;
  // Whether some entry is unknown (after Lose), so blocks check theirs.
  bool unknown_ = false;
  std::vector<uint8_t> table_;
  uint64_t tableSerial_ = 0;
  std::unique_ptr<Strip[]> strips_;
};

}  // namespace kavrel::platform
