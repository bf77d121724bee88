// Control flow: returning from subroutines and runs, ending the task.
#include <cstring>

#include "kernel/commands.h"
#include "kernel/errors.h"
#include "kernel/task.h"

namespace kavrel::kernel {

void CmdReturn(ParFile& par) {
  // Pending loops and switches of the subroutine end with it.
  while (par.blockStack_ && par.blockStack_->kind != BlockRecord::kCall) {
    BlockRecord* b = par.blockStack_;
    par.blockStack_ = b->next;
    delete b;
  }
  bool hasValue = par.MoreArguments();
  int32_t value = hasValue ? par.IntArgument() : 0;
  BlockRecord* call = par.blockStack_;
  if (!call) {
    par.returning_ = 1;
    par.returnValue_ = value;
    return;
  }
  std::memcpy(par.localInts_, call->savedInts, sizeof par.localInts_);
  std::memcpy(par.localStrings_, call->savedStrings, sizeof par.localStrings_);
  if (call->result) {
    if (call->resultIsChar) *static_cast<uint8_t*>(call->result) = static_cast<uint8_t>(value);
    else std::memcpy(call->result, &value, sizeof value);
  }
  par.GoToLine(call->startLine);
  par.blockStack_ = call->next;
  delete call;
}

void CmdStop(ParFile&) { KavrelErrorHandler(); }

}  // namespace kavrel::kernel
