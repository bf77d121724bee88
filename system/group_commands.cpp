// The GROUP commands: each reads its names and calls the program-manager
// function of the same job; GROUP SHOW shows the group minimised and then
// normally, which brings its window to the front.
#include "kernel/command_support.h"
#include "system/programs.h"
#include "system/system_commands.h"

namespace kavrel::system {

namespace {

using kernel::kStringBuffer;

struct Text {
  char s[kStringBuffer] = "";
};

Text ReadText(ParFile& par) {
  Text t;
  par.StringArgument(t.s);
  return t;
}

}  // namespace

void CmdGroupAdd(ParFile& par) {
  Text command = ReadText(par);
  par.ExpectComma();
  Text item = ReadText(par);
  if (par.AcceptComma()) {
    Text icon = ReadText(par);
    par.ExpectComma();
    int32_t index = par.IntArgument();
    PmAddItem(command.s, item.s, icon.s, index);
    return;
  }
  PmAddItem(command.s, item.s, nullptr, 0);
}

void CmdGroupCreate(ParFile& par) {
  Text group = ReadText(par);
  if (par.AcceptComma()) {
    Text file = ReadText(par);
    PmCreateGroup(group.s, file.s);
    return;
  }
  PmCreateGroup(group.s, nullptr);
}

void CmdGroupDelete(ParFile& par) { PmDeleteItem(ReadText(par).s); }

void CmdGroupKill(ParFile& par) { PmDeleteGroup(ReadText(par).s); }

void CmdGroupReload(ParFile& par) { PmReload(ReadText(par).s); }

void CmdGroupShow(ParFile& par) {
  Text group = ReadText(par);
  PmShowGroup(group.s, 2);
  PmShowGroup(group.s, 1);
}

}  // namespace kavrel::system
