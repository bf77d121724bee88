// The video device: a decoder, its display window and the play state that
// turns the clock into the frame shown, with the sound track as one voice of
// the mixer started at the sample of that frame.
#include "platform/video.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/audio.h"
#include "platform/platform.h"
#include "platform/video_decoder.h"
#include "platform/window_system.h"

namespace kavrel::platform {

namespace {

constexpr const char* kDisplayClass = "KavrelVideoDisplay";
constexpr uint32_t kFrameTimer = 1;

intptr_t DisplayProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Registers the display windows' class; a window system that knows it
// already refuses the second registration, which is as good.
void RegisterDisplayClass() {
  RegisterClass({.name = kDisplayClass, .procedure = DisplayProc, .windowExtra = 4, .background = kNoBackground,
                 .cursor = 0});
}

}  // namespace

struct VideoDevice::State {
  uint32_t id = 0;
  std::thread::id thread;
  std::unique_ptr<VideoDecoder> decoder;
  Handle window = kNoWindow, parent = kNoWindow;
  // The full-screen play's own top-level window over the whole screen
  // (kNoWindow outside such a play) and where the picture sits in it.
  Handle full = kNoWindow;
  Rect fullPicture;
  int displayWidth = 0, displayHeight = 0;
  PaletteEntry palette[256];
  std::unique_ptr<NearestColourTable> table;
  // The picture on show: the decoder's 8-bit pixels, valid until the next
  // Render.
  const uint8_t* shown = nullptr;
  int shownWidth = 0, shownHeight = 0;

  std::unique_ptr<SoundSystem> soundSystem;
  std::unique_ptr<SoundBuffer> sound;
  uint32_t soundRate = 0, soundBlock = 0;

  bool playing = false, paused = false;
  int32_t from = 0, to = 0, position = 0;
  Handle notify = kNoWindow;
  bool notifyPending = false;
  uint32_t speed = kVideoNormalSpeed;
  int32_t baseFrame = 0;
  uint32_t baseTime = 0;

  int32_t Last() const { return decoder->FrameCount() - 1; }

  // The frame due at now while playing: k whole frame durations after the
  // base, at the speed.
  int32_t DueFrame(uint32_t now) const {
    const uint64_t elapsed = static_cast<uint32_t>(now - baseTime);
    const uint64_t frames = elapsed * speed * decoder->RateNum() / (1000000ull * decoder->RateDen());
    return static_cast<int32_t>(std::min<uint64_t>(uint64_t(baseFrame) + frames, INT32_MAX));
  }

  void Render() {
    if (!table) table = std::make_unique<NearestColourTable>(palette);
    const int width = full ? fullPicture.Width() : displayWidth, height = full ? fullPicture.Height() : displayHeight;
    shown = decoder->Picture8(width, height, *table);
    if (!shown) return;
    shownWidth = width;
    shownHeight = height;
    if (full) {
      // The window system has no always-on-top windows: a task window that
      // was activated meanwhile is put back under the full-screen window.
      BringWindowToTop(full);
      PaintPixels(full, fullPicture.left, fullPicture.top, shown, shownWidth, shownWidth, shownHeight, palette);
    } else
      PaintPixels(window, 0, 0, shown, shownWidth, shownWidth, shownHeight, palette);
  }

  // The full-screen window: black, with the picture on it.
  void PaintFull() {
    Rect screen;
    GetClientRect(full, screen);
    const Rect& p = fullPicture;
    PaintRect(full, {0, 0, screen.right, p.top}, 0);
    PaintRect(full, {0, p.bottom, screen.right, screen.bottom}, 0);
    PaintRect(full, {0, p.top, p.left, p.bottom}, 0);
    PaintRect(full, {p.right, p.top, screen.right, p.bottom}, 0);
    if (shown) PaintPixels(full, p.left, p.top, shown, shownWidth, shownWidth, shownHeight, palette);
  }

