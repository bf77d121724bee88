// The variable store: the records of the system template and of the
// declarations file in one chain block, the records that scripts create in a
// reserved low area, and one index over both, sorted by name for bisection.
#include "vars/var_table.h"

#include "base/datafile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/errors.h"
#include "platform/platform.h"

namespace kavrel::vars {

namespace {

constexpr uint32_t kChainGrowth = 1024;
constexpr uint8_t kChainEnd = 0xFF;
constexpr size_t kMaxRecordLength = 254;
// A string's name length plus capacity may not exceed this.
constexpr long kMaxNameAndCapacity = 249;
// Of a name in the declarations file only this many characters count.
constexpr size_t kDeclaredNameChars = 29;
// Capacities read from the file saturate here (they are lowered anyway).
constexpr long kCapacityLimit = 1L << 24;
// Index entries added whenever the run-time records fill the index.
constexpr uint32_t kIndexGrowth = 256;
// Task-modal with the exclamation icon: the style of the store's boxes.
constexpr unsigned kStoreBoxStyle = platform::kMbTaskModal | platform::kMbIconWarning;

const char* NameOf(const uint8_t* record) { return reinterpret_cast<const char*>(record + 2); }
uint8_t* ValueOf(uint8_t* record) { return record + record[1]; }
size_t ValueSize(const uint8_t* record) { return static_cast<size_t>(record[0] - record[1]); }
bool IsStringRecord(const uint8_t* record) {
  size_t n = std::strlen(NameOf(record));
  return n > 0 && record[1 + n] == '$';
}
// What a numeric setter may overwrite: the whole value, except a string's
// final NUL, which keeps the text terminated inside its own record.
size_t WritableSize(const uint8_t* record) { return ValueSize(record) - (IsStringRecord(record) ? 1 : 0); }

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(unsigned char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
long HexDigit(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  unsigned char lower = c | 0x20;
  return (lower >= 'a' && lower <= 'f') ? lower - 'a' + 10 : -1;
}
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Lengths of the record a name needs.  False when no record can hold it:
// an empty name, or one so long that the record would pass 254 bytes.
struct RecordShape {
  size_t total, header, capacity;
};
bool ShapeFor(size_t nameLength, char type, long capacity, RecordShape& shape) {
  if (nameLength == 0) return false;
  if (type == '$') {
    if (nameLength > static_cast<size_t>(kMaxNameAndCapacity)) return false;
    long most = kMaxNameAndCapacity - static_cast<long>(nameLength);
    shape.capacity = static_cast<size_t>(std::clamp(capacity, 0L, most));
    shape.header = nameLength + 4;
    shape.total = nameLength + shape.capacity + 5;
  } else {
    shape.capacity = 0;
    shape.header = nameLength + 3;
    shape.total = shape.header + (type == '@' ? 8 : 4);
  }
  return shape.total <= kMaxRecordLength;
}

// Writes the header of a record and clears its value.
void WriteRecord(uint8_t* at, const char* name, size_t nameLength, const RecordShape& shape) {
  at[0] = static_cast<uint8_t>(shape.total);
  at[1] = static_cast<uint8_t>(shape.header);
  std::memcpy(at + 2, name, nameLength);
  at[2 + nameLength] = 0;
  if (shape.header == nameLength + 4) at[3 + nameLength] = static_cast<uint8_t>(shape.capacity);
  std::memset(at + shape.header, 0, shape.total - shape.header);
}

// Whether the name is one of the template's records before the "-" marker.
bool IsSystemVariable(const char* name) {
  for (size_t at = 0; at < kSystemTemplateSize; at += kSystemTemplate[at]) {
    const char* recordName = NameOf(kSystemTemplate + at);
    if (std::strcmp(recordName, "-") == 0) break;
    if (std::strcmp(recordName, name) == 0) return true;
  }
  return false;
}

// Shows "<name><suffix>" in a box with the owner's caption; the owner's
// event lock is held while the box is up so that its windows drop input.
void ShowStoreBox(const BoxOwner& owner, const char* name, const char* suffix) {
  char text[320];
  std::snprintf(text, sizeof text, "%s%s", name, suffix);
  const char* caption = owner.caption ? owner.caption : base::ErrorAppName();
  int32_t previousLock = owner.eventLock ? *owner.eventLock : 0;
  if (owner.eventLock) *owner.eventLock = 1;
  platform::MessageBox(text, caption, kStoreBoxStyle);
  // The previous value, not 0: a box shown under another dialog keeps that
  // dialog's lock.
  if (owner.eventLock) *owner.eventLock = previousLock;
}

// Reads a capacity as a C literal (decimal, 0x hexadecimal, leading-0
// octal, optional sign) from text[at..size) and moves at past it.  No digits:
// 0, and at stays.  Large values saturate; the caller lowers them anyway.
long ReadCapacity(const uint8_t* text, size_t size, size_t& at) {
  size_t i = at;
  bool negative = false;
  if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= size || !IsDigit(text[i])) return 0;
  long base = 10;
  if (text[i] == '0') {
    base = 8;
    if (i + 2 < size && (text[i + 1] | 0x20) == 'x' && HexDigit(text[i + 2]) >= 0) {
      base = 16;
      i += 2;
    }
  }
  long value = 0;
  for (; i < size; ++i) {
    long digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) break;
    value = std::min(value * base + digit, kCapacityLimit);
  }
  at = i;
  return negative ? -value : value;
}

using LoadedText = std::unique_ptr<uint8_t, base::FreeDeleter>;

// Reads the declarations file whole through the data-file loader (so packed
// and scrambled files work), with a CR after the data that *length does not
// count.  A missing file is reported through filenotfound; the result is
// null then.
uint8_t* LoadDeclarationsFile(const char* name, uint32_t* length) {
  base::DataFile file = base::LoadDataFile(name, base::kLoadReportError);
  *length = file.length;
  return file.data.release();
}

}  // namespace

