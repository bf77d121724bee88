// The window procedure's handlers that turn mouse, keyboard, menu, close,
// timer and private messages into events: hot-region tracking with OLDHOT
// and the cursor choice, click completion, the key codes, the service key,
// and the trace lines.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/text.h"
#include "kernel/errors.h"
#include "kernel/file_entry.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "media/sound_commands.h"
#include "media/video_commands.h"
#include "platform/platform.h"
#include "present/cursors.h"
#include "present/events.h"
#include "present/page_animations.h"
#include "present/window.h"
#include "vars/var_table.h"

namespace kavrel::present {

using kernel::Task;
namespace ws = platform;

namespace {

bool Tracing(const Task* task) { return task->traceLevel > 0; }

int32_t TaskInt(Task* task, const char* name) { return kernel::GetTaskInt(task, name); }

// The key table: function and cursor keys and their codes.
int32_t KeyValue(uint32_t vk) {
  if (vk >= ws::kVkF1 && vk <= ws::kVkF12) return static_cast<int32_t>(vk - ws::kVkF1 + 1);
  switch (vk) {
    case ws::kVkUp: return 20;
    case ws::kVkLeft: return 21;
    case ws::kVkRight: return 22;
    case ws::kVkDown: return 23;
    case ws::kVkHome: return 24;
    case ws::kVkEnd: return 25;
    case ws::kVkPrior: return 26;
    case ws::kVkNext: return 27;
    case ws::kVkInsert: return 28;
    case ws::kVkDelete: return 29;
    default: return 0;
  }
}

bool Down(uint32_t vk) { return (ws::GetKeyState(vk) & 0x8000) != 0; }

// The common tail of most handlers. MouseMove and Close call Dispatch and UpdateAll themselves,
// because one must store OLDHOT between the two and the other needs the result of Dispatch.
void Finish(Task* task, EventInfo& e) {
  Dispatch(task, e);
  UpdateAll(task);
}

// 0 left, 1 right, 2 middle.
int ButtonIndex(uint32_t message) {
  // The result indexes the kDown and kUp tables and the task's pressHot and pressWindow, so it
  // must stay within 0 to 2.
  switch (message) {
    case ws::kWmLButtonDown: case ws::kWmLButtonUp: return 0;
    case ws::kWmRButtonDown: case ws::kWmRButtonUp: return 1;
    default: return 2;
  }
}

const char* ButtonName(uint32_t message) {
  switch (message) {
    case ws::kWmLButtonDown: return "WM_LBUTTONDOWN";
    case ws::kWmRButtonDown: return "WM_RBUTTONDOWN";
    case ws::kWmMButtonDown: return "WM_MBUTTONDOWN";
    case ws::kWmLButtonUp: return "WM_LBUTTONUP";
    case ws::kWmRButtonUp: return "WM_RBUTTONUP";
    default: return "WM_MBUTTONUP";
  }
}

// Steps 1 and 2 of a button or move message: position, VALID and HOT.
void MousePosition(Window& w, intptr_t lParam, EventInfo& e) {
  // The halves of lParam are read as signed, since a position left of or above the client area is
  // negative. Off the page the event still carries the position, but VALID is 0 and the hot region
  // is -1.
  ws::Point p = ClientToPage(w, {ws::LowSigned(lParam), ws::HighSigned(lParam)});
  e.valid = PointOnPage(w, p) ? 1 : 0;
  e.hot = e.valid ? HotAt(w, p) : -1;
  e.window = w.number;
  e.mouseX = p.x;
  e.mouseY = p.y;
  e.button = 0;
}

void Button(Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Task* task = w.task;
  if (task->eventLock) return;
  if (Tracing(task))
    base::DebugPrint("%s(HWND=%08x, X=%d, Y=%d, FLAGS=%d)", ButtonName(message), w.handle, ws::LowSigned(lParam),
                       ws::HighSigned(lParam), static_cast<int>(wParam));
  EventInfo e{};
  MousePosition(w, lParam, e);
  int b = ButtonIndex(message);
  bool press = message == ws::kWmLButtonDown || message == ws::kWmRButtonDown || message == ws::kWmMButtonDown;
  static const int32_t kDown[3] = {kEvLButDn, kEvRButDn, kEvMButDn}, kUp[3] = {kEvLButUp, kEvRButUp, kEvMButUp};
  // Recorded for releases as well as presses, so a move that follows in the same region and window
  // counts as unchanged in MouseMove.
  task->lastHot = e.hot;
  task->lastWindow = w.handle;
  if (press) {
    e.type = kDown[b];
    // Kept per button, so that pressing a second button does not disturb the click begun with the
    // first.
    task->pressHot[b] = e.hot;
    task->pressWindow[b] = w.handle;
  } else {
    e.type = kUp[b];
    // A click is complete when the release finds the same region and window as the press of that
    // button; the right button then gives 2. Otherwise button keeps the 0 set by MousePosition. A
    // press and a release that are both off the page match too, as both have region -1.
    if (task->pressHot[b] == e.hot && task->pressWindow[b] == w.handle) e.button = b + 1;
  }
  Finish(task, e);
}

void MouseMove(Window& w, uintptr_t wParam, intptr_t lParam) {
  Task* task = w.task;
  EventInfo e{};
  MousePosition(w, lParam, e);
  // Done before the lock is tested, so the cursor still follows the mouse while events are locked.
  ChooseCursor(w, e.hot, {e.mouseX, e.mouseY});
  if (task->eventLock) return;
  if (Tracing(task))
    base::DebugPrint("WM_MOUSEMOVE(HWND=%08x, X=%d, Y=%d, FLAGS=%d)", w.handle, e.mouseX, e.mouseY,
                       static_cast<int>(wParam));
  bool changed = w.handle != task->lastWindow || e.hot != task->lastHot;
  // A move within the same region and window is reported as kEvSameHot, unless mouseSwitch asks
  // for kEvMMove on every move.
  e.type = changed || task->mouseSwitch ? kEvMMove : kEvSameHot;
  // Read before Dispatch and stored only after it, so during the event OLDHOT still holds the
  // earlier region. With 4 stored and a move into region 7, the script sees 4 and the variable
  // becomes 7 afterwards.
  if (changed) e.oldHot = TaskInt(task, "OLDHOT");
  // Updated before Dispatch, so a mouse message handled in a loop nested inside the script is
  // compared with this position and not with the one before it.
  task->lastHot = e.hot;
  task->lastWindow = w.handle;
  int32_t hot = e.hot;
  Dispatch(task, e);
  if (changed) kernel::SetTaskInt(task, "OLDHOT", hot);
  UpdateAll(task);
}

// The service key: the service PAR file replaces the current one.
void ServiceKey(Task* task) {
  if (!task->diagnostics) return;  // the diagnostics library stands for VAR32.DLL here
  // In a message loop nested inside a running script (a WAIT of a file that
  // was EXECed) the current file may be the one whose statement waits:
  // replacing it would free the lines still running, so the key is passed
  // over until the scripts are idle.
  if (task->runsActive > 0) return;
  std::string name = ws::ProfileString("startup", "service.par", "par\\service.par", task->profilePath).substr(0, 254);
  if (!ws::FileReadable(ws::ResolvePath(name.c_str()))) return;
  kernel::ParFile* current = task->currentPar;
  // With the service file already current the key does nothing. Going on would store the service
  // file's own name in SERVICE$ and lose the name of the file it replaced.
  if (!current || base::EqualNoCase(name.c_str(), current->name())) return;
  // Loaded before anything is changed, so when no file comes back the current one simply stays in
  // place.
  std::unique_ptr<kernel::ParFile> service = kernel::ParFile::LoadFromFile(name.c_str(), task, 0, true);
  if (!service) return;
  // SERVICE$ receives the name of the file being replaced, cut to the variable's capacity. This
  // has to come before EnterFile, which replaces the file that current points to. A task without
  // the variable skips the step.
  if (char* v = static_cast<char*>(task->vars->FindVarNoErr("SERVICE$"))) {
    size_t cap = vars::StringCapacity(v), n = std::min(std::strlen(current->name()), cap);
    std::memcpy(v, current->name(), n);
    v[n] = 0;
  }
  kernel::EnterFile(*task, std::move(service), {kernel::FileEntry::kReplace, kernel::FileEntry::kRunNow});
}

void ListFile(const kernel::ParFile* par) {
  if (!par) return;
  base::DebugPrint("%s\n-----------", par->name());
  for (int32_t n = 1; n <= par->ownLineCount(); ++n) {
    const char* l = par->LineText(n);
    // The line's length is measured up to its CR, LF or terminator and limited to 200 characters,
    // then passed as the precision, so the text needs no terminator of its own at the line's end.
    int len = 0;
    while (len < 200 && l[len] && l[len] != '\r' && l[len] != '\n') ++len;
    base::DebugPrint("%.*s", len, l);
  }
}

void KeyDown(Window& w, uintptr_t wParam, intptr_t lParam) {
  Task* task = w.task;
  if (task->eventLock) return;
  uint32_t vk = static_cast<uint32_t>(wParam);
  int repeat = static_cast<int>(lParam & 0xFFFF);
  if (Tracing(task)) {
    base::DebugPrint("WM_KEYDOWN(HWND=%08x, VKEY=%d, REPEAT=%d, FLAGS=%d)", w.handle, static_cast<int>(vk), repeat,
                       static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF));
    // While tracing, Page Down also lists the current file and Page Up the global one; both keys
    // then go on to become ordinary key events.
    if (vk == ws::kVkNext) ListFile(task->currentPar);
    if (vk == ws::kVkPrior) ListFile(task->globalPar);
  }
  // Tested before the table lookup, because Pause has no entry in KeyValue and would be dropped
  // there.
  if (vk == ws::kVkPause) {
    ServiceKey(task);
    return;
  }
  int32_t value = KeyValue(vk);
  // Keys outside the table end here; those that produce a character arrive separately as WM_CHAR
  // and are handled by Character.
  if (!value) return;
  bool shift = Down(ws::kVkShift), control = Down(ws::kVkControl);
  // The modifiers are added above the table value, and 0x100 stands for neither of them. F1 is
  // 0x101 alone, 0x201 with Shift, 0x401 with Control and 0x601 with both.
  int32_t code = value + (shift ? 0x200 : 0) + (control ? 0x400 : 0) + (!shift && !control ? 0x100 : 0);
  for (int i = 0; i < repeat; ++i) {
    // A fresh event for each repetition, so nothing a handler leaves in one carries over, and the
    // cursor fields are filled again each time.
    EventInfo e{};
    e.type = kEvKeyDn;
    e.key = code;
    FillFromCursor(task, e, w.number);
    Finish(task, e);
  }
}

void KeyUp(Window& w, uintptr_t wParam, intptr_t lParam) {
  Task* task = w.task;
  if (task->eventLock) return;
  uint32_t vk = static_cast<uint32_t>(wParam);
  if (Tracing(task))
    base::DebugPrint("WM_KEYUP(HWND=%08x, VKEY=%d, REPEAT=%d, FLAGS=%d)", w.handle, static_cast<int>(vk),
                       static_cast<int>(lParam & 0xFFFF), static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF));
  int32_t value = KeyValue(vk);
  if (!value) return;
  EventInfo e{};
  e.type = kEvKeyUp;
  // The modifiers are not consulted on release: Shift+F1 goes down as 0x201 and comes up as 0x101.
  e.key = value + 0x100;
  FillFromCursor(task, e, w.number);
  Finish(task, e);
}

