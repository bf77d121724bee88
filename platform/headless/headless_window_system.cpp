// The headless backend: virtual clock, scripted input, virtual screen and the
// record of the run.
#include "platform/headless/headless_window_system.h"
#include "platform/menus.h"

#include "platform/audio.h"
#include "platform/headless/input_delivery.h"
#include "platform/video.h"

#include "platform/headless/png.h"
#include "platform/fonts.h"

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kavrel::platform::headless {

namespace {
// True while a HeadlessWindowSystem exists. The backend and the clock source are single slots that
// the constructor fills and the destructor empties, so two objects at a time would overwrite each
// other.
std::atomic<bool> installed{false};

std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%" PRIX64, v);
  return buf;
}

std::string HandleText(Handle h) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%04X", h);
  return buf;
}

}  // namespace

// Builds one line without a newline; RecordText and Add append it. Fields change meaning with the
// kind: message holds the timer id for kTimer and the cursor for kCursor. A timer entry at 1500
// for window 0x12 with id 3 gives "1500 timer #0012 3".
std::string RecordEntry::Text() const {
  std::string t = std::to_string(time) + " ";
  switch (kind) {
    case RecordKind::kDispatch:
    case RecordKind::kSend:
      t += kind == RecordKind::kDispatch ? "dispatch " : "send ";
      // The cast keeps the low 32 bits, so an lParam of -1 prints as 0xFFFFFFFF instead of
      // sign-extended to sixteen digits.
      t += HandleText(window) + " " + MessageName(message) + " " + Hex(wParam) + " " +
           Hex(static_cast<uint32_t>(lParam));
      break;
    case RecordKind::kTimer: t += "timer " + HandleText(window) + " " + std::to_string(message); break;
    case RecordKind::kInput: t += "input " + text; break;
    case RecordKind::kBox: t += "box \"" + text + "\" -> " + std::to_string(answer); break;
    case RecordKind::kCursor: t += "cursor " + Hex(message); break;
    case RecordKind::kEnd: t += "end " + text; break;
    case RecordKind::kDialog: t += "dialog " + text; break;
  }
  return t;
}

// Returns 0xRRGGBB. A point outside gives 0, the same value as a black pixel. In an image 640
// wide, (2, 1) starts at byte (640 + 2) * 3 = 1926.
uint32_t Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

HeadlessWindowSystem::HeadlessWindowSystem(Options options) : options_(options) {
  options_.screenWidth = std::clamp(options_.screenWidth, 1, 16384);
  options_.screenHeight = std::clamp(options_.screenHeight, 1, 16384);
  // The exchange stands outside the assert because a build with NDEBUG drops the assert's
  // expression, and the flag must be set there too.
  [[maybe_unused]] bool wasInstalled = installed.exchange(true);
  assert(!wasInstalled && "one headless window system at a time");
  InstallWindowBackend(this);
  SetClockSource(this);
}

// The flag is cleared last, so an object created after it reads false cannot have its own backend
// and clock source reset to null by this destructor.
HeadlessWindowSystem::~HeadlessWindowSystem() {
  if (log_) std::fclose(log_);
  SetClockSource(nullptr);
  InstallWindowBackend(nullptr);
  installed.store(false);
}

// Sorts items into three lists ordered by time: box answers, dialog choices and everything else.
// upper_bound puts an item behind those of equal time, so script order holds: with 10, 20, 20
// waiting, a new 20 goes last. Items may therefore arrive unsorted and over several calls.
void HeadlessWindowSystem::AddInput(std::vector<InputItem> items) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (InputItem& item : items) {
    if (item.action == InputAction::kAnswer) {
      auto at = std::upper_bound(answers_.begin(), answers_.end(), item.time,
                                 [](uint64_t t, const InputItem& i) { return t < i.time; });
      answers_.insert(at, std::move(item));
    } else if (item.action == InputAction::kChoose) {
      auto at = std::upper_bound(choices_.begin(), choices_.end(), item.time,
                                 [](uint64_t t, const InputItem& i) { return t < i.time; });
      choices_.insert(at, std::move(item));
    } else {
      auto at = std::upper_bound(pending_.begin(), pending_.end(), item.time,
                                 [](uint64_t t, const InputItem& i) { return t < i.time; });
      pending_.insert(at, std::move(item));
    }
  }
}