VarTable::VarTable(BoxOwner owner, const char* declarationsPath) : owner_(owner) {
  try {
    LoadedText text;
    uint32_t length = 0;
    StartChain();
    if (declarationsPath) text.reset(LoadDeclarationsFile(declarationsPath, &length));
    if (text) ReadDeclarations(text.get(), length);
    FinishChain();
  } catch (...) {
    // The error handler of a running task raises the end signal from the
    // reports above; nothing of the half-built store may stay behind.
    Release();
    throw;
  }
}

VarTable::VarTable(BoxOwner owner, const uint8_t* declarations, size_t size) : owner_(owner) {
  try {
    StartChain();
    if (declarations && size) ReadDeclarations(declarations, size);
    FinishChain();
  } catch (...) {
    Release();
    throw;
  }
}

VarTable::~VarTable() { Release(); }

void VarTable::Release() {
  base::Deallocate(index_);
  base::Deallocate(chain_);
  if (runtimeArea_) platform::ReleaseLow(runtimeArea_, runtimeSize_);
  index_ = nullptr;
  chain_ = nullptr;
  runtimeArea_ = nullptr;
  indexCount_ = indexCapacity_ = chainSize_ = chainUsed_ = runtimeUsed_ = 0;
}

void VarTable::StartChain() {
  static_assert(kInitialChainSize >= kSystemTemplateSize + 2);
  chain_ = static_cast<uint8_t*>(base::Allocate(kInitialChainSize));
  if (!chain_) return;  // reported by Malloc; the store stays empty
  chainSize_ = kInitialChainSize;
  std::memcpy(chain_, kSystemTemplate, kSystemTemplateSize);
  chainUsed_ = kSystemTemplateSize;
}

