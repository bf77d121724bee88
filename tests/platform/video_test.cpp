// The video decoder and device: frames by number in every codec the old
// applications shipped, seeking back and forth, the sound track, bad files;
// and the device on the headless clock: the frame due at a virtual time is
// on the screen, the end is notified, speed, seeking, stepping, zoom, and
// the sound track in step with the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/audio.h"
#include "platform/headless/headless_window_system.h"
#include "platform/video.h"
#include "platform/video_decoder.h"
#include "platform/window_system.h"
#include "tests/support/video_files.h"

namespace kavrel::platform {
namespace {

using kavrel::testing::FrameColour;
using kavrel::testing::FramePalette;
using kavrel::testing::MakeVideo;
using kavrel::testing::VideoFolder;

// The palette index the middle of the last decoded picture maps to.
int MiddleIndex(VideoDecoder& d, int w = testing::kVideoWidth, int h = testing::kVideoHeight) {
  PaletteEntry palette[256];
  FramePalette(palette);
  static const NearestColourTable table(palette);
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  d.ConvertTo8(pixels.data(), w, w, h, table);
  return pixels[static_cast<size_t>(h / 2) * w + w / 2];
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class VideoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg command";
  }
};

TEST_F(VideoFiles, EveryCodecDecodesEachFrameByNumberInAnyOrder) {
  struct Case {
    const char* file;
    const char* codec;
    const char* sound;
  } cases[] = {
      {"cinepak.avi", "cinepak", "pcm_s16le"}, {"video1.avi", "msvideo1", "adpcm_ms"},
      {"mjpeg.avi", "mjpeg", "pcm_u8"},       {"raw.avi", "rawvideo", ""},
      {"cinepak.mov", "cinepak", "pcm_s16le"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    auto d = VideoDecoder::Open(MakeVideo(VideoFolder(), c.file, c.codec, c.sound), &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->Width(), testing::kVideoWidth);
    EXPECT_EQ(d->Height(), testing::kVideoHeight);
    EXPECT_EQ(d->FrameCount(), testing::kVideoFrames);
    EXPECT_DOUBLE_EQ(double(d->RateNum()) / d->RateDen(), 10.0);
    // Forward, a jump back, a jump ahead past key frames, the last.
    for (int n : {0, 1, 2, 7, 3, 12, 19, 5}) {
      ASSERT_TRUE(d->DecodeFrame(n)) << n;
      EXPECT_EQ(d->DecodedFrame(), n);
      EXPECT_EQ(MiddleIndex(*d), n % 8) << "frame " << n;
    }
    EXPECT_FALSE(d->DecodeFrame(20));
    EXPECT_FALSE(d->DecodeFrame(-1));
    EXPECT_EQ(d->DecodedFrame(), 5);  // the picture stays
  }
}

TEST_F(VideoFiles, SoundTrackDecodesWholeAtItsRate) {
  for (const char* sound : {"pcm_s16le", "adpcm_ms", "pcm_u8"}) {
    SCOPED_TRACE(sound);
    std::string error;
    auto d = VideoDecoder::Open(MakeVideo(VideoFolder(), std::string("snd-") + sound + ".avi", "cinepak", sound), &error);
    ASSERT_TRUE(d) << error;
    const PcmFormat f = d->SoundFormat();
    EXPECT_EQ(f.rate, 22050u);
    EXPECT_EQ(f.channels, 1u);
    EXPECT_EQ(f.bits, 16u);
    const std::vector<int16_t>& s = d->Sound();
    EXPECT_NEAR(static_cast<double>(s.size()), 44100.0, 2048.0);
    // Silent before 1 s, the tone between 1.0 and 1.1 s.
    int loudBefore = 0, loudIn = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if (i < 21000 && std::abs(s[i]) > 2000) ++loudBefore;
      if (i > 22300 && i < 24000 && std::abs(s[i]) > 8000) ++loudIn;
    }
    EXPECT_EQ(loudBefore, 0);
    EXPECT_GT(loudIn, 100);
  }
}

TEST_F(VideoFiles, ScaledPicturesKeepTheirColour) {
  std::string error;
  auto d = VideoDecoder::Open(MakeVideo(VideoFolder(), "cinepak.avi", "cinepak"), &error);
  ASSERT_TRUE(d) << error;
  ASSERT_TRUE(d->DecodeFrame(6));
  EXPECT_EQ(MiddleIndex(*d, 128, 96), 6);
  EXPECT_EQ(MiddleIndex(*d, 32, 24), 6);
}

// A copy of a 100 x 68 AVI whose stream format says 98 x 66 (the encoder
// makes only whole blocks; old files have ragged edges), beside it.
std::string Ragged(const std::string& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  const uint8_t strf[4] = {'s', 't', 'r', 'f'};
  auto at = std::search(bytes.begin(), bytes.end(), strf, strf + 4);
  if (at == bytes.end() || bytes.end() - at < 20) {
    ADD_FAILURE() << "no stream format in " << path;
    return path;
  }
  const size_t header = static_cast<size_t>(at - bytes.begin()) + 8;  // the BITMAPINFOHEADER
  bytes[header + 4] = 98;
  bytes[header + 8] = 66;
  const std::string out = path.substr(0, path.size() - 4) + "-ragged.avi";
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out;
}

// The decoder's kept 8-bit picture, brought up to date where frames wrote,
// is always the picture converted whole: playing on, jumping, showing one
// frame twice, a new palette, another size.  The test pattern moves only in
// part of each picture, so most frames write a few blocks; the others give
// sizes off the block grid, several strips with codebooks of their own,
// grey codebooks, and pictures that move everywhere.
TEST_F(VideoFiles, TheKeptPictureAlwaysEqualsTheWholeConversion) {
  const auto make = [](const std::string& name, const std::string& source, const std::string& options) {
    const std::filesystem::path out = VideoFolder() / name;
    if (!std::filesystem::exists(out)) {
      const std::filesystem::path scratch =
          VideoFolder() / (std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                           std::to_string(getpid()) + "-" + name);
      std::filesystem::create_directories(VideoFolder());
      const std::string command = "ffmpeg -v error -y -f lavfi -i \"" + source + "\" -c:v cinepak " + options +
                                  " \"" + scratch.string() + "\"";
      if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return std::string();
      }
      std::filesystem::rename(scratch, out);
    }
    return out.string();
  };
  const std::string files[] = {
      make("pattern-cinepak.avi", "testsrc=s=96x64:r=10:d=2", ""),
      MakeVideo(VideoFolder(), "cinepak.avi", "cinepak"),
      Ragged(make("pattern-strips.avi", "testsrc=s=100x68:r=10:d=2", "-min_strips 4 -max_strips 4 -skip_empty_cb 1")),
      make("moving-grey.avi", "mandelbrot=s=64x48:r=10,trim=duration=2", "-pix_fmt gray"),
      make("moving-strips.avi", "mandelbrot=s=80x64:r=10,trim=duration=2", "-min_strips 2 -max_strips 8 -g 7"),
  };
  PaletteEntry first[256], second[256];
  for (int i = 0; i < 256; ++i) {
    first[i] = {uint8_t((i & 7) * 36), uint8_t(((i >> 3) & 7) * 36), uint8_t((i >> 6) * 85), 0};
    second[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5), 0};
  }
  const NearestColourTable one(first), two(second);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::string error;
    auto d = VideoDecoder::Open(file, &error);
    ASSERT_TRUE(d) << error;
    const int w = d->Width(), h = d->Height();
    struct Step {
      int frame;
      const NearestColourTable* table;
      int width, height;
    };
    std::vector<Step> steps;
    for (int n = 0; n < d->FrameCount(); ++n) steps.push_back({n, &one, w, h});
    for (int n : {5, 6, 6, 3, 4, 19, 0, 1, 2}) steps.push_back({n, &one, w, h});
    for (int n : {3, 4, 5}) steps.push_back({n, &two, w, h});
    for (int n : {6, 7}) steps.push_back({n, &one, w / 2, h / 2});
    for (int n : {8, 9, 10}) steps.push_back({n, &one, w, h});
    for (const Step& st : steps) {
      SCOPED_TRACE(st.frame);
      ASSERT_TRUE(d->DecodeFrame(st.frame));
      std::vector<uint8_t> whole(static_cast<size_t>(st.width) * st.height, 0xEE);
      d->ConvertTo8(whole.data(), st.width, st.width, st.height, *st.table);
      const uint8_t* kept = d->Picture8(st.width, st.height, *st.table);
      ASSERT_TRUE(kept);
      ASSERT_EQ(std::vector<uint8_t>(kept, kept + whole.size()), whole);
    }
  }
}

