// The message loops of a task's windows.
#include "present/message_loop.h"

#include "kernel/task.h"
#include "platform/window_system.h"
#include "present/events.h"
#include "present/window.h"

namespace kavrel::present {

namespace ws = kavrel::platform;

namespace {

void Start(kernel::Task* task, int32_t show) {
  KavrelEventInfo init{};
  init.type = kEvInit;
  SendEvent(task, init);
  if (ws::Handle first = GetWindowHandle(task, 1)) ws::ShowWindow(first, show);
}

void Deliver(const ws::Message& msg) {
  ws::TranslateMessage(msg);
  ws::DispatchMessage(msg);
}

}  // namespace

int32_t SendEvent(kernel::Task* task, KavrelEventInfo& event) {
  int32_t r = Dispatch(task, event);
  UpdateAll(task);
  return r;
}

int32_t RunMessageLoop(kernel::Task* task, int32_t show) {
  Start(task, show);
  ws::Message msg;
  while (ws::GetMessage(msg) > 0) Deliver(msg);
  return static_cast<int32_t>(msg.wParam);
}

int32_t RunMessageLoopEx(kernel::Task* task, int32_t show, KavrelIdleProc idle) {
  Start(task, show);
  ws::Message msg;
  for (;;) {
    if (ws::PeekMessage(msg, ws::kNoWindow, 0, 0, ws::kPmRemove)) {
      if (msg.message == ws::kWmQuit) return static_cast<int32_t>(msg.wParam);
      Deliver(msg);
      if (idle) idle(1);
    } else {
      if (idle) idle(0);
      // Without an idle function that waits, a headless run would spin
      // forever once its input is over: let the backend wait (it ends
      // the run when nothing more can come).
      if (ws::HasCapability(ws::Capability::kVirtualClock) &&
          !ws::PeekMessage(msg, ws::kNoWindow, 0, 0, ws::kPmNoRemove)) {
        if (ws::GetMessage(msg) <= 0) return static_cast<int32_t>(msg.wParam);
        Deliver(msg);
        if (idle) idle(1);
      }
    }
  }
}

}  // namespace kavrel::present
