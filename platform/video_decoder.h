// The video decoder: one movie file opened with FFmpeg (libavformat,
// libavcodec, libswscale, libswresample), its pictures by frame number and
// its sound track as PCM, and the conversion of a picture to 8-bit pixels of
// a palette.  The video device (video.h) plays movies with it; the fuzzer
// and the benchmark use it directly.
//
// Frames are numbered 0 .. FrameCount() - 1 in presentation order, counted
// from the packets of the file when it is opened, so a header that lies about
// its length does not matter; frame n is due n * rateDen / rateNum seconds
// after frame 0.  Only the first video stream and the first sound stream are
// used.  A file with no decodable video frame does not open.
//
// Not thread-safe: one decoder belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/window_types.h"

namespace kavrel::platform {

// Pictures larger than this in either direction are refused at open.
inline constexpr int kMaxVideoSide = 4096;
// The sound track is decoded whole at open, up to this many bytes; the rest
// of a longer track stays silent.
inline constexpr uint32_t kMaxVideoSoundBytes = 64u << 20;

// A nearest-colour table for one palette: the entry nearest (squared RGB
// distance, the first of equal ones) to every colour of 5 bits per channel,
// indexed by red << 10 | green << 5 | blue.
class NearestColourTable {
 public:
  NearestColourTable();
  explicit NearestColourTable(const PaletteEntry* palette);
  // Whether the table was built for this palette.
  bool Matches(const PaletteEntry* palette) const;
  uint8_t Lookup(uint16_t rgb555) const { return table_[rgb555 & 0x7FFF]; }
  const uint8_t* Entries() const { return table_; }
  // A number of its own for every table built (copies share it), so a
  // conversion can tell whether its pixels were made with this table.
  uint64_t Serial() const { return serial_; }

 private:
  uint64_t serial_;
  PaletteEntry palette_[256] = {};
  uint8_t table_[32768] = {};
};

class VideoDecoder {
 public:
  // Opens a file (a path of the file system, already resolved).  Null with
  // a message in *error when it cannot be read, holds no video stream, its
  // codec is unknown, its picture is empty or too large, or no frame of it
  // decodes.
  static std::unique_ptr<VideoDecoder> Open(const std::string& path, std::string* error);
  // The same for a file held in memory; bytes must outlive the decoder.
  static std::unique_ptr<VideoDecoder> OpenMemory(std::span<const uint8_t> bytes, std::string* error);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  int Width() const;
  int Height() const;
  int32_t FrameCount() const;
  // Frames per second as a fraction (both above 0).
  uint32_t RateNum() const;
  uint32_t RateDen() const;
  // The codec's short name ("cinepak", "msvideo1", ...).
  std::string CodecName() const;

  // Decodes frame n, seeking when it is not the next one.  False when n is
  // outside the frames or nothing decodes at or after the key frame before
  // it; the picture then stays the last one decoded.
  bool DecodeFrame(int32_t n);
  // The number of the picture decoded last, -1 before the first.
  int32_t DecodedFrame() const;

  // Scales the last decoded picture to width x height and maps it through
  // the table into pixels (rows pitch bytes apart, top row first).  Does
  // nothing before the first picture or for sizes below 1.
  void ConvertTo8(uint8_t* pixels, int pitch, int width, int height, const NearestColourTable& table);

  // The last decoded picture as width x height 8-bit pixels (rows width
  // bytes apart) through the table, the same pixels ConvertTo8 gives, kept
  // by the decoder: asked again at the same size with the same table, only
  // what changed since is converted (for Cinepak, the blocks its frames
  // wrote; nothing when the picture is the same).  Valid until the next
  // call or the decoder's end; null before the first picture or for sizes
  // below 1.
  const uint8_t* Picture8(int width, int height, const NearestColourTable& table);

  // The sound track as interleaved 16-bit samples (mono or stereo) at
  // SoundFormat().rate; empty without a sound track.
  const std::vector<int16_t>& Sound() const;
  PcmFormat SoundFormat() const;

  struct State;

 private:
  explicit VideoDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace kavrel::platform