void Character(Window& w, uintptr_t wParam, intptr_t lParam) {
  Task* task = w.task;
  if (task->eventLock) return;
  int repeat = static_cast<int>(lParam & 0xFFFF);
  if (Tracing(task))
    base::DebugPrint("WM_CHAR(HWND=%08x, CHAR='%c', REPEAT=%d)", w.handle, static_cast<int>(wParam & 0xFF), repeat);
  for (int i = 0; i < repeat; ++i) {
    EventInfo e{};
    e.type = kEvKeyDn;
    // Characters share kEvKeyDn with the function keys. The codes cannot collide, because a
    // character is at most 0xFF and the smallest code from KeyDown is 0x101.
    e.key = static_cast<int32_t>(wParam & 0xFF);
    FillFromCursor(task, e, w.number);
    Finish(task, e);
  }
}

void Command(Window& w, uintptr_t wParam, intptr_t lParam) {
  Task* task = w.task;
  unsigned id = ws::LowWord(wParam), notify = ws::HighWord(wParam);
  if (Tracing(task))
    base::DebugPrint("WM_COMMAND(HWND=%08x, ID=%d, HWNDCTL=%08x, NOTIFY=%d)", w.handle, id,
                       static_cast<uint32_t>(lParam), notify);
  // Windows sends 0 in the high word for a menu choice and 1 for an accelerator; higher
  // notification codes come from controls and are dropped.
  if (task->eventLock || notify > 1) return;
  EventInfo e{};
  e.type = kEvCommand;
  // For an item made by MENU this is 100 * popup + item, so item 5 of popup 2 arrives as 205.
  e.command = static_cast<int32_t>(id);
  e.window = w.number;
  Finish(task, e);
}

