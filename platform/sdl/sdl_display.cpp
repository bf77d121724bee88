// The SDL2 display backend: native windows, real input, the real clock.
#include "platform/sdl/sdl_display.h"

#include "platform/headless/input_delivery.h"
#include "platform/headless/png.h"
#include "platform/platform.h"
#include "platform/sdl/cursor_images.h"
#include "platform/sdl/changed_area.h"
#include "platform/sdl/display_connection.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/message_boxes.h"
#include "platform/menus.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

#include "platform/sdl/sdl_api.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAVREL_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_LSAN 1
#endif
#endif
#if KAVREL_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kavrel::platform::sdl {

namespace {

std::atomic<CursorImageHook> cursorHook{nullptr};

// The video and GL driver libraries SDL loads keep allocations of their own
// past being unloaded, which a leak checker then cannot name: not ours to
// free, so the calls that load them are left out of leak checking.
struct [[maybe_unused]] DriverAllocations {
#if KAVREL_LSAN
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#endif
};
std::mutex statsLock;
PresentStats stats;

class SdlDisplay;
SdlDisplay* running = nullptr;  // message-loop thread only

// One native window: the top-level window it shows, its renderer and
// texture, and the pixels the texture holds.
struct Native {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;      // shown size in screen pixels: the menu bar and the client area
  int bar = 0;                    // height of the menu bar above the client area
  int textureWidth = 0, textureHeight = 0;  // the part of it the renderer can hold, from the top left
  Point placed;                   // shown origin (the bar's top left) last given to or taken from the native window
  SDL_Point nativeAt{};           // desktop position last given to the native window
  SDL_Rect image{};               // where the texture is drawn, in the renderer's output pixels
  int zoom = 1;                   // output pixels per client pixel
  std::string title;
  bool fullscreen = false;        // the application's own full-screen mode
  bool toggled = false;           // full screen by Alt+Enter
  bool exposed = true;            // must be presented again even without new pixels
  std::vector<uint32_t> shown;    // what the texture holds
};

// A top-level window's picture as the window system composites it: its
// menu bar, if it has one, above its client area, and over both what an
// open popup menu covers of them.
struct Frame {
  Rect client;
  Rect shown;                    // the bar and the client area, client wide
  std::vector<uint32_t> pixels;  // shown size, 0x00RRGGBB
};

// X holds window positions in 16 bits: beyond this a position would wrap
// back into view, so far positions stop here, well off every screen.
constexpr int kFarthestNative = 30000;
// And sizes in 16 bits; renderers hold less.
constexpr int kLargestNative = 16384;

int FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.Empty() ? Rect{} : r;
}

SDL_SystemCursor SystemCursorOf(CursorId id) {
  switch (static_cast<CursorShape>(id)) {
    case CursorShape::kCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::kSizeNeSw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorShape::kSizeNs: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorShape::kSizeNwSe: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorShape::kSizeWe: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::kIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorShape::kSizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorShape::kWait: return SDL_SYSTEM_CURSOR_WAIT;
    default: return SDL_SYSTEM_CURSOR_ARROW;  // the arrow; SDL has no up arrow
  }
}