// All or nothing: a script that fails to parse adds no items. The error pointer may be null.
bool HeadlessWindowSystem::LoadInput(std::string_view text, std::string_view name, std::string* error) {
  InputParseResult parsed = ParseInputScript(text, name);
  if (!parsed.ok) {
    if (error) *error = parsed.error;
    return false;
  }
  AddInput(std::move(parsed.items));
  return true;
}

bool HeadlessWindowSystem::LoadInputFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": File not found";
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return LoadInput(text, path, error);
}

void HeadlessWindowSystem::SetTimeLimit(uint64_t milliseconds) {
  std::lock_guard<std::mutex> guard(mutex_);
  options_.timeLimit = milliseconds;
}

// Moves the clock without delivering input or testing the time limit; Pump and Wait do that. The
// sum stops at UINT64_MAX instead of wrapping, so the clock cannot jump back: 10 added to
// UINT64_MAX - 5 gives UINT64_MAX.
void HeadlessWindowSystem::Advance(uint64_t milliseconds) {
  uint64_t now = now_.load();
  now_.store(milliseconds > UINT64_MAX - now ? UINT64_MAX : now + milliseconds);
  AudioClockMoved();
  VideoClockMoved();
}

bool HeadlessWindowSystem::Ended() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return ended_;
}

// Applies to entries added from now on. A kind left out reaches neither the log nor the kept
// record.
void HeadlessWindowSystem::SetRecordMask(unsigned mask) {
  std::lock_guard<std::mutex> guard(mutex_);
  recordMask_ = mask;
}

std::vector<RecordEntry> HeadlessWindowSystem::Record() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return record_;
}

// Formats the copy that Record returns, so the mutex is not held while the text is built.
std::string HeadlessWindowSystem::RecordText() const {
  std::string out;
  for (const RecordEntry& e : Record()) out += e.Text() + "\n";
  return out;
}

bool HeadlessWindowSystem::WriteRecord(const std::string& path, std::string* error) const {
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    if (error) *error = path + ": unable to create file";
    return false;
  }
  out << RecordText();
  // Flushing before the second test brings out errors of data still in the stream's buffer, which
  // would otherwise surface only in the destructor, unreported.
  out.flush();
  if (!out) {
    if (error) *error = path + ": unable to write file";
    return false;
  }
  return true;
}

// The new file is opened before the old log is closed, so a failed open leaves the current log in
// use. Entries added earlier are not copied into the new file.
bool HeadlessWindowSystem::StartRunLog(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = path + ": unable to create file";
    return false;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  if (log_) std::fclose(log_);
  log_ = file;
  logPath_ = path;
  logFailed_ = false;
  return true;
}

// When path is the open log, its lines are already written, so a flush is enough; WriteRecord
// would truncate it. Paths are compared as text. For another path the lock must be released first,
// because WriteRecord takes it again through Record.
bool HeadlessWindowSystem::WriteRunLog(const std::string& path, std::string* error) const {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (log_ && path == logPath_) {
      // logFailed_ stays set after a failed write, so a line lost earlier is still reported when
      // this flush succeeds.
      if (std::fflush(log_) == 0 && !logFailed_ && !std::ferror(log_)) return true;
      if (error) *error = path + ": unable to write file";
      return false;
    }
  }
  return WriteRecord(path, error);
}

// Takes mutex_, which is not recursive, so callers must not hold it. The log line is written first
// because the entry is moved into record_ at the end.
void HeadlessWindowSystem::Add(RecordEntry entry) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!(recordMask_ & RecordBit(entry.kind))) return;
  if (log_) {
    std::string line = entry.Text();
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), log_) != line.size()) logFailed_ = true;
    // The end of the run is on the disk even if the process goes on to fail.
    if (entry.kind == RecordKind::kEnd && std::fflush(log_) != 0) logFailed_ = true;
  }
  if (options_.keepRecord) record_.push_back(std::move(entry));
}

