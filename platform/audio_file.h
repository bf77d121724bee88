// Reading a sound file (WAV, FLAC, Ogg, MP3: whatever libsndfile decodes) as
// 44100 Hz stereo floats for the media devices, from any frame on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kavrel::platform {

class AudioFileReader {
 public:
  // Opens a resolved path; null when it cannot be opened or decoded.
  static std::unique_ptr<AudioFileReader> Open(const std::string& path);
  ~AudioFileReader();

  uint32_t Rate() const { return rate_; }
  uint64_t Frames() const { return frames_; }  // in the file's own rate
  // Moves to a frame of the file's own rate (clamped to the end).
  bool Seek(uint64_t frame);
  // Reads up to frames output frames (44100 Hz, interleaved stereo; mono
  // is doubled, more channels keep their first two); fewer at the end of
  // the file or on a read error.
  uint32_t Read(float* out, uint32_t frames);

  struct Impl;

 private:
  AudioFileReader() = default;
  std::unique_ptr<Impl> impl_;
  uint32_t rate_ = 0;
  uint64_t frames_ = 0;
};

}  // namespace kavrel::platform