void Close(Window& w) {
  Task* task = w.task;
  if (Tracing(task)) base::DebugPrint("WM_CLOSE(HWND=%08x)", w.handle);
  if (!task->eventLock) {
    EventInfo e{};
    e.type = kEvClose;
    int32_t r = Dispatch(task, e);
    UpdateAll(task);
    // A nonzero result from the close event keeps the program running. With 0, or while events are
    // locked and no script can be asked, the quit message is posted.
    if (r != 0) return;
  }
  ws::PostQuitMessage(0);
}

void Timer(Window& w, uintptr_t id) {
  Task* task = w.task;
  // Timer 3 fires once: it is stopped and its event is posted. That happens even under the event
  // lock, which Posted tests when the message arrives.
  if (id == 3) {
    ws::KillTimer(w.handle, 3);
    ws::PostMessage(w.handle, ws::kKavrelMsgPost, kEvSound, 0);
    return;
  }
  if (task->eventLock) return;
  if (id == 1) TickScriptTimers(task);
  // Timer 2 polls media, then advances the page animations.
  if (id == 2) {
    media::PollVideo(task);
    CheckSoftCursor(task);
    for (const media::MediaEvent& ended : media::PollMedia(task)) {
      EventInfo e{};
      e.type = ended.type;
      e.key = ended.key;
      Finish(task, e);
      // A handler may end the task, so the remaining media events and the animations must not be
      // touched once it is no longer alive.
      if (!kernel::IsAlive(task)) return;
    }
    if (AdvanceAnimations(task)) UpdateAll(task);
  }
}

