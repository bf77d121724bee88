// Loading PAR files: the text cut into lines, the global and library parts
// appended, the pre-scan that pairs labels and block statements, the label
// look-ups and the mapping of line numbers to files for messages.
#include "kernel/parfile.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/platform.h"
#include "base/datafile.h"
#include "base/descramble.h"
#include "kernel/errors.h"
#include "kernel/task.h"

namespace kavrel::kernel {

namespace {

// The line that separates a file's own lines from the appended ones, so that
// running off the end returns instead of entering the global code.
char kReturnLine[] = "return 0\r\n";

constexpr uint32_t kScrambleSignature = 0x9DE29BEEu;

// The word reader shared by the statement loop, the handlers and the
// pre-scan: blanks skipped (not CR, not 26), then '#' or '?' alone, or
// letters, digits and '_' upper-cased, 19 of them kept.
const char* ReadWordAt(const char* p, char word[20]) {
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  if (*p == '#' || *p == '?') {
    word[0] = *p;
    word[1] = 0;
    return p + 1;
  }
  int n = 0;
  while (IsWordChar(static_cast<unsigned char>(*p))) {
    char c = *p++;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    word[n < 19 ? n++ : 19] = c;
  }
  word[n] = 0;
  return p;
}

const char* SkipSpacesTabs(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// The label a label line defines (the word after ':' or after "::").
void LabelOfLine(const char* line, char word[20]) {
  const char* p = line + 1;
  if (*p == ':') ++p;
  ReadWordAt(p, word);
}

}  // namespace

const char* ReadWordFrom(const char* p, char word[20]) { return ReadWordAt(p, word); }

namespace {
// Reads a whole file through the data-file loader: unpacked when packed and
// descrambled when scrambled, with a CR and a NUL after the data.  flags 1:
// a missing file is reported as an error, 2: as a warning.
char* ReadTextFile(const char* path, int32_t flags, uint32_t* length) {
  base::DataFile file = base::LoadDataFile(path, flags & base::kLoadReportMask);
  *length = file.length;
  return reinterpret_cast<char*>(file.data.release());
}
}  // namespace

int32_t Value::AsInt() const {
  if (!isFloat) return i;
  // Truncation toward zero; values outside the 32-bit range wrap the way the
  // processor's 64-bit conversion does instead of being undefined.
  if (f != f) return INT32_MIN;
  if (f >= 9.2e18 || f <= -9.2e18) return INT32_MIN;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f))));
}

void ParFile::ResetLocals() {
  std::memset(localInts_, 0, sizeof localInts_);
  for (auto& s : localStrings_) {
    std::memset(s, 0, sizeof s);
    s[0] = static_cast<char>(kLocalCapacity);
  }
}

void ParFile::FreeBlocks() {
  while (blockStack_) PopBlock();
}

bool ParFile::SaveLocalStrings() {
  constexpr uint32_t kFrame = sizeof localStrings_;
  if (savedStringsUsed_ + kFrame > savedStringsSize_) {
    uint32_t size = savedStringsSize_ ? savedStringsSize_ * 2 : 8 * kFrame;
    auto* grown = static_cast<char*>(base::Reallocate(savedStrings_, size));
    if (!grown) return false;
    savedStrings_ = grown;
    savedStringsSize_ = size;
  }
  std::memcpy(savedStrings_ + savedStringsUsed_, localStrings_, kFrame);
  savedStringsUsed_ += kFrame;
  return true;
}

void ParFile::RestoreLocalStrings() {
  constexpr uint32_t kFrame = sizeof localStrings_;
  if (savedStringsUsed_ >= kFrame) std::memcpy(localStrings_, savedStrings_ + savedStringsUsed_ - kFrame, kFrame);
}

void ParFile::DropSavedStrings() {
  if (savedStringsUsed_ >= sizeof localStrings_) savedStringsUsed_ -= static_cast<uint32_t>(sizeof localStrings_);
}