class SdlDisplay final : public WindowBackend, public ClockSource, public Display {
 public:
  explicit SdlDisplay(const DisplayOptions& options) : options_(options) {
    start_ = SDL_GetTicks64();
    wakeEvent_ = SDL_RegisterEvents(1);
    SDL_Rect bounds{0, 0, options.screenWidth, options.screenHeight};
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w < 1 || bounds.h < 1)
      bounds = SDL_Rect{0, 0, options.screenWidth, options.screenHeight};
    desktop_ = bounds;
    scale_ = options.scale;
    if (scale_ < 1) scale_ = std::max(1, std::min(bounds.w / std::max(1, options.screenWidth),
                                                  bounds.h / std::max(1, options.screenHeight)));
    scale_ = std::min(scale_, 16);
    screenWidth_ = std::max(1, bounds.w / scale_);
    screenHeight_ = std::max(1, bounds.h / scale_);
    SDL_DisplayMode mode;
    int refresh = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    frameInterval_ = std::max<uint64_t>(1, 1000 / static_cast<uint64_t>(refresh));
    SDL_StartTextInput();
    running = this;
    // Created cursors become colour cursors unless someone set a hook of their own.
    if (!cursorHook.load()) {
      cursorHook.store(ColorCursorFor);
      ownHook_ = true;
    }
    InstallWindowBackend(this);
    SetClockSource(this);
  }

  ~SdlDisplay() override {
    SetClockSource(nullptr);
    InstallWindowBackend(nullptr);
    running = nullptr;
    for (auto& [h, n] : natives_) Close(n);
    for (auto& [id, c] : cursors_) SDL_FreeCursor(c);
    if (ownHook_) {
      cursorHook.store(nullptr);
      ReleaseColorCursors();
    }
    DriverAllocations drivers;
    SDL_StopTextInput();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Display
  bool LoadInputFile(const std::string& path, std::string* error) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (error) *error = path + ": File not found";
      return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), {});
    headless::InputParseResult parsed = headless::ParseInputScript(text, path);
    if (!parsed.ok) {
      if (error) *error = parsed.error;
      return false;
    }
    // Times count from the start of the run, on the real clock.  Box
    // answers and dialog choices are no input: each waits for the first box
    // or dialog shown at or after its time.
    for (headless::InputItem& item : parsed.items) {
      auto& list = item.action == headless::InputAction::kAnswer   ? answers_
                   : item.action == headless::InputAction::kChoose ? choices_
                                                                   : pending_;
      auto at = std::upper_bound(list.begin(), list.end(), item.time,
                                 [](uint64_t t, const headless::InputItem& i) { return t < i.time; });
      list.insert(at, std::move(item));
    }
    return true;
  }

  bool WriteScreenshot(const std::string& path, std::string* error) const override;
  bool ReadScreen(ScreenImage& image, std::string* error) const;
  uint64_t Time() const override { return SDL_GetTicks64() - start_; }

  // WindowBackend
  uint64_t Now() override { return Time(); }

  void Pump() override {
    if (ended_) return;
    SDL_Event event;
    while (!ended_ && SDL_PollEvent(&event)) Handle(event);
    FlushKey();
    DeliverDue();
    CheckLimit();
    if (Now() >= nextPresent_) Present(false);
  }

  bool Wait(uint64_t deadline) override {
    if (ended_) return false;
    Present(false);
    uint64_t target = std::min(deadline, options_.timeLimit);
    if (!pending_.empty()) target = std::min(target, pending_.front().time);
    if (dirty_) target = std::min(target, nextPresent_);
    uint64_t now = Now();
    int timeout = -1;
    if (target != kNoDeadline) timeout = target <= now ? 0 : static_cast<int>(std::min<uint64_t>(target - now, 1000000));
    SDL_Event event;
    if (timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout)) Handle(event);
    CheckLimit();
    return !ended_;
  }

  void Wake() override {
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);  // safe from any thread
  }

  // The desktop's setting as SDL knows it, else SDL's own default.
  uint32_t DoubleClickTime() override {
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    long ms = hint ? std::strtol(hint, nullptr, 10) : 0;
    return ms > 0 && ms < 10000 ? static_cast<uint32_t>(ms) : 500;
  }

  int ScreenWidth() override { return screenWidth_; }
  int ScreenHeight() override { return screenHeight_; }

  bool HasCapability(Capability capability) override {
    switch (capability) {
      case Capability::kWindows:
      case Capability::kRealDisplay:
      case Capability::kScreenshots:
      case Capability::kScriptedInput: return true;
      default: return false;
    }
  }

  void WindowChanged(platform::Handle) override { dirty_ = true; }

  void CursorChanged(CursorId cursor) override {
    if (cursor == 0) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Cursor* shown = nullptr;
    if (cursor >= kFirstCreatedCursor) {
      if (CursorImageHook hook = cursorHook.load()) shown = hook(cursor);
      if (!shown) cursor = StandardCursor(CursorShape::kArrow);
    }
    if (!shown) {
      SDL_Cursor*& c = cursors_[cursor];
      if (!c) c = SDL_CreateSystemCursor(SystemCursorOf(cursor));
      shown = c;
    }
    if (shown) SDL_SetCursor(shown);
  }

  int BoxAnswer(const char* text, const char* caption, unsigned style) override {
    // A scripted answer that is due stands for the person.
    if (!answers_.empty() && answers_.front().time <= Now()) {
      int answer = answers_.front().answer;
      answers_.pop_front();
      return answer;
    }
    SDL_Window* parent = nullptr;
    auto it = natives_.find(GetActiveWindow());
    if (it != natives_.end()) parent = it->second.window;
    return ShowBox(parent, text, caption, style);
  }

  // A scripted choice that is due answers a file dialog, else the desktop's
  // own chooser does (platform/dialogs.h).
  bool DialogAnswer(const FileDialogRequest& request, std::string& answer, bool& cancel) override {
    if (!choices_.empty() && choices_.front().time <= Now()) {
      answer = choices_.front().text;
      cancel = choices_.front().cancel;
      choices_.pop_front();
      return true;
    }
    return DesktopDialogAnswer(request, answer, cancel);
  }

  // ClockSource
  uint64_t Milliseconds() override { return Time(); }
  void Sleep(uint32_t milliseconds) override { SDL_Delay(milliseconds); }

  void Present(bool now);

 private:
  void Handle(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void FlushKey(uint32_t character = 0);
  void DeliverDue();
  void CheckLimit() {
    if (!ended_ && Now() >= options_.timeLimit) End("time limit");
  }
  void End(const char* reason) { ended_ = true; }
  platform::Handle HandleOf(uint32_t windowId) const {
    for (const auto& [h, n] : natives_)
      if (n.window && SDL_GetWindowID(n.window) == windowId) return h;
    return 0;
  }
  // A point in a native window's coordinates as a screen point: through
  // the renderer's output pixels and the drawn image's integer zoom, so that
  // every output pixel of a client pixel maps back to it (the letterbox maps
  // outside the client area).
  Point ScreenOf(platform::Handle h, int x, int y) const {
    auto it = natives_.find(h);
    if (it == natives_.end()) return Point{x, y};
    const Native& n = it->second;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(n.window, &ww, &wh);
    if (SDL_GetRendererOutputSize(n.renderer, &ow, &oh) != 0 || ww < 1 || wh < 1) ow = ww, oh = wh;
    int64_t px = ww > 0 ? int64_t{x} * ow / ww : x, py = wh > 0 ? int64_t{y} * oh / wh : y;
    int64_t cx = FloorDiv(px - n.image.x, n.zoom), cy = FloorDiv(py - n.image.y, n.zoom);
    return Point{static_cast<int>(std::clamp<int64_t>(n.placed.x + cx, INT32_MIN, INT32_MAX)),
                 static_cast<int>(std::clamp<int64_t>(n.placed.y + cy, INT32_MIN, INT32_MAX))};
  }
  // Where a screen point lies on the desktop, kept where X can hold it.
  SDL_Point DesktopOf(Point screen) const {
    auto at = [&](int origin, int v) {
      return static_cast<int>(std::clamp<int64_t>(origin + int64_t{v} * scale_, -kFarthestNative, kFarthestNative));
    };
    return SDL_Point{at(desktop_.x, screen.x), at(desktop_.y, screen.y)};
  }
  int NativeLength(int clientLength) const {
    return static_cast<int>(std::clamp<int64_t>(int64_t{clientLength} * scale_, 1, kLargestNative));
  }
  void Layout(Native& n);
  bool Open(platform::Handle h, Native& n, const Frame& f);
  void Close(Native& n) {
    DriverAllocations drivers;
    if (n.texture) SDL_DestroyTexture(n.texture);
    if (n.renderer) SDL_DestroyRenderer(n.renderer);
    if (n.window) SDL_DestroyWindow(n.window);
    n = Native{};
  }
  void Fit(Native& n);
  void Show(Native& n);

  DisplayOptions options_;
  uint64_t start_ = 0;
  uint32_t wakeEvent_ = 0;
  SDL_Rect desktop_{};
  int scale_ = 1;
  int screenWidth_ = 640, screenHeight_ = 480;
  uint64_t frameInterval_ = 16;
  uint64_t nextPresent_ = 0;
  bool dirty_ = true;
  bool ended_ = false;
  std::deque<headless::InputItem> pending_, answers_, choices_;
  std::map<platform::Handle, Native> natives_;
  std::map<CursorId, SDL_Cursor*> cursors_;
  bool ownHook_ = false;  // the colour-cursor hook was set by this display
  // A key press waits for the text SDL reports right after it, so that the
  // key-down message carries its character as the classic model wants.
  uint32_t heldKey_ = 0;
  uint32_t heldCharacter_ = 0;
  bool holding_ = false;
};