  // Puts up the full-screen window above every other, without taking the
  // activation from the task's window: the picture as large as the screen
  // allows at the source's aspect, centred.
  void EnterFullScreen() {
    if (full) return;
    const int sw = std::max(ScreenWidth(), 1), sh = std::max(ScreenHeight(), 1);
    const int64_t vw = decoder->Width(), vh = decoder->Height();
    int64_t w = sw, h = vh * sw / vw;
    if (h > sh) {
      h = sh;
      w = vw * sh / vh;
    }
    w = std::clamp<int64_t>(w, 1, std::min(sw, kMaxVideoSide * 4));
    h = std::clamp<int64_t>(h, 1, std::min(sh, kMaxVideoSide * 4));
    const int left = static_cast<int>((sw - w) / 2), top = static_cast<int>((sh - h) / 2);
    fullPicture = {left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
    full = CreateWindow(kDisplayClass, "", kWsPopup, 0, 0, sw, sh);
    if (full == kNoWindow) return;  // the play goes on in the display window
    SetWindowWord(full, 0, id);
    Render();
    PaintFull();
    ShowWindow(full, kSwShowNoActivate);
    BringWindowToTop(full);
  }

  // Takes the full-screen window away; the display window shows the
  // picture at its own size again.
  void LeaveFullScreen() {
    if (!full) return;
    const Handle gone = full;
    full = kNoWindow;
    DestroyWindow(gone);
    Render();
  }

  void Show(int32_t frame) {
    position = std::clamp(frame, 0, Last());
    decoder->DecodeFrame(position);  // a frame that does not decode leaves the picture before it
    Render();
  }

  void Post(uint32_t code) {
    if (notifyPending && notify != kNoWindow) PostMessage(notify, kMmMciNotify, code, static_cast<intptr_t>(id));
    notifyPending = false;
  }

  void StartSound() {
    if (!sound || speed == 0) return;
    const uint64_t sample = uint64_t(position) * decoder->RateDen() * soundRate / decoder->RateNum();
    const uint64_t byte = sample * soundBlock;
    if (byte >= sound->Size()) {
      sound->Stop();
      return;
    }
    const uint64_t rate = std::clamp<uint64_t>(uint64_t(soundRate) * speed / kVideoNormalSpeed, 100, 200000);
    sound->SetFrequency(static_cast<uint32_t>(rate));
    sound->SetPosition(static_cast<uint32_t>(byte));
    sound->Play(false);
  }
  void StopSound() {
    if (sound) sound->Stop();
  }

  void StartTimer() {
    if (speed == 0) {
      KillTimer(window, kFrameTimer);
      return;
    }
    const uint64_t ms = 1000ull * decoder->RateDen() * kVideoNormalSpeed / (uint64_t(decoder->RateNum()) * speed);
    SetTimer(window, kFrameTimer, static_cast<uint32_t>(std::clamp<uint64_t>(ms, 10, 1000)));
  }

  // Starts showing from frame at now.
  void Begin(int32_t frame) {
    Show(frame);
    baseFrame = position;
    baseTime = TickCount();
    playing = true;
    paused = false;
    StartSound();
    StartTimer();
  }

  void Halt() {
    playing = false;
    StopSound();
    KillTimer(window, kFrameTimer);
  }

  void Update() {
    if (!playing) return;
    const int32_t due = DueFrame(TickCount());
    // The last frame stays for its whole duration before the play ends.
    if (due > to) {
      if (position != to) Show(to);
      Halt();
      LeaveFullScreen();
      Post(kMciNotifySuccessful);
      return;
    }
    if (due != position) Show(due);
  }
};

namespace {

// The open devices by id.  Only their own thread touches a device; the lock
// guards the table itself.
std::mutex devicesLock;
std::map<uint32_t, VideoDevice::State*>& Devices() {
  static std::map<uint32_t, VideoDevice::State*> devices;
  return devices;
}
// Video ids live apart from the media devices' (small numbers from 1): one
// notification message serves both, and the id tells whose it is.
uint32_t nextId = 0x8000;

VideoDevice::State* DeviceOfWindow(Handle window) {
  const uint32_t id = GetWindowWord(window, 0);
  std::lock_guard<std::mutex> guard(devicesLock);
  auto it = Devices().find(id);
  if (it == Devices().end() || (it->second->window != window && it->second->full != window)) return nullptr;
  return it->second;
}

intptr_t DisplayProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  VideoDevice::State* s = DeviceOfWindow(window);
  if (!s) return DefWindowProc(window, message, wParam, lParam);
  if (message >= kWmMouseMove && message <= kWmMButtonDblClk) {
    Point p{LowSigned(lParam), HighSigned(lParam)};
    ClientToScreen(window, p);
    ScreenToClient(s->parent, p);
    SendMessage(s->parent, message, wParam, MakeLParam(p.x, p.y));
    return 0;
  }
  switch (message) {
    case kWmTimer:
      if (wParam == kFrameTimer) s->Update();
      return 0;
    case kWmEraseBkgnd: return 1;
    case kWmActivate:
      // A click on the full-screen window gives the activation back to the
      // window it came from, so keys go on reaching the task's window, and
      // keeps the full-screen window on top.
      if (window == s->full && LowWord(wParam) != kWaInactive && lParam != 0) {
        SetActiveWindow(static_cast<Handle>(lParam));
        BringWindowToTop(window);
        return 0;
      }
      return DefWindowProc(window, message, wParam, lParam);
    case kWmPaint: {
      PaintInfo paint;
      if (BeginPaint(window, paint)) {
        if (window == s->full)
          s->PaintFull();
        else if (s->shown && !s->full)
          PaintPixels(window, 0, 0, s->shown, s->shownWidth, s->shownWidth, s->shownHeight, s->palette);
        EndPaint(window);
      }
      return 0;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

std::unique_ptr<VideoDevice> VideoDevice::Open(const std::string& path, Handle parent, int x, int y, uint32_t style,
                                               std::string* error) {
  auto s = std::make_unique<State>();
  s->decoder = VideoDecoder::Open(path, error);
  if (!s->decoder) return nullptr;
  RegisterDisplayClass();
  s->parent = parent;
  s->displayWidth = s->decoder->Width();
  s->displayHeight = s->decoder->Height();
  const uint32_t childStyle = (style & ~(kWsPopup | kWsChild | kWsVisible)) | kWsChild;
  s->window = CreateWindow(kDisplayClass, "", childStyle, x, y, s->displayWidth, s->displayHeight, parent);
  if (s->window == kNoWindow) {
    if (error) *error = path + ": the display window cannot be made";
    return nullptr;
  }
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    s->palette[i] = {v, v, v, 0};
  }
  s->thread = std::this_thread::get_id();
  const PcmFormat format = s->decoder->SoundFormat();
  const std::vector<int16_t>& samples = s->decoder->Sound();
  if (!samples.empty() && IsMixable(format)) {
    s->soundSystem = std::make_unique<SoundSystem>();
    int32_t result = kAudioOk;
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    s->sound = s->soundSystem->CreateBuffer(format, bytes, &result);
    uint8_t *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (s->sound && s->sound->Lock(0, 0, &first, &firstBytes, &second, &secondBytes) == kAudioOk) {
      std::memcpy(first, samples.data(), std::min(firstBytes, bytes));
      s->sound->Unlock();
      s->soundRate = format.rate;
      s->soundBlock = format.BlockAlign();
    } else {
      s->sound.reset();
    }
  }
  {
    std::lock_guard<std::mutex> guard(devicesLock);
    s->id = nextId++;
    Devices()[s->id] = s.get();
  }
  SetWindowWord(s->window, 0, s->id);
  s->Render();
  return std::unique_ptr<VideoDevice>(new VideoDevice(std::move(s)));
}

VideoDevice::VideoDevice(std::unique_ptr<State> state) : s_(std::move(state)) {}

VideoDevice::~VideoDevice() {
  s_->Halt();
  s_->Post(kMciNotifyAborted);
  if (s_->full) DestroyWindow(s_->full);
  {
    std::lock_guard<std::mutex> guard(devicesLock);
    Devices().erase(s_->id);
  }
  DestroyWindow(s_->window);
  s_->sound.reset();
}

uint32_t VideoDevice::Id() const { return s_->id; }
Handle VideoDevice::Window() const { return s_->window; }
Handle VideoDevice::Parent() const { return s_->parent; }
int VideoDevice::SourceWidth() const { return s_->decoder->Width(); }
int VideoDevice::SourceHeight() const { return s_->decoder->Height(); }
int32_t VideoDevice::Length() const { return s_->decoder->FrameCount(); }
bool VideoDevice::Playing() const { return s_->playing; }
uint32_t VideoDevice::Speed() const { return s_->speed; }
int VideoDevice::DisplayWidth() const { return s_->displayWidth; }
int VideoDevice::DisplayHeight() const { return s_->displayHeight; }

int32_t VideoDevice::Position() {
  s_->Update();
  return s_->position;
}

bool VideoDevice::Play(int32_t from, int32_t to, Handle notify, bool fullScreen) {
  State& s = *s_;
  if (to < 0) to = s.Last();
  if (from < 0 || from > s.Last() || to > s.Last() || to < from) return false;
  s.Update();
  s.Post(kMciNotifySuperseded);
  s.from = from;
  s.to = to;
  s.notify = notify;
  s.notifyPending = notify != kNoWindow;
  if (fullScreen)
    s.EnterFullScreen();
  else
    s.LeaveFullScreen();
  s.Begin(from);
  return true;
}

bool VideoDevice::Pause() {
  State& s = *s_;
  s.Update();
  if (s.playing) {
    s.Halt();
    s.paused = true;
  }
  return true;
}

bool VideoDevice::Resume() {
  State& s = *s_;
  if (s.playing) return true;
  if (!s.paused) return false;
  s.Begin(s.position);
  return true;
}

bool VideoDevice::Seek(int32_t frame) {
  State& s = *s_;
  s.Halt();
  s.paused = false;
  s.Post(kMciNotifyAborted);
  s.LeaveFullScreen();
  s.Show(frame);
  return true;
}

bool VideoDevice::Step(int32_t frames) {
  State& s = *s_;
  s.Update();
  const int64_t to = int64_t{s.position} + frames;
  return Seek(static_cast<int32_t>(std::clamp<int64_t>(to, 0, s.Last())));
}

bool VideoDevice::SetSpeed(uint32_t speed) {
  State& s = *s_;
  s.Update();
  s.speed = speed;
  if (s.playing) {
    // From the frame shown now, on at the new speed.
    s.baseFrame = s.position;
    s.baseTime = TickCount();
    s.StopSound();
    s.StartSound();
    s.StartTimer();
  }
  return true;
}

bool VideoDevice::SetDisplaySize(int width, int height) {
  State& s = *s_;
  if (width < 1 || height < 1 || width > kMaxVideoSide * 4 || height > kMaxVideoSide * 4) return false;
  s.displayWidth = width;
  s.displayHeight = height;
  s.Render();
  return true;
}

void VideoDevice::SetPalette(const PaletteEntry* palette) {
  State& s = *s_;
  if (s.table && s.table->Matches(palette)) return;
  std::copy(palette, palette + 256, s.palette);
  s.table = std::make_unique<NearestColourTable>(s.palette);
  s.Render();
}

bool VideoDevice::Picture(std::vector<uint8_t>& pixels, int& width, int& height) const {
  if (!s_->shown) return false;
  if (s_->shownWidth != s_->displayWidth || s_->shownHeight != s_->displayHeight) {
    // A full-screen play shows the picture larger than the display: the
    // picture is the frame at the display's own size, and the one on show is
    // made at its size again (the decoder keeps one size at a time).
    const int fullWidth = s_->shownWidth, fullHeight = s_->shownHeight;
    const uint8_t* own = s_->decoder->Picture8(s_->displayWidth, s_->displayHeight, *s_->table);
    if (own) pixels.assign(own, own + static_cast<size_t>(s_->displayWidth) * static_cast<size_t>(s_->displayHeight));
    s_->shown = s_->decoder->Picture8(fullWidth, fullHeight, *s_->table);
    if (!s_->shown) s_->shownWidth = s_->shownHeight = 0;
    if (!own) return false;
    width = s_->displayWidth;
    height = s_->displayHeight;
    return true;
  }
  pixels.assign(s_->shown, s_->shown + static_cast<size_t>(s_->shownWidth) * s_->shownHeight);
  width = s_->shownWidth;
  height = s_->shownHeight;
  return true;
}

void VideoClockMoved() {
  std::vector<VideoDevice::State*> mine;
  {
    std::lock_guard<std::mutex> guard(devicesLock);
    for (auto& [id, s] : Devices())
      if (s->playing && s->thread == std::this_thread::get_id()) mine.push_back(s);
  }
  for (VideoDevice::State* s : mine) s->Update();
}

}  // namespace kavrel::platform
