// Dispatch of events, coordinate scaling, the script timers and the event
// commands.  Events are dispatched synchronously on the message-loop thread:
// from the window procedure's handlers (input.cpp) and from the send
// functions.
#include "present/events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/errors.h"
#include "kernel/file_entry.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/window.h"
#include "vars/var_table.h"

namespace kavrel::present {

using kernel::ParFile;
using kernel::SetTaskInt;
using kernel::Task;

int32_t Dispatch(Task* task, EventInfo& e) {
  if (task->userProc) {
    int32_t r = task->userProc(kernel::ToHandle(task), &e);
    FlushAll(task);
    if (r != kPassOn) return r;
  }
  if (e.type == kEvSameHot) return kPassOn;
  SetTaskInt(task, "BUTTON", e.button);
  SetTaskInt(task, "EVENT", e.type);
  switch (e.type) {
    case kEvAni: SetTaskInt(task, "ANI", e.animation); break;
    case kEvTimer: SetTaskInt(task, "TIMER", e.timer); break;
    case kEvCommand: SetTaskInt(task, "COMMAND", e.command); break;
    case kEvXSample: SetTaskInt(task, "XSAMPLE", e.key); break;
    default: break;
  }
  switch (e.type) {
    case kEvKeyDn:
    case kEvKeyUp:
      SetTaskInt(task, "KEY", e.key);
      [[fallthrough]];
    case kEvLButDn: case kEvRButDn: case kEvMButDn: case kEvTimer:
    case kEvLButUp: case kEvRButUp: case kEvMButUp: case kEvMMove:
      SetTaskInt(task, "HOT", e.hot);
      PageToScript(task, e.mouseX, e.mouseY);
      SetTaskInt(task, "MOUSE_X", e.mouseX);
      SetTaskInt(task, "MOUSE_Y", e.mouseY);
      SetTaskInt(task, "VALID", e.valid);
      SetTaskInt(task, "WINDOW", e.window);
      break;
    case kEvCommand: SetTaskInt(task, "WINDOW", e.window); break;
    default: break;
  }
  int32_t global = kernel::RunPar(task->globalPar, 1);
  int32_t current = kernel::RunPar(task->currentPar, 1);
  return e.type == kEvClose ? (global | current) : current;
}

void FillFromCursor(Task* task, EventInfo& e, int32_t defaultNumber) {
  platform::Point cursor = platform::GetCursorPos();
  platform::Handle under = platform::GetCapture();
  if (!under) under = platform::WindowFromPoint(cursor);
  Window* w = nullptr;
  for (int n = 1; n <= 10 && !w; ++n)
    if (Window* c = GetWindow(task, n); c && c->handle && c->handle == under) w = c;
  if (!w) w = GetWindow(task, defaultNumber);
  if (!w) return;
  e.window = w->number;
  platform::Point p = cursor;
  platform::ScreenToClient(w->handle, p);
  p = ClientToPage(*w, p);
  int32_t sx = p.x, sy = p.y, sw = w->page ? w->page->width : 0, sh = w->page ? w->page->height : 0;
  PageToScript(task, sx, sy);
  PageToScript(task, sw, sh);
  e.valid = (sx >= 0 && sx <= sw && sy >= 0 && sy <= sh) ? 1 : 0;
  // The region is looked up at the script coordinates, as it always was.
  e.hot = e.valid ? HotAt(*w, {sx, sy}) : -1;
  e.mouseX = p.x;
  e.mouseY = p.y;
}

void TickScriptTimers(Task* task) {
  if (task->eventLock) return;
  bool fired = false;
  for (int32_t slot = 1; slot <= 5; ++slot) {
    kernel::ScriptTimer& t = task->timers[slot - 1];
    if (!t.active) continue;
    if (++t.counter != t.interval) continue;
    t.counter = 0;
    fired = true;
    EventInfo e{};
    e.type = kEvTimer;
    e.timer = slot;
    // The default window: the focus window, else the active one, when it
    // is one of windows 1..10; else window 1.
    platform::Handle focus = platform::GetFocus();
    if (!focus) focus = platform::GetActiveWindow();
    int32_t number = 1;
    if (Window* fw = WindowFromHandle(focus); fw && fw->task == task && fw->number >= 1) number = fw->number;
    FillFromCursor(task, e, number);
    struct TraceOff {
      Task* task;
      int32_t saved;
      ~TraceOff() { task->traceLevel = saved; }
    } traceOff{task, task->traceLevel};
    task->traceLevel = 0;
    Dispatch(task, e);
  }
  if (fired) UpdateAll(task);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void CmdTimer(ParFile& par) {
  int32_t n = par.IntArgument();
  int32_t ticks = 0;
  // Half-second units, converted as every float becomes an integer (a value
  // beyond the 32-bit range gives a negative count: the timer stops).
  if (par.AcceptComma()) ticks = kernel::Value{true, 0, 2.0 * par.FloatArgument()}.AsInt();
  if (n < 1 || n > 5) base::report_error(base::kError, "%i: Invalid timer event", n);
  kernel::ScriptTimer& t = par.task()->timers[n - 1];
  if (ticks > 0) t = {ticks, 0, 1};
  else t.active = 0;
}

void FlushMessageKinds(int32_t flags) {
  using namespace platform;
  static const struct {
    int32_t bit;
    uint32_t first, last;
  } kKinds[] = {
      {0x001, kWmMouseMove, kWmMouseMove},       {0x002, kWmLButtonUp, kWmLButtonUp},
      {0x004, kWmLButtonDown, kWmLButtonDown},   {0x008, kWmLButtonDblClk, kWmLButtonDblClk},
      {0x010, kWmRButtonUp, kWmRButtonUp},       {0x020, kWmRButtonDown, kWmRButtonDown},
      {0x040, kWmRButtonDblClk, kWmRButtonDblClk}, {0x080, kWmMButtonUp, kWmMButtonUp},
      {0x100, kWmMButtonDown, kWmMButtonDown},   {0x200, kWmMButtonDblClk, kWmMButtonDblClk},
      {0x400, kWmKeyDown, kWmChar},              {0x800, kWmTimer, kWmTimer},
  };
  for (const auto& k : kKinds) {
    if (!(flags & k.bit)) continue;
    Message msg;
    // A timer message is taken only when due, so this ends.
    while (PeekMessage(msg, kNoWindow, k.first, k.last, kPmRemove)) {
    }
  }
}

void CmdFlush(ParFile& par) { FlushMessageKinds(par.MoreArguments() ? par.IntArgument() : -1); }

void CmdSleep(ParFile& par) {
  int32_t ms = par.IntArgument();
  if (ms > 0) platform::Sleep(static_cast<uint32_t>(ms));
}

void CmdMouse(ParFile& par) { par.task()->mouseSwitch = par.IntArgument(); }

namespace {

// The waiting user procedure of the nested form: it swallows every event.
// One nested wait at a time, process-wide.
int32_t lastReceived = 0;
bool received = false;

int32_t KAVREL_CALL WaitingProc(KavrelTask*, KavrelEventInfo* e) {
  if (e->type != kEvSameHot) {
    lastReceived = e->type;
    received = true;
  }
  return 0;
}

// Form A: a waiting PAR file becomes the current file; its "exit" resumes
// the file that waited after the WAIT line.
[[noreturn]] void WaitInCurrentFile(ParFile& par) {
  std::string text;
  auto line = [&text](const char* l) {
    text += l;
    text += "\r\n";
  };
  if (!par.MoreArguments()) {
    for (const char* l : {"if event=EV_LBUTDN", "set @1,1", "end", "if event=EV_RBUTDN", "set @2,1", "end",
                          "if event=EV_MBUTDN", "set @3,1", "end", "if @2 && event==EV_RBUTUP",
                          "set waitevent,event", "exit", "end", "if @1 && event==EV_LBUTUP", "set waitevent,event",
                          "exit", "end", "if @3 && event==EV_MBUTUP", "set waitevent,event", "exit", "end",
                          "if event=EV_KEYDN", "set waitevent,event", "exit", "end", "return"})
      line(l);
  } else {
    int32_t first = par.IntArgument();
    if (first == -1) {
      line("if event!=EV_INIT");
    } else {
      char condition[300];
      int n = std::snprintf(condition, sizeof condition, "if event=%i", first);
      for (int more = 0; more < 13 && par.AcceptComma(); ++more)
        n += std::snprintf(condition + n, sizeof condition - static_cast<size_t>(n), "||event=%i", par.IntArgument());
      line(condition);
    }
    line("set waitevent,event");
    line("exit");
    line("end");
  }
  Task* task = par.task();
  std::unique_ptr<ParFile> waiting = ParFile::LoadFromMemory(text.data(), text.size(), "WAIT.PAR", task, false);
  if (!waiting) {
    base::OutOfMemory(static_cast<int32_t>(text.size()));
    throw kernel::wsEnd{3};
  }
  kernel::EnterFile(*task, std::move(waiting), {kernel::FileEntry::kCall, kernel::FileEntry::kFromStatement});
  std::abort();  // not reached: entering from a statement unwinds to the run routine
}

bool HasScreenWindow(Task* task) {
  for (int32_t number = 1; number <= 10; ++number)
    if (GetWindowHandle(task, number)) return true;
  return false;
}

// Form B: a nested message loop whose user procedure consumes the events.
void WaitInNestedLoop(ParFile& par) {
  int32_t codes[20];
  int count = 0;
  if (par.MoreArguments()) {
    do {
      int32_t c = par.IntArgument();
      if (count < 20) codes[count++] = c;
    } while (par.AcceptComma());
  }
  Task* task = par.task();
  struct Restore {
    Task* task;
    KavrelUserProc previous;
    ~Restore() { task->userProc = previous; }
  } restore{task, task->userProc};
  task->userProc = WaitingProc;
  received = false;
  // Events reach a task only through its screen windows; without any the
  // loop can only end with the task, and the user should learn why.
  if (!HasScreenWindow(task)) base::DebugPrint("WAIT: no event can arrive in a task without windows");
  platform::Message msg;
  while (platform::GetMessage(msg) > 0) {
    platform::TranslateMessage(msg);
    platform::DispatchMessage(msg);
    if (received && count > 0) {
      for (int i = 0; i < count; ++i)
        if (codes[i] == lastReceived) {
          SetTaskInt(task, "WAITEVENT", lastReceived);
          return;
        }
    }
    received = false;
  }
  // The quit message ended the loop: the application ends.
  KavrelErrorHandler();
}

}  // namespace

void CmdWait(ParFile& par) {
  if (par.task() && par.task()->currentPar == &par) WaitInCurrentFile(par);
  WaitInNestedLoop(par);
}

}  // namespace kavrel::present
