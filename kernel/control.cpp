// Control flow: conditionals, loops and switches with their block records,
// BREAK and CONTINUE, jumps and subroutine calls, returning, switching to
// another PAR file (CALL, LOAD, EXIT), nested runs (EXEC, DO), STOP and the
// DATA/READ/RESTORE mechanism.
//
// Block partners come from the jump table when the pre-scan paired every
// block; otherwise they are found by scanning forward, skipping nested
// blocks.  Both the scan and subroutine calls are iterative, so deep nesting
// in a script never deepens the machine stack; only DO and EXEC run a nested
// statement loop, and their depth is limited.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kernel/commands.h"
#include "kernel/kernel_commands.h"
#include "kernel/errors.h"
#include "kernel/file_entry.h"
#include "kernel/hooks.h"
#include "kernel/interpreter.h"
#include "kernel/task.h"
#include "vars/memory_block.h"
#include "vars/var_table.h"

namespace kavrel::kernel {

const char* ReadWordFrom(const char* p, char word[20]);

namespace {

// Nested subroutine calls a file may have open at once (each call saves the
// caller's locals).
constexpr int32_t kMaxCallDepth = 10000;
// Nested statement loops started by DO and EXEC (each costs machine stack).
constexpr int32_t kMaxNestedRuns = 64;

thread_local int32_t nestedRuns = 0;

// ---------------------------------------------------------------------------
// Block records
// ---------------------------------------------------------------------------

BlockRecord* NewRecord(ParFile& par, int32_t kind) {
  BlockRecord* b = par.NewBlock(kind);
  if (!b) report_error(kFatal, "Out of memory");
  return b;
}

void Push(ParFile& par, BlockRecord* b) { par.PushBlock(b); }

void PopAndFree(ParFile& par) { par.PopBlock(); }

// Frees every record above b (b stays).
void FreeAbove(ParFile& par, BlockRecord* b) {
  while (par.blocks() != b) PopAndFree(par);
}

// The record of the given kind whose closing line is the current line; a
// call record or the end of the stack raises message.
BlockRecord* FindRecord(ParFile& par, int32_t kind, const char* message) {
  for (BlockRecord* b = par.blocks(); b; b = b->next) {
    if (b->kind == BlockRecord::kCall) break;
    if (b->kind == kind && b->endLine == par.currentLine()) return b;
  }
  report_error(kInterpreter, "%s", message);
}

// ---------------------------------------------------------------------------
// Partner search
// ---------------------------------------------------------------------------

// Whether the line, after its blanks, begins with letters (upper case)
// without regard to case.
bool Begins(const char* line, const char* letters) {
  if (!line || !letters) return false;
  while (*line == ' ' || *line == '\t') ++line;
  for (; *letters; ++letters, ++line) {
    char c = *line;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != *letters) return false;
  }
  return true;
}

// The closing letters of a block the line opens, or null.
const char* CloserOf(const char* line) {
  if (Begins(line, "IF")) return "EN";
  if (Begins(line, "WHIL")) return "WEN";
  if (Begins(line, "REPE")) return "UNT";
  if (Begins(line, "SWIT")) return "ENDS";
  if (Begins(line, "FOR")) return "NEX";
  return nullptr;
}

// The first line from `from` on that begins with stopA or stopB outside
// nested blocks, or 0 when the file ends first.
int32_t ScanForward(const ParFile& par, int32_t from, const char* stopA, const char* stopB) {
  std::vector<const char*> open;
  for (int32_t l = from; l >= 1 && l <= par.lineCount(); ++l) {
    const char* line = par.LineText(l);
    if (open.empty()) {
      if (Begins(line, stopA) || Begins(line, stopB)) return l;
    } else if (Begins(line, open.back())) {
      open.pop_back();
      continue;
    }
    if (const char* closer = CloserOf(line)) open.push_back(closer);
  }
  return 0;
}

enum class Partner { kIfFalse, kElse, kWhile, kRepeat, kFor, kSwitch };

struct PartnerRule {
  const char* stopA;
  const char* stopB;
  const char* error;
};

const PartnerRule& RuleOf(Partner p) {
  static const PartnerRule rules[] = {
      {"EL", "EN", "'IF' without 'END'"},          {"EN", nullptr, "'IF' without 'END'"},
      {"WEN", nullptr, "'WHILE' without 'WEND'"},  {"UNT", nullptr, "'REPEAT' without 'UNTIL'"},
      {"NEX", nullptr, "'FOR' without 'NEXT'"},    {"ENDS", nullptr, "'SWITCH' without 'ENDSWITCH'"},
  };
  return rules[static_cast<int>(p)];
}

// Moves to the partner of the statement on the current line: the jump table
// entry when the block table is valid, else the scan.  A missing partner
// leaves the current line where it is and raises the block's error.
void FindPartner(ParFile& par, Partner p) {
  int32_t line = par.currentLine();
  if (par.blockTableValid() && par.JumpEntry(line) != -1) {
    par.GoToLine(par.JumpEntry(line));
    return;
  }
  const PartnerRule& rule = RuleOf(p);
  int32_t found = ScanForward(par, line + 1, rule.stopA, rule.stopB);
  if (!found) report_error(kInterpreter, "%s", rule.error);
  par.GoToLine(found);
}

// ---------------------------------------------------------------------------
// Arguments for subroutines and other files
// ---------------------------------------------------------------------------

// Reads arguments into the locals of target: strings fill @0$ onward and
// integers @0 onward, each in its own order; reading stops after the tenth
// of either kind.  Arguments are separated by commas.
void ReadArgumentsInto(ParFile& par, int32_t* ints, char (*strings)[kLocalStringSize]) {
  int n = 0, s = 0;
  for (;;) {
    if (par.StringNext() == 1) {
      char text[kStringBuffer];
      par.StringArgument(text);
      std::snprintf(strings[s++] + 1, kLocalCapacity + 1, "%s", text);
    } else {
      ints[n++] = par.IntArgument();
    }
    if (n >= 10 || s >= 10) return;
    if (!par.AcceptComma()) return;
  }
}

void ReadArguments(ParFile& par, ParFile& target) { ReadArgumentsInto(par, target.localInts(), target.localStrings()); }

// Counts a nested statement loop for the length of its run.
class NestedRun {
 public:
  explicit NestedRun(const char* command) {
    if (nestedRuns >= kMaxNestedRuns) report_error(kInterpreter, "'%s' nested too deeply", command);
    ++nestedRuns;
  }
  ~NestedRun() { --nestedRuns; }
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;
};

void UpperCase(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 32);
}