// Only the first reason is recorded; later calls return at once. ended_ is set under the lock, and
// Add runs after its release because it locks the same mutex.
void HeadlessWindowSystem::EndRun(const char* reason) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ended_) return;
    ended_ = true;
  }
  Add(RecordEntry{now_.load(), RecordKind::kEnd, 0, 0, 0, 0, reason, 0});
}

void HeadlessWindowSystem::Deliver(const InputItem& item) {
  // Recorded before delivery, so the entry stands ahead of the messages that the input causes.
  Add(RecordEntry{now_.load(), RecordKind::kInput, 0, 0, 0, 0, std::to_string(item.line) + ": " + item.source, 0});
  if (DeliverInput(item) == Delivered::kEnd) EndRun("scripted");
}

// Delivers input whose time has come, without moving the clock. Items beyond the time limit stay
// queued even when the clock is past them: at time 100 with limit 80, an item for 90 is not
// delivered.
void HeadlessWindowSystem::Pump() {
  std::vector<InputItem> due;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ended_) return;
    uint64_t now = now_.load();
    while (!pending_.empty() && pending_.front().time <= now && pending_.front().time <= options_.timeLimit) {
      due.push_back(std::move(pending_.front()));
      pending_.pop_front();
    }
  }
  // Delivering sends messages (activation) that reach the record: no lock here.
  for (const InputItem& item : due) {
    Deliver(item);
    // Items left in due have already been taken from pending_, so ending the run here discards
    // them.
    if (Ended()) break;
  }
}

// Jumps the virtual clock to the next input or the deadline, whichever is earlier, without
// sleeping. At 100, with input at 250 and deadline 400, the clock becomes 250 and the result is
// true; Pump then delivers the input. False means the run has ended.
bool HeadlessWindowSystem::Wait(uint64_t deadline) {
  uint64_t next, limit;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (ended_) return false;
    // Only pending_ counts. Box answers and dialog choices wait to be asked for, so they neither
    // wake the program nor keep a run going.
    next = pending_.empty() ? kNoDeadline : pending_.front().time;
    limit = options_.timeLimit;
  }
  uint64_t target = std::min(next, deadline);
  if (target == kNoDeadline) {
    EndRun("nothing left");
    return false;
  }
  // A target exactly at the limit still runs, matching the <= in Pump. At 900 with target 1200 and
  // limit 1000, the clock stops at 1000 and the run ends. max keeps the clock from going back if
  // it is already later.
  if (target > limit) {
    now_.store(std::max(now_.load(), limit));
    AudioClockMoved();
    VideoClockMoved();
    EndRun("time limit");
    return false;
  }
  now_.store(std::max(now_.load(), target));
  // The virtual audio device mixes up to the new time, so that streams
  // refill and end while the program waits.
  AudioClockMoved();
  VideoClockMoved();
  return true;
}

bool HeadlessWindowSystem::HasCapability(Capability capability) {
  switch (capability) {
    case Capability::kWindows:
    case Capability::kVirtualClock:
    case Capability::kScreenshots:
    case Capability::kScriptedInput:
    case Capability::kRunLog: return true;
    case Capability::kRealDisplay:
    case Capability::kPaletteDisplay: return false;
  }
  return false;
}

void HeadlessWindowSystem::CursorChanged(CursorId cursor) {
  Add(RecordEntry{now_.load(), RecordKind::kCursor, 0, cursor, 0, 0, {}, 0});
}

void HeadlessWindowSystem::Delivering(const Message& msg, bool sent) {
  Add(RecordEntry{now_.load(), sent ? RecordKind::kSend : RecordKind::kDispatch, msg.window, msg.message, msg.wParam,
                  msg.lParam, {}, 0});
}

void HeadlessWindowSystem::TimerTaken(Handle window, uint32_t id) {
  Add(RecordEntry{now_.load(), RecordKind::kTimer, window, id, 0, 0, {}, 0});
}

