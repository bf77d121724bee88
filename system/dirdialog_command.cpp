// DIRDIALOG: the directory chooser, owned by the window of the current page,
// with the task's event lock set while it is up.
#include <cstring>

#include "kernel/command_support.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "present/dialog_support.h"
#include "present/window.h"
#include "system/directory_dialog.h"
#include "system/system_commands.h"

namespace kavrel::system {

using kernel::kStringBuffer;

void CmdDirDialog(ParFile& par) {
  char path[kDirectoryPathSize];
  char texts[3][kStringBuffer];
  const char* given[3] = {nullptr, nullptr, nullptr};  // caption, OK, Cancel
  char initial[kStringBuffer];
  par.StringArgument(initial);
  for (int i = 0; i < 3 && par.AcceptComma(); ++i) {
    par.StringArgument(texts[i]);
    given[i] = texts[i];
  }
  par.ExpectArrow();
  char* target = par.StringRef();
  par.ExpectComma();
  kernel::NumRef result = par.IntOrCharRef();

  // The block's path holds 255 characters of the initial directory.
  std::strncpy(path, initial, kDirectoryPathSize - 1);
  path[kDirectoryPathSize - 1] = 0;
  int32_t answer;
  {
    present::EventLockScope lock(par.task());
    answer = ChooseDirectory(present::GetWindowHandle(par.task(), 0), given[0], given[1], given[2], path);
  }
  kernel::StoreText(target, path);
  kernel::StoreInt(result, answer);
}

}  // namespace kavrel::system