void VarTable::ReadDeclarations(const uint8_t* text, size_t size) {
  std::unordered_set<std::string> declared;
  size_t i = 0;
  while (i < size) {
    while (i < size && IsSpace(text[i])) ++i;
    if (i >= size) break;

    char name[kDeclaredNameChars + 2];
    size_t length = 0;
    for (; i < size && IsNameChar(text[i]); ++i)
      if (length < kDeclaredNameChars) name[length++] = Upper(static_cast<char>(text[i]));
    bool hasName = length > 0;
    long capacity = 0;
    if (i < size && text[i] == '$') {
      name[length++] = '$';
      ++i;
      while (i < size && (text[i] == ' ' || text[i] == '\t')) ++i;
      capacity = ReadCapacity(text, size, i);
      // Missing or zero: the largest capacity the name allows.  A negative
      // one is treated alike instead of wrapping into a bogus length byte.
      if (capacity <= 0) capacity = kMaxNameAndCapacity + 1;
    } else if (i < size && text[i] == '@') {
      name[length++] = '@';
      ++i;
    }
    name[length] = 0;

    // A line that does not start with a name (a comment, stray text)
    // declares nothing rather than a variable without a name.
    if (hasName) {
      if (IsSystemVariable(name))
        ShowStoreBox(owner_, name, ": redefined system variable");
      else if (declared.insert(name).second && !AppendToChain(name, length, capacity))
        break;  // no chain or out of memory, already reported
    }
    // The rest of the line is a comment.  Lines may end in CR LF or in LF
    // alone (files written on POSIX systems).
    while (i < size && text[i] != '\r' && text[i] != '\n') ++i;
  }
}

bool VarTable::AppendToChain(const char* name, size_t length, long capacity) {
  if (!chain_) return false;
  RecordShape shape;
  // Declared names are at most 30 characters: every one fits a record.
  if (!ShapeFor(length, name[length - 1], capacity, shape)) return true;
  // The chain always keeps room for the end byte and one spare byte.
  if (chainUsed_ + shape.total + 2 > chainSize_) {
    uint32_t grown = chainSize_ + kChainGrowth;
    auto* bigger = static_cast<uint8_t*>(base::Reallocate(chain_, grown));
    if (!bigger) return false;
    chain_ = bigger;
    std::memset(chain_ + chainSize_, 0, grown - chainSize_);
    chainSize_ = grown;
  }
  WriteRecord(chain_ + chainUsed_, name, length, shape);
  chainUsed_ += static_cast<uint32_t>(shape.total);
  return true;
}

void VarTable::FinishChain() {
  if (chain_) {
    chain_[chainUsed_] = kChainEnd;
    uint32_t records = 0;
    for (uint32_t at = 0; chain_[at] != kChainEnd; at += chain_[at]) ++records;
    // Room for the run-time records of a typical application from the start.
    indexCapacity_ = records + kIndexGrowth;
    index_ = static_cast<uint8_t**>(base::Allocate(indexCapacity_ * static_cast<uint32_t>(sizeof(uint8_t*))));
    if (!index_) {
      indexCapacity_ = 0;
    } else {
      for (uint32_t at = 0; chain_[at] != kChainEnd; at += chain_[at]) index_[indexCount_++] = chain_ + at;
      std::sort(index_, index_ + indexCount_,
                [](const uint8_t* a, const uint8_t* b) { return std::strcmp(NameOf(a), NameOf(b)) < 0; });
    }
  }
  // Address space only: pages are committed as records are written.
  runtimeArea_ = static_cast<uint8_t*>(platform::ReserveLow(runtimeSize_));
  if (!runtimeArea_) base::OutOfMemory(static_cast<int32_t>(runtimeSize_));
}

