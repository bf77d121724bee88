// ParFile: one loaded PAR script — its text cut into lines, the jump table
// filled by the pre-scan, the local variables, the block stack — and the
// argument scanners that command handlers read their arguments with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/alloc.h"
#include "kernel/compiled_line.h"
#include "kernel/position_map.h"

namespace kavrel::kernel {

struct Task;
struct Command;

inline constexpr int kLocalStringSize = 260;  // capacity byte, 255 characters, terminator, slack
inline constexpr int kLocalCapacity = 255;
inline constexpr int kStringBuffer = 256;     // string arguments: 255 characters and a terminator

// One open loop, switch or subroutine call (newest first on the block stack).
// Records come from the file's free list and go back to it.
struct BlockRecord {
  enum Kind : int32_t { kCall = 1, kWhile = 2, kRepeat = 3, kSwitch = 4, kFor = 5 };
  int32_t startLine;
  int32_t endLine;
  int32_t limit;
  int32_t step;
  int32_t savedInts[10];
  void* result;           // call: the variable receiving the value, or null
  const char* position;   // FOR, WHILE: just after the command word
  int32_t resultIsChar;
  BlockRecord* next;
  int32_t kind;
  int32_t savedStrings;   // call: 1 when the caller's local strings were saved
};

// What a numeric variable reference points at.
enum class RefKind { kInt, kChar, kFloat };
struct NumRef {
  void* address;
  RefKind kind;
};

// A value of a numeric argument.
struct Value {
  bool isFloat;
  int32_t i;
  double f;
  double AsFloat() const { return isFloat ? f : static_cast<double>(i); }
  int32_t AsInt() const;
};

// Writes an integer result where IntRef pointed: variables may lie at any
// address (inside memory blocks), so the value is copied in.
inline void StoreInt(int32_t* target, int32_t value) { std::memcpy(target, &value, sizeof value); }

class ParFile : public base::LowAllocated {
 public:
  // ---- construction -------------------------------------------------------
  // Every loader returns the file its caller owns, or null when the file
  // cannot be read or its lines cannot be held.
  // Reads the file with the data-file loader (flags 1: a missing file is an
  // error, 2: a warning, 0: silent).
  static std::unique_ptr<ParFile> LoadFromFile(const char* path, Task* task, int32_t flags, bool appendGlobal);
  // Copies the bytes, adds a line end; the name is given by the block's owner.
  static std::unique_ptr<ParFile> LoadFromMemory(const void* data, size_t length, const char* name, Task* task,
                                                 bool appendGlobal);
  // Uses a null-terminated array of lines in place (each ends with CR); the
  // lines stay owned by the caller.  Named "CREATED.PAR".
  static std::unique_ptr<ParFile> FromLines(char** lines, Task* task);
  // The one-line file "return 0", named "NULLPAR".
  static std::unique_ptr<ParFile> CreateEmpty(Task* task);
  // Destroys the file and with it the chain of its callers.
  ~ParFile();
  ParFile(const ParFile&) = delete;
  ParFile& operator=(const ParFile&) = delete;

  // ---- the file and its callers -------------------------------------------
  Task* task() const { return task_; }
  const char* name() const { return name_; }
  // The file that called this one (CALL, WAIT) and resumes after its
  // return line when this one exits.  A file owns its caller, so the chain
  // below the task's current file goes with it.
  ParFile* caller() const { return caller_.get(); }
  int32_t returnLine() const { return returnLine_; }
  // caller becomes this file's caller and resumes after its current line.
  void CalledFrom(std::unique_ptr<ParFile> caller);
  // This file takes over the callers of left, which is left without any.
  void TakeCallersOf(ParFile& left) { caller_ = std::move(left.caller_); }
  // Hands this file's caller (and the chain under it) to the new owner.
  std::unique_ptr<ParFile> TakeCaller() { return std::move(caller_); }