TEST_F(VideoFiles, BadFilesFailToOpenWithAMessage) {
  const std::string good = MakeVideo(VideoFolder(), "cinepak.avi", "cinepak");
  const std::vector<uint8_t> bytes = ReadAll(good);
  ASSERT_GT(bytes.size(), 1000u);
  // A sound file without pictures: another container, and none with
  // pictures; a QuickTime file of sound alone has no video stream.
  const std::string soundOnly = (VideoFolder() / "sound-only.wav").string();
  if (!std::filesystem::exists(soundOnly)) {
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=d=0.2 \"" + soundOnly + "\"").c_str()), 0);
  }
  std::string error;
  EXPECT_FALSE(VideoDecoder::Open((VideoFolder() / "missing.avi").string(), &error));
  EXPECT_NE(error.find("not a movie file"), std::string::npos) << error;
  EXPECT_FALSE(VideoDecoder::Open(soundOnly, &error));
  EXPECT_NE(error.find("not a movie file"), std::string::npos) << error;
  const std::string soundMov = (VideoFolder() / "sound-only.mov").string();
  if (!std::filesystem::exists(soundMov)) {
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=d=0.2 -c:a pcm_s16le \"" + soundMov + "\"").c_str()), 0);
  }
  EXPECT_FALSE(VideoDecoder::Open(soundMov, &error));
  EXPECT_NE(error.find("no video stream"), std::string::npos) << error;
  // A playlist naming a good file is no movie: nothing else is opened.
  const std::string list = (VideoFolder() / "list.m3u8").string();
  std::ofstream(list) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\ncinepak.avi\n#EXT-X-ENDLIST\n";
  EXPECT_FALSE(VideoDecoder::Open(list, &error));

  const std::vector<uint8_t> garbage(4000, 0x5A);
  EXPECT_FALSE(VideoDecoder::OpenMemory(garbage, &error));
  const std::vector<uint8_t> headerOnly(bytes.begin(), bytes.begin() + 300);
  EXPECT_FALSE(VideoDecoder::OpenMemory(headerOnly, &error));
  EXPECT_FALSE(VideoDecoder::OpenMemory({}, &error));
  // Cut in the middle: the frames that are there play.
  const std::vector<uint8_t> half(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(bytes.size() / 2));
  auto d = VideoDecoder::OpenMemory(half, &error);
  ASSERT_TRUE(d) << error;
  EXPECT_GT(d->FrameCount(), 0);
  EXPECT_LT(d->FrameCount(), testing::kVideoFrames);
  for (int n = 0; n < d->FrameCount(); ++n) EXPECT_TRUE(d->DecodeFrame(n)) << n;
}