// The target of CALL, LOAD and EXEC: a memory block after '*', else the
// string file[:label]; the first ':' at or after the third character starts
// the label, so that drive letters survive.
struct Target {
  char name[kStringBuffer];
  char label[20];
  uint32_t block;  // a memory block's handle, or 0
};

void ReadTarget(ParFile& par, Target& t) {
  t.label[0] = 0;
  t.block = 0;
  if (par.AcceptStar()) {
    t.block = par.MemoryHandle();
    std::snprintf(t.name, sizeof t.name, "%s",
                  static_cast<vars::MemoryBlock*>(base::FromScriptAddress(t.block))->fileName);
    return;
  }
  par.StringArgument(t.name);
  size_t n = std::strlen(t.name);
  for (size_t i = 2; i < n; ++i) {
    if (t.name[i] == ':') {
      t.name[i] = 0;
      ReadWordFrom(t.name + i + 1, t.label);
      break;
    }
  }
}

// Loads a PAR file for CALL, LOAD or EXEC with the global part appended.  A
// missing file is a warning (a script error of severity 1 during a run).
std::unique_ptr<ParFile> LoadTarget(ParFile& par, const Target& t) {
  if (t.block) {
    auto* block = static_cast<vars::MemoryBlock*>(base::FromScriptAddress(t.block));
    std::unique_ptr<ParFile> f = ParFile::LoadFromMemory(block->content, static_cast<size_t>(block->length),
                                                         block->fileName, par.task(), true);
    if (!f || !f->task())
      report_error(kError, "%08X: invalid memory block handle", static_cast<unsigned>(t.block));
    return f;
  }
  std::unique_ptr<ParFile> f = ParFile::LoadFromFile(t.name, par.task(), 0, true);
  if (!f || !f->task()) {
    base::WarnFileNotFound(t.name);
    report_error(kError, "%s: File not found", t.name);
  }
  return f;
}

// CALL and the current-file form of LOAD: the new file becomes the task's
// current file and the run continues there.
// par is the task's current file.
[[noreturn]] void SwitchFile(ParFile& par, FileEntry::Link link) {
  Target t;
  ReadTarget(par, t);
  std::unique_ptr<ParFile> f = LoadTarget(par, t);
  if (par.AcceptComma()) ReadArguments(par, *f);
  EnterFile(*par.task(), std::move(f), {link, FileEntry::kFromStatement, t.label});
  std::abort();  // not reached: entering from a statement unwinds to the run routine
}