// The end of a video: the video layer decides, and EV_VIDEO is posted.
void VideoNotified(Window& w, uint32_t device, uint32_t code) {
  if (media::VideoNotification(w.task, device, code)) ws::PostMessage(w.handle, ws::kKavrelMsgPost, kEvVideo, 0);
}

// A video's MCI notification (the sample's and the song's are taken before);
// a video opened full screen gets it through its own message first.
void MciNotified(Window& w, uint32_t device, uint32_t code) {
  if (!media::TaskVideoOpen(w.task)) return;
  if (media::TaskVideoFullScreen(w.task)) {
    // The message comes back through HandleInput to Posted, which then calls VideoNotified with
    // the same device and code.
    ws::PostMessage(w.handle, ws::kKavrelMsgVideo, device, static_cast<intptr_t>(code));
    return;
  }
  VideoNotified(w, device, code);
}

void Posted(Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Task* task = w.task;
  EventInfo e{};
  if (message == ws::kKavrelMsgPost) {
    if (Tracing(task) && !task->eventLock)
      base::DebugPrint("KAVRELMSG_POST(HWND=%08x, EVENT=%d)", w.handle, static_cast<int>(wParam));
    e.type = static_cast<int32_t>(wParam);
  } else if (message == ws::kKavrelMsgAni) {
    if (Tracing(task) && !task->eventLock) base::DebugPrint("KAVRELMSG_ANI(ANIMATION=%d)", static_cast<int>(wParam));
    e.type = kEvAni;
    e.animation = static_cast<int32_t>(wParam);
  } else {
    if (Tracing(task))
      base::DebugPrint("KAVRELMSG_VIDEO(HWND=%08x, DEVICEID=%d NOTIFYCODE=%d)", w.handle, static_cast<int>(wParam),
                         static_cast<int>(lParam));
    // Handled ahead of the lock test, so the video layer learns of the notification even while
    // events are locked; only the kEvVideo posted from it can be held back.
    VideoNotified(w, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
    return;
  }
  if (task->eventLock) return;
  Finish(task, e);
}

}  // namespace

void Painted(Window& w) { RepaintSoftCursor(w); }

void FocusLost(Window& w) { CheckSoftCursor(w.task, w.handle); }

intptr_t HandleInput(Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled) {
  // Cleared again only in the default branch, which tells the caller that the message was not
  // consumed here.
  handled = true;
  switch (message) {
    case ws::kWmLButtonDown: case ws::kWmRButtonDown: case ws::kWmMButtonDown:
    case ws::kWmLButtonUp: case ws::kWmRButtonUp: case ws::kWmMButtonUp:
      Button(w, message, wParam, lParam);
      return 0;
    case ws::kWmMouseMove: MouseMove(w, wParam, lParam); return 0;
    case ws::kWmKeyDown: KeyDown(w, wParam, lParam); return 0;
    case ws::kWmKeyUp: KeyUp(w, wParam, lParam); return 0;
    case ws::kWmChar: Character(w, wParam, lParam); return 0;
    case ws::kWmCommand: Command(w, wParam, lParam); return 0;
    case ws::kWmClose: Close(w); return 0;
    case ws::kWmTimer: Timer(w, wParam); return 0;
    // This message has the device in lParam and the code in wParam, the reverse of
    // kKavrelMsgVideo, hence the swapped arguments below.
    case ws::kMmMciNotify:
      if (Tracing(w.task))
        base::DebugPrint("MM_MCINOTIFY(HWND=%08x, DEVICEID=%d, CODE=%d)", w.handle, static_cast<int>(lParam),
                           static_cast<int>(wParam));
      // The ends of the MCI sample and song, else a video's notification.
      if (!media::HandleMciNotify(w.task, w.handle, static_cast<uint32_t>(lParam), static_cast<uint32_t>(wParam)))
        MciNotified(w, static_cast<uint32_t>(lParam), static_cast<uint32_t>(wParam));
      return 0;
    case ws::kKavrelMsgPost: case ws::kKavrelMsgAni: case ws::kKavrelMsgVideo:
      Posted(w, message, wParam, lParam);
      return 0;
    default: handled = false; return 0;
  }
}

}  // namespace kavrel::present