TEST_F(VideoFiles, AHeaderThatLiesAboutTheLengthDoesNotMatter) {
  std::vector<uint8_t> bytes = ReadAll(MakeVideo(VideoFolder(), "cinepak.avi", "cinepak"));
  // The main AVI header's total frames field, and the video stream's length.
  ASSERT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 28), "avih");
  for (int i = 0; i < 4; ++i) bytes[48 + i] = i == 1 ? 0x10 : 0;  // 4096 frames
  std::string error;
  auto d = VideoDecoder::OpenMemory(bytes, &error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->FrameCount(), testing::kVideoFrames);
  EXPECT_FALSE(d->DecodeFrame(100));
}

TEST(NearestColourTable, TakesTheNearestAndTheFirstOfEqualEntries) {
  PaletteEntry palette[256] = {};
  palette[0] = {0, 0, 0, 0};
  palette[1] = {255, 0, 0, 0};
  palette[2] = {255, 0, 0, 0};
  palette[3] = {0, 0, 200, 0};
  for (int i = 4; i < 256; ++i) palette[i] = {0, 0, 0, 0};
  const NearestColourTable t(palette);
  EXPECT_EQ(t.Lookup(31 << 10), 1);          // pure red: the first of two
  EXPECT_EQ(t.Lookup(24 << 10 | 3), 1);      // near red
  EXPECT_EQ(t.Lookup(26), 3);                // mostly blue
  EXPECT_EQ(t.Lookup(1 << 5), 0);            // near black
  EXPECT_TRUE(t.Matches(palette));
  palette[9].green = 1;
  EXPECT_FALSE(t.Matches(palette));
}

