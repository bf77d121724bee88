// The FRAME commands: opening a ".FRA" file with its background, editing the
// background, showing frames, and the modal player of FRAME ANI and FRAME
// LOOP with its own message loop and awaited events.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "imaging/surface_draw.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/events.h"
#include "present/frame_player.h"
#include "present/frame_sequence.h"
#include "present/page.h"
#include "present/page_arguments.h"
#include "present/page_commands.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/window.h"
#include "vars/memory_block.h"

namespace kavrel::present {

using kernel::ParFile;
using kernel::Task;
namespace ws = platform;

namespace {

// Process-wide, and null until SetFrameSoundCue installs a handler. RunPlay tests it only when a
// sequence entry really names a sound, so plays without sounds do not need it.
FrameSoundCue soundCue = nullptr;

// Window n (0: PAGE), or the page error of the command.
Window& FrameWindow(ParFile& par, const char* command, int32_t n, bool screen) {
  // With screen set the window must also have a handle, because RunPlay paints through it; the
  // other commands are content with a page. The code goes on to dereference w, so it relies on
  // report_error not returning for kError.
  Window* w = GetWindow(par.task(), n);
  if (!w || !w->page || (screen && !w->handle))
    base::report_error(base::kError, "%s: Illegal page number %d", command,
                       n == 0 ? kernel::GetTaskInt(par.task(), "PAGE") : n);
  return *w;
}


// The picture bytes of a memory block, or the error.
std::span<const uint8_t> BlockBytes(uint32_t handle) {
  // The span returned points into the block and is no copy, so it is good only while the block
  // keeps its content.
  auto* block = vars::MemoryBlock::FromHandle(base::FromScriptAddress(handle));
  if (!block || !block->content || block->length <= 0)
    base::report_error(base::kError, "%08X: memory block does not contain bitmap data", handle);
  return {static_cast<const uint8_t*>(block->content), static_cast<size_t>(block->length)};
}

// Loading comes first and forgetting the shown frame second. With shown at -1, ChunkOffset yields
// 0, so the next frame that has a chunk counts as different and is drawn even if its number is the
// one shown before.
void LoadBackground(FramePlayer& p, const PictureArgument& picture) {
  Page& bg = *p.background;
  if (picture.fromBlock) {
    std::span<const uint8_t> bytes = BlockBytes(picture.handle);
    if (LoadPictureData(bg, bytes.data(), bytes.size(), nullptr) < 0)
      base::report_error(base::kError, "%08X: memory block does not contain bitmap data", picture.handle);
  } else {
    LoadPicture(bg, picture.name, 2, nullptr);
  }
  // The frame shown was drawn over the old background: it is forgotten.
  p.shown = -1;
  p.shownChunk.reset();
}

// The animation file of a picture file: its extension replaced by ".FRA".
std::string AnimationName(const char* picture) {
  std::string name = picture;
  const size_t dot = name.find_last_of('.'), slash = name.find_last_of("\\/");
  // Only a dot after the last slash starts an extension: "a\intro.bmp" becomes "a\intro.FRA",
  // while "pics.v2\intro" keeps its folder name and becomes "pics.v2\intro.FRA".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + ".FRA";
}

// Closes the old animation before reading, so after an error the player has no file rather than
// half of two. The switch has no breaks after its errors and relies on report_error leaving the
// function.
void OpenAnimation(FramePlayer& p, const std::string& name, int32_t mode) {
  p.CloseFile();
  base::DataFile data = base::LoadDataFile(name.c_str(), base::kLoadReportWarning);
  // A file that could not be read (the warning let the command go on) is
  // one without the magic.
  std::span<const uint8_t> bytes;
  if (data) bytes = {static_cast<const uint8_t*>(data.data.get()), data.length};
  FrameFile file;
  switch (ReadFrameFile(bytes, file)) {
    case FrameFileError::kNone: break;
    case FrameFileError::kNotAnimation:
      base::report_error(base::kInterpreter, "%s: Not a frame-ani file", name.c_str());
    case FrameFileError::kNoDirectory: base::report_error(base::kInterpreter, "%s: Missing directory", name.c_str());
    case FrameFileError::kCorrupted: base::report_error(base::kError, "%s: corrupted file", name.c_str());
  }
  p.fileName = name;
  // The directory holds offsets only, so it stays valid for this copy of the bytes. Bytes,
  // directory and cache slots must all be in place before Load below, which indexes all three.
  p.bytes.assign(bytes.begin(), bytes.end());
  p.file = std::move(file);
  p.cache.assign(p.file.directory.size(), std::nullopt);
  // Only the low three bits count, and a value above kFramesCachedByLoad falls back to reading
  // from the file. In kFramesAllInMemory every chunk is parsed here, so a malformed one is
  // reported on opening instead of when it is first drawn.
  p.mode = mode & 7;
  if (p.mode > kFramesCachedByLoad) p.mode = kFramesFromFile;
  if (p.mode == kFramesAllInMemory) p.Load(0, p.FrameCount() - 1);
}

// Copying implies force, so FRAME COPY puts the tiles into the background even when the frame is
// already the one shown.
void ShowInWindow(ParFile& par, const char* command, bool copy) {
  const int32_t frame = par.IntArgument();
  int32_t force = 0, n = 0;
  if (par.AcceptComma()) {
    force = par.IntArgument();
    if (par.AcceptComma()) n = par.IntArgument();
  }
  Window& w = FrameWindow(par, command, n, false);
  Task* task = par.task();
  DrawFrame(PlayerOf(task), *w.page, frame, kernel::GetTaskInt(task, "FRAME_X"), kernel::GetTaskInt(task, "FRAME_Y"),
            copy || force != 0, copy);
  InvalidateDirty(w);
}

// ---- playing ----------------------------------------------------------------

// The waiting user procedure: records the code of every event but the
// same-region move and swallows it.  One play at a time, process-wide.
std::vector<int32_t> recorded;

// The return value 0 is not kPassOn, so the event ends here and the scripts do not see it.
int32_t KAVREL_CALL RecordingProc(KavrelTask*, KavrelEventInfo* e) {
  if (e->type != kEvSameHot) recorded.push_back(e->type);
  return 0;
}

// The parsed arguments of one play. With hasSequence the frames come from sequence, and start, end
// and loopStart are not used by RunPlay; without it they are frame numbers, and end may lie below
// start. A null result means that the script asked for no value.
struct Play {
  int32_t start = 0, end = 0, loopStart = 0;
  bool looping = false;
  std::vector<int32_t> sequence;
  bool hasSequence = false;
  std::vector<std::string> sounds;
  int32_t delay = 0;
  std::vector<int32_t> events;
  int32_t force = 0, window = 0;
  int32_t* result = nullptr;
};

// Takes one code or a list in parentheses. Codes after the twentieth are still parsed, so that the
// closing parenthesis is found, but they are dropped.
void ReadEvents(ParFile& par, std::vector<int32_t>& events) {
  auto add = [&events](int32_t code) {
    if (events.size() < 20) events.push_back(code);
  };
  if (par.AcceptOpen()) {
    do add(par.IntArgument());
    while (par.AcceptComma());
    par.ExpectClose();
  } else {
    add(par.IntArgument());
  }
}

// Empty names are kept because a cue finds its sound by place: in "a.wav,,b.wav" entry -3 starts
// b.wav and entry -2 is silent. Names after the tenth are dropped, matching the range of cues that
// RunPlay accepts.
std::vector<std::string> SplitSounds(const char* text) {
  std::vector<std::string> names;
  std::string name;
  for (const char* c = text;; ++c) {
    if (*c == 0 || *c == ',' || *c == ';' || *c == '|') {
      if (names.size() < 10) names.push_back(name);
      name.clear();
      if (*c == 0) break;
    } else {
      name += *c;
    }
  }
  return names;
}

// What finishes a play; the user procedure and the cache are put back
// whatever way it ends (an error, the end of the task).
struct PlayGuard {
  Task* task;
  FramePlayer& player;
  KavrelUserProc previous;
  ~PlayGuard() {
    task->userProc = previous;
    // Only the cache made for this play goes; the other modes keep theirs. The frame on show
    // survives, since shownChunk is a separate copy whose sprites lie in the file's bytes.
    if (player.mode == kFramesCachedForPlay) player.Discard();
  }
};

// Takes and dispatches the messages that wait until due; returns the
// awaited code that came, or 0 when the time was reached.
int32_t WaitUntil(uint32_t due, const std::vector<int32_t>& events) {
  const bool virtualClock = ws::HasCapability(ws::Capability::kVirtualClock);
  // The signed difference keeps the comparison right when the 32-bit tick count wraps: with due at
  // 0x10 and the clock at 0xFFFFFFF0 it is -32, so the wait goes on.
  while (static_cast<int32_t>(ws::TickCount() - due) < 0) {
    ws::Message msg;
    if (!ws::PeekMessage(msg, ws::kNoWindow, 0, 0, ws::kPmRemove)) {
      // A virtual clock moves only when someone waits: move it by the
      // smallest step so that timers and input come at their times.
      if (virtualClock) ws::Sleep(1);
      continue;
    }
    if (msg.message == ws::kWmQuit) KavrelErrorHandler();  // the application ends
    // Cleared for each message, so only codes raised by dispatching this one can end the wait. If
    // it raises several, the first awaited one in order of arrival is returned.
    recorded.clear();
    ws::TranslateMessage(msg);
    ws::DispatchMessage(msg);
    for (int32_t code : recorded)
      if (std::find(events.begin(), events.end(), code) != events.end()) return code;
  }
  return 0;
}

// Runs a whole play before returning to the script: it settles the range, diverts events to
// RecordingProc, then draws and waits frame by frame, and at the end publishes FRAMEEVENT, the
// mouse variables and the optional result.
void RunPlay(ParFile& par, const char* command, Play& play) {
  Task* task = par.task();
  Window& w = FrameWindow(par, command, play.window, true);
  FramePlayer& p = PlayerOf(task);
  const int32_t last = p.FrameCount() - 1;
  std::vector<int32_t> range;
  if (!play.hasSequence) {
    // The inner max keeps the bounds in order when there are no frames and last is -1. With 10
    // frames, a start of 12 and an end of 3 play from 9 down to 3.
    play.start = std::clamp(play.start, 0, std::max(last, 0));
    play.end = std::clamp(play.end, 0, std::max(last, 0));
    const int32_t low = std::min(play.start, play.end), high = std::max(play.start, play.end);
    // A play may run backwards, so the test uses low and high. A loop start outside the played
    // range could step past the end without ever meeting it, so it falls back to start.
    if (play.loopStart < low || play.loopStart > high) play.loopStart = play.start;
    kernel::SetTaskInt(task, "FRAME_START", play.start);
    kernel::SetTaskInt(task, "FRAME_END", play.end);
    if (p.mode == kFramesCachedForPlay) p.Load(low, high);
  }
  // The guard must save the current procedure before the next line replaces it.
  PlayGuard guard{task, p, task->userProc};
  task->userProc = RecordingProc;
  recorded.clear();

  const int32_t x = kernel::GetTaskInt(task, "FRAME_X"), y = kernel::GetTaskInt(task, "FRAME_Y");
  const int32_t count = play.hasSequence ? static_cast<int32_t>(play.sequence.size()) : 0;
  // Without a sequence the position is the frame; with one, the index in it.
  int32_t position = play.hasSequence ? 0 : play.start;
  const int32_t endPosition = play.hasSequence ? count - 1 : play.end;
  // A sequence is walked forwards; only a range can run backwards. An empty sequence, whose end
  // position is -1, is turned away below before anything is indexed.
  const int32_t step = endPosition >= position ? 1 : -1;
  bool first = true;
  int32_t stoppedBy = 0;
  if (play.hasSequence && count == 0) {
    kernel::SetTaskInt(task, "FRAMEEVENT", -1);
  } else {
    for (;;) {
      // Taken before drawing, so the time spent on drawing and dissolving counts towards the
      // delay.
      const uint32_t due = ws::TickCount() + static_cast<uint32_t>(play.delay);
      int32_t entry = play.hasSequence ? play.sequence[static_cast<size_t>(position)] : position;
      if (play.hasSequence && entry < 0) {
        // A sound cue: the k-th sound name starts; no frame, no delay.  The
        // dissolve flag is not looked at: every bit of a negative entry may
        // be set (-1 has them all), and entries below -10 are skipped.
        const int32_t k = -entry;
        if (k >= 1 && k <= 10 && static_cast<size_t>(k) <= play.sounds.size() && !play.sounds[k - 1].empty()) {
          if (!soundCue) base::report_error(base::kError, "%s: sound cues are not available yet", command);
          soundCue(task, play.sounds[k - 1].c_str());
        }
        // Sequences come from FRAME ANI alone, which does not loop, so the last entry ends the
        // play here without looking at looping. The jump back for other cues skips the wait, and
        // due is taken anew for the next entry.
        if (position == endPosition) break;
        position += step;
        continue;
      }
      const bool dissolve = (entry & kDissolveFlag) != 0;
      // The flag shares the entry with the frame number, and DrawFrame needs the bare number for
      // its range check.
      entry &= ~kDissolveFlag;
      // Force applies to the first drawn frame only. Later frames with the same chunk as the one
      // shown are skipped by DrawFrame but still take their delay.
      DrawFrame(p, *w.page, entry, x, y, first && play.force != 0, false);
      first = false;
      // For a sequence this is the index in it, not the frame number.
      kernel::SetTaskInt(task, "FRAME_BREAK", position);
      InvalidateDirty(w);
      if (dissolve) {
        const int32_t* d = task->dissolve;
        Dissolve(w, {d[0], d[1], d[2], d[3], d[4]});
      } else {
        ws::UpdateWindow(w.handle);
      }
      if (position == endPosition) {
        if (!play.looping) break;
        // The direction stays that of start to end: with start 0, end 5 and loop start 3 the
        // frames are 0 to 5, then 3, 4, 5, 3 and so on.
        position = play.loopStart;
      } else {
        position += step;
      }
      // A play that does not loop has left above at its last frame, so no delay follows that frame
      // and stoppedBy stays 0.
      if ((stoppedBy = WaitUntil(due, play.events)) != 0) break;
    }
    kernel::SetTaskInt(task, "FRAMEEVENT", stoppedBy ? stoppedBy : -1);
  }
  // The mouse fields as keyboard events have them (VALID stays).
  EventInfo e{};
  e.window = kernel::GetTaskInt(task, "WINDOW");
  e.hot = kernel::GetTaskInt(task, "HOT");
  FillFromCursor(task, e, w.number);
  PageToScript(task, e.mouseX, e.mouseY);
  kernel::SetTaskInt(task, "WINDOW", e.window);
  kernel::SetTaskInt(task, "HOT", e.hot);
  kernel::SetTaskInt(task, "MOUSE_X", e.mouseX);
  kernel::SetTaskInt(task, "MOUSE_Y", e.mouseY);
  if (play.result) {
    // The position has already moved on when the wait is broken off, so the frame is taken from
    // the player. A play that ran to its end yields -1. Using memcpy asks no alignment of the
    // script's variable.
    const int32_t value = stoppedBy ? p.shown : -1;
    std::memcpy(play.result, &value, sizeof value);
  }
}

}  // namespace

void SetFrameSoundCue(FrameSoundCue cue) { soundCue = cue; }

// After the picture come an optional file name and an optional mode; a number in second place is
// the mode, and the file name is then derived from the picture. All arguments are parsed before
// the player is touched.
void CmdFrameInit(ParFile& par) {
  PictureArgument picture;
  ReadPicture(par, picture);
  char file[kernel::kStringBuffer] = {};
  int32_t mode = 0;
  bool fileGiven = false;
  if (par.AcceptComma()) {
    if (par.StringNext() == 1) {
      par.StringArgument(file);
      fileGiven = true;
      if (par.AcceptComma()) mode = par.IntArgument();
    } else {
      mode = par.IntArgument();
    }
  }
  FramePlayer& p = PlayerOf(par.task());
  const bool hasPicture = picture.fromBlock || picture.name[0] != 0;
  if (hasPicture) LoadBackground(p, picture);
  // A name can be derived only from a picture file; a memory block or an empty name offers none.
  if (!fileGiven && (picture.fromBlock || !hasPicture))
    base::report_error(base::kError, "FRAME INIT: the animation file must be given");
  OpenAnimation(p, fileGiven ? std::string(file) : AnimationName(picture.name), mode);
  // A clip set for an earlier animation must not cut the new one.
  p.hasClip = false;
}

void CmdFrameBackground(ParFile& par) {
  PictureArgument picture;
  ReadPicture(par, picture);
  LoadBackground(PlayerOf(par.task()), picture);
}

// Edits the background only. The change reaches a page when FRAME START copies it or when a tile
// drawn there is composed over it.
void CmdFrameBlock(ParFile& par) {
  Task* task = par.task();
  int32_t x = par.IntArgument();
  par.ExpectComma();
  int32_t y = par.IntArgument();
  par.ExpectComma();
  ScriptToPage(task, x, y);
  Page& bg = *PlayerOf(task).background;
  if (par.StringNext() != 0) {
    PictureArgument picture;
    ReadPicture(par, picture);
    if (picture.fromBlock) DrawPictureImageAt(bg, x, y, BlockBytes(picture.handle));
    else DrawPictureAt(bg, x, y, picture.name);
    return;
  }
  int32_t w = par.IntArgument();
  par.ExpectComma();
  int32_t h = par.IntArgument();
  par.ExpectComma();
  int32_t rgb = par.IntArgument();
  if (par.AcceptComma()) {
    const int32_t g = par.IntArgument();
    par.ExpectComma();
    const int32_t b = par.IntArgument();
    // The components 255, 128, 0 pack to 0xFF8000, which the swap below turns into the COLORREF
    // 0x0080FF.
    rgb = ((rgb & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
  }
  ScriptToPage(task, w, h);
  if (!bg.HasPicture()) return;
  const uint32_t colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);  // as a COLORREF
  const uint8_t index = NearestIndex(PaletteColours(bg.paletteSlot), colour);
  // The right and bottom edges are summed in 64 bits, so a large position plus a large size cannot
  // overflow.
  imaging::FillRect(bg.Pixels(), imaging::WholeSurface(bg.Pixels()), x, y, int64_t{x} + w, int64_t{y} + h,
                    imaging::kRopCopyPen, index);
}

// The blank page of height 1 keeps background usable as a pointer, while DrawFrame refuses
// anything lower than 4 and so draws nothing until a new background is loaded.
void CmdFrameClose(ParFile& par) {
  FramePlayer& p = PlayerOf(par.task());
  p.CloseFile();
  ReleasePicture(*p.background);
  NewBlank(*p.background, 1, 1, {});
}

// Frames dropped here can still be shown: DrawFrame parses a chunk again when its slot is empty.
// An animation held wholly in memory is left alone.
void CmdFrameDiscard(ParFile& par) {
  FramePlayer& p = PlayerOf(par.task());
  if (p.mode == kFramesCachedForPlay || p.mode == kFramesCachedByLoad) p.Discard();
}

void CmdFrameLoad(ParFile& par) {
  // The upper default is cut to the last frame by Load, so without arguments the whole file is
  // cached.
  int32_t from = 0, to = 32768;
  if (par.MoreArguments()) {
    from = par.IntArgument();
    if (par.AcceptComma()) to = par.IntArgument();
  }
  FramePlayer& p = PlayerOf(par.task());
  if (p.mode == kFramesCachedForPlay || p.mode == kFramesCachedByLoad) p.Load(from, to);
}

void CmdFrameShow(ParFile& par) { ShowInWindow(par, "FRAME SHOW", false); }
void CmdFrameCopy(ParFile& par) { ShowInWindow(par, "FRAME COPY", true); }

void CmdFrameStart(ParFile& par) {
  const int32_t n = par.MoreArguments() ? par.IntArgument() : 0;
  Window& w = FrameWindow(par, "FRAME START", n, false);
  FramePlayer& p = PlayerOf(par.task());
  InvalidateDirty(w);
  if (CopyPage(*w.page, *p.background) == kPageOk) {
    // Window 1 sets the palette of the whole task.
    if (w.number == 1) w.task->palette = PaletteHandle(w.page->paletteSlot);
    if (w.number > 0 && w.handle) {
      FitToPage(w, false);
      ws::InvalidateRect(w.handle, nullptr, false);
    }
  }
  // After the copy the page holds the bare background, so there are no old tiles to restore and
  // the next frame with a chunk must be drawn.
  p.shown = -1;
  p.shownChunk.reset();
}

void CmdFrameRect(ParFile& par) {
  FramePlayer& p = PlayerOf(par.task());
  if (!par.MoreArguments()) {
    p.hasClip = false;
    return;
  }
  int32_t v[4];
  for (int i = 0; i < 4; ++i) {
    if (i) par.ExpectComma();
    v[i] = par.IntArgument();
  }
  ScriptToPage(par.task(), v[0], v[1]);
  ScriptToPage(par.task(), v[2], v[3]);
  // Only when both coordinates are negative is the clip switched off; a single negative one is an
  // ordinary position.
  p.hasClip = !(v[0] < 0 && v[1] < 0);
  // Turns position and size into edges: 10, 20, 100, 50 after scaling gives left 10, top 20, right
  // 110, bottom 70. The sums are made in 64 bits and then limited to the 32-bit range.
  p.clip = {v[0], v[1], static_cast<int32_t>(std::clamp<int64_t>(int64_t{v[0]} + v[2], INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{v[1]} + v[3], INT32_MIN, INT32_MAX))};
}

// A string in second place is a frame sequence and stands instead of the end frame; only then may
// a string of sound names follow. The awaited events are optional, since the play also ends by
// itself.
void CmdFrameAni(ParFile& par) {
  Play play;
  play.start = par.IntArgument();
  par.ExpectComma();
  if (par.StringNext() == 1) {
    char text[kernel::kStringBuffer];
    par.StringArgument(text);
    par.ExpectComma();
    auto list = BuildFrameSequence(text, play.start);
    if (!list) base::report_error(base::kError, "FRAME ANI: frame sequence too long");
    play.sequence = std::move(*list);
    play.hasSequence = true;
    if (par.StringNext() == 1) {
      par.StringArgument(text);
      par.ExpectComma();
      play.sounds = SplitSounds(text);
    }
  } else {
    play.end = par.IntArgument();
    par.ExpectComma();
  }
  play.delay = par.IntArgument();
  if (par.AcceptComma()) {
    ReadEvents(par, play.events);
    if (par.AcceptComma()) {
      play.force = par.IntArgument();
      if (par.AcceptComma()) play.window = par.IntArgument();
    }
  }
  if (par.AcceptArrow()) play.result = par.IntRef();
  RunPlay(par, "FRAME ANI", play);
}

// The awaited events are required here because a loop has no end of its own.
void CmdFrameLoop(ParFile& par) {
  Play play;
  play.looping = true;
  play.start = par.IntArgument();
  par.ExpectComma();
  play.end = par.IntArgument();
  par.ExpectComma();
  play.delay = par.IntArgument();
  par.ExpectComma();
  ReadEvents(par, play.events);
  play.loopStart = play.start;
  if (par.AcceptComma()) {
    play.loopStart = par.IntArgument();
    if (par.AcceptComma()) {
      play.force = par.IntArgument();
      if (par.AcceptComma()) play.window = par.IntArgument();
    }
  }
  if (par.AcceptArrow()) play.result = par.IntRef();
  RunPlay(par, "FRAME LOOP", play);
}

}  // namespace kavrel::present