uint8_t* VarTable::FindRecord(const char* name) const {
  if (!name) return nullptr;
  // Scripts name the same few variables over and over: a hash of the name
  // usually finds the record without the bisection.
  uint32_t hash = 2166136261u;
  for (const char* c = name; *c; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
  uint8_t*& cached = lookupCache_[(hash ^ (hash >> 8)) & 255u];
  if (cached && std::strcmp(name, NameOf(cached)) == 0) return cached;
  uint32_t low = 0, high = indexCount_;
  while (low < high) {
    uint32_t mid = low + (high - low) / 2;
    int order = std::strcmp(name, NameOf(index_[mid]));
    if (order == 0) return cached = index_[mid];
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return nullptr;
}

void* VarTable::FindVarNoErr(const char* name) const {
  uint8_t* record = FindRecord(name);
  return record ? ValueOf(record) : nullptr;
}

uint8_t* VarTable::FindRecordOrReport(const char* name) {
  if (uint8_t* record = FindRecord(name)) return record;
  platform::MessageBeep(0);
  ShowStoreBox(owner_, name ? name : "", ": variable not found");
  // Ends a running task; a test's handler or the absence of a task may
  // return, and the caller then sees null.
  base::CurrentErrorHandler()();
  return nullptr;
}

void* VarTable::FindVar(const char* name) {
  uint8_t* record = FindRecordOrReport(name);
  return record ? ValueOf(record) : nullptr;
}

int VarTable::CreateVar(char* name, int capacity) {
  if (!name) return 0;
  for (char* c = name; *c; ++c) *c = Upper(*c);
  if (FindRecord(name)) return -1;

  size_t length = std::strlen(name);
  RecordShape shape;
  if (!ShapeFor(length, length ? name[length - 1] : 0, capacity, shape)) return 0;
  if (!runtimeArea_ || runtimeUsed_ + shape.total + 1 >= runtimeSize_) return 0;
  if (indexCount_ == indexCapacity_) {
    uint32_t grown = indexCapacity_ + kIndexGrowth;
    auto* bigger = static_cast<uint8_t**>(base::Reallocate(index_, grown * static_cast<uint32_t>(sizeof(uint8_t*))));
    if (!bigger) return 0;
    index_ = bigger;
    indexCapacity_ = grown;
  }

  uint8_t* record = runtimeArea_ + runtimeUsed_;
  WriteRecord(record, name, length, shape);
  runtimeUsed_ += static_cast<uint32_t>(shape.total);
  // Inserting at the sorted position keeps the index exactly as a full
  // re-sort would leave it.
  uint8_t** at = std::lower_bound(index_, index_ + indexCount_, name, [](const uint8_t* entry, const char* key) {
    return std::strcmp(NameOf(entry), key) < 0;
  });
  std::memmove(at + 1, at, static_cast<size_t>(index_ + indexCount_ - at) * sizeof(uint8_t*));
  *at = record;
  ++indexCount_;
  return 1;
}

int32_t VarTable::GetVal(const char* name) {
  uint8_t* record = FindRecordOrReport(name);
  int32_t value = 0;
  if (record) std::memcpy(&value, ValueOf(record), std::min(sizeof value, ValueSize(record)));
  return value;
}

double VarTable::GetFloat(const char* name) {
  uint8_t* record = FindRecordOrReport(name);
  double value = 0.0;
  if (record) std::memcpy(&value, ValueOf(record), std::min(sizeof value, ValueSize(record)));
  return value;
}

int32_t VarTable::SetVal(const char* name, int32_t value) {
  if (uint8_t* record = FindRecordOrReport(name))
    std::memcpy(ValueOf(record), &value, std::min(sizeof value, WritableSize(record)));
  return value;
}

double VarTable::SetFloat(const char* name, double value) {
  if (uint8_t* record = FindRecordOrReport(name))
    std::memcpy(ValueOf(record), &value, std::min(sizeof value, WritableSize(record)));
  return value;
}

char* VarTable::SetString(const char* name, const char* text) {
  uint8_t* record = FindRecordOrReport(name);
  if (!record) return nullptr;
  auto* value = reinterpret_cast<char*>(ValueOf(record));
  // Other types take no characters (the byte before their value is the
  // name's NUL, so the capacity they would show is 0 anyway).
  if (!IsStringRecord(record)) return value;
  size_t capacity = ValueSize(record) - 1;
  std::strncpy(value, text ? text : "", capacity);
  value[capacity] = 0;
  return value;
}

char* VarTable::GetString(const char* name, char* buffer) {
  uint8_t* record = FindRecordOrReport(name);
  if (!record || !buffer) return nullptr;
  const auto* value = reinterpret_cast<const char*>(ValueOf(record));
  size_t most = ValueSize(record) - 1;
  const void* end = std::memchr(value, 0, most);
  size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - value) : most;
  std::memcpy(buffer, value, length);
  buffer[length] = 0;
  return buffer;
}

}  // namespace kavrel::vars
