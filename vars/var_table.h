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

#include "imaging/alloc.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::vars {

// The run-time area reserved for variables created by scripts.
inline constexpr uint32_t kRuntimeAreaSize = 393216;
// Size of the first chain block (template plus declarations).
inline constexpr uint32_t kInitialChainSize = 4432;

class VarTable : public imaging::LowAllocated {
 public:
  // Builds the store: copies the system template, then reads the
  // declarations file when one is named (a missing one is reported through
  // filenotfound, which ends the start-up).  task may be null (tests).
  VarTable(kernel::Task* task, const char* declarationsPath);
  ~VarTable();
  VarTable(const VarTable&) = delete;
  VarTable& operator=(const VarTable&) = delete;

  // Upper-cases name in place and creates the variable with value 0, 0.0 or
  // "".  capacity is used for strings (lowered to 249 - name length).
  // Returns 1 created, -1 the name exists (nothing changes), 0 no room.
  int CreateVar(char* name, int capacity);

  // Address of the value.  A missing name beeps, shows
  // "%s: variable not found" and calls the thread's error handler (which
  // ends a running task): it does not return normally then.
  void* FindVar(const char* name);
  // Address of the value or null.  Exact, byte-wise name comparison.
  void* FindVarNoErr(const char* name) const;

  int32_t GetVal(const char* name);
  double GetFloat(const char* name);
  int32_t SetVal(const char* name, int32_t value);
  double SetFloat(const char* name, double value);
  // strncpy semantics into the value: at most capacity characters.
  char* SetString(const char* name, const char* text);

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
  kernel::Task* task_ = nullptr;
  uint32_t indexCapacity_ = 0;
  uint32_t chainSize_ = 0;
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