bool IsProgramName(const char* name) {
  return std::strstr(name, ".EXE") || std::strstr(name, ".COM") || std::strstr(name, ".PIF") ||
         std::strstr(name, ".BAT");
}

void StoreResult(const NumRef& r, int32_t value) {
  if (r.kind == RefKind::kChar) *static_cast<uint8_t*>(r.address) = static_cast<uint8_t>(value);
  else std::memcpy(r.address, &value, sizeof value);
}

void StoreString(char* target, const char* text, size_t length) {
  size_t cap = vars::StringCapacity(target);
  if (length > cap) length = cap;
  std::memmove(target, text, length);
  target[length] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Conditionals
// ---------------------------------------------------------------------------

void CmdIf(ParFile& par) {
  if (par.IntArgument() == 0) FindPartner(par, Partner::kIfFalse);
}

void CmdElse(ParFile& par) { FindPartner(par, Partner::kElse); }

// ---------------------------------------------------------------------------
// Loops
// ---------------------------------------------------------------------------

void CmdWhile(ParFile& par) {
  int32_t line = par.currentLine();
  const char* after = par.position();
  int32_t condition = par.IntArgument();
  FindPartner(par, Partner::kWhile);
  if (!condition) return;  // continue after the WEND
  BlockRecord* b = NewRecord(par, BlockRecord::kWhile);
  b->startLine = line;
  b->endLine = par.currentLine();
  b->position = after;
  Push(par, b);
  par.GoToLine(line);
}

void CmdWend(ParFile& par) {
  BlockRecord* b = FindRecord(par, BlockRecord::kWhile, "'WEND' without 'WHILE'");
  FreeAbove(par, b);
  par.SetPosition(b->position);
  if (par.IntArgument()) par.GoToLine(b->startLine);
  else PopAndFree(par);
}

void CmdRepeat(ParFile& par) {
  int32_t line = par.currentLine();
  FindPartner(par, Partner::kRepeat);
  BlockRecord* b = NewRecord(par, BlockRecord::kRepeat);
  b->startLine = line;
  b->endLine = par.currentLine();
  Push(par, b);
  par.GoToLine(line);
}

void CmdUntil(ParFile& par) {
  BlockRecord* b = FindRecord(par, BlockRecord::kRepeat, "'UNTIL' without 'REPEAT'");
  FreeAbove(par, b);
  if (par.IntArgument()) PopAndFree(par);
  else par.GoToLine(b->startLine);
}

void CmdFor(ParFile& par) {
  int32_t line = par.currentLine();
  const char* after = par.position();
  int32_t* var = par.IntRef();
  par.ExpectComma();
  int32_t start = par.IntArgument();
  std::memcpy(var, &start, sizeof start);
  par.ExpectComma();
  int32_t limit = par.IntArgument();
  int32_t step = par.AcceptComma() ? par.IntArgument() : 1;
  FindPartner(par, Partner::kFor);
  BlockRecord* b = NewRecord(par, BlockRecord::kFor);
  b->startLine = line;
  b->endLine = par.currentLine();
  b->limit = limit;
  b->step = step;
  b->position = after;
  Push(par, b);
  par.GoToLine(line);
}

void CmdNext(ParFile& par) {
  BlockRecord* b = FindRecord(par, BlockRecord::kFor, "'NEXT' without 'FOR'");
  FreeAbove(par, b);
  par.SetPosition(b->position);
  int32_t* var = par.IntRef();
  int32_t v;
  std::memcpy(&v, var, sizeof v);
  v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(b->step));
  std::memcpy(var, &v, sizeof v);
  bool done = (b->step > 0 && v > b->limit) || (b->step < 0 && v < b->limit) || b->step == 0;
  if (done) PopAndFree(par);
  else par.GoToLine(b->startLine);
}

// ---------------------------------------------------------------------------
// Switches
// ---------------------------------------------------------------------------