  // ---- labels and lines ---------------------------------------------------
  // Label lookup for jumps: the jump table entry of the current line, else a
  // search of the label lines.  Missing: a script error (mustExist) or line 1.
  // Sets currentLine and position to the target line.  A run that starts at
  // a label does not use the table: the entry of its start line belongs to
  // whatever statement stands there.
  void LookupLabel(const char* label, bool mustExist, bool useJumpTable = true);
  // The same search for RESTORE: moves readLine and readPosition only.
  void LookupRestoreLabel(const char* label);
  // The file and line that line n of this file belongs to (appended parts
  // map to the global and library files).
  void MapLine(int32_t n, const char** file, int32_t* line) const;
  // Name, a rule and every own line, through the debug output.
  void Dump() const;
  const char* LineText(int32_t n) const { return (n >= 1 && n <= lineCount_) ? lines_[n - 1] : nullptr; }
  void GoToLine(int32_t n);  // currentLine := n, position := start of line n
  int32_t currentLine() const { return currentLine_; }
  // currentLine := n with position left where it is: what goes wrong next
  // is reported against line n.
  void SetCurrentLine(int32_t n) { currentLine_ = n; }
  // All lines, with the appended global and library parts; the own lines
  // come first, and the appended parts start at globalStart and
  // libraryStart (-1: none).
  int32_t lineCount() const { return lineCount_; }
  int32_t ownLineCount() const { return ownLineCount_; }
  int32_t globalStart() const { return globalStart_; }
  int32_t libraryStart() const { return libraryStart_; }
  // The partner line the pre-scan found for line n (a label's target, a
  // block's closing line), or -1.
  int32_t JumpEntry(int32_t n) const {
    return (jumpTable_ && n >= 1 && n <= lineCount_) ? jumpTable_[n - 1] : -1;
  }
  // Whether every block statement has its partner in the jump table.
  bool blockTableValid() const { return blockTableValid_ != 0; }
  // The statement loop's record of line n (1..lineCount), or null when
  // there is no room for records.  Line texts never change, so a record
  // stays right for the life of the file.
  CompiledLine* KnownCommand(int32_t n) { return lineCommands_ ? &lineCommands_[n - 1] : nullptr; }
  // Whether any line could reach the local strings (@n$, an indirect name,
  // DO): when none can, subroutine calls need not save and clear them.
  bool reachesLocalStrings() const { return reachesLocalStrings_ != 0; }

  // ---- the statement being run --------------------------------------------
  // Where the scanners read: in the current line, or in transient text.
  const char* position() const { return position_; }
  void SetPosition(const char* p) { position_ = p; }
  // Nonzero while position points into text that is not one of the lines.
  bool InTransientText() const { return transientText_ != 0; }
  // RETURN and its kin end the statement loop with a value.
  void Return(int32_t value) {
    returning_ = 1;
    returnValue_ = value;
  }
  void ClearReturn() { returning_ = returnValue_ = 0; }
  bool returning() const { return returning_ != 0; }
  int32_t returnValue() const { return returnValue_; }

  // ---- DATA and READ ------------------------------------------------------
  int32_t readLine() const { return readLine_; }
  const char* readPosition() const { return readPosition_; }
  void SetReadPosition(const char* p) { readPosition_ = p; }
  void SetReadPoint(int32_t line, const char* p) {
    readLine_ = line;
    readPosition_ = p;
  }

  // ---- locals and the block stack -----------------------------------------
  int32_t (&localInts())[10] { return localInts_; }
  char (&localStrings())[10][kLocalStringSize] { return localStrings_; }
  // Newest open block first; the file owns the records.
  BlockRecord* blocks() const { return blockStack_; }
  // A cleared record of the given kind, from the free list when it has one
  // (null when memory is short).
  BlockRecord* NewBlock(int32_t kind) {
    BlockRecord* b = freeBlocks_;
    if (b) freeBlocks_ = b->next;
    else if (!(b = static_cast<BlockRecord*>(base::Allocate(sizeof(BlockRecord))))) return nullptr;
    *b = BlockRecord{};
    b->kind = kind;
    return b;
  }
  void PushBlock(BlockRecord* b) {
    b->next = blockStack_;
    blockStack_ = b;
  }
  // Drops the newest record (and the strings its call saved).
  void PopBlock() {
    BlockRecord* b = blockStack_;
    blockStack_ = b->next;
    if (b->savedStrings) DropSavedStrings();
    b->next = freeBlocks_;
    freeBlocks_ = b;
  }
  // The caller's local strings of the open calls that saved them, newest
  // last: Save copies them onto the stack (false when memory is short),
  // Restore copies the newest back; the call's record drops them.
  bool SaveLocalStrings();
  void RestoreLocalStrings();
  void DropSavedStrings();
  // The argument expressions recorded for the file's text (expr.cpp).
  PositionMap& expressions() { return expressions_; }
  // The integer programs compiled lines run, by the text they came from.
  PositionMap& intPrograms() { return intPrograms_; }

  // ---- argument scanning (at position; none reads past the line's CR) -----
  void SkipBlanks();
  bool AcceptChar(char c);  // skips blanks; consumes c when it follows
  bool AcceptComma();
  void ExpectComma();
  bool AcceptArrow();
  void ExpectArrow();
  bool AcceptOpen();
  bool AcceptClose();
  void ExpectClose();
  bool AcceptStar();
  bool MoreArguments();
  int StringNext();  // 1 string, 2 memory handle ('*'), 0 otherwise

  NumRef NumericRef();
  // The plain integer variable (a name or a local @n) whose reference at
  // text was resolved before, and where the reference ends; null when text
  // was not resolved yet or is something else.
  int32_t* KnownIntRef(const char* text, const char** end) const;
  NumRef IntOrCharRef();      // integer or character
  int32_t* IntRef();          // integer only (the variable may lie at any address: see StoreInt)
  double* FloatRef();         // floating point only
  char* StringRef();          // the first character of a string value
  uint32_t MemoryHandle();    // a live memory block's handle
  // Reads a declared name: letter or '_', then letters, digits, '_' (at most
  // 30), then an optional '$' or '@'.  Letter case stays as written.
  // Returns false when the name was cut at 30 characters.
  bool VariableName(char* out);