void SdlDisplay::FlushKey(uint32_t character) {
  if (!holding_) return;
  holding_ = false;
  InputKey(heldKey_, true, character ? character : heldCharacter_);
}

void SdlDisplay::DeliverDue() {
  while (!ended_ && !pending_.empty() && pending_.front().time <= Now()) {
    headless::InputItem item = std::move(pending_.front());
    pending_.pop_front();
    if (headless::DeliverInput(item) == headless::Delivered::kEnd) End("scripted");
  }
}

void SdlDisplay::Handle(const SDL_Event& event) {
  if (event.type != SDL_TEXTINPUT) FlushKey();
  switch (event.type) {
    case SDL_QUIT: {
      // A signal or the session ending: the main window is asked to close.
      platform::Handle target = GetActiveWindow();
      if (!target && !natives_.empty()) target = natives_.begin()->first;
      if (target) PostMessage(target, kWmClose, 0, 0);
      else End("quit");
      break;
    }
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_MOUSEMOTION:
      if (platform::Handle h = HandleOf(event.motion.windowID)) InputMouseMove(ScreenOf(h, event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseButton button;
      if (event.button.button == SDL_BUTTON_LEFT) button = MouseButton::kLeft;
      else if (event.button.button == SDL_BUTTON_RIGHT) button = MouseButton::kRight;
      else if (event.button.button == SDL_BUTTON_MIDDLE) button = MouseButton::kMiddle;
      else break;
      // A double click arrives as a second press; the window system makes
      // it a double-click message for classes that ask (kCsDblClks) with
      // DoubleClickTime, and Kavrel's own windows do not ask.
      if (platform::Handle h = HandleOf(event.button.windowID))
        InputMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN, ScreenOf(h, event.button.x, event.button.y));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& key = event.key.keysym;
      bool down = event.type == SDL_KEYDOWN;
      if (down && key.sym == SDLK_RETURN && (key.mod & KMOD_ALT)) {
        auto it = natives_.find(GetActiveWindow());
        if (it != natives_.end() && !it->second.fullscreen) {
          it->second.toggled = !it->second.toggled;
          Show(it->second);
        }
        break;
      }
      uint32_t vk = VirtualKeyOf(key.sym, key.scancode);
      if (vk == 0) break;
      if (!down) {
        InputKey(vk, false, 0);
        break;
      }
      // Keys whose characters SDL's text input does not report: control
      // characters and Ctrl with a letter.
      uint32_t character = 0;
      bool control = (key.mod & KMOD_CTRL) != 0;
      if (control && vk >= 'A' && vk <= 'Z') character = vk - 'A' + 1;
      else if (vk == kVkReturn) character = '\r';
      else if (vk == kVkBack) character = 8;
      else if (vk == kVkTab) character = '\t';
      else if (vk == kVkEscape) character = 27;
      heldKey_ = vk;
      heldCharacter_ = character;
      holding_ = true;
      break;
    }
    case SDL_TEXTINPUT: {
      std::string text = Windows1252FromUtf8(event.text.text);
      size_t i = 0;
      if (holding_ && !text.empty()) FlushKey(static_cast<unsigned char>(text[i++]));
      FlushKey();
      // Text without a key of its own (composed characters, input methods).
      for (; i < text.size(); ++i) {
        InputKey(0, true, static_cast<unsigned char>(text[i]));
        InputKey(0, false, 0);
      }
      break;
    }
    default: break;  // the wake-up event and everything else only end the wait
  }
}

