// The variable store of a task: named integer, floating-point and string
// variables in packed records, found by bisection over a sorted index.
//
// A record is laid out byte for byte as hosts and scripts rely on:
//   [0] total length   [1] header length   [2..] NUL-terminated upper-case name
//   (strings: capacity byte)   [header length..] the value
// The value of a string is capacity + 1 bytes and its capacity byte sits just
// before its first character.  Records never move: a value address stays
// valid until the store is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/alloc.h"

namespace kavrel::vars {

// The run-time area reserved for variables created by scripts.
inline constexpr uint32_t kRuntimeAreaSize = 393216;
// Size of the first chain block (template plus declarations).
inline constexpr uint32_t kInitialChainSize = 4432;

// Whom the store's message boxes speak for: the task's caption (null: the
// library's) and its event lock, held while a box is up so that the task's
// windows drop input (null: none).  Both outlive the store.
struct BoxOwner {
  const char* caption = nullptr;
  int32_t* eventLock = nullptr;
};

class VarTable : public base::LowAllocated {
 public:
  // Builds the store: copies the system template, then reads the
  // declarations file when one is named (a missing one is reported through
  // filenotfound, which ends the start-up).
  //
  // Declarations file: one name per line (letters, digits, '_'; the first
  // 29 characters count), then '$' and an optional capacity (C literal;
  // missing, zero or negative: the largest the name allows) for a string,
  // '@' for a floating-point number, nothing for an integer; the rest of
  // the line is a comment.  Lines end in CR LF or LF; one that does not
  // start with a name declares nothing.  A system variable's name is refused
  // with "%s: redefined system variable"; a name declared a second time in
  // the file is ignored, so the first declaration stands.
  VarTable(BoxOwner owner, const char* declarationsPath);
  // The same with the text of a declarations file already in memory
  // (declarations may be null when size is 0).
  VarTable(BoxOwner owner, const uint8_t* declarations, size_t size);
  ~VarTable();
  VarTable(const VarTable&) = delete;
  VarTable& operator=(const VarTable&) = delete;

  // Upper-cases name in place and creates the variable with value 0, 0.0 or
  // "".  capacity is used for strings (lowered to 249 - name length; a
  // negative one counts as 0).  Returns 1 created, -1 the name exists
  // (nothing changes), 0 no room (also for an empty name or one too long
  // for a record).
  int CreateVar(char* name, int capacity);

  // Address of the value.  A missing name beeps, shows
  // "%s: variable not found" and calls the thread's error handler (which
  // ends a running task): it does not return normally then.
  void* FindVar(const char* name);
  // Address of the value or null.  Exact, byte-wise name comparison.
  void* FindVarNoErr(const char* name) const;

  // The accessors go through FindVar and do not check the type: GetVal of
  // a string gives its first four bytes.  They never read or write past the
  // value of the record found (a value smaller than the access is read as
  // if zero-extended, written cut; a string's final NUL is kept), so a
  // mismatched type cannot damage the neighbouring record.  A missing name
  // gives 0 / null once the error handler returns.
  int32_t GetVal(const char* name);
  double GetFloat(const char* name);
  int32_t SetVal(const char* name, int32_t value);
  double SetFloat(const char* name, double value);
  // strncpy semantics into the value: at most capacity characters, the rest
  // of the capacity NUL-filled; the value area's last byte stays NUL.  A
  // variable that is not a string takes nothing.
  char* SetString(const char* name, const char* text);
  // Copies the string value with its NUL into buffer (capacity + 1 bytes)
  // and returns buffer; null for a missing name or a null buffer.
  char* GetString(const char* name, char* buffer);

  // Number of variables in the index; the index entries themselves (records
  // sorted by name) for diagnostics and tests.
  uint32_t Count() const { return indexCount_; }
  const uint8_t* Record(uint32_t i) const { return index_[i]; }
  uint32_t RuntimeBytesUsed() const { return runtimeUsed_; }

 private:
  // Members in the order of the record the system has always used.
  uint8_t* chain_ = nullptr;        // template + declarations, ends with 0xFF
  uint8_t** index_ = nullptr;       // records sorted by name
  uint32_t indexCount_ = 0;
  uint8_t* runtimeArea_ = nullptr;  // reserved below 4 GiB
  uint32_t runtimeSize_ = kRuntimeAreaSize;
  uint32_t runtimeUsed_ = 0;
  BoxOwner owner_;
  uint32_t indexCapacity_ = 0;
  uint32_t chainSize_ = 0;
  uint32_t chainUsed_ = 0;          // bytes of records in the chain
  // Records found recently, by a hash of their name.  Records never move
  // and are never removed, so an entry stays right for the store's life.
  mutable uint8_t* lookupCache_[256] = {};

  void StartChain();
  void ReadDeclarations(const uint8_t* text, size_t size);
  bool AppendToChain(const char* name, size_t length, long capacity);
  void FinishChain();
  uint8_t* FindRecord(const char* name) const;
  uint8_t* FindRecordOrReport(const char* name);
  void Release();
};

// Capacity of a string value whose address is given (the byte before it).
inline uint8_t StringCapacity(const char* value) { return static_cast<uint8_t>(value[-1]); }

// The system-variable template: 119 packed records (118 variables and the
// end-of-predefined marker "-"), 3407 bytes.
extern const uint8_t kSystemTemplate[];
inline constexpr size_t kSystemTemplateSize = 3407;

// Fills in the machine-dependent system variables (run once per task, after
// the start-up PAR files are loaded and before any runs).
void SetupSystemVariables(VarTable& vars);

}  // namespace kavrel::vars
