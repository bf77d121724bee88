// The headless window-system backend: deterministic and complete.  Time is a
// virtual clock that moves only when the program waits (to the next due timer
// or scripted input), sleeps, or is told to; input comes from a script
// (input_script.h); the windows are composited into a virtual true-colour
// screen for screenshots; and a record of what happened (messages delivered,
// timers taken, input given, boxes shown, cursor changes, the end of the run)
// can be read by tests or written to a file.
//
// The run ends, and GetMessage returns WM_QUIT with exit code 0 from then on,
// when the queue is empty and nothing is left to wait for (no scripted input
// and no timer), when the time limit is reached, or at an "end" item.  With a
// periodic timer running, a run ends only by a time limit or an "end" item.
//
// Use: construct one (it installs itself as the window backend and as the
// clock of TickCount and Sleep), run the message loop, destroy it (which
// uninstalls both).  One at a time; on the message-loop thread.  Tests of the
// platform construct it directly to read its record and screen; everything
// else starts it by name through the list of display backends
// (display_backends.h).
#pragma once

#include "platform/display.h"
#include "platform/headless/input_script.h"
#include "platform/platform.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::platform::headless {

using platform::kNoTimeLimit;

struct Options {
  int screenWidth = 640;
  int screenHeight = 480;
  uint32_t desktop = 0x000000;       // screen colour where no window is
  uint64_t timeLimit = kNoTimeLimit;  // virtual ms; items and timers due at the limit still happen
  // Whether entries are kept in memory for Record().  Tests that construct
  // the system keep them; a run started by name keeps none, and records
  // only into a log asked for with StartRunLog.
  bool keepRecord = true;
};

enum class RecordKind { kDispatch, kSend, kTimer, kInput, kBox, kCursor, kEnd, kDialog };
inline constexpr unsigned RecordBit(RecordKind kind) { return 1u << static_cast<unsigned>(kind); }
inline constexpr unsigned kRecordAll = 0xFF;

struct RecordEntry {
  uint64_t time;
  RecordKind kind;
  Handle window;      // dispatch, send, timer
  uint32_t message;   // dispatch, send; the timer id for timer; the cursor for cursor
  uintptr_t wParam;
  intptr_t lParam;
  std::string text;   // input: the line; box: "caption: text"; end: the reason;
                      // dialog: "KIND \"title\" OUTCOME"
  int answer;         // box
  // One line without line break, for instance
  //   "120 dispatch #0010 WM_LBUTTONDOWN 0x1 0x140010"
  //   "150 timer #0010 1"   "100 input 3: click left 20 30"
  //   "200 box \"Title: Text\" -> 1"   "210 cursor 0x11"   "5000 end time limit"
  //   "300 dialog open \"Load\" chosen /data/A.TXT"
  std::string Text() const;
};

// A true-colour picture: rgb holds width * height pixels of 3 bytes, rows of
// width * 3 bytes, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t Pixel(int x, int y) const;  // 0xRRGGBB; 0 outside
};

class HeadlessWindowSystem final : public WindowBackend, public ClockSource, public Display {
 public:
  explicit HeadlessWindowSystem(Options options = {});
  ~HeadlessWindowSystem() override;
  HeadlessWindowSystem(const HeadlessWindowSystem&) = delete;
  HeadlessWindowSystem& operator=(const HeadlessWindowSystem&) = delete;

  // Adds scripted input; items keep their order and merge by time with what
  // is already there.
  void AddInput(std::vector<InputItem> items);
  // Parses and adds; false with the parser's message (name:line: ...).
  bool LoadInput(std::string_view text, std::string_view name, std::string* error);
  bool LoadInputFile(const std::string& path, std::string* error) override;

  void SetTimeLimit(uint64_t milliseconds);
  // Moves the clock forward without waiting (as if the program had been busy).
  void Advance(uint64_t milliseconds);
  uint64_t Time() const override { return now_.load(); }
  bool Ended() const;

  // Which kinds the record keeps (RecordBit values; all by default).
  void SetRecordMask(unsigned mask);
  std::vector<RecordEntry> Record() const;  // empty unless keepRecord
  std::string RecordText() const;  // every entry's Text() and a line break
  bool WriteRecord(const std::string& path, std::string* error) const;
  // Streams every later entry's line to the file at path (see Display).
  bool StartRunLog(const std::string& path, std::string* error) override;
  // The started log for its path (flushed; false when a write failed);
  // any other path receives the entries kept in memory.
  bool WriteRunLog(const std::string& path, std::string* error) const override;

  // The virtual screen as it looks now: the desktop colour, then the visible
  // top-level windows from the bottom of the z-order up, each with its frame
  // (grey; the caption band navy when active, dark grey when not; the menu
  // bar in its band) and its client area's backing store, children drawn
  // clipped to their parents' client areas; an open popup menu on top.
  Image ComposeScreen() const;
  bool WriteScreenshot(const std::string& path, std::string* error) const override;

  // WindowBackend
  uint64_t Now() override { return now_.load(); }
  void Pump() override;
  bool Wait(uint64_t deadline) override;
  int ScreenWidth() override { return options_.screenWidth; }
  int ScreenHeight() override { return options_.screenHeight; }
  bool HasCapability(Capability capability) override;
  void CursorChanged(CursorId cursor) override;
  void Delivering(const Message& msg, bool sent) override;
  void TimerTaken(Handle window, uint32_t id) override;
  int BoxAnswer(const char* text, const char* caption, unsigned style) override;
  void BoxShown(const char* text, const char* caption, unsigned style, int answer) override;
  bool DialogAnswer(const FileDialogRequest& request, std::string& answer, bool& cancel) override;
  void DialogShown(const FileDialogRequest& request, const std::string& outcome) override;

  // ClockSource
  uint64_t Milliseconds() override { return now_.load(); }
  void Sleep(uint32_t milliseconds) override { Advance(milliseconds); }

 private:
  void Deliver(const InputItem& item);
  void Add(RecordEntry entry);
  void EndRun(const char* reason);

  Options options_;
  std::atomic<uint64_t> now_{0};
  mutable std::mutex mutex_;  // guards what follows
  std::deque<InputItem> pending_;
  std::vector<InputItem> answers_;
  std::vector<InputItem> choices_;  // the "choose" items, for file dialogs
  bool ended_ = false;
  unsigned recordMask_ = kRecordAll;
  std::vector<RecordEntry> record_;
  std::FILE* log_ = nullptr;  // the log being streamed, if any
  std::string logPath_;
  bool logFailed_ = false;    // a line of the log could not be written
};

// The factory of the headless entry in the list of display backends.
std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options);

}  // namespace kavrel::platform::headless
