// The compiled forms of the hottest statements: integer arithmetic and
// assignment on plain variables, the conditional jumps and the loop ends.
// Each runner does what its command's handler does for the operands it was
// built for; a loop end whose record is not the newest block (a jump left
// another block open) goes to the handler, which searches the stack.
#include "kernel/line_compiler.h"

#include "kernel/commands.h"
#include "kernel/expr.h"
#include "kernel/kernel_commands.h"

namespace kavrel::kernel {

namespace {

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

void ByHandler(ParFile& par, const CompiledLine& line) {
  par.SetPosition(line.arguments);
  line.command->handler(par);
}

void RunNothing(ParFile&, const CompiledLine&, int32_t) {}

void RunAdd(ParFile&, const CompiledLine& line, int32_t) {
  int32_t v = line.a.Get();
  WriteInt(line.ref, Wrap(int64_t{ReadInt(line.ref)} + v));
}
void RunSub(ParFile&, const CompiledLine& line, int32_t) {
  int32_t v = line.a.Get();
  WriteInt(line.ref, Wrap(int64_t{ReadInt(line.ref)} - v));
}
void RunMul(ParFile&, const CompiledLine& line, int32_t) {
  int32_t v = line.a.Get();
  WriteInt(line.ref, Wrap(int64_t{ReadInt(line.ref)} * v));
}
void RunSet(ParFile&, const CompiledLine& line, int32_t) { WriteInt(line.ref, line.a.Get()); }
void RunInc(ParFile&, const CompiledLine& line, int32_t) { WriteInt(line.ref, Wrap(int64_t{ReadInt(line.ref)} + 1)); }
void RunDec(ParFile&, const CompiledLine& line, int32_t) { WriteInt(line.ref, Wrap(int64_t{ReadInt(line.ref)} - 1)); }

void RunIf(ParFile& par, const CompiledLine& line, int32_t) {
  if (line.a.Get() == 0) par.SetCurrentLine(line.target);
}
void RunJump(ParFile& par, const CompiledLine& line, int32_t) { par.SetCurrentLine(line.target); }

// The newest block when it is the open loop of the given kind that line n
// closes, else null.
BlockRecord* OwnBlock(ParFile& par, int32_t kind, int32_t n) {
  BlockRecord* b = par.blocks();
  return (b && b->kind == kind && b->endLine == n) ? b : nullptr;
}

// The compiled opening line of b, when it was compiled from the text the
// record points at.
const CompiledLine* Opening(ParFile& par, const BlockRecord* b) {
  const CompiledLine* open = b->startLine >= 1 && b->startLine <= par.lineCount() ? par.KnownCommand(b->startLine) : nullptr;
  return open && open->state == CompiledLine::kDone && open->arguments == b->position ? open : nullptr;
}

void RunNext(ParFile& par, const CompiledLine& line, int32_t n) {
  BlockRecord* b = OwnBlock(par, BlockRecord::kFor, n);
  const CompiledLine* open = b ? Opening(par, b) : nullptr;
  if (!open || !open->ref) return ByHandler(par, line);
  int32_t v = static_cast<int32_t>(static_cast<uint32_t>(ReadInt(open->ref)) + static_cast<uint32_t>(b->step));
  WriteInt(open->ref, v);
  bool done = (b->step > 0 && v > b->limit) || (b->step < 0 && v < b->limit) || b->step == 0;
  if (done) par.PopBlock();
  else par.SetCurrentLine(b->startLine);
}

void RunWend(ParFile& par, const CompiledLine& line, int32_t n) {
  BlockRecord* b = OwnBlock(par, BlockRecord::kWhile, n);
  const CompiledLine* open = b ? Opening(par, b) : nullptr;
  if (!open || !open->hasA) return ByHandler(par, line);
  if (open->a.Get()) par.SetCurrentLine(b->startLine);
  else par.PopBlock();
}

void RunUntil(ParFile& par, const CompiledLine& line, int32_t n) {
  BlockRecord* b = OwnBlock(par, BlockRecord::kRepeat, n);
  if (!b) return ByHandler(par, line);
  if (line.a.Get()) par.PopBlock();
  else par.SetCurrentLine(b->startLine);
}

const char* SkipBlanks(const char* p) {
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// "ref, argument": the statement's variable and integer argument.
bool TargetAndArgument(ParFile& par, CompiledLine& line) {
  const char* end = nullptr;
  line.ref = par.KnownIntRef(line.arguments, &end);
  if (!line.ref) return false;
  end = SkipBlanks(end);
  if (*end != ',') return false;
  line.hasA = CompileIntArgument(par, end + 1, line.a, &end);
  return line.hasA;
}

// The partner line of a block statement from the pre-scan, or -1.
int32_t Partner(const ParFile& par, int32_t n) { return par.blockTableValid() ? par.JumpEntry(n) : -1; }

LineRunner Build(ParFile& par, CompiledLine& line, int32_t n) {
  Handler h = line.command->handler;
  const char* end = nullptr;
  if (h == CmdNothing) return RunNothing;
  if (h == CmdAdd) return TargetAndArgument(par, line) ? RunAdd : nullptr;
  if (h == CmdSub) return TargetAndArgument(par, line) ? RunSub : nullptr;
  if (h == CmdMul) return TargetAndArgument(par, line) ? RunMul : nullptr;
  if (h == CmdSet) {
    par.SetPosition(line.arguments);
    if (par.StringNext()) return nullptr;
    return TargetAndArgument(par, line) ? RunSet : nullptr;
  }
  if (h == CmdInc || h == CmdDec) {
    line.ref = par.KnownIntRef(line.arguments, &end);
    return line.ref ? (h == CmdInc ? RunInc : RunDec) : nullptr;
  }
  if (h == CmdIf || h == CmdElse) {
    line.target = Partner(par, n);
    if (line.target == -1) return nullptr;
    if (h == CmdElse) return RunJump;
    line.hasA = CompileIntArgument(par, line.arguments, line.a, &end);
    return line.hasA ? RunIf : nullptr;
  }
  // The openings run through their handlers; their ends use what is
  // resolved here.
  if (h == CmdFor) {
    line.ref = par.KnownIntRef(line.arguments, &end);
    return nullptr;
  }
  if (h == CmdWhile) {
    line.hasA = CompileIntArgument(par, line.arguments, line.a, &end);
    return nullptr;
  }
  if (h == CmdNext) return RunNext;
  if (h == CmdWend) return RunWend;
  if (h == CmdUntil) {
    line.hasA = CompileIntArgument(par, line.arguments, line.a, &end);
    return line.hasA ? RunUntil : nullptr;
  }
  return nullptr;
}

}  // namespace

void CompileLine(ParFile& par, CompiledLine& line, int32_t n) {
  line.state = CompiledLine::kDone;
  line.target = -1;
  if (!line.command || !line.command->handler || par.InTransientText()) return;
  const char* position = par.position();
  line.run = Build(par, line, n);
  par.SetPosition(position);
}

}  // namespace kavrel::kernel