void SdlDisplay::HandleWindowEvent(const SDL_WindowEvent& event) {
  platform::Handle h = HandleOf(event.windowID);
  if (!h) return;
  Native& n = natives_[h];
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: PostMessage(h, kWmClose, 0, 0); break;
    case SDL_WINDOWEVENT_MOVED: {
      if (n.fullscreen || n.toggled) break;
      // Where we put it (a far position held back included) is no move of the user's.
      if (event.data1 == n.nativeAt.x && event.data2 == n.nativeAt.y) break;
      n.nativeAt = SDL_Point{event.data1, event.data2};
      Point at{FloorDiv(int64_t{event.data1} - desktop_.x, scale_), FloorDiv(int64_t{event.data2} - desktop_.y, scale_)};
      if (at == n.placed) break;
      n.placed = at;
      // The user moved it: the window follows, keeping its frame around the
      // bar and the client area.
      Rect window, client;
      if (!GetWindowRect(h, window) || !GetClientRect(h, client)) break;
      Point origin{0, 0};
      ClientToScreen(h, origin);
      origin.y -= n.bar;
      MoveWindow(h, window.left + at.x - origin.x, window.top + at.y - origin.y, window.Width(), window.Height(),
                 false);
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      n.exposed = true;
      dirty_ = true;
      break;
    default: break;
  }
}

