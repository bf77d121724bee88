// The window system's bookkeeping shared by every backend: windows and their
// words, classes, per-thread queues, timers, focus, activation, capture,
// update areas, backing stores and cursors.
//
// One mutex guards all of it.  Window procedures and backend notices are
// always called with the mutex released, since a procedure runs the whole
// interpreter and may call back into any function here, and other threads
// must still be able to post meanwhile.
#include "platform/window_system.h"
#include "platform/window_backend.h"
#include "platform/menu_input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kavrel::platform {

namespace {

using Keys = std::bitset<256>;

struct WindowRec {
  Handle handle = 0;
  std::string className;
  WindowProc proc = nullptr;
  uint32_t background = 0;
  uint32_t classCursor = 0;
  int extra = 0;
  std::array<uint32_t, kMaxWindowExtra / 4> words{};
  std::string caption;
  uint32_t style = 0;
  Handle parent = 0;
  Rect rect;         // window rectangle, parent client coordinates (screen for top-level)
  Rect restoreRect;  // before maximising
  bool visible = false, minimized = false, maximized = false, menu = false;
  Rect update;
  bool updateErase = false;
  bool painting = false;
  Rect paintClip;
  std::vector<uint32_t> store;
  int storeWidth = 0, storeHeight = 0;
  std::thread::id thread;
};

struct Queued {
  Message msg;
  Keys keys;
  bool input = false;
};

struct Queue {
  std::deque<Queued> items;
  bool quit = false;
  int quitCode = 0;
  Keys keys;  // GetKeyState: as of the last input message taken
};

struct Timer {
  Handle window;
  uint32_t id;
  uint32_t interval;
  uint64_t due;
  std::thread::id thread;
};

struct CursorData {
  int width, height, hotX, hotY;
  std::vector<uint8_t> andMask, xorMask;
};

struct State {
  WindowBackend* backend = nullptr;
  std::map<std::string, WindowClass> classes;  // by lower-case name
  std::map<Handle, WindowRec> windows;         // handle order is creation order
  std::vector<Handle> zOrder;                  // top-level windows, bottom first
  std::map<std::thread::id, Queue> queues;
  std::vector<Timer> timers;
  Handle nextHandle = 0x10;
  uint32_t nextThreadTimer = 0x7F00;
  Handle focus = 0, active = 0, capture = 0;
  CursorId cursor = StandardCursor(CursorShape::kArrow);
  std::map<CursorId, CursorData> cursors;
  CursorId nextCursor = kFirstCreatedCursor;
  Point mouse;
  Keys inputKeys;  // state the next input message carries
  // The press a next one may complete into a double click (window 0: none).
  struct Press {
    Handle window = 0;
    uint32_t message = 0;
    uint64_t time = 0;
    Point at;
  } lastPress;
};

std::mutex lock;
State& S() {
  static State state;
  return state;
}

constexpr FrameMetrics kMetrics{1, 4, 18, 19};

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.Empty()) return Rect{};
  return r;
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect Offset(Rect r, int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Thickness of the frame and height of the bands above the client area.
struct Insets {
  int frame, top;
};
Insets InsetsOf(uint32_t style, bool menu) {
  int frame = (style & kWsThickFrame) ? kMetrics.sizingFrame : (style & kWsBorder) ? kMetrics.border : 0;
  int top = frame + ((style & kWsCaption) == kWsCaption ? kMetrics.caption : 0) + (menu ? kMetrics.menu : 0);
  return Insets{frame, top};
}

WindowRec* Find(Handle h) {
  auto it = S().windows.find(h);
  return it == S().windows.end() ? nullptr : &it->second;
}

// Client rectangle relative to the window rectangle's top-left corner.
Rect ClientInWindow(const WindowRec& w) {
  if (w.minimized) return Rect{};
  Insets in = InsetsOf(w.style, w.menu);
  Rect r{in.frame, in.top, w.rect.Width() - in.frame, w.rect.Height() - in.frame};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

Point ClientOriginOnScreen(const WindowRec& w);

Point WindowOriginOnScreen(const WindowRec& w) {
  Point p{w.rect.left, w.rect.top};
  if (w.parent) {
    if (const WindowRec* parent = Find(w.parent)) {
      Point o = ClientOriginOnScreen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

Point ClientOriginOnScreen(const WindowRec& w) {
  Point p = WindowOriginOnScreen(w);
  Rect c = ClientInWindow(w);
  return Point{p.x + c.left, p.y + c.top};
}

Rect ClientSize(const WindowRec& w) {
  Rect c = ClientInWindow(w);
  return Rect{0, 0, c.Width(), c.Height()};
}

bool Visible(const WindowRec& w) {
  const WindowRec* p = &w;
  while (p) {
    if (!p->visible) return false;
    p = p->parent ? Find(p->parent) : nullptr;
  }
  return true;
}

Handle TopLevel(Handle h) {
  WindowRec* w = Find(h);
  while (w && w->parent) {
    WindowRec* p = Find(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : 0;
}

bool Descends(Handle h, Handle ancestor) {
  for (WindowRec* w = Find(h); w; w = w->parent ? Find(w->parent) : nullptr)
    if (w->handle == ancestor) return true;
  return false;
}

// Keeps the backing store at the client size; the old pixels stay at the top left.
void ResizeStore(WindowRec& w) {
  Rect c = ClientInWindow(w);
  if (w.minimized) return;
  int nw = c.Width(), nh = c.Height();
  if (nw == w.storeWidth && nh == w.storeHeight) return;
  std::vector<uint32_t> store(static_cast<size_t>(nw) * static_cast<size_t>(nh), 0);
  for (int y = 0; y < std::min(nh, w.storeHeight); ++y)
    std::copy_n(w.store.begin() + static_cast<ptrdiff_t>(y) * w.storeWidth, std::min(nw, w.storeWidth),
                store.begin() + static_cast<ptrdiff_t>(y) * nw);
  w.store = std::move(store);
  w.storeWidth = nw;
  w.storeHeight = nh;
}

void Raise(Handle top) {
  auto& z = S().zOrder;
  auto it = std::find(z.begin(), z.end(), top);
  if (it == z.end()) return;
  z.erase(it);
  z.push_back(top);
}

Queue& QueueOf(std::thread::id thread) { return S().queues[thread]; }

void PostLocked(Handle window, std::thread::id thread, uint32_t message, uintptr_t wParam, intptr_t lParam,
                bool input, uint32_t character = 0) {
  Queued q;
  q.msg.window = window;
  q.msg.message = message;
  q.msg.wParam = wParam;
  q.msg.lParam = lParam;
  q.msg.time = S().backend ? static_cast<uint32_t>(S().backend->Now()) : 0;
  q.msg.point = S().mouse;
  q.msg.character = character;
  q.keys = S().inputKeys;
  q.input = input;
  QueueOf(thread).items.push_back(q);
}

bool InRange(uint32_t message, uint32_t first, uint32_t last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

intptr_t CallProc(Handle h, uint32_t message, uintptr_t wParam, intptr_t lParam, bool sent) {
  WindowProc proc = nullptr;
  WindowBackend* backend = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(h);
    if (!w) return 0;
    proc = w->proc;
    backend = S().backend;
  }
  if (backend) {
    Message m;
    m.window = h;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    backend->Delivering(m, sent);
  }
  return proc ? proc(h, message, wParam, lParam) : 0;
}

void NotifyChanged(Handle h) {
  WindowBackend* backend;
  {
    std::lock_guard<std::mutex> guard(lock);
    backend = S().backend;
  }
  if (backend && h) backend->WindowChanged(h);
}

enum class Fetch { kMessage, kQuit, kNone, kInvalid };

Fetch Take(Message& msg, Handle window, uint32_t first, uint32_t last, bool remove, bool wait) {
  for (;;) {
    WindowBackend* backend;
    {
      std::lock_guard<std::mutex> guard(lock);
      backend = S().backend;
    }
    if (!backend) {
      if (!wait) return Fetch::kNone;
      msg = Message{};
      msg.message = kWmQuit;
      return Fetch::kQuit;
    }
    backend->Pump();
    uint64_t nextDue = kNoDeadline;
    Handle timerWindow = 0;
    uint32_t timerId = 0;
    bool timerTaken = false, timerFound = false;
    {
      std::lock_guard<std::mutex> guard(lock);
      auto thread = std::this_thread::get_id();
      if (window) {
        WindowRec* w = Find(window);
        if (!w || w->thread != thread) return Fetch::kInvalid;
      }
      Queue& q = QueueOf(thread);
      for (auto it = q.items.begin(); it != q.items.end(); ++it) {
        if (window && it->msg.window != window) continue;
        if (!InRange(it->msg.message, first, last)) continue;
        msg = it->msg;
        if (remove) {
          if (it->input) q.keys = it->keys;
          q.items.erase(it);
        }
        return msg.message == kWmQuit ? Fetch::kQuit : Fetch::kMessage;
      }
      if (q.quit && InRange(kWmQuit, first, last)) {
        msg = Message{};
        msg.message = kWmQuit;
        msg.wParam = static_cast<uintptr_t>(static_cast<intptr_t>(q.quitCode));
        msg.time = static_cast<uint32_t>(backend->Now());
        if (remove) q.quit = false;
        return Fetch::kQuit;
      }
      if (InRange(kWmPaint, first, last)) {
        for (auto& [h, w] : S().windows) {
          if (w.thread != thread || (window && h != window)) continue;
          if (w.update.Empty() || !Visible(w)) continue;
          msg = Message{};
          msg.window = h;
          msg.message = kWmPaint;
          msg.time = static_cast<uint32_t>(backend->Now());
          msg.point = S().mouse;
          return Fetch::kMessage;
        }
      }
      uint64_t now = backend->Now();
      Timer* best = nullptr;
      for (Timer& t : S().timers) {
        if (t.thread != thread || (window && t.window != window)) continue;
        if (t.due <= now && InRange(kWmTimer, first, last) && (!best || t.due < best->due)) best = &t;
        // Due timers the filter leaves out set no deadline: waiting for them would not end.
        if (t.due > now) nextDue = std::min(nextDue, t.due);
      }
      if (best) {
        timerFound = true;
        msg = Message{};
        msg.window = best->window;
        msg.message = kWmTimer;
        msg.wParam = best->id;
        msg.time = static_cast<uint32_t>(now);
        msg.point = S().mouse;
        if (remove) {
          uint64_t periods = (now - best->due) / best->interval + 1;
          best->due += periods * best->interval;
          timerWindow = best->window;
          timerId = best->id;
          timerTaken = true;
        }
      }
    }
    if (timerTaken) backend->TimerTaken(timerWindow, timerId);
    if (timerFound) return Fetch::kMessage;
    if (!wait) return Fetch::kNone;
    if (!backend->Wait(nextDue)) {
      msg = Message{};
      msg.message = kWmQuit;
      msg.time = static_cast<uint32_t>(backend->Now());
      return Fetch::kQuit;
    }
  }
}

void ActivateInternal(Handle top, unsigned state);

void SetFocusInternal(Handle h) {
  Handle old;
  {
    std::lock_guard<std::mutex> guard(lock);
    old = S().focus;
    if (old == h) return;
    S().focus = h;
  }
  if (old) CallProc(old, kWmKillFocus, h, 0, true);
  if (h) CallProc(h, kWmSetFocus, old, 0, true);
}

void ActivateInternal(Handle top, unsigned state) {
  Handle old;
  bool minimized = false;
  bool dropFocus = false;
  {
    std::lock_guard<std::mutex> guard(lock);
    old = S().active;
    if (old == top) return;
    S().active = top;
    if (top) {
      Raise(top);
      if (WindowRec* w = Find(top)) minimized = w->minimized;
    }
    dropFocus = S().focus && !(top && Descends(S().focus, top));
  }
  if (old) CallProc(old, kWmActivate, MakeWParam(kWaInactive, 0), static_cast<intptr_t>(top), true);
  if (dropFocus) SetFocusInternal(0);
  if (!old && top) CallProc(top, kWmActivateApp, 1, 0, true);
  if (old && !top) CallProc(old, kWmActivateApp, 0, 0, true);
  if (top) CallProc(top, kWmActivate, MakeWParam(state, minimized ? 1 : 0), static_cast<intptr_t>(old), true);
  if (old) NotifyChanged(old);
  if (top) NotifyChanged(top);
}

// The topmost visible top-level window other than except, or 0.
Handle NextActive(Handle except) {
  std::lock_guard<std::mutex> guard(lock);
  for (auto it = S().zOrder.rbegin(); it != S().zOrder.rend(); ++it) {
    WindowRec* w = Find(*it);
    if (w && *it != except && w->visible && !w->minimized) return *it;
  }
  return 0;
}

Handle DeepestAt(Handle h, Point screen) {
  WindowRec* w = Find(h);
  if (!w || !w->visible || w->minimized) return 0;
  Point o = WindowOriginOnScreen(*w);
  Rect wr = Offset(Rect{0, 0, w->rect.Width(), w->rect.Height()}, o.x, o.y);
  if (!wr.Contains(screen)) return 0;
  Point c = ClientOriginOnScreen(*w);
  Rect cr = Offset(ClientSize(*w), c.x, c.y);
  if (cr.Contains(screen)) {
    // Children: later ones lie above earlier ones.
    Handle found = 0;
    for (auto& [ch, child] : S().windows)
      if (child.parent == h)
        if (Handle d = DeepestAt(ch, screen)) found = d;
    if (found) return found;
  }
  return h;
}

Handle WindowAtLocked(Point screen) {
  for (auto it = S().zOrder.rbegin(); it != S().zOrder.rend(); ++it)
    if (Handle h = DeepestAt(*it, screen)) return h;
  return 0;
}

uintptr_t MouseKeyFlags(const Keys& k) {
  uintptr_t f = 0;
  if (k[kVkLButton]) f |= kMkLButton;
  if (k[kVkRButton]) f |= kMkRButton;
  if (k[kVkMButton]) f |= kMkMButton;
  if (k[kVkShift]) f |= kMkShift;
  if (k[kVkControl]) f |= kMkControl;
  return f;
}

// Queues a mouse message for the capture window or the window under the point.
// A press on a window of a kCsDblClks class that follows a press of the
// same button on the same window soon enough and near enough is a double
// click (the ...DBLCLK message is the ...DOWN one plus 2).
uint32_t PressOrDoubleClickLocked(const WindowRec& w, uint32_t message, Point screen) {
  auto cls = S().classes.find(w.className);
  if (cls == S().classes.end() || !(cls->second.style & kCsDblClks)) return message;
  const uint64_t now = S().backend ? S().backend->Now() : 0;
  const uint32_t interval = S().backend ? S().backend->DoubleClickTime() : 500;
  State::Press& last = S().lastPress;
  const bool near = std::abs(int64_t{screen.x} - last.at.x) <= kDoubleClickSize / 2 &&
                    std::abs(int64_t{screen.y} - last.at.y) <= kDoubleClickSize / 2;
  if (last.window == w.handle && last.message == message && now - last.time <= interval && near) {
    last = State::Press{};
    return message + 2;
  }
  last = State::Press{w.handle, message, now, screen};
  return message;
}

void PostMouseLocked(uint32_t message, Point screen) {
  Handle target = S().capture;
  if (!target) {
    target = WindowAtLocked(screen);
    if (WindowRec* w = Find(target)) {
      Point c = ClientOriginOnScreen(*w);
      if (!Offset(ClientSize(*w), c.x, c.y).Contains(screen)) target = 0;  // frame or caption
    }
  }
  WindowRec* w = Find(target);
  if (!w) return;
  if (message == kWmLButtonDown || message == kWmRButtonDown || message == kWmMButtonDown)
    message = PressOrDoubleClickLocked(*w, message, screen);
  Point c = ClientOriginOnScreen(*w);
  PostLocked(target, w->thread, message, MouseKeyFlags(S().inputKeys), MakeLParam(screen.x - c.x, screen.y - c.y),
             true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

std::string MessageName(uint32_t message) {
  static const std::map<uint32_t, const char*> names = {
      {kWmNull, "WM_NULL"}, {kWmCreate, "WM_CREATE"}, {kWmDestroy, "WM_DESTROY"}, {kWmMove, "WM_MOVE"},
      {kWmSize, "WM_SIZE"}, {kWmActivate, "WM_ACTIVATE"}, {kWmSetFocus, "WM_SETFOCUS"},
      {kWmKillFocus, "WM_KILLFOCUS"}, {kWmPaint, "WM_PAINT"}, {kWmClose, "WM_CLOSE"}, {kWmQuit, "WM_QUIT"},
      {kWmEraseBkgnd, "WM_ERASEBKGND"}, {kWmShowWindow, "WM_SHOWWINDOW"}, {kWmActivateApp, "WM_ACTIVATEAPP"},
      {kWmSetCursor, "WM_SETCURSOR"}, {kWmGetMinMaxInfo, "WM_GETMINMAXINFO"}, {kWmKeyDown, "WM_KEYDOWN"},
      {kWmKeyUp, "WM_KEYUP"}, {kWmChar, "WM_CHAR"}, {kWmCommand, "WM_COMMAND"}, {kWmTimer, "WM_TIMER"},
      {kWmMouseMove, "WM_MOUSEMOVE"}, {kWmLButtonDown, "WM_LBUTTONDOWN"}, {kWmLButtonUp, "WM_LBUTTONUP"},
      {kWmLButtonDblClk, "WM_LBUTTONDBLCLK"}, {kWmRButtonDown, "WM_RBUTTONDOWN"}, {kWmRButtonUp, "WM_RBUTTONUP"},
      {kWmRButtonDblClk, "WM_RBUTTONDBLCLK"}, {kWmMButtonDown, "WM_MBUTTONDOWN"}, {kWmMButtonUp, "WM_MBUTTONUP"},
      {kWmMButtonDblClk, "WM_MBUTTONDBLCLK"}, {kWmCaptureChanged, "WM_CAPTURECHANGED"},
      {kWmQueryNewPalette, "WM_QUERYNEWPALETTE"}, {kWmPaletteChanged, "WM_PALETTECHANGED"},
      {kMmMciNotify, "MM_MCINOTIFY"}, {kKavrelMsgAni, "KAVRELMSG_ANI"}, {kKavrelMsgVideo, "KAVRELMSG_VIDEO"},
      {kKavrelMsgPost, "KAVRELMSG_POST"}, {kKavrelMsgWaveEnd, "KAVRELMSG_WAVEEND"},
  };
  auto it = names.find(message);
  if (it != names.end()) return it->second;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", message);
  return buf;
}

// ---------------------------------------------------------------------------
// Backend
// ---------------------------------------------------------------------------

void InstallWindowBackend(WindowBackend* backend) {
  {
    std::lock_guard<std::mutex> guard(lock);
    S() = State{};
    S().backend = backend;
  }
  ResetMenus();
}

WindowBackend* ActiveWindowBackend() {
  std::lock_guard<std::mutex> guard(lock);
  return S().backend;
}

bool HasCapability(Capability capability) {
  WindowBackend* backend = ActiveWindowBackend();
  if (!backend) return false;
  if (capability == Capability::kWindows) return true;
  return backend->HasCapability(capability);
}

int ScreenWidth() {
  WindowBackend* backend = ActiveWindowBackend();
  return backend ? backend->ScreenWidth() : 640;
}

int ScreenHeight() {
  WindowBackend* backend = ActiveWindowBackend();
  return backend ? backend->ScreenHeight() : 480;
}

FrameMetrics Metrics() { return kMetrics; }

// ---------------------------------------------------------------------------
// Classes and windows
// ---------------------------------------------------------------------------

bool RegisterClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || !windowClass.procedure) return false;
  if (windowClass.windowExtra < 0 || windowClass.windowExtra > kMaxWindowExtra || windowClass.windowExtra % 4)
    return false;
  std::lock_guard<std::mutex> guard(lock);
  return S().classes.emplace(Lower(windowClass.name), windowClass).second;
}

bool UnregisterClass(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock);
  std::string key = Lower(name);
  if (!S().classes.count(key)) return false;
  for (auto& [h, w] : S().windows)
    if (w.className == key) return false;
  S().classes.erase(key);
  return true;
}

Handle CreateWindow(const std::string& className, const std::string& caption, uint32_t style, int x, int y,
                    int width, int height, Handle parent) {
  Handle h;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!S().backend || width < 0 || height < 0) return 0;
    auto cls = S().classes.find(Lower(className));
    if (cls == S().classes.end()) return 0;
    if ((style & kWsChild) && !Find(parent)) return 0;
    if (!(style & kWsChild) && parent) parent = 0;  // an owner, not a parent: not modelled
    h = S().nextHandle;
    S().nextHandle += 4;
    WindowRec& w = S().windows[h];
    w.handle = h;
    w.className = cls->first;
    w.proc = cls->second.procedure;
    w.background = cls->second.background;
    w.classCursor = cls->second.cursor;
    w.extra = cls->second.windowExtra;
    w.caption = caption;
    w.style = style & ~kWsVisible;
    w.parent = parent;
    w.rect = Rect{x, y, x + width, y + height};
    w.thread = std::this_thread::get_id();
    ResizeStore(w);
    if (!parent) S().zOrder.push_back(h);
  }
  if (CallProc(h, kWmCreate, 0, 0, true) == -1) {
    DestroyWindow(h);
    return 0;
  }
  Rect client;
  GetClientRect(h, client);
  CallProc(h, kWmSize, kSizeRestored, MakeLParam(client.Width(), client.Height()), true);
  Point origin;
  ClientToScreen(h, origin);
  CallProc(h, kWmMove, 0, MakeLParam(origin.x, origin.y), true);
  if (style & kWsVisible) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (WindowRec* w = Find(h)) w->style |= kWsVisible;
    }
    ShowWindow(h, (style & kWsChild) ? kSwShowNoActivate : kSwShow);
  }
  return IsWindow(h) ? h : 0;
}

bool DestroyWindow(Handle window) {
  std::vector<Handle> doomed;  // the window, then its descendants, parents first
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w || w->thread != std::this_thread::get_id()) return false;
    doomed.push_back(window);
    for (size_t i = 0; i < doomed.size(); ++i)
      for (auto& [h, rec] : S().windows)
        if (rec.parent == doomed[i]) doomed.push_back(h);
  }
  bool wasActive = false;
  {
    std::lock_guard<std::mutex> guard(lock);
    wasActive = S().active == window;
  }
  if (wasActive) ActivateInternal(NextActive(window), kWaActive);
  bool focusInside = false;
  {
    std::lock_guard<std::mutex> guard(lock);
    focusInside = S().focus && Descends(S().focus, window);
  }
  if (focusInside) SetFocusInternal(0);
  for (Handle h : doomed) CallProc(h, kWmDestroy, 0, 0, true);
  {
    std::lock_guard<std::mutex> guard(lock);
    for (Handle h : doomed) {
      S().windows.erase(h);
      std::erase(S().zOrder, h);
      std::erase_if(S().timers, [h](const Timer& t) { return t.window == h; });
      for (auto& [thread, q] : S().queues) std::erase_if(q.items, [h](const Queued& m) { return m.msg.window == h; });
      if (S().capture == h) S().capture = 0;
      if (S().focus == h) S().focus = 0;
      if (S().active == h) S().active = 0;
    }
  }
  for (Handle h : doomed) ForgetMenusOf(h);
  NotifyChanged(window);
  return true;
}

