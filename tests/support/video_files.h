// Fixture videos made with the ffmpeg command at test time: 64 x 48 pixels,
// 10 frames a second, two seconds (20 frames); frame n is one solid colour,
// FrameColour(n), and the sound track (22050 Hz mono) is silent except for
// a tone from 1.0 s to 1.1 s, the time of frame 10.  Tests that need them
// skip when the ffmpeg command is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/window_types.h"

namespace kavrel::testing {

inline constexpr int kVideoWidth = 64, kVideoHeight = 48, kVideoFrames = 20;

// 0xRRGGBB of frame n: its three low bits switch red, green and blue.
inline uint32_t FrameColour(int n) {
  return (n & 1 ? 0xFF0000u : 0) | (n & 2 ? 0x00FF00u : 0) | (n & 4 ? 0x0000FFu : 0);
}

// A palette whose entries 0..7 are the frame colours and the rest black, so
// frame n maps to entry n % 8.
inline void FramePalette(platform::PaletteEntry out[256]) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = i < 8 ? FrameColour(i) : 0;
    out[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0};
  }
}

inline bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// Makes (once per folder and name; test processes running side by side
// each write their own file and rename it into place) the fixture with the video codec and the
// sound codec (empty: no sound) in the container of the name's extension.
inline std::string MakeVideo(const std::filesystem::path& folder, const std::string& name, const std::string& codec,
                             const std::string& soundCodec = "pcm_s16le") {
  const std::filesystem::path out = folder / name;
  if (std::filesystem::exists(out)) return out.string();
  std::filesystem::create_directories(folder);
  const std::filesystem::path scratch = folder / (std::to_string(std::random_device{}()) + "-" + name);
  std::string command =
      "ffmpeg -v error -y -f lavfi -i \"color=c=black:s=64x48:r=10:d=2,format=rgb24,"
      "geq=r='255*mod(N,2)':g='255*mod(floor(N/2),2)':b='255*mod(floor(N/4),2)'\"";
  if (!soundCodec.empty())
    command += " -f lavfi -i \"aevalsrc='if(between(t,1,1.1),0.5*sin(2*PI*440*t),0)':s=22050:d=2\" -c:a " + soundCodec;
  command += " -c:v " + codec;
  if (codec == "mjpeg") command += " -q:v 2";
  if (codec == "rawvideo") command += " -pix_fmt bgr24";
  command += " \"" + scratch.string() + "\"";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "ffmpeg failed: " << command;
    return {};
  }
  std::filesystem::rename(scratch, out);
  return out.string();
}

// The folder the fixtures are kept in, beside the tests in the build tree.
inline std::filesystem::path VideoFolder() { return std::filesystem::current_path() / "video-fixtures"; }

}  // namespace kavrel::testing