// Returns 0 when no scripted answer is due, which sends MessageBox on to its queue and default.
// Each box uses up one answer, oldest first: with answers at 100 and 200, a box at 50 gets 0, and
// two boxes at 250 get the first and then the second.
int HeadlessWindowSystem::BoxAnswer(const char*, const char*, unsigned) {
  std::lock_guard<std::mutex> guard(mutex_);
  uint64_t now = now_.load();
  if (answers_.empty() || answers_.front().time > now) return 0;
  int answer = answers_.front().answer;
  answers_.erase(answers_.begin());
  return answer;
}

// Works like BoxAnswer on the choices list. On false, answer and cancel are left untouched.
bool HeadlessWindowSystem::DialogAnswer(const FileDialogRequest&, std::string& answer, bool& cancel) {
  std::lock_guard<std::mutex> guard(mutex_);
  uint64_t now = now_.load();
  if (choices_.empty() || choices_.front().time > now) return false;
  answer = choices_.front().text;
  cancel = choices_.front().cancel;
  choices_.erase(choices_.begin());
  return true;
}

void HeadlessWindowSystem::DialogShown(const FileDialogRequest& request, const std::string& outcome) {
  Add(RecordEntry{now_.load(), RecordKind::kDialog, 0, 0, 0, 0,
                  std::string(FileDialogKindName(request.kind)) + " \"" + request.title + "\" " + outcome, 0});
}

// MessageBox calls this after settling the answer, so the record holds the value its caller
// receives, not the scripted one it may have replaced.
void HeadlessWindowSystem::BoxShown(const char* text, const char* caption, unsigned, int answer) {
  Add(RecordEntry{now_.load(), RecordKind::kBox, 0, 0, 0, 0,
                  std::string(caption ? caption : "") + ": " + (text ? text : ""), answer});
}

