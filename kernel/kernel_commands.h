// The kernel's own commands: the statements, control flow, the array and
// memory-block commands, and the registration table that hands them to the
// command table.
#pragma once

#include "kernel/parfile.h"

namespace kavrel::kernel {

// Registers the handlers below with the command table (once, from the
// composition of the areas).
void RegisterKernelCommands();

// ---- handlers of the statements (statements.cpp) -------------------------
void CmdSet(ParFile&);
void CmdSSet(ParFile&);
void CmdVar(ParFile&);
void CmdDll(ParFile&);  // dll_command.cpp
void CmdInc(ParFile&);
void CmdDec(ParFile&);
void CmdAdd(ParFile&);
void CmdSub(ParFile&);
void CmdMul(ParFile&);
void CmdDiv(ParFile&);
void CmdMod(ParFile&);
void CmdNeg(ParFile&);
void CmdNot(ParFile&);
void CmdAnd(ParFile&);
void CmdOr(ParFile&);
void CmdXor(ParFile&);
void CmdShl(ParFile&);
void CmdShr(ParFile&);
void CmdRol(ParFile&);
void CmdRor(ParFile&);
void CmdRolw(ParFile&);
void CmdRorw(ParFile&);
void CmdRolb(ParFile&);
void CmdRorb(ParFile&);
void CmdAbs(ParFile&);
void CmdSgn(ParFile&);
void CmdMax(ParFile&);
void CmdMin(ParFile&);
void CmdRandom(ParFile&);
void CmdTicker(ParFile&);
void CmdArg(ParFile&);
void CmdF2S(ParFile&);
void CmdL2S(ParFile&);
void CmdS2F(ParFile&);
void CmdS2L(ParFile&);
void CmdSCat(ParFile&);
void CmdSAppend(ParFile&);
void CmdSCopy(ParFile&);
void CmdSDelete(ParFile&);
void CmdSInsert(ParFile&);
void CmdSReplace(ParFile&);
void CmdSFill(ParFile&);
void CmdSFind(ParFile&);
void CmdSLower(ParFile&);
void CmdSUpper(ParFile&);
void CmdCPrint(ParFile&);
void CmdTrace(ParFile&);
void CmdLogo(ParFile&);
void CmdNothing(ParFile&);

// ---- control flow (control.cpp) -------------------------------------------
void CmdIf(ParFile&);
void CmdElse(ParFile&);
void CmdWhile(ParFile&);
void CmdWend(ParFile&);
void CmdRepeat(ParFile&);
void CmdUntil(ParFile&);
void CmdFor(ParFile&);
void CmdNext(ParFile&);
void CmdSwitch(ParFile&);
void CmdEndSwitch(ParFile&);
void CmdBreak(ParFile&);
void CmdContinue(ParFile&);
void CmdJump(ParFile&);
void CmdSubroutine(ParFile&);
void CmdReturn(ParFile&);
void CmdExit(ParFile&);
void CmdCall(ParFile&);
void CmdLoad(ParFile&);
void CmdExec(ParFile&);
void CmdDo(ParFile&);
void CmdRead(ParFile&);
void CmdRestore(ParFile&);
void CmdStop(ParFile&);

// ---- arrays (array_commands.cpp) ---------------------------------------
void CmdArrayMake(ParFile&);
void CmdArrayString(ParFile&);
void CmdArrayFloat(ParFile&);
void CmdArrayInit(ParFile&);
void CmdArrayClose(ParFile&);
void CmdA2V(ParFile&);
void CmdV2A(ParFile&);
void CmdALoad(ParFile&);
void CmdASave(ParFile&);
void CmdSort(ParFile&);
void CmdDir(ParFile&);
void CmdFilter(ParFile&);

// ---- memory blocks and numbered buffers (memory_commands.cpp) ---------
void CmdFLoad(ParFile&);
void CmdFFree(ParFile&);
void CmdMAlloc(ParFile&);
void CmdMFree(ParFile&);
void CmdMLen(ParFile&);
void CmdMSet(ParFile&);
void CmdMCopy(ParFile&);
void CmdPeek(ParFile&);
void CmdPoke(ParFile&);
void CmdWPeek(ParFile&);
void CmdWPoke(ParFile&);
void CmdLPeek(ParFile&);
void CmdLPoke(ParFile&);
void CmdFPeek(ParFile&);
void CmdFPoke(ParFile&);
void CmdSRead(ParFile&);
void CmdSWrite(ParFile&);
void CmdBLoad(ParFile&);
void CmdBPut(ParFile&);
void CmdBSave(ParFile&);

}  // namespace kavrel::kernel