bool IsWindow(Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  return Find(window) != nullptr;
}

Handle GetParent(Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  return w ? w->parent : 0;
}

bool IsChild(Handle parent, Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  return parent && window != parent && Find(parent) && Descends(window, parent);
}

uint32_t GetStyle(Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  return w ? w->style : 0;
}

bool SetWindowStyle(Handle window, uint32_t style) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w) return false;
  // Only the flags that change no bookkeeping may be set this way.
  constexpr uint32_t kFixed = kWsChild | kWsPopup | kWsVisible | kWsMinimize | kWsMaximize;
  w->style = (w->style & kFixed) | (style & ~kFixed);
  return true;
}

std::string GetClassName(Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w) return {};
  auto it = S().classes.find(w->className);
  return it == S().classes.end() ? w->className : it->second.name;
}

uint32_t GetWindowWord(Handle window, int offset) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w || offset < 0 || offset % 4 || offset + 4 > w->extra) return 0;
  return w->words[static_cast<size_t>(offset / 4)];
}

uint32_t SetWindowWord(Handle window, int offset, uint32_t value) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w || offset < 0 || offset % 4 || offset + 4 > w->extra) return 0;
  uint32_t old = w->words[static_cast<size_t>(offset / 4)];
  w->words[static_cast<size_t>(offset / 4)] = value;
  return old;
}