bool SdlDisplay::Open(platform::Handle h, Native& n, const Frame& f) {
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
  if ((GetStyle(h) & kWsCaption) != kWsCaption) flags |= SDL_WINDOW_BORDERLESS;
  n.width = f.shown.Width();
  n.height = f.shown.Height();
  n.bar = f.client.top - f.shown.top;
  n.placed = Point{f.shown.left, f.shown.top};
  n.title = GetWindowText(h);
  DriverAllocations drivers;
  n.nativeAt = DesktopOf(n.placed);
  n.window = SDL_CreateWindow(n.title.c_str(), n.nativeAt.x, n.nativeAt.y, NativeLength(n.width),
                              NativeLength(n.height), flags);
  if (!n.window) {
    std::fprintf(stderr, "kavrel: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  n.renderer = SDL_CreateRenderer(n.window, -1, 0);
  if (!n.renderer) n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_SOFTWARE);
  if (!n.renderer) {
    std::fprintf(stderr, "kavrel: cannot draw into a window: %s\n", SDL_GetError());
    return false;
  }
  Fit(n);
  return true;
}

// (Re)makes the texture for the window's size: all of it, or the top-left
// part that the renderer can hold.
void SdlDisplay::Fit(Native& n) {
  if (n.texture) SDL_DestroyTexture(n.texture);
  int w = std::max(1, n.width), h = std::max(1, n.height);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(n.renderer, &info);
  n.textureWidth = info.max_texture_width > 0 ? std::min(w, info.max_texture_width) : w;
  n.textureHeight = info.max_texture_height > 0 ? std::min(h, info.max_texture_height) : h;
  n.texture = SDL_CreateTexture(n.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, n.textureWidth,
                                n.textureHeight);
  n.shown.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFFFFFFu);  // nothing matches: all is uploaded
  n.exposed = true;
  Layout(n);
}

// Places the image in the renderer's output: windowed at the top left at
// the run's scale, full screen at the largest integer zoom that fits,
// centred, the rest black.
void SdlDisplay::Layout(Native& n) {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(n.renderer, &ow, &oh) != 0) SDL_GetWindowSize(n.window, &ow, &oh);
  const int tw = std::max(1, n.textureWidth), th = std::max(1, n.textureHeight);
  if (n.fullscreen || n.toggled) {
    n.zoom = std::max(1, std::min(ow / tw, oh / th));
    n.image = SDL_Rect{(ow - tw * n.zoom) / 2, (oh - th * n.zoom) / 2, tw * n.zoom, th * n.zoom};
  } else {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(n.window, &ww, &wh);
    n.zoom = std::max(1, ww > 0 ? scale_ * ow / ww : scale_);  // output pixels of a high-density display
    n.image = SDL_Rect{0, 0, tw * n.zoom, th * n.zoom};
  }
}