  // A string argument into out (kStringBuffer bytes).
  void StringArgument(char* out, bool trailingBlank = false);
  // printf-style formatted text: a format string and its arguments.
  void FormattedText(char* out, size_t outSize);

  Value NumericArgument();
  int32_t IntArgument();
  double FloatArgument();
  // The optional number before a string or memory-block argument ("[n,]
  // file"): read with its comma when one stands there, else `absent`.
  int32_t IntBeforeString(int32_t absent = 0);

  // Reads one word (upper case, at most 19 characters) at position.
  void ReadWord(char word[20]);

  char* LocalString(int n) { return &localStrings_[n][1]; }
  void ResetLocals();
  void FreeBlocks();

 private:
  friend class TransientText;
  ParFile() = default;
  Task* task_ = nullptr;
  std::unique_ptr<ParFile> caller_;
  int32_t returnLine_ = 0;
  int32_t borrowedLines_ = 0;
  char name_[256] = {};
  int32_t currentLine_ = 0;
  int32_t readLine_ = 0;
  int32_t localInts_[10] = {};
  char localStrings_[10][kLocalStringSize] = {};
  char* text_ = nullptr;
  char** lines_ = nullptr;
  int32_t* jumpTable_ = nullptr;
  const char* position_ = nullptr;
  const char* readPosition_ = nullptr;
  int32_t lineCount_ = 0;
  int32_t ownLineCount_ = 0;
  int32_t globalStart_ = -1;
  int32_t libraryStart_ = -1;
  const char* globalName_ = "";
  const char* libraryName_ = "";
  BlockRecord* blockStack_ = nullptr;
  int32_t returning_ = 0;
  int32_t returnValue_ = 0;
  int32_t blockTableValid_ = 0;
  CompiledLine* lineCommands_ = nullptr;  // one per line, or null
  PositionMap expressions_;              // recorded argument expressions (expr.cpp)
  PositionMap references_;               // resolved numeric variable references (args.cpp)
  PositionMap intPrograms_;              // integer expressions of compiled lines (expr.cpp)
  PositionMap stringReferences_;         // resolved string variable references (args.cpp)
  BlockRecord* freeBlocks_ = nullptr;    // records for reuse
  char* savedStrings_ = nullptr;         // SaveLocalStrings' stack
  uint32_t savedStringsUsed_ = 0;        // bytes
  uint32_t savedStringsSize_ = 0;
  int32_t reachesLocalStrings_ = 0;
  // Nonzero while position points into text that is not one of the file's
  // lines (a DO statement's text, an indirect name): nothing learned there
  // may be kept, since the same address will hold other text later.
  int32_t transientText_ = 0;

  bool TakeText(char* text, size_t length);  // cuts lines; takes ownership
  void AppendGlobal();
  void Prescan();
  void PrescanLabels();
  void PrescanBlocks();
  void PrescanCases();
  void PrescanLocalStrings();
  NumRef NumericRefAt(bool allowArrays);
  char* StringRefAt();

  // An indirect reference after its '[': reads the string variable that
  // holds the name and the ']', then lets read() parse that name as if it
  // stood in the line; position ends after the ']'.
  template <class Read>
  auto Indirect(Read read) -> decltype(read());
  [[noreturn]] static void ReportMissingBracket();
};

// Marks the scope in which par reads text that is not one of its lines.
class TransientText {
 public:
  explicit TransientText(ParFile& par) : par_(par) { ++par_.transientText_; }
  ~TransientText() { --par_.transientText_; }
  TransientText(const TransientText&) = delete;
  TransientText& operator=(const TransientText&) = delete;

 private:
  ParFile& par_;
};

template <class Read>
auto ParFile::Indirect(Read read) -> decltype(read()) {
  char* nameText = StringRef();
  SkipBlanks();
  if (*position_ != ']') ReportMissingBracket();
  const char* after = position_ + 1;
  char name[kStringBuffer + 2];
  size_t n = 0;
  while (nameText[n] && n + 1 < sizeof name) name[n] = nameText[n], ++n;
  name[n] = 0;
  TransientText transient(*this);
  position_ = name;
  auto r = read();
  position_ = after;
  return r;
}

inline ParFile* FromHandle(struct KavrelParFile* handle) { return reinterpret_cast<ParFile*>(handle); }

// Limits the nesting of parentheses, indirections, nested formats and
// unary operators, so that a hostile line cannot exhaust the stack.
class NestingGuard {
 public:
  explicit NestingGuard(int32_t severity);
  ~NestingGuard();
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// Characters a word is made of.
inline bool IsWordChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The standard white-space set without CR (the end of a statement).
inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'; }
inline bool IsLineEnd(unsigned char c) { return c == '\r' || c == 0 || c == 26; }

}  // namespace kavrel::kernel