namespace {

// Selects the case of a switch whose value is given, scanning from the line
// after `from`; nested blocks are passed over.  Leaves currentLine on the
// line after which execution continues: the matching CASE, the first
// DEFAULT, or the line before the ENDSWITCH.
void SelectCase(ParFile& par, int32_t value) {
  int32_t switchLine = par.currentLine();
  bool table = par.blockTableValid();
  int32_t defaultLine = 0;
  int32_t l = switchLine + 1;
  char word[20];
  while (l >= 1 && l <= par.lineCount()) {
    const char* line = par.LineText(l);
    auto nextLabel = [&]() {
      int32_t entry = table ? par.JumpEntry(l) : -1;
      l = (entry >= l) ? entry + 1 : l + 1;  // the entry is the line before the next label
    };
    if (Begins(line, "CASE")) {
      par.GoToLine(l);
      par.SetPosition(ReadWordFrom(par.position(), word));
      par.SetCurrentLine(switchLine);  // errors belong to the SWITCH
      int32_t v = par.IntArgument();
      if (v == value) {
        par.GoToLine(l);
        return;
      }
      nextLabel();
    } else if (Begins(line, "DEFA")) {
      if (!defaultLine) defaultLine = l;
      nextLabel();
    } else if (Begins(line, "ENDS")) {
      par.GoToLine(defaultLine ? defaultLine : l - 1);
      return;
    } else if (const char* closer = CloserOf(line)) {
      int32_t end = ScanForward(par, l + 1, closer, nullptr);
      if (!end) break;
      l = end + 1;
    } else {
      ++l;
    }
  }
  par.GoToLine(switchLine);
  report_error(kInterpreter, "'SWITCH' without 'ENDSWITCH'");
}

}  // namespace

void CmdSwitch(ParFile& par) {
  int32_t line = par.currentLine();
  int32_t value = par.IntArgument();
  int32_t endLine;
  int32_t resume;
  if (par.blockTableValid() && par.JumpEntry(line) != -1) {
    endLine = par.JumpEntry(line);
    SelectCase(par, value);
    resume = par.currentLine();
  } else {
    // Without pairs from the pre-scan the case is selected first and the
    // ENDSWITCH searched from there.
    SelectCase(par, value);
    resume = par.currentLine();
    endLine = ScanForward(par, resume + 1, "ENDS", nullptr);
    if (!endLine) {
      par.GoToLine(line);
      report_error(kInterpreter, "'SWITCH' without 'ENDSWITCH'");
    }
  }
  BlockRecord* b = NewRecord(par, BlockRecord::kSwitch);
  b->startLine = -1;
  b->endLine = endLine;
  Push(par, b);
  par.GoToLine(resume);
}

void CmdEndSwitch(ParFile& par) {
  BlockRecord* b = FindRecord(par, BlockRecord::kSwitch, "'ENDSWITCH' without 'SWITCH'");
  FreeAbove(par, b);
  PopAndFree(par);
}

// ---------------------------------------------------------------------------
// BREAK and CONTINUE
// ---------------------------------------------------------------------------

void CmdBreak(ParFile& par) {
  if (par.MoreArguments() && par.IntArgument() == 0) return;
  BlockRecord* b = par.blocks();
  if (!b || b->kind == BlockRecord::kCall) report_error(kInterpreter, "misplaced 'BREAK'");
  par.GoToLine(b->endLine);
  PopAndFree(par);
}

void CmdContinue(ParFile& par) {
  if (par.MoreArguments() && par.IntArgument() == 0) return;
  BlockRecord* b = par.blocks();
  while (b && b->kind == BlockRecord::kSwitch) b = b->next;
  if (!b || b->kind == BlockRecord::kCall) report_error(kInterpreter, "misplaced 'CONTINUE'");
  FreeAbove(par, b);
  par.GoToLine(b->endLine - 1);
}

// ---------------------------------------------------------------------------
// Jumps and subroutines
// ---------------------------------------------------------------------------

void CmdJump(ParFile& par) {
  char label[20];
  par.ReadWord(label);
  par.LookupLabel(label, true);
}