bool ParFile::TakeText(char* text, size_t length) {
  text_ = text;  // length bytes, then CR and NUL
  // A line ends at CR LF, at a lone LF or at a lone CR.  A statement ends at
  // the CR, so a lone LF is turned into one; the other two end with a CR
  // already.  Whether an LF is lone is decided on the bytes as loaded, not
  // on a CR just written in place of the LF before it.
  auto loneCr = [&](size_t i) { return text[i] == '\r' && (i + 1 == length || text[i + 1] != '\n'); };
  size_t ends = 0;
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\n' || loneCr(i)) ++ends;
  bool openLast = length == 0 || (text[length - 1] != '\n' && text[length - 1] != '\r');
  size_t count = ends + (openLast ? 1 : 0);
  if (count > 0x7FFFFFF0u) return false;
  lines_ = static_cast<char**>(base::Allocate(static_cast<uint32_t>((count + 2) * sizeof(char*))));
  if (!lines_) return false;
  size_t n = 0;
  lines_[n++] = text;
  bool afterCr = false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    bool lineEnd = c == '\n' || loneCr(i);
    if (c == '\n' && !afterCr) text[i] = '\r';
    afterCr = c == '\r';
    if (lineEnd && n < count) lines_[n++] = text + i + 1;
  }
  // Leading blanks are not part of a line; the last line keeps its own.
  for (size_t k = 0; k + 1 < count; ++k) lines_[k] = const_cast<char*>(SkipSpacesTabs(lines_[k]));
  lines_[count] = nullptr;
  lineCount_ = ownLineCount_ = static_cast<int32_t>(count);
  return true;
}

void ParFile::AppendGlobal() {
  ParFile* source = task_ ? task_->globalPar : nullptr;
  if (!source || source == this || !source->lines_) return;
  int32_t total = ownLineCount_ + 1 + source->lineCount_;
  auto** grown = static_cast<char**>(base::Reallocate(lines_, static_cast<uint32_t>((total + 2) * sizeof(char*))));
  if (!grown) return;
  lines_ = grown;
  lines_[ownLineCount_] = kReturnLine;
  std::memcpy(lines_ + ownLineCount_ + 1, source->lines_, (static_cast<size_t>(source->lineCount_) + 1) * sizeof(char*));
  globalName_ = source->name_;
  libraryName_ = source->globalName_;
  globalStart_ = ownLineCount_ + 1;
  libraryStart_ = source->globalStart_ + ownLineCount_ + 1;
  lineCount_ = total;
}

namespace {

// A file whose lines end in more than one way (CR LF, LF, CR) still reads
// line by line, but usually means an editor or a copy mixed two files; the
// author hears of it once per file name, on the debug output.
void WarnOfMixedLineEnds(const char* name, const char* text, size_t length) {
  size_t crlf = 0, lf = 0, cr = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\r') {
      if (i + 1 < length && text[i + 1] == '\n') ++crlf, ++i;
      else ++cr;
    } else if (text[i] == '\n') {
      ++lf;
    }
  }
  if ((crlf != 0) + (lf != 0) + (cr != 0) < 2) return;
  static std::mutex lock;
  static std::set<std::string> warned;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!warned.insert(name).second) return;
  }
  char line[400];
  std::snprintf(line, sizeof line, "%s: the lines end in mixed styles (%zu CR LF, %zu LF, %zu CR); each ends a line\n",
                name, crlf, lf, cr);
  platform::DebugOutput(line);
}

}  // namespace

std::unique_ptr<ParFile> ParFile::LoadFromFile(const char* path, Task* task, int32_t flags, bool appendGlobal) {
  std::unique_ptr<ParFile> par(new ParFile());
  par->ResetLocals();
  std::snprintf(par->name_, 255, "%s", path ? path : "");
  uint32_t length = 0;
  // The loader descrambles already (bit 2 clear); packed files are unpacked.
  char* text = ReadTextFile(path, flags & 3, &length);
  if (!text) return nullptr;
  // A file scrambled twice is still scrambled after the loader's pass: it
  // gets a second one.  Otherwise the task's load hook sees the text.
  uint32_t sig = 0;
  if (length >= 4) std::memcpy(&sig, text, 4);
  if (sig == kScrambleSignature)
    length = static_cast<uint32_t>(base::Descramble(reinterpret_cast<uint8_t*>(text), length));
  else if (task)
    length = static_cast<uint32_t>(ParLoadHook(text, static_cast<int32_t>(length), task, par->name_));
  WarnOfMixedLineEnds(par->name_, text, length);
  text[length] = '\r';
  text[length + 1] = 0;
  par->task_ = task;
  if (!par->TakeText(text, length)) return nullptr;
  if (appendGlobal) par->AppendGlobal();
  par->Prescan();
  return par;
}