bool SetWindowText(Handle window, const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w) return false;
    w->caption = text;
  }
  NotifyChanged(window);
  return true;
}

std::string GetWindowText(Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  return w ? w->caption : std::string();
}

bool ShowWindow(Handle window, int command) {
  bool wasVisible, top, activate = false, sizeChanged = false, showChanged = false, hideActive = false;
  uintptr_t sizeKind = kSizeRestored;
  Rect client;
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w) return false;
    wasVisible = w->visible;
    top = w->parent == 0;
    bool wasMin = w->minimized, wasMax = w->maximized;
    if (command == kSwHide) {
      w->visible = false;
      w->style &= ~kWsVisible;
      showChanged = wasVisible;
      hideActive = S().active == window || (S().focus && Descends(S().focus, window));
    } else {
      w->visible = true;
      w->style |= kWsVisible;
      showChanged = !wasVisible;
      switch (command) {
        case kSwShowMinimized:
        case kSwMinimize:
          w->minimized = true;
          sizeKind = kSizeMinimized;
          break;
        case kSwShowMaximized:
          if (!w->maximized) w->restoreRect = w->rect;
          w->minimized = false;
          w->maximized = true;
          w->rect = Rect{0, 0, S().backend->ScreenWidth(), S().backend->ScreenHeight()};
          sizeKind = kSizeMaximized;
          break;
        case kSwRestore:
        case kSwShowNormal:
          if (w->maximized) w->rect = w->restoreRect;
          w->minimized = w->maximized = false;
          break;
        default:
          break;
      }
      activate = top && command != kSwShowNoActivate && command != kSwShowMinimized && command != kSwMinimize;
      ResizeStore(*w);
      sizeChanged = wasMin != w->minimized || wasMax != w->maximized;
      if (!w->minimized) {
        w->update = ClientSize(*w);
        w->updateErase = true;
      }
    }
    client = ClientSize(*w);
  }
  if (showChanged) CallProc(window, kWmShowWindow, command == kSwHide ? 0 : 1, 0, true);
  if (sizeChanged) CallProc(window, kWmSize, sizeKind, MakeLParam(client.Width(), client.Height()), true);
  if (hideActive) {
    bool isActive;
    {
      std::lock_guard<std::mutex> guard(lock);
      isActive = S().active == window;
    }
    if (isActive) ActivateInternal(NextActive(window), kWaActive);
    else SetFocusInternal(0);
  }
  if (activate) ActivateInternal(window, kWaActive);
  NotifyChanged(window);
  return wasVisible;
}