// ---- the device on the headless clock ----------------------------------------

intptr_t ParentProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
std::vector<Message>* parentMessages = nullptr;

intptr_t ParentProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (parentMessages && (message == kMmMciNotify || message == kWmLButtonDown))
  {
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    parentMessages->push_back(m);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class VideoDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg command";
    system_ = std::make_unique<headless::HeadlessWindowSystem>();
    RegisterClass({.name = "VideoParent", .procedure = ParentProc, .windowExtra = 0, .background = 0x808080});
    parent_ = CreateWindow("VideoParent", "parent", kWsOverlapped | kWsVisible, 0, 0, 300, 200);
    ASSERT_NE(parent_, kNoWindow);
    parentMessages = &messages_;
  }
  void TearDown() override {
    device_.reset();
    parentMessages = nullptr;
    if (parent_) DestroyWindow(parent_);
    UnregisterClass("VideoParent");
    system_.reset();
  }

  void Open(const char* file = "cinepak.avi", const char* codec = "cinepak") {
    std::string error;
    device_ = VideoDevice::Open(MakeVideo(VideoFolder(), file, codec), parent_, 20, 10, 0, &error);
    ASSERT_TRUE(device_) << error;
    PaletteEntry palette[256];
    FramePalette(palette);
    device_->SetPalette(palette);
    ShowWindow(device_->Window(), kSwShowNoActivate);
  }

  // The screen colour in the middle of the display window.
  uint32_t Shown() {
    Rect r;
    GetWindowRect(device_->Window(), r);
    return system_->ComposeScreen().Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Moves the virtual clock as waiting would.
  void Wait(uint64_t ms) { system_->Advance(ms); }
  void Pump() {
    Message m;
    while (PeekMessage(m, kNoWindow, 0, 0, kPmRemove)) DispatchMessage(m);
  }
  int Notifications(uintptr_t code) {
    Pump();
    int n = 0;
    for (const Message& m : messages_)
      if (m.message == kMmMciNotify && m.wParam == code && m.lParam == static_cast<intptr_t>(device_->Id())) ++n;
    return n;
  }

  std::unique_ptr<headless::HeadlessWindowSystem> system_;
  Handle parent_ = kNoWindow;
  std::unique_ptr<VideoDevice> device_;
  std::vector<Message> messages_;
};

TEST_F(VideoDeviceTest, TheScreenShowsTheFrameDueAtTheVirtualTime) {
  Open();
  EXPECT_EQ(device_->Length(), 20);
  Rect client;
  GetClientRect(device_->Window(), client);
  EXPECT_EQ(client.Width(), 64);
  EXPECT_EQ(client.Height(), 48);
  ASSERT_TRUE(device_->Play(0, -1, parent_));
  struct Step {
    uint64_t wait;
    int frame;
  } steps[] = {{0, 0}, {99, 0}, {1, 1}, {150, 2}, {249, 4}, {1, 5}, {1000, 15}, {399, 18}};
  for (const Step& s : steps) {
    Wait(s.wait);
    EXPECT_EQ(Shown(), FrameColour(s.frame)) << "at " << system_->Time();
    EXPECT_EQ(device_->Position(), s.frame);
  }
  EXPECT_EQ(Notifications(kMciNotifySuccessful), 0);
  Wait(101);  // frame 19 has had its 100 ms
  EXPECT_EQ(device_->Position(), 19);
  EXPECT_FALSE(device_->Playing());
  EXPECT_EQ(Shown(), FrameColour(19));
  EXPECT_EQ(Notifications(kMciNotifySuccessful), 1);
}