void CmdSubroutine(ParFile& par) {
  int32_t line = par.currentLine();
  char label[20];
  bool computed = par.AcceptOpen();
  if (computed) {
    char text[kStringBuffer];
    par.StringArgument(text);
    par.ExpectClose();
    ReadWordFrom(text, label);
  } else {
    par.ReadWord(label);
  }
  const char* after = par.position();
  // A computed label has no jump table entry: the pre-scan saw no word.
  par.LookupLabel(label, true, !computed);
  int32_t target = par.currentLine();
  par.SetCurrentLine(line);
  par.SetPosition(after);

  // The new locals, read before anything changes.  When no line of the
  // file can reach a local string, the strings are neither saved nor
  // cleared: nothing could tell.
  bool strings = par.reachesLocalStrings();
  int32_t ints[10] = {};
  char argumentStrings[10][kLocalStringSize];
  par.SkipBlanks();
  bool arguments = par.MoreArguments() && !(par.position()[0] == '-' && par.position()[1] == '>');
  if (arguments) {
    if (strings) std::memset(argumentStrings, 0, sizeof argumentStrings);
    ReadArgumentsInto(par, ints, argumentStrings);
  }
  NumRef result{nullptr, RefKind::kInt};
  if (par.AcceptArrow()) result = par.IntOrCharRef();

  int32_t depth = 1;
  for (BlockRecord* b = par.blocks(); b; b = b->next)
    if (b->kind == BlockRecord::kCall) {
      depth = b->limit + 1;
      break;
    }
  if (depth > kMaxCallDepth) report_error(kInterpreter, "Subroutine calls nested too deeply");

  BlockRecord* b = NewRecord(par, BlockRecord::kCall);
  b->startLine = line;
  b->limit = depth;
  b->result = result.address;
  b->resultIsChar = result.kind == RefKind::kChar;
  std::memcpy(b->savedInts, par.localInts(), sizeof b->savedInts);
  if (strings) {
    if (!par.SaveLocalStrings()) {
      par.PushBlock(b);
      par.PopBlock();
      report_error(kFatal, "Out of memory");
    }
    b->savedStrings = 1;
  }
  Push(par, b);
  std::memcpy(par.localInts(), ints, sizeof ints);
  if (strings) {
    if (arguments) std::memcpy(par.localStrings(), argumentStrings, sizeof argumentStrings);
    else std::memset(par.localStrings(), 0, sizeof argumentStrings);
    for (int i = 0; i < 10; ++i) par.localStrings()[i][0] = static_cast<char>(kLocalCapacity);
  }
  par.GoToLine(target);
}

void CmdReturn(ParFile& par) {
  // Pending loops and switches of the subroutine end with it.
  while (par.blocks() && par.blocks()->kind != BlockRecord::kCall) PopAndFree(par);
  bool hasValue = par.MoreArguments();
  int32_t value = hasValue ? par.IntArgument() : 0;
  BlockRecord* call = par.blocks();
  if (!call) {
    par.Return(value);
    return;
  }
  std::memcpy(par.localInts(), call->savedInts, sizeof par.localInts());
  if (call->savedStrings) par.RestoreLocalStrings();
  if (call->result) {
    if (call->resultIsChar) *static_cast<uint8_t*>(call->result) = static_cast<uint8_t>(value);
    else std::memcpy(call->result, &value, sizeof value);
  }
  par.GoToLine(call->startLine);
  PopAndFree(par);
}

// ---------------------------------------------------------------------------
// Other files
// ---------------------------------------------------------------------------

void CmdExit(ParFile& par) {
  Task* task = par.task();
  if (task && task->currentPar == &par && par.caller()) ReturnToCaller(*task);
  CmdReturn(par);
}

void CmdCall(ParFile& par) {
  if (!par.task() || par.task()->currentPar != &par)
    report_error(kInterpreter, "'CALL' may only be used in the current main PAR-file");
  SwitchFile(par, FileEntry::kCall);
}

void CmdExec(ParFile& par) {
  Target t;
  ReadTarget(par, t);
  UpperCase(t.name);
  if (!t.block && IsProgramName(t.name)) {
    auto start = GetProgramHooks().startProgram;
    if (!start) report_error(kError, "Command 'EXEC' is not available yet");
    start(par, t.name);
    return;  // no result is stored for programs
  }
  std::unique_ptr<ParFile> f = LoadTarget(par, t);
  if (par.AcceptComma()) ReadArguments(par, *f);
  int32_t result;
  {
    NestedRun nested("EXEC");
    result = StatementLoop(*f, t.label, 1);
  }
  SetParNames(par);
  f.reset();
  if (par.AcceptArrow()) StoreResult(par.IntOrCharRef(), result);
}

void CmdLoad(ParFile& par) {
  Task* task = par.task();
  if (task && task->globalPar == &par) report_error(kInterpreter, "Cannot 'LOAD' in GLOBAL.PAR");
  if (task && task->currentPar == &par) SwitchFile(par, FileEntry::kReplace);
  SetTaskInt(task, "EVENT", 0);
  SetTaskInt(task, "BUTTON", 0);
  CmdExec(par);
}