bool IsWindowVisible(Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  return w && Visible(*w);
}

bool IsIconic(Handle window) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  return w && w->minimized;
}

bool MoveWindow(Handle window, int x, int y, int width, int height, bool repaint) {
  bool moved, sized;
  Rect client;
  Point origin;
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w || width < 0 || height < 0) return false;
    // Positions come from scripts and can be anything: keep the far edges
    // representable by moving the window back as far as needed.
    x = static_cast<int>(std::min<int64_t>(x, int64_t{INT32_MAX} - width));
    y = static_cast<int>(std::min<int64_t>(y, int64_t{INT32_MAX} - height));
    Rect r{x, y, x + width, y + height};
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = r.Width() != w->rect.Width() || r.Height() != w->rect.Height();
    w->rect = r;
    w->maximized = false;
    ResizeStore(*w);
    if (repaint) {
      w->update = ClientSize(*w);
      w->updateErase = true;
    } else {
      w->update = Intersect(w->update, ClientSize(*w));
    }
    client = ClientSize(*w);
    origin = w->parent ? Point{r.left + ClientInWindow(*w).left, r.top + ClientInWindow(*w).top} : ClientOriginOnScreen(*w);
  }
  if (moved) CallProc(window, kWmMove, 0, MakeLParam(origin.x, origin.y), true);
  if (sized) CallProc(window, kWmSize, kSizeRestored, MakeLParam(client.Width(), client.Height()), true);
  NotifyChanged(window);
  return true;
}