// Applies the full-screen state and the windowed size.
void SdlDisplay::Show(Native& n) {
  bool full = n.fullscreen || n.toggled;
  bool isFull = (SDL_GetWindowFlags(n.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (full != isFull) {
    SDL_SetWindowFullscreen(n.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager nobody restores the windowed size and place.
    if (!full) {
      SDL_SetWindowSize(n.window, NativeLength(n.width), NativeLength(n.height));
      n.nativeAt = DesktopOf(n.placed);
      SDL_SetWindowPosition(n.window, n.nativeAt.x, n.nativeAt.y);
    }
  }
  n.exposed = true;
  dirty_ = true;
}

void SdlDisplay::Present(bool now) {
  if (!dirty_) return;
  uint64_t t = Now();
  if (!now && t < nextPresent_) return;
  DriverAllocations drivers;  // rendering reaches into the GL driver
  dirty_ = false;
  nextPresent_ = t + frameInterval_;

  // What the window system shows now, one picture per top-level window:
  // its menu bar where the headless frame has it, directly above the client
  // area, then the client area with its children composited in.
  std::map<platform::Handle, Frame> frames;
  std::map<platform::Handle, platform::Handle> topOf;
  const FrameMetrics m = Metrics();
  std::vector<uint32_t> bar;
  auto copy = [](Frame& f, const Rect& r, const uint32_t* src, size_t srcWidth, const Rect& clip) {
    Rect area = Intersect(Intersect(r, clip), f.shown);
    const size_t fw = static_cast<size_t>(f.shown.Width());
    for (int y = area.top; y < area.bottom; ++y) {
      const uint32_t* from = src + static_cast<size_t>(y - r.top) * srcWidth + static_cast<size_t>(area.left - r.left);
      uint32_t* to = f.pixels.data() + static_cast<size_t>(y - f.shown.top) * fw +
                     static_cast<size_t>(area.left - f.shown.left);
      std::memcpy(to, from, static_cast<size_t>(area.Width()) * sizeof(uint32_t));
    }
  };
  VisitVisibleWindows([&](const WindowView& v) {
    platform::Handle top = v.parent ? topOf[v.parent] : v.handle;
    topOf[v.handle] = top;
    if (!v.parent) {
      Frame& f = frames[v.handle];
      f.client = v.client;
      f.shown = v.client;
      Rect band;
      if (v.menu && !v.client.Empty()) {
        const int frame = (v.style & kWsThickFrame) ? m.sizingFrame : (v.style & kWsBorder) ? m.border : 0;
        const int bandTop = v.window.top + frame + ((v.style & kWsCaption) == kWsCaption ? m.caption : 0);
        band = Rect{v.window.left + frame, bandTop, v.window.right - frame, bandTop + m.menu};
        if (band.top < f.shown.top) f.shown.top = band.top;
      }
      f.pixels.assign(static_cast<size_t>(std::max(0, f.shown.Width())) * static_cast<size_t>(std::max(0, f.shown.Height())),
                      0);
      if (!band.Empty()) {
        // The band's colour where the bar's pixels do not reach.
        const Rect fill = Intersect(band, Rect{f.shown.left, f.shown.top, f.shown.right, f.client.top});
        for (int y = fill.top; y < fill.bottom; ++y)
          std::fill_n(f.pixels.data() + static_cast<size_t>(y - f.shown.top) * static_cast<size_t>(f.shown.Width()) +
                          static_cast<size_t>(fill.left - f.shown.left),
                      fill.Width(), 0xF0F0F0u);
        if (MenuBarPixels(v.handle, band.Width(), bar))
          copy(f, band, bar.data(), static_cast<size_t>(band.Width()), fill);
      }
    }
    auto it = frames.find(top);
    if (it == frames.end()) return;
    Frame& f = it->second;
    Rect area = Intersect(Intersect(v.clip, v.client), f.client);
    area = Intersect(area, Rect{v.client.left, v.client.top, v.client.left + v.width, v.client.top + v.height});
    copy(f, v.client, v.pixels, static_cast<size_t>(v.width), area);
  });
  // An open popup lies above every window: each native window shows what
  // it covers of it.
  Rect popup;
  if (OpenPopupPixels(popup, bar)) {
    for (auto& [h, f] : frames) copy(f, popup, bar.data(), static_cast<size_t>(popup.Width()), popup);
  }

  for (auto it = natives_.begin(); it != natives_.end();) {
    if (frames.count(it->first)) {
      ++it;
    } else {
      Close(it->second);
      it = natives_.erase(it);
    }
  }
  Rect screen{0, 0, screenWidth_, screenHeight_};
  for (auto& [h, f] : frames) {
    if (f.client.Empty()) continue;
    bool created = !natives_.count(h);
    Native& n = natives_[h];
    if (created && !Open(h, n, f)) {
      Close(n);
      natives_.erase(h);
      continue;
    }
    std::string title = GetWindowText(h);
    if (title != n.title) {
      n.title = title;
      SDL_SetWindowTitle(n.window, title.c_str());
    }
    bool full = f.client == screen;
    if (full != n.fullscreen || created) {
      n.fullscreen = full;
      Show(n);
    }
    n.bar = f.client.top - f.shown.top;
    if (f.shown.Width() != n.width || f.shown.Height() != n.height) {
      n.width = f.shown.Width();
      n.height = f.shown.Height();
      if (!n.fullscreen && !n.toggled) SDL_SetWindowSize(n.window, NativeLength(n.width), NativeLength(n.height));
      Fit(n);
    }
    Point at{f.shown.left, f.shown.top};
    if (at != n.placed && !n.fullscreen && !n.toggled) {
      n.placed = at;
      n.nativeAt = DesktopOf(at);
      SDL_SetWindowPosition(n.window, n.nativeAt.x, n.nativeAt.y);
    }
    Layout(n);
    // What the texture holds of the client area changed: that rectangle goes up.
    Rect changed = ChangedArea(n.shown.data(), f.pixels.data(), n.textureWidth, n.textureHeight,
                               static_cast<size_t>(n.width));
    if (!changed.Empty()) {
      const size_t offset = static_cast<size_t>(changed.top) * static_cast<size_t>(n.width) + static_cast<size_t>(changed.left);
      SDL_Rect r{changed.left, changed.top, changed.Width(), changed.Height()};
      SDL_UpdateTexture(n.texture, &r, f.pixels.data() + offset, n.width * static_cast<int>(sizeof(uint32_t)));
      for (int y = changed.top; y < changed.bottom; ++y) {
        size_t row = static_cast<size_t>(y) * static_cast<size_t>(n.width);
        std::memcpy(n.shown.data() + row + static_cast<size_t>(changed.left), f.pixels.data() + row + static_cast<size_t>(changed.left),
                    static_cast<size_t>(changed.Width()) * sizeof(uint32_t));
      }
      std::lock_guard<std::mutex> guard(statsLock);
      ++stats.uploads;
      stats.uploadedPixels += static_cast<uint64_t>(changed.Width()) * static_cast<uint64_t>(changed.Height());
    }
    if (changed.Empty() && !n.exposed) continue;
    n.exposed = false;
    SDL_SetRenderDrawColor(n.renderer, 0, 0, 0, 255);
    SDL_RenderClear(n.renderer);
    SDL_RenderCopy(n.renderer, n.texture, nullptr, &n.image);
    SDL_RenderPresent(n.renderer);
    std::lock_guard<std::mutex> guard(statsLock);
    ++stats.presents;
  }
}

bool SdlDisplay::WriteScreenshot(const std::string& path, std::string* error) const {
  ScreenImage image;
  if (!ReadScreen(image, error)) return false;
  return headless::WritePng(path, image.rgb.data(), image.width, image.height, static_cast<size_t>(image.width) * 3,
                            error);
}

bool SdlDisplay::ReadScreen(ScreenImage& image, std::string* error) const {
  // Read back from the renderers what the windows show, one screen pixel
  // from the middle of each scaled block, placed at the client areas.
  const int w = screenWidth_, h = screenHeight_;
  image.width = w;
  image.height = h;
  std::vector<uint8_t>& rgb = image.rgb;
  DriverAllocations drivers;
  rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
  for (const auto& [handle, n] : natives_) {
    if (!n.renderer || !n.texture) continue;
    SDL_SetRenderDrawColor(n.renderer, 0, 0, 0, 255);
    SDL_RenderClear(n.renderer);
    SDL_RenderCopy(n.renderer, n.texture, nullptr, &n.image);
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(n.renderer, &ow, &oh) != 0 || ow < 1 || oh < 1) continue;
    std::vector<uint32_t> back(static_cast<size_t>(ow) * static_cast<size_t>(oh));
    if (SDL_RenderReadPixels(n.renderer, nullptr, SDL_PIXELFORMAT_RGB888, back.data(), ow * 4) != 0) {
      if (error) *error = std::string("cannot read the window back: ") + SDL_GetError();
      return false;
    }
    // One output pixel from the middle of each client pixel's block.
    const int zoom = n.zoom;  // clang before 16 cannot capture a structured binding
    auto output = [zoom](int origin, int v) { return int64_t{origin} + int64_t{v} * zoom + zoom / 2; };
    for (int y = 0; y < n.textureHeight; ++y) {
      int64_t ty = int64_t{n.placed.y} + y, sy = output(n.image.y, y);
      if (ty < 0 || ty >= h || sy < 0 || sy >= oh) continue;
      for (int x = 0; x < n.textureWidth; ++x) {
        int64_t tx = int64_t{n.placed.x} + x, sx = output(n.image.x, x);
        if (tx < 0 || tx >= w || sx < 0 || sx >= ow) continue;
        uint32_t p = back[static_cast<size_t>(sy) * static_cast<size_t>(ow) + static_cast<size_t>(sx)];
        uint8_t* d = rgb.data() + (static_cast<size_t>(ty) * static_cast<size_t>(w) + static_cast<size_t>(tx)) * 3;
        d[0] = static_cast<uint8_t>(p >> 16);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
      }
    }
  }
  return true;
}

bool InitVideo() {
  if (!sdl_api::Load()) return false;
  DriverAllocations drivers;
  // Signals become SDL_QUIT, which asks the main window to close; the last
  // window closing is the scripts' business, not SDL's.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Before SDL opens the display, and again after in case its driver put a
  // handler of its own in.
  WatchConnection();
  bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  WatchConnection();
  return started;
}

}  // namespace

// The driver that Available() found showing windows: the run starts on it
// or not at all, so that a display gone in between is no display rather than
// SDL's next driver in line.
namespace {
std::string availableDriver;
}  // namespace

bool Available() {
  availableDriver.clear();
  // Without a display to open there is nothing to probe, and the probes of
  // SDL's drivers print their own complaints on standard error.  With X but
  // no Wayland compositor, the Wayland driver is not tried (SDL_VIDEODRIVER
  // in the environment still wins).
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  const bool hasWayland = wayland && *wayland, hasX11 = x11 && *x11;
  if (!hasWayland && !hasX11) return false;
  if (!sdl_api::Load()) return false;
  if (!hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (!InitVideo()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool real = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
              SDL_GetNumVideoDisplays() > 0;
  if (real) availableDriver = driver;
  DriverAllocations drivers;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options) {
  if (!sdl_api::Load()) {
    std::fprintf(stderr, "kavrel: %s\n", sdl_api::Problem().c_str());
    return nullptr;
  }
  if (!availableDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, availableDriver.c_str());
  if (!InitVideo()) {
    std::fprintf(stderr, "kavrel: SDL video cannot start: %s\n", SDL_GetError());
    return nullptr;
  }
  return std::make_unique<SdlDisplay>(options);
}

void SetCursorImageHook(CursorImageHook hook) { cursorHook.store(hook); }

PresentStats Stats() {
  std::lock_guard<std::mutex> guard(statsLock);
  return stats;
}

bool ReadScreen(ScreenImage& image, std::string* error) {
  if (!running) {
    if (error) *error = "no SDL display runs";
    return false;
  }
  return running->ReadScreen(image, error);
}

bool PresentNow() {
  if (!running) return false;
  running->Present(true);
  return true;
}

}  // namespace kavrel::platform::sdl
