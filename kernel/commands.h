// Command handlers and the command table that maps command words to them.
#pragma once

#include "kernel/parfile.h"

namespace kavrel::kernel {

using Handler = void (*)(ParFile&);

// A recognised command: its name as the language spells it and its handler.
// A null handler means the command's subsystem is not built yet; running it
// raises "Command '%s' is not available yet".
struct Command {
  const char* name;
  Handler handler;
};

// Recognises the command word (already read, upper case) of par's current
// line; families read their second word from par.  Returns null for a
// statement that does nothing (an empty word, a leading digit or '_', a
// second word that VIDEO or XX ignore).  Unknown words raise
// "Unknown command '%s'" or "Unknown command '%s %s'".
const Command* RecognizeCommand(ParFile& par, char word[20]);


// ---- handlers of the statements (statements.cpp) -------------------------
void CmdSet(ParFile&);
void CmdSSet(ParFile&);
void CmdVar(ParFile&);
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

// ---- arrays (vars/array_commands.cpp) ---------------------------------------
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

// ---- memory blocks and numbered buffers (vars/memory_commands.cpp) ---------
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

// ---- blit commands (imaging/blit_commands.cpp) -----------------------------
void CmdCopy(ParFile&);
void CmdExchange(ParFile&);
void CmdSprite(ParFile&);
void CmdXcSprite(ParFile&);
void CmdXSpriteDisplay(ParFile&);
void CmdXSpriteR90(ParFile&);
void CmdXSpriteRotate(ParFile&);
void CmdXSpriteInfo(ParFile&);
void CmdXSpriteSize(ParFile&);

// ---- page commands (present/page_commands.cpp) ------------------------------
void CmdPageOpen(ParFile&);
void CmdPageClose(ParFile&);
void CmdPageHide(ParFile&);
void CmdPageMax(ParFile&);
void CmdPageNorm(ParFile&);
void CmdPageMode(ParFile&);
void CmdPagePos(ParFile&);
void CmdPageSet(ParFile&);
void CmdPageShow(ParFile&);
void CmdPageSize(ParFile&);
void CmdCenter(ParFile&);
void CmdPic(ParFile&);
void CmdPSave(ParFile&);
void CmdColor(ParFile&);
void CmdClip(ParFile&);
void CmdLine(ParFile&);
void CmdRect(ParFile&);
void CmdFRect(ParFile&);
void CmdPlot(ParFile&);
void CmdBlack(ParFile&);
void CmdWhite(ParFile&);
void CmdCut(ParFile&);
void CmdPaste(ParFile&);
void CmdPaint(ParFile&);
void CmdFullscreen(ParFile&);
void CmdFade(ParFile&);

// ---- hot regions (imaging/hot_commands.cpp) ----------------------------------
void CmdHot(ParFile&);
void CmdXHot(ParFile&);
void CmdHotBlock(ParFile&);
void CmdHotSave(ParFile&);
void CmdHotLoad(ParFile&);
void CmdHotRect(ParFile&);
void CmdKillHot(ParFile&);
void CmdXKillHot(ParFile&);
void CmdBlock(ParFile&);
void CmdXxHot(ParFile&);

}  // namespace kavrel::kernel