bool BringWindowToTop(Handle window) {
  {
    std::lock_guard<std::mutex> guard(lock);
    Handle top = TopLevel(window);
    if (!top) return false;
    Raise(top);
  }
  NotifyChanged(window);
  return true;
}

bool GetWindowRect(Handle window, Rect& rect) {
  std::lock_guard<std::mutex> guard(lock);
  rect = Rect{};
  WindowRec* w = Find(window);
  if (!w) return false;
  Point o = WindowOriginOnScreen(*w);
  rect = Rect{o.x, o.y, o.x + w->rect.Width(), o.y + w->rect.Height()};
  return true;
}

bool GetClientRect(Handle window, Rect& rect) {
  std::lock_guard<std::mutex> guard(lock);
  rect = Rect{};
  WindowRec* w = Find(window);
  if (!w) return false;
  rect = ClientSize(*w);
  return true;
}

Rect AdjustWindowRect(Rect client, uint32_t style, bool menu) {
  Insets in = InsetsOf(style, menu);
  return Rect{client.left - in.frame, client.top - in.top, client.right + in.frame, client.bottom + in.frame};
}

bool SetMenuBarShown(Handle window, bool shown) {
  Rect client;
  bool changed;
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w) return false;
    changed = w->menu != shown;
    w->menu = shown;
    ResizeStore(*w);
    w->update = Intersect(w->update, ClientSize(*w));
    client = ClientSize(*w);
  }
  if (changed) CallProc(window, kWmSize, kSizeRestored, MakeLParam(client.Width(), client.Height()), true);
  NotifyChanged(window);
  return true;
}