std::unique_ptr<ParFile> ParFile::LoadFromMemory(const void* data, size_t length, const char* name, Task* task,
                                                 bool appendGlobal) {
  if (length > 0x7FFFFF00u) return nullptr;
  std::unique_ptr<ParFile> par(new ParFile());
  par->ResetLocals();
  std::snprintf(par->name_, 255, "%s", name ? name : "");
  auto* text = static_cast<char*>(base::Allocate(static_cast<uint32_t>(length + 3)));
  if (!text) return nullptr;
  if (length) std::memcpy(text, data, length);
  text[length] = '\n';
  text[length + 1] = '\r';
  text[length + 2] = 0;
  par->task_ = task;
  if (!par->TakeText(text, length + 1)) return nullptr;
  if (appendGlobal) par->AppendGlobal();
  par->Prescan();
  return par;
}

std::unique_ptr<ParFile> ParFile::FromLines(char** lines, Task* task) {
  std::unique_ptr<ParFile> par(new ParFile());
  par->ResetLocals();
  std::strcpy(par->name_, "CREATED.PAR");
  par->task_ = task;
  par->borrowedLines_ = 1;
  par->lines_ = lines;
  int32_t n = 0;
  while (lines[n]) ++n;
  par->lineCount_ = par->ownLineCount_ = n;
  par->Prescan();
  return par;
}

std::unique_ptr<ParFile> ParFile::CreateEmpty(Task* task) {
  std::unique_ptr<ParFile> par(new ParFile());
  par->ResetLocals();
  std::strcpy(par->name_, "NULLPAR");
  par->text_ = base::DuplicateText("return 0\r\n");
  par->lines_ = static_cast<char**>(base::Allocate(2 * sizeof(char*)));
  par->jumpTable_ = static_cast<int32_t*>(base::Allocate(sizeof(int32_t)));
  if (!par->text_ || !par->lines_ || !par->jumpTable_) return nullptr;
  par->task_ = task;
  par->lines_[0] = par->text_;
  par->lines_[1] = nullptr;
  par->jumpTable_[0] = -1;
  par->lineCount_ = par->ownLineCount_ = 1;
  par->position_ = par->readPosition_ = par->text_;
  return par;
}

ParFile::~ParFile() {
  if (!borrowedLines_) {
    base::Deallocate(text_);
    base::Deallocate(lines_);
  }
  base::Deallocate(jumpTable_);
  base::Deallocate(lineCommands_);
  FreeBlocks();
  while (BlockRecord* b = freeBlocks_) {
    freeBlocks_ = b->next;
    base::Deallocate(b);
  }
  base::Deallocate(savedStrings_);
  // The callers go one by one, each detached from its own caller first,
  // so that a long chain of calls does not nest destructors.
  while (caller_) caller_ = std::move(caller_->caller_);
}

void ParFile::CalledFrom(std::unique_ptr<ParFile> caller) {
  caller->returnLine_ = caller->currentLine_;
  caller_ = std::move(caller);
}