TEST_F(VideoDeviceTest, PartPlaysSpeedPauseSeekAndStep) {
  Open();
  EXPECT_FALSE(device_->Play(5, 3, parent_));
  EXPECT_FALSE(device_->Play(0, 20, parent_));
  EXPECT_FALSE(device_->Play(25, -1, parent_));
  ASSERT_TRUE(device_->Play(4, 6, parent_));
  Wait(250);
  EXPECT_EQ(device_->Position(), 6);
  EXPECT_TRUE(device_->Playing());
  Wait(60);
  EXPECT_FALSE(device_->Playing());
  EXPECT_EQ(Notifications(kMciNotifySuccessful), 1);

  // Double speed: 50 ms a frame; half speed, from the frame it is at.
  ASSERT_TRUE(device_->SetSpeed(2000));
  ASSERT_TRUE(device_->Play(0, -1, parent_));
  Wait(500);
  EXPECT_EQ(device_->Position(), 10);
  ASSERT_TRUE(device_->SetSpeed(500));
  Wait(199);
  EXPECT_EQ(device_->Position(), 10);
  Wait(1);
  EXPECT_EQ(device_->Position(), 11);
  // Speed 0 holds the picture.
  device_->SetSpeed(0);
  Wait(5000);
  EXPECT_EQ(device_->Position(), 11);
  device_->SetSpeed(1000);

  // A pause keeps the place and the notification for the resumed play.
  ASSERT_TRUE(device_->Pause());
  Wait(1000);
  EXPECT_EQ(device_->Position(), 11);
  EXPECT_EQ(Shown(), FrameColour(11));
  ASSERT_TRUE(device_->Resume());
  Wait(300);
  EXPECT_EQ(device_->Position(), 14);
  Wait(600);
  EXPECT_EQ(Notifications(kMciNotifySuccessful), 2);

  // Seek and step stop and show their frame; a new play supersedes.
  ASSERT_TRUE(device_->Play(0, -1, parent_));
  ASSERT_TRUE(device_->Seek(13));
  EXPECT_EQ(Notifications(kMciNotifyAborted), 1);
  EXPECT_EQ(Shown(), FrameColour(13));
  ASSERT_TRUE(device_->Step(-3));
  EXPECT_EQ(device_->Position(), 10);
  ASSERT_TRUE(device_->Step(100));
  EXPECT_EQ(device_->Position(), 19);
  EXPECT_FALSE(device_->Resume());
  ASSERT_TRUE(device_->Play(0, -1, parent_));
  ASSERT_TRUE(device_->Play(2, -1, parent_));
  EXPECT_EQ(Notifications(kMciNotifySuperseded), 1);
}

TEST_F(VideoDeviceTest, ZoomScalesThePictureAndMouseInputReachesTheParent) {
  Open();
  ASSERT_TRUE(device_->SetDisplaySize(128, 96));
  MoveWindow(device_->Window(), 20, 10, 128, 96);
  ASSERT_TRUE(device_->Seek(3));
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(device_->Picture(pixels, w, h));
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 96);
  EXPECT_EQ(pixels[static_cast<size_t>(90) * 128 + 120], 3);
  EXPECT_EQ(Shown(), FrameColour(3));
  EXPECT_FALSE(device_->SetDisplaySize(0, 10));

  // A click at (5, 7) of the video arrives at (25, 17) of the parent.
  SendMessage(device_->Window(), kWmLButtonDown, kMkLButton, MakeLParam(5, 7));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].window, parent_);
  EXPECT_EQ(LowSigned(messages_[0].lParam), 25);
  EXPECT_EQ(HighSigned(messages_[0].lParam), 17);
}

TEST_F(VideoDeviceTest, TheSoundTrackStartsWithItsFrame) {
  Open("cinepak.avi", "cinepak");
  Wait(1000);
  const uint64_t start = system_->Time();
  ASSERT_TRUE(device_->Play(5, -1, parent_));
  Wait(2000);
  std::vector<int16_t> frames;
  ASSERT_TRUE(AudioRecording(frames));
  // The tone of frame 10 starts 500 ms after the play from frame 5.
  size_t first = 0;
  for (size_t i = 0; i < frames.size() / 2; ++i)
    if (std::abs(frames[2 * i]) > 3000) {
      first = i;
      break;
    }
  ASSERT_GT(first, 0u);
  const double ms = (double(first) * 1000 / kOutputRate) - double(start);
  EXPECT_NEAR(ms, 500.0, 100.0);  // within one frame
}

}  // namespace
}  // namespace kavrel::platform