bool ClientToScreen(Handle window, Point& point) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w) return false;
  Point o = ClientOriginOnScreen(*w);
  point.x += o.x;
  point.y += o.y;
  return true;
}

bool ScreenToClient(Handle window, Point& point) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w) return false;
  Point o = ClientOriginOnScreen(*w);
  point.x -= o.x;
  point.y -= o.y;
  return true;
}

Handle WindowFromPoint(Point screen) {
  std::lock_guard<std::mutex> guard(lock);
  return WindowAtLocked(screen);
}

Handle FindWindow(const std::string& caption) { return FindWindowByCaption(caption); }

Handle FindWindowByCaption(std::string_view caption) {
  std::lock_guard<std::mutex> guard(lock);
  for (auto& [h, w] : S().windows)
    if (!w.parent && w.caption == caption) return h;
  return 0;
}

// ---------------------------------------------------------------------------
// Focus, activation, capture, keys
// ---------------------------------------------------------------------------

Handle SetFocus(Handle window) {
  Handle old, top = 0;
  bool needActivate = false;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (window && !Find(window)) return 0;
    old = S().focus;
    if (window) {
      top = TopLevel(window);
      needActivate = S().active != top;
    }
  }
  if (needActivate) ActivateInternal(top, kWaActive);
  SetFocusInternal(window);
  return old;
}

Handle GetFocus() {
  std::lock_guard<std::mutex> guard(lock);
  return S().focus;
}

Handle SetActiveWindow(Handle window) {
  Handle old, top = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (window && !Find(window)) return 0;
    old = S().active;
    if (window) top = TopLevel(window);
  }
  ActivateInternal(top, kWaActive);
  return old;
}

Handle GetActiveWindow() {
  std::lock_guard<std::mutex> guard(lock);
  return S().active;
}

Handle SetCapture(Handle window) {
  Handle old;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (window && !Find(window)) return 0;
    old = S().capture;
    S().capture = window;
  }
  if (old && old != window) CallProc(old, kWmCaptureChanged, 0, static_cast<intptr_t>(window), true);
  return old;
}

bool ReleaseCapture() {
  SetCapture(0);
  return true;
}

Handle GetCapture() {
  std::lock_guard<std::mutex> guard(lock);
  return S().capture;
}

int16_t GetKeyState(uint32_t virtualKey) {
  std::lock_guard<std::mutex> guard(lock);
  if (virtualKey > 255) return 0;
  return QueueOf(std::this_thread::get_id()).keys[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
}

// ---------------------------------------------------------------------------
// Input from the backend
// ---------------------------------------------------------------------------

void InputMouseMove(Point screen) {
  {
    std::lock_guard<std::mutex> guard(lock);
    S().mouse = screen;
  }
  // A menu in use takes the mouse before any window.
  if (MenuTakesMouse(MenuMouse::kMove, screen)) return;
  std::lock_guard<std::mutex> guard(lock);
  PostMouseLocked(kWmMouseMove, screen);
}

void InputMouseButton(MouseButton button, bool down, Point screen) {
  static constexpr uint32_t kDown[] = {kWmLButtonDown, kWmRButtonDown, kWmMButtonDown};
  static constexpr uint32_t kUp[] = {kWmLButtonUp, kWmRButtonUp, kWmMButtonUp};
  static constexpr uint32_t kKey[] = {kVkLButton, kVkRButton, kVkMButton};
  auto b = static_cast<size_t>(button);
  Handle activate = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    S().mouse = screen;
  }
  const bool left = button == MouseButton::kLeft;
  if (MenuTakesMouse(down ? (left ? MenuMouse::kLeftDown : MenuMouse::kOtherDown)
                          : (left ? MenuMouse::kLeftUp : MenuMouse::kOtherUp),
                     screen))
    return;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (down && !S().capture) {
      Handle top = TopLevel(WindowAtLocked(screen));
      if (top && top != S().active) activate = top;
    }
  }
  if (activate) ActivateInternal(activate, kWaClickActive);
  std::lock_guard<std::mutex> guard(lock);
  S().inputKeys[kKey[b]] = down;
  PostMouseLocked(down ? kDown[b] : kUp[b], screen);
}

void InputKey(uint32_t virtualKey, bool down, uint32_t character) {
  if (virtualKey > 255) return;
  if (MenuTakesKey(virtualKey, down, character)) {
    std::lock_guard<std::mutex> guard(lock);
    S().inputKeys[virtualKey] = down;
    return;
  }
  std::lock_guard<std::mutex> guard(lock);
  bool wasDown = S().inputKeys[virtualKey];
  S().inputKeys[virtualKey] = down;
  Handle target = S().focus ? S().focus : S().active;
  WindowRec* w = Find(target);
  if (!w) return;
  uint32_t l = 1;
  if (down && wasDown) l |= 1u << 30;
  if (!down) l |= (1u << 30) | (1u << 31);
  PostLocked(target, w->thread, down ? kWmKeyDown : kWmKeyUp, virtualKey, static_cast<intptr_t>(static_cast<int32_t>(l)),
             true, down ? (character & 0xFF) : 0);
}