// ---------------------------------------------------------------------------
// DO
// ---------------------------------------------------------------------------

void CmdDo(ParFile& par) {
  char text[kStringBuffer + 3];
  par.StringArgument(text);
  size_t n = std::strlen(text);
  char word[20];
  const char* rest = ReadWordFrom(text, word);
  // Jumps, calls, loads and waits act on this file: they run here with the
  // text as this line, through the handler their area registered.
  bool onThisFile = word[0] == 'J' || word[0] == '#' || !std::strncmp(word, "CAL", 3) ||
                    !std::strncmp(word, "LOA", 3) || !std::strncmp(word, "WA", 2);
  if (onThisFile) {
    text[n] = '\r';
    text[n + 1] = 0;
    TransientText transient(par);
    par.SetPosition(rest);
    const Command* cmd = RecognizeCommand(par, word);
    if (!cmd->handler) report_error(kError, "Command '%s' is not available yet", cmd->name);
    cmd->handler(par);
    return;
  }
  text[n] = '\r';
  text[n + 1] = '\n';
  text[n + 2] = 0;
  char* lines[2] = {text, nullptr};
  std::unique_ptr<ParFile> tmp = ParFile::FromLines(lines, par.task());
  std::memcpy(tmp->localInts(), par.localInts(), sizeof par.localInts());
  {
    NestedRun nested("DO");
    StatementLoop(*tmp, "", 1);
  }
  SetParNames(par);
  std::memcpy(par.localInts(), tmp->localInts(), sizeof par.localInts());
}

// ---------------------------------------------------------------------------
// DATA, READ, RESTORE
// ---------------------------------------------------------------------------

namespace {

// Moves readPosition to the next data item.
void NextDataItem(ParFile& par) {
  const char* p = par.readPosition();
  if (par.readLine() >= 1 && p) {
    while (IsBlank(static_cast<unsigned char>(*p))) ++p;
    if (*p == ',') {
      par.SetReadPosition(p + 1);
      return;
    }
  }
  if (!(par.readLine() >= 1 && par.readPosition() == par.LineText(par.readLine()))) par.SetReadPoint(par.readLine() + 1, par.readPosition());
  char word[20];
  for (int32_t l = par.readLine(); l >= 1 && l <= par.lineCount(); ++l) {
    const char* after = ReadWordFrom(par.LineText(l), word);
    if (std::strcmp(word, "DATA") != 0) continue;
    while (*after == ' ' || *after == '\t') ++after;
    par.SetReadPoint(l, after);
    return;
  }
  report_error(kInterpreter, "READ reached the end of the file");
}

}  // namespace

void CmdRead(ParFile& par) {
  for (;;) {
    int kind = par.StringNext();
    if (kind == 2) report_error(kInterpreter, "Memory handles are not allowed");
    if (kind == 1) {
      char* target = par.StringRef();
      NextDataItem(par);
      const char* saved = par.position();
      par.SetPosition(par.readPosition());
      if (par.StringNext() == 1) {
        char text[kStringBuffer];
        par.StringArgument(text);
        par.SetReadPosition(par.position());
        StoreString(target, text, std::strlen(text));
      } else {
        const char* start = par.readPosition();
        const char* end = start;
        while (*end != ',' && !IsLineEnd(static_cast<unsigned char>(*end))) ++end;
        par.SetReadPosition(end);
        StoreString(target, start, static_cast<size_t>(end - start));
      }
      par.SetPosition(saved);
    } else {
      NumRef r = par.NumericRef();
      NextDataItem(par);
      const char* saved = par.position();
      par.SetPosition(par.readPosition());
      Value v = par.NumericArgument();
      par.SetReadPosition(par.position());
      par.SetPosition(saved);
      if (r.kind == RefKind::kFloat) {
        double d = v.AsFloat();
        std::memcpy(r.address, &d, sizeof d);
      } else {
        StoreResult(r, v.AsInt());
      }
    }
    if (!par.AcceptComma()) return;
  }
}

void CmdRestore(ParFile& par) {
  char label[20];
  par.ReadWord(label);
  par.LookupRestoreLabel(label);
}

void CmdStop(ParFile&) { KavrelErrorHandler(); }

}  // namespace kavrel::kernel