void ParFile::GoToLine(int32_t n) {
  currentLine_ = n;
  position_ = (n >= 1 && n <= lineCount_) ? lines_[n - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Pre-scan
// ---------------------------------------------------------------------------

void ParFile::Prescan() {
  position_ = readPosition_ = lineCount_ > 0 ? lines_[0] : nullptr;
  jumpTable_ = static_cast<int32_t*>(base::Allocate(static_cast<uint32_t>((lineCount_ + 1) * sizeof(int32_t))));
  lineCommands_ =
      static_cast<CompiledLine*>(base::Allocate(static_cast<uint32_t>((lineCount_ + 1) * sizeof(CompiledLine))));
  PrescanLocalStrings();
  if (!jumpTable_) return;
  for (int32_t i = 0; i < lineCount_; ++i) jumpTable_[i] = -1;
  PrescanLabels();
  PrescanBlocks();
}

void ParFile::PrescanLocalStrings() {
  // A local string is reached by its name @n$, through an indirect name
  // ('[' that does not follow a '$' or an array number) or through the text
  // of a DO.  A '[' inside quotes counts too: the test errs towards saving.
  char word[20];
  for (int32_t i = 0; i < lineCount_ && !reachesLocalStrings_; ++i) {
    const char* l = lines_[i];
    ReadWordAt(l, word);
    if (!std::strcmp(word, "DO")) reachesLocalStrings_ = 1;
    for (const char* p = l; !reachesLocalStrings_ && !IsLineEnd(static_cast<unsigned char>(*p)); ++p) {
      if (p[0] == '@' && IsDigit(static_cast<unsigned char>(p[1])) && p[2] == '$') reachesLocalStrings_ = 1;
      if (p[0] == '[' && (p == l || !(p[-1] == '$' || IsDigit(static_cast<unsigned char>(p[-1])))))
        reachesLocalStrings_ = 1;
    }
  }
}

void ParFile::PrescanLabels() {
  // Label lines and their labels, in file order.
  int32_t labelCount = 0;
  for (int32_t i = 0; i < lineCount_; ++i)
    if (lines_[i][0] == ':') ++labelCount;
  if (labelCount == 0) return;
  struct Label {
    int32_t line;
    char word[20];
  };
  auto* labels = static_cast<Label*>(base::Allocate(static_cast<uint32_t>(labelCount * sizeof(Label))));
  if (!labels) return;
  int32_t k = 0;
  for (int32_t i = 0; i < lineCount_; ++i) {
    if (lines_[i][0] != ':') continue;
    labels[k].line = i + 1;
    LabelOfLine(lines_[i], labels[k].word);
    ++k;
  }
  char word[20], label[20];
  for (int32_t i = 0; i < lineCount_; ++i) {
    const char* p = SkipSpacesTabs(lines_[i]);
    if (*p == '\r' || *p == ':' || *p == ';') continue;
    p = ReadWordAt(p, word);
    if (!(word[0] == '#' || word[0] == 'J' || std::strcmp(word, "RESTORE") == 0)) continue;
    ReadWordAt(p, label);
    for (int32_t j = 0; j < labelCount; ++j) {
      if (std::strcmp(labels[j].word, label) == 0) {
        jumpTable_[i] = labels[j].line;
        break;
      }
    }
  }
  base::Deallocate(labels);
}

void ParFile::PrescanBlocks() {
  enum Kind : int8_t { kNone = 0, kIf = 1, kWhile = 2, kRepeat = 3, kFor = 4, kSwitch = 5 };
  struct Open {
    int32_t index;
    int8_t kind;
  };
  auto* stack = static_cast<Open*>(base::Allocate(static_cast<uint32_t>((lineCount_ + 1) * sizeof(Open))));
  if (!stack) return;
  int32_t depth = 0;
  auto top = [&]() -> int8_t { return depth > 0 ? stack[depth - 1].kind : static_cast<int8_t>(kNone); };
  char word[20];
  bool valid = true;
  for (int32_t i = 0; i < lineCount_ && valid; ++i) {
    ReadWordAt(lines_[i], word);
    int32_t line = i + 1;
    auto push = [&](int8_t kind) { stack[depth++] = Open{i, kind}; };
    auto closeLoop = [&](int8_t kind) {
      if (top() != kind) {
        valid = false;
        return;
      }
      Open o = stack[--depth];
      jumpTable_[o.index] = line;
      jumpTable_[i] = o.index + 1;
    };
    auto closeBlock = [&](int8_t kind) {
      if (top() != kind) {
        valid = false;
        return;
      }
      Open o = stack[--depth];
      jumpTable_[o.index] = line;
    };
    if (!std::strcmp(word, "FOR")) push(kFor);
    else if (!std::strcmp(word, "WHILE")) push(kWhile);
    else if (!std::strcmp(word, "REPEAT")) push(kRepeat);
    else if (!std::strcmp(word, "IF")) push(kIf);
    else if (!std::strcmp(word, "SWITCH")) push(kSwitch);
    else if (!std::strcmp(word, "WEND")) closeLoop(kWhile);
    else if (!std::strcmp(word, "UNTIL")) closeLoop(kRepeat);
    else if (!std::strcmp(word, "NEXT")) closeLoop(kFor);
    else if (!std::strcmp(word, "END")) closeBlock(kIf);
    else if (!std::strcmp(word, "ENDSWITCH")) closeBlock(kSwitch);
    else if (!std::strcmp(word, "ELSE")) {
      if (top() != kIf) {
        valid = false;
      } else {
        jumpTable_[stack[depth - 1].index] = line;
        stack[depth - 1] = Open{i, kIf};
      }
    }
  }
  base::Deallocate(stack);
  if (valid) PrescanCases();
}

void ParFile::PrescanCases() {
  auto* stack = static_cast<int32_t*>(base::Allocate(static_cast<uint32_t>((lineCount_ + 1) * sizeof(int32_t))));
  if (!stack) return;
  int32_t depth = 0;
  char word[20];
  for (int32_t i = lineCount_ - 1; i >= 0; --i) {
    ReadWordAt(lines_[i], word);
    if (!std::strcmp(word, "ENDSWITCH")) {
      stack[depth++] = i;
    } else if (!std::strcmp(word, "SWITCH")) {
      if (depth > 0) --depth;
    } else if (!std::strcmp(word, "CASE") || !std::strcmp(word, "DEFAULT")) {
      if (depth > 0) {
        jumpTable_[i] = stack[depth - 1];
        stack[depth - 1] = i;
      }
    }
  }
  base::Deallocate(stack);
  blockTableValid_ = 1;
}

// ---------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------

namespace {
// The number of the first label line defining label, or 0.
int32_t FindLabelLine(char* const* lines, int32_t count, const char* label) {
  char word[20];
  for (int32_t i = 0; i < count; ++i) {
    const char* l = lines[i];
    if (l[0] != ':') continue;
    ReadWordAt(l + 1, word);
    if (std::strcmp(word, label) == 0) return i + 1;
    if (l[1] == ':') {
      ReadWordAt(l + 2, word);
      if (std::strcmp(word, label) == 0) return i + 1;
    }
  }
  return 0;
}
}  // namespace

void ParFile::LookupLabel(const char* label, bool mustExist, bool useJumpTable) {
  int32_t target = -1;
  if (useJumpTable && jumpTable_ && currentLine_ >= 1 && currentLine_ <= lineCount_)
    target = jumpTable_[currentLine_ - 1];
  if (target == -1) {
    target = FindLabelLine(lines_, lineCount_, label);
    if (target == 0) {
      if (mustExist) report_error(kInterpreter, "%s: label not found", label);
      target = 1;
    }
  }
  GoToLine(target);
}

void ParFile::LookupRestoreLabel(const char* label) {
  int32_t target = -1;
  if (jumpTable_ && currentLine_ >= 1 && currentLine_ <= lineCount_) target = jumpTable_[currentLine_ - 1];
  if (target == -1) {
    target = FindLabelLine(lines_, lineCount_, label);
    if (target == 0) report_error(kInterpreter, "%s: label not found", label);
  }
  readLine_ = target;
  readPosition_ = lines_[target - 1];
}

void ParFile::MapLine(int32_t n, const char** file, int32_t* line) const {
  if (globalStart_ >= 1 && n >= globalStart_) {
    if (libraryStart_ > globalStart_ && n >= libraryStart_) {
      *file = libraryName_;
      *line = n - libraryStart_;
    } else {
      *file = globalName_;
      *line = n - globalStart_;
    }
    return;
  }
  *file = name_;
  *line = n;
}

void ParFile::Dump() const {
  DebugPrint("%s", name_);
  DebugPrint("-----------");
  for (int32_t i = 0; i < ownLineCount_; ++i) {
    const char* l = lines_[i];
    int n = 0;
    while (n < 200 && l[n] != '\r' && l[n] != '\n' && l[n] != 0) ++n;
    DebugPrint("%.*s", n, l);
  }
}

}  // namespace kavrel::kernel