bool InputKeyDown(uint32_t virtualKey) {
  std::lock_guard<std::mutex> guard(lock);
  return virtualKey < 256 && S().inputKeys[virtualKey];
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

CursorId CreateCursor(int width, int height, int hotX, int hotY, const uint8_t* andMask, const uint8_t* xorMask) {
  if (width < 1 || width > 64 || height < 1 || height > 64 || !andMask || !xorMask) return 0;
  size_t rowBytes = static_cast<size_t>((width + 15) / 16 * 2);
  size_t size = rowBytes * static_cast<size_t>(height);
  CursorData data{width, height, hotX, hotY, std::vector<uint8_t>(andMask, andMask + size),
                  std::vector<uint8_t>(xorMask, xorMask + size)};
  std::lock_guard<std::mutex> guard(lock);
  CursorId id = S().nextCursor++;
  S().cursors.emplace(id, std::move(data));
  return id;
}

bool GetCursorMasks(CursorId cursor, CursorMasks& out) {
  std::lock_guard<std::mutex> guard(lock);
  auto it = S().cursors.find(cursor);
  if (it == S().cursors.end()) return false;
  const CursorData& d = it->second;
  out = CursorMasks{d.width, d.height, d.hotX, d.hotY, d.andMask, d.xorMask};
  return true;
}

bool DestroyCursor(CursorId cursor) {
  bool shown;
  WindowBackend* backend;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!S().cursors.erase(cursor)) return false;
    shown = S().cursor == cursor;
    if (shown) S().cursor = StandardCursor(CursorShape::kArrow);
    backend = S().backend;
  }
  if (shown && backend) backend->CursorChanged(StandardCursor(CursorShape::kArrow));
  return true;
}

CursorId SetCursor(CursorId cursor) {
  CursorId old;
  WindowBackend* backend;
  {
    std::lock_guard<std::mutex> guard(lock);
    bool known = cursor == 0 || (cursor >= StandardCursor(CursorShape::kArrow) &&
                                 cursor <= StandardCursor(CursorShape::kWait)) ||
                 S().cursors.count(cursor);
    old = S().cursor;
    if (!known) return old;
    S().cursor = cursor;
    backend = S().backend;
  }
  if (old != cursor && backend) backend->CursorChanged(cursor);
  return old;
}

CursorId GetCursor() {
  std::lock_guard<std::mutex> guard(lock);
  return S().cursor;
}

Point GetCursorPos() {
  std::lock_guard<std::mutex> guard(lock);
  return S().mouse;
}

bool SetCursorPos(int x, int y) {
  if (!ActiveWindowBackend()) return false;
  InputMouseMove(Point{x, y});
  return true;
}

// ---------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------

int GetMessage(Message& msg, Handle window, uint32_t first, uint32_t last) {
  switch (Take(msg, window, first, last, true, true)) {
    case Fetch::kMessage: return 1;
    case Fetch::kInvalid: return -1;
    default: return 0;
  }
}

bool PeekMessage(Message& msg, Handle window, uint32_t first, uint32_t last, unsigned flags) {
  Fetch f = Take(msg, window, first, last, (flags & kPmRemove) != 0, false);
  return f == Fetch::kMessage || f == Fetch::kQuit;
}

bool TranslateMessage(const Message& msg) {
  if (msg.message != kWmKeyDown || msg.character == 0) return false;
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(msg.window);
  if (!w) return false;
  Queued q;
  q.msg = msg;
  q.msg.message = kWmChar;
  q.msg.wParam = msg.character & 0xFF;
  q.msg.character = 0;
  // The character comes next, ahead of whatever was queued meanwhile.
  QueueOf(w->thread).items.push_front(q);
  return true;
}

intptr_t DispatchMessage(const Message& msg) {
  if (!msg.window) return 0;
  return CallProc(msg.window, msg.message, msg.wParam, msg.lParam, false);
}

bool PostMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowBackend* backend;
  {
    std::lock_guard<std::mutex> guard(lock);
    std::thread::id thread = std::this_thread::get_id();
    if (window) {
      WindowRec* w = Find(window);
      if (!w) return false;
      thread = w->thread;
    }
    PostLocked(window, thread, message, wParam, lParam, false);
    backend = S().backend;
  }
  if (backend) backend->Wake();
  return true;
}

intptr_t SendMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return CallProc(window, message, wParam, lParam, true);
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> guard(lock);
  Queue& q = QueueOf(std::this_thread::get_id());
  q.quit = true;
  q.quitCode = exitCode;
}

intptr_t DefWindowProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmClose:
      DestroyWindow(window);
      return 0;
    case kWmEraseBkgnd: {
      uint32_t background;
      Rect area;
      {
        std::lock_guard<std::mutex> guard(lock);
        WindowRec* w = Find(window);
        if (!w || w->background == kNoBackground) return 0;
        background = w->background;
        area = w->painting ? w->paintClip : ClientSize(*w);
      }
      PaintRect(window, area, background);
      return 1;
    }
    case kWmPaint: {
      PaintInfo paint;
      if (BeginPaint(window, paint)) EndPaint(window);
      return 0;
    }
    case kWmActivate: {
      if (LowWord(wParam) == kWaInactive) return 0;
      Handle focus = GetFocus();
      if (!focus || !(focus == window || IsChild(window, focus))) SetFocusInternal(window);
      return 0;
    }
    case kWmSetCursor: {
      uint32_t cursor;
      {
        std::lock_guard<std::mutex> guard(lock);
        WindowRec* w = Find(window);
        if (!w) return 0;
        cursor = w->classCursor ? w->classCursor : StandardCursor(CursorShape::kArrow);
      }
      SetCursor(cursor);
      return 1;
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

uint32_t SetTimer(Handle window, uint32_t id, uint32_t milliseconds) {
  std::lock_guard<std::mutex> guard(lock);
  if (!S().backend) return 0;
  if (window) {
    if (!Find(window) || id == 0) return 0;
  } else {
    id = S().nextThreadTimer++;
  }
  uint32_t interval = std::max<uint32_t>(milliseconds, 10);
  uint64_t due = S().backend->Now() + interval;
  std::thread::id thread = window ? Find(window)->thread : std::this_thread::get_id();
  for (Timer& t : S().timers)
    if (t.window == window && t.id == id) {
      t.interval = interval;
      t.due = due;
      return id;
    }
  S().timers.push_back(Timer{window, id, interval, due, thread});
  return id;
}

bool KillTimer(Handle window, uint32_t id) {
  std::lock_guard<std::mutex> guard(lock);
  return std::erase_if(S().timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

// ---------------------------------------------------------------------------
// Invalidation and painting
// ---------------------------------------------------------------------------

bool InvalidateRect(Handle window, const Rect* rect, bool erase) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w) return false;
  Rect area = Intersect(rect ? *rect : ClientSize(*w), ClientSize(*w));
  if (area.Empty()) return true;
  w->update = Union(w->update, area);
  w->updateErase = w->updateErase || erase;
  return true;
}

bool ValidateRect(Handle window, const Rect* rect) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  if (!w) return false;
  Rect& u = w->update;
  if (!rect) {
    u = Rect{};
  } else if (!u.Empty()) {
    const Rect& r = *rect;
    bool spansX = r.left <= u.left && r.right >= u.right;
    bool spansY = r.top <= u.top && r.bottom >= u.bottom;
    if (spansX && spansY) {
      u = Rect{};
    } else if (spansX) {
      if (r.top <= u.top && r.bottom > u.top) u.top = r.bottom;
      else if (r.bottom >= u.bottom && r.top < u.bottom) u.bottom = r.top;
    } else if (spansY) {
      if (r.left <= u.left && r.right > u.left) u.left = r.right;
      else if (r.right >= u.right && r.left < u.right) u.right = r.left;
    }
    if (u.Empty()) u = Rect{};
  }
  if (u.Empty()) w->updateErase = false;
  return true;
}

