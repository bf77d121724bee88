// MESSAGE, FILE OPEN, FILE SAVE and DATE: the commands that ask the user
// through the platform's message box and file dialogs, and read the date.
// While a box or dialog is up the task's event lock is set, so that the
// windows drop the input and timer events that arrive meanwhile.
#include <cstring>
#include <string>

#include "kernel/command_support.h"
#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "present/dialog_support.h"
#include "present/present_commands.h"
#include "present/window.h"

namespace kavrel::present {

using kernel::kStringBuffer;

EventLockScope::EventLockScope(kernel::Task* task) : task_(task), previous_(task ? task->eventLock : 0) {
  if (task_) task_->eventLock = 1;
}
EventLockScope::~EventLockScope() {
  if (task_) task_->eventLock = previous_;
}

std::vector<platform::FileFilter> ParseFilter(const char* filter) {
  // "Pictures|*.BMP|All|*.*|": description and pattern pairs; a
  // description without its pattern is dropped, as the dialog would.
  std::vector<platform::FileFilter> out;
  std::string parts[2];
  int part = 0;
  for (const char* p = filter;; ++p) {
    if (*p == '|' || *p == 0) {
      if (part == 1) {
        if (!parts[0].empty() || !parts[1].empty()) out.push_back({parts[0], parts[1]});
        parts[0].clear();
        parts[1].clear();
        part = 0;
      } else {
        part = 1;
      }
      if (*p == 0) break;
      continue;
    }
    parts[part] += *p;
  }
  return out;
}

void CmdMessage(ParFile& par) {
  char text[kStringBuffer], caption[kStringBuffer];
  par.StringArgument(text);
  bool hasCaption = false;
  uint32_t style = 0;
  if (par.AcceptComma()) {
    par.StringArgument(caption);
    hasCaption = true;
    if (par.AcceptComma()) style = static_cast<uint32_t>(par.IntArgument());
  }
  int answer;
  {
    EventLockScope lock(par.task());
    answer = platform::MessageBox(text, hasCaption ? caption : nullptr, style | platform::kMbTaskModal);
  }
  kernel::StoreResultIfAsked(par, answer);
}

namespace {

void FileDialog(ParFile& par, platform::FileDialogKind kind) {
  char title[kStringBuffer], initial[kStringBuffer], filter[kStringBuffer], extension[kStringBuffer];
  par.StringArgument(title);
  par.ExpectComma();
  par.StringArgument(initial);
  par.ExpectComma();
  par.StringArgument(filter);
  par.ExpectComma();
  int32_t index = par.IntArgument();
  par.ExpectComma();
  par.StringArgument(extension);
  par.ExpectArrow();
  char* target = par.StringRef();

  platform::FileDialogRequest request;
  request.kind = kind;
  request.owner = GetWindowHandle(par.task(), 1);
  request.title = title;
  request.initial = initial;
  request.filters = ParseFilter(filter);
  request.filterIndex = index;
  request.defaultExtension = extension;
  platform::FileDialogResult result;
  {
    EventLockScope lock(par.task());
    result = platform::ShowFileDialog(request);
  }
  // The dialog's buffer holds 256 characters; the variable gets what fits.
  std::string path = result.chosen ? result.path.substr(0, 255) : std::string();
  kernel::StoreText(target, path.c_str());
}

}  // namespace

void CmdFileOpen(ParFile& par) { FileDialog(par, platform::FileDialogKind::kOpen); }
void CmdFileSave(ParFile& par) { FileDialog(par, platform::FileDialogKind::kSave); }

void CmdDate(ParFile& par) {
  platform::LocalDateTime now = platform::LocalTime();
  par.AcceptArrow();
  bool first = true;
  if (par.StringNext() == 1) {
    kernel::StoreText(par.StringRef(), platform::LongDateText(now).c_str());
    first = false;
  }
  const int32_t values[] = {now.year, now.month, now.day, now.hour, now.minute, now.second};
  for (int32_t v : values) {
    if (!first && !par.AcceptComma()) break;
    if (first && !par.MoreArguments()) break;
    first = false;
    kernel::StoreInt(par.IntOrCharRef(), v);
  }
}

}  // namespace kavrel::present