// Paints back to front: desktop, windows in the order visited, then the popup. Later pixels
// overwrite earlier ones, so the result relies on VisitVisibleWindows going from the bottom window
// to the top.
Image HeadlessWindowSystem::ComposeScreen() const {
  Image image;
  image.width = options_.screenWidth;
  image.height = options_.screenHeight;
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  // Does no clipping of its own: r must lie inside the image, or the writes leave the buffer.
  // Callers pass rectangles cut to the screen.
  auto fill = [&image](const Rect& r, uint32_t rgb) {
    for (int y = r.top; y < r.bottom; ++y) {
      uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                       static_cast<size_t>(r.left)) * 3;
      for (int x = r.left; x < r.right; ++x) {
        *p++ = static_cast<uint8_t>(rgb >> 16);
        *p++ = static_cast<uint8_t>(rgb >> 8);
        *p++ = static_cast<uint8_t>(rgb);
      }
    }
  };
  // An empty overlap becomes the zero rectangle instead of one with crossed edges, so the loops
  // that use it do nothing.
  auto clipped = [](const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.Empty() ? Rect{} : r;
  };
  // The caption text in the system font, white, centred in the band's
  // height and cut to the band.
  FontRef font = SystemFont();
  auto drawCaption = [&image, &font](const Rect& band, int x, int top, int height, const char* text) {
    if (!font || !text || band.Empty()) return;
    // Centres the font's height in the band, then goes down by the ascent. With height 18, font
    // height 16 and ascent 13, the baseline is top + 1 + 13.
    const int baseline = top + (height - font->Metrics().height) / 2 + font->Metrics().ascent;
    for (const char* p = text; *p; ++p) {
      const Glyph& g = font->GlyphOf(static_cast<uint8_t>(*p));
      for (int row = 0; row < g.rows; ++row) {
        const int y = baseline - g.top + row;
        if (y < band.top || y >= band.bottom) continue;
        for (int col = 0; col < g.width; ++col) {
          const int px = x + g.left + col;
          if (px < band.left || px >= band.right || !g.mask[row * g.pitch + col]) continue;
          uint8_t* d = image.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + px) * 3;
          d[0] = d[1] = d[2] = 0xFF;
        }
      }
      x += g.advance;
      if (x >= band.right) break;
    }
  };
  Rect screen{0, 0, image.width, image.height};
  fill(screen, options_.desktop);
  // Copies pixels (rows of r's width) into r, clipped.
  auto blit = [&](const Rect& r, const uint32_t* src, const Rect& clip) {
    // The source offset is counted from the uncut r, whose width is also the row length of src. If
    // r.left is -10 and area.left is 0, each row skips its first 10 pixels.
    Rect area = clipped(clipped(r, clip), screen);
    for (int y = area.top; y < area.bottom; ++y) {
      const uint32_t* from = src + static_cast<size_t>(y - r.top) * static_cast<size_t>(r.Width()) +
                             static_cast<size_t>(area.left - r.left);
      uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                       static_cast<size_t>(area.left)) * 3;
      for (int x = area.left; x < area.right; ++x, ++from) {
        *p++ = static_cast<uint8_t>(*from >> 16);
        *p++ = static_cast<uint8_t>(*from >> 8);
        *p++ = static_cast<uint8_t>(*from);
      }
    }
  };
  std::vector<uint32_t> bar;
  FrameMetrics m = Metrics();
  VisitVisibleWindows([&](const WindowView& v) {
    Rect clip = clipped(v.clip, screen);
    fill(clipped(v.window, clip), 0xC0C0C0);
    int frame = (v.style & kWsThickFrame) ? m.sizingFrame : (v.style & kWsBorder) ? m.border : 0;
    // top moves down as parts are drawn: with window top 50, frame 4 and caption 18, the menu band
    // starts at 72.
    int top = v.window.top + frame;
    // Compares with the whole mask, so a window that has only some of the kWsCaption bits gets no
    // caption.
    if ((v.style & kWsCaption) == kWsCaption) {
      const Rect band = clipped(Rect{v.window.left + frame, top, v.window.right - frame, top + m.caption}, clip);
      fill(band, v.active ? 0x000080 : 0x808080);
      drawCaption(band, v.window.left + frame + 3, top, m.caption, v.caption);
      top += m.caption;
    }
    if (v.menu) {
      // Left uncut because blit needs the full width as its row length; a clipped band would skew
      // the menu's rows.
      const Rect band{v.window.left + frame, top, v.window.right - frame, top + m.menu};
      fill(clipped(band, clip), 0xF0F0F0);
      if (MenuBarPixels(v.handle, band.Width(), bar)) blit(band, bar.data(), clip);
    }
    // Also cut to v.width by v.height, the size of the pixel buffer. Where the client rectangle is
    // larger, the grey fill stays visible and nothing is read past the buffer.
    Rect area = clipped(clipped(v.client, clip), Rect{v.client.left, v.client.top, v.client.left + v.width,
                                                      v.client.top + v.height});
    for (int y = area.top; y < area.bottom; ++y) {
      const uint32_t* src = v.pixels + static_cast<size_t>(y - v.client.top) * static_cast<size_t>(v.width) +
                            static_cast<size_t>(area.left - v.client.left);
      uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                       static_cast<size_t>(area.left)) * 3;
      for (int x = area.left; x < area.right; ++x, ++src) {
        *p++ = static_cast<uint8_t>(*src >> 16);
        *p++ = static_cast<uint8_t>(*src >> 8);
        *p++ = static_cast<uint8_t>(*src);
      }
    }
  });
  // An open popup lies above every window.
  Rect popup;
  if (OpenPopupPixels(popup, bar)) blit(popup, bar.data(), screen);
  return image;
}

bool HeadlessWindowSystem::WriteScreenshot(const std::string& path, std::string* error) const {
  Image image = ComposeScreen();
  return WritePng(path, image.rgb.data(), image.width, image.height, static_cast<size_t>(image.width) * 3, error);
}

// With keepRecord off, entries go only to a log opened by StartRunLog, so memory does not grow
// with the run, and Record returns an empty list.
std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options) {
  Options own;
  own.screenWidth = options.screenWidth;
  own.screenHeight = options.screenHeight;
  own.timeLimit = options.timeLimit;
  own.keepRecord = false;
  return std::make_unique<HeadlessWindowSystem>(own);
}

}  // namespace kavrel::platform::headless