bool GetUpdateRect(Handle window, Rect& rect) {
  std::lock_guard<std::mutex> guard(lock);
  WindowRec* w = Find(window);
  rect = w ? w->update : Rect{};
  return w && !w->update.Empty();
}

bool UpdateWindow(Handle window) {
  bool paint;
  std::vector<Handle> children;
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w) return false;
    paint = !w->update.Empty() && Visible(*w);
    for (auto& [h, child] : S().windows)
      if (child.parent == window) children.push_back(h);
  }
  if (paint) CallProc(window, kWmPaint, 0, 0, true);
  for (Handle h : children) UpdateWindow(h);
  return true;
}

bool BeginPaint(Handle window, PaintInfo& paint) {
  bool erase;
  paint = PaintInfo{};
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w || w->painting) return false;
    paint.update = Intersect(w->update, ClientSize(*w));
    erase = w->updateErase && !paint.update.Empty();
    w->update = Rect{};
    w->updateErase = false;
    w->painting = true;
    w->paintClip = paint.update;
  }
  if (erase) paint.erased = CallProc(window, kWmEraseBkgnd, 0, 0, true) != 0;
  return true;
}

bool EndPaint(Handle window) {
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w || !w->painting) return false;
    w->painting = false;
  }
  NotifyChanged(window);
  return true;
}

bool PaintPixels(Handle window, int x, int y, const uint8_t* pixels, int pitch, int width, int height,
                 const PaletteEntry* palette) {
  if (!pixels || !palette || width < 0 || height < 0 || pitch < width) return false;
  bool painting;
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w) return false;
    painting = w->painting;
    Rect clip = painting ? w->paintClip : ClientSize(*w);
    clip = Intersect(clip, Rect{0, 0, w->storeWidth, w->storeHeight});
    // Clip in 64 bits: x + width may not fit an int.
    int64_t left = std::max<int64_t>(x, clip.left), top = std::max<int64_t>(y, clip.top);
    int64_t right = std::min<int64_t>(int64_t{x} + width, clip.right);
    int64_t bottom = std::min<int64_t>(int64_t{y} + height, clip.bottom);
    if (left >= right || top >= bottom) return true;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) | palette[i].blue;
    for (int64_t row = top; row < bottom; ++row) {
      const uint8_t* src = pixels + (row - y) * pitch + (left - x);
      uint32_t* dst = w->store.data() + row * w->storeWidth + left;
      for (int64_t col = left; col < right; ++col) *dst++ = colours[*src++];
    }
  }
  if (!painting) NotifyChanged(window);
  return true;
}

bool PaintRect(Handle window, const Rect& rect, uint32_t rgb) {
  bool painting;
  {
    std::lock_guard<std::mutex> guard(lock);
    WindowRec* w = Find(window);
    if (!w) return false;
    painting = w->painting;
    Rect clip = Intersect(painting ? w->paintClip : ClientSize(*w), Rect{0, 0, w->storeWidth, w->storeHeight});
    Rect area = Intersect(rect, clip);
    for (int row = area.top; row < area.bottom; ++row)
      std::fill_n(w->store.begin() + static_cast<ptrdiff_t>(row) * w->storeWidth + area.left, area.Width(),
                  rgb & 0xFFFFFFu);
  }
  if (!painting) NotifyChanged(window);
  return true;
}

// ---------------------------------------------------------------------------
// Compositor access
// ---------------------------------------------------------------------------

namespace {
void VisitTree(Handle h, const Rect& clip, const std::function<void(const WindowView&)>& visit) {
  WindowRec* w = Find(h);
  if (!w || !w->visible || w->minimized) return;
  Point o = WindowOriginOnScreen(*w);
  Point c = ClientOriginOnScreen(*w);
  WindowView view{h,
                  w->parent,
                  w->style,
                  Rect{o.x, o.y, o.x + w->rect.Width(), o.y + w->rect.Height()},
                  Offset(ClientSize(*w), c.x, c.y),
                  clip,
                  TopLevel(h) == S().active,
                  w->menu,
                  w->store.data(),
                  w->storeWidth,
                  w->storeHeight,
                  w->caption.c_str()};
  visit(view);
  Rect childClip = Intersect(clip, view.client);
  if (childClip.Empty()) return;
  for (auto& [ch, child] : S().windows)
    if (child.parent == h) VisitTree(ch, childClip, visit);
}
}  // namespace

void VisitVisibleWindows(const std::function<void(const WindowView&)>& visit) {
  std::lock_guard<std::mutex> guard(lock);
  if (!S().backend) return;
  Rect screen{0, 0, S().backend->ScreenWidth(), S().backend->ScreenHeight()};
  for (Handle h : S().zOrder) VisitTree(h, screen, visit);
}

}  // namespace kavrel::platform
