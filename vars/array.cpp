// Arrays: the three element types, the array text file, sorting and the
// directory listing.  See vars/array.h.
#include "vars/array.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/datafile.h"
#include "base/errors.h"
#include "kavrel.h"
#include "base/text.h"
#include "platform/platform.h"
#include "base/file_replace.h"
#include "vars/live_objects.h"

namespace kavrel::vars {

namespace {

// Keeps resizable arrays of 32-bit integers, doubles or owned strings behind one interface,
// through which an element can be read or set as text, integer or float. Array::Create picks the
// class, sizes it and enters it in a table of live arrays, which IsArray consults before it reads
// a handle; the destructor takes it out again. Storage grows in ResizeStorage, and string arrays
// free cut-off strings before they call it. Loading, saving and directory listing use only the
// common interface, so they work with each element type. Text files pass through EncodeLine and
// DecodeLine with the calling thread's escape character.
LiveObjects& LiveArrays() {
  static LiveObjects* arrays = new LiveObjects;  // outlives every static destructor
  return *arrays;
}

// One for each thread, so SetFilterChar on one thread does not change how another loads or saves.
thread_local char filterChar = '\\';

// Writes at most length - 1 characters of text; always terminates.
int32_t CopyOut(const char* text, char* buffer, int32_t length) {
  // No buffer or no room still counts as success, so GetString can be used just to ask whether an
  // element exists.
  if (!buffer || length < 1) return 1;
  std::snprintf(buffer, static_cast<size_t>(length), "%s", text);
  return 1;
}

// Truncation toward zero as everywhere in the runtime (Value::AsInt): the
// processor's 64-bit conversion, keeping the low 32 bits; NaN and values
// beyond the 64-bit range give the lowest integer.
int32_t TruncateToInt(double v) {
  // The first test catches NaN, which is unequal to itself. The limits lie just inside 2^63,
  // beyond which the cast would be undefined.
  if (v != v || v >= 9.2e18 || v <= -9.2e18) return INT32_MIN;
  // Passing through unsigned types keeps the low 32 bits: 4294967301.0 (2^32 + 5) gives 5, and
  // -1.9 gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}

// The elements [start, start + count) that Sort works on, or false.
bool SortRange(int32_t size, int32_t& start, int32_t& count) {
  if (start < 0 || start >= size) return false;
  // A count of zero or less means up to the end. Size 10, start 7, count 5 becomes count 3;
  // comparing with size - start avoids a sum that could overflow.
  if (count <= 0 || count > size - start) count = size - start;
  // One element is already in order; the Sort methods take false as nothing to do and return 1.
  return count > 1;
}

class IntArray final : public Array {
 public:
  explicit IntArray() : Array(kIntArray, sizeof(int32_t)) {}
  // Does no range check; callers test InRange first or work within size_.
  int32_t* At(uint32_t i) { return static_cast<int32_t*>(elements_) + i; }
  int32_t Clear() override {
    if (size_) std::memset(elements_, 0, static_cast<size_t>(size_) * sizeof(int32_t));
    return 1;
  }
  int32_t Resize(int32_t size) override { return ResizeStorage(size) ? 1 : 0; }
  int32_t GetString(uint32_t i, char* buffer, int32_t length) override {
    if (!InRange(i)) return 0;
    // Room for the longest value, -2147483648, and its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", *At(i));
    return CopyOut(text, buffer, length);
  }
  int32_t GetInt(uint32_t i, int32_t* out) override {
    if (!InRange(i)) return 0;
    if (out) *out = *At(i);
    return 1;
  }
  int32_t GetFloat(uint32_t i, double* out) override {
    if (!InRange(i)) return 0;
    if (out) *out = *At(i);
    return 1;
  }
  int32_t SetString(uint32_t i, const char* text) override { return SetInt(i, StrToLongText(text, nullptr)); }
  int32_t SetInt(uint32_t i, int32_t value) override {
    if (!InRange(i)) return 0;
    *At(i) = value;
    return 1;
  }
  int32_t SetFloat(uint32_t i, double value) override { return SetInt(i, TruncateToInt(value)); }
  int32_t Sort(int32_t start, int32_t count, int32_t direction) override {
    if (!SortRange(size_, start, count)) return 1;
    int32_t* first = At(static_cast<uint32_t>(start));
    // Zero and positive directions sort ascending, negative ones descending.
    if (direction >= 0) std::sort(first, first + count);
    else std::sort(first, first + count, [](int32_t a, int32_t b) { return a > b; });
    return 1;
  }
  // Points into the storage itself, so it goes stale when a resize moves the elements to a larger
  // block.
  void* ElementAddress(uint32_t i) override { return InRange(i) ? At(i) : nullptr; }
};

class FloatArray final : public Array {
 public:
  FloatArray() : Array(kFloatArray, sizeof(double)) {}
  double* At(uint32_t i) { return static_cast<double*>(elements_) + i; }
  int32_t Clear() override {
    std::fill(At(0), At(0) + size_, 0.0);
    return 1;
  }
  int32_t Resize(int32_t size) override { return ResizeStorage(size) ? 1 : 0; }
  int32_t GetString(uint32_t i, char* buffer, int32_t length) override {
    if (!InRange(i)) return 0;
    char text[64];
    // Gives six significant digits: 3.14159265 reads as 3.14159, so a value that goes through text
    // can lose precision.
    std::snprintf(text, sizeof text, "%g", *At(i));
    return CopyOut(text, buffer, length);
  }
  int32_t GetInt(uint32_t i, int32_t* out) override {
    if (!InRange(i)) return 0;
    if (out) *out = TruncateToInt(*At(i));
    return 1;
  }
  int32_t GetFloat(uint32_t i, double* out) override {
    if (!InRange(i)) return 0;
    if (out) *out = *At(i);
    return 1;
  }
  int32_t SetString(uint32_t i, const char* text) override { return SetFloat(i, TextToDouble(text)); }
  int32_t SetInt(uint32_t i, int32_t value) override { return SetFloat(i, value); }
  int32_t SetFloat(uint32_t i, double value) override {
    if (!InRange(i)) return 0;
    *At(i) = value;
    return 1;
  }
  int32_t Sort(int32_t start, int32_t count, int32_t direction) override {
    if (!SortRange(size_, start, count)) return 1;
    double* first = At(static_cast<uint32_t>(start));
    // NaN has no place among the numbers: it sorts after them ascending, so
    // the comparison stays a strict weak order and the sort stays in bounds.
    auto less = [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; };
    // Descending swaps the arguments, which also moves NaN to the front: 2, NaN, 1 sorts to 1, 2,
    // NaN or to NaN, 2, 1.
    if (direction >= 0) std::sort(first, first + count, less);
    else std::sort(first, first + count, [&](double a, double b) { return less(b, a); });
    return 1;
  }
  void* ElementAddress(uint32_t i) override { return InRange(i) ? At(i) : nullptr; }
};

// Each slot is either null, meaning not set, or a block from DuplicateText that this array owns
// and frees.
class StringArray final : public Array {
 public:
  StringArray() : Array(kStringArray, sizeof(char*)) {}
  // Has to free the strings here: the base destructor, which runs afterwards, releases only the
  // table of pointers.
  ~StringArray() override { FreeStrings(0, size_); }
  char** At(uint32_t i) { return static_cast<char**>(elements_) + i; }
  int32_t Clear() override {
    FreeStrings(0, size_);
    return 1;
  }
  int32_t Resize(int32_t size) override {
    // Strings cut off are freed now: growing again never brings them back,
    // so keeping them would only leak them.
    if (size >= 0 && size < size_) FreeStrings(size, size_);
    return ResizeStorage(size) ? 1 : 0;
  }
  int32_t GetString(uint32_t i, char* buffer, int32_t length) override {
    if (!InRange(i)) return 0;
    // A slot that was not set reads as empty text, although Sort and ElementAddress tell the two
    // apart.
    return CopyOut(*At(i) ? *At(i) : "", buffer, length);
  }
  int32_t GetInt(uint32_t i, int32_t* out) override {
    if (!InRange(i)) return 0;
    if (out) *out = *At(i) ? StrToLongText(*At(i), nullptr) : 0;
    return 1;
  }
  int32_t GetFloat(uint32_t i, double* out) override {
    if (!InRange(i)) return 0;
    if (out) *out = *At(i) ? TextToDouble(*At(i)) : 0.0;
    return 1;
  }
  int32_t SetString(uint32_t i, const char* text) override {
    if (!InRange(i)) return 0;
    // The copy is made before the old string is freed. That way text may point into this same
    // element, and a failed copy leaves the old value in place.
    char* copy = base::DuplicateText(text ? text : "");
    if (!copy) return 0;
    base::Deallocate(*At(i));
    *At(i) = copy;
    return 1;
  }
  int32_t SetInt(uint32_t i, int32_t value) override {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetString(i, text);
  }
  int32_t SetFloat(uint32_t i, double value) override {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return SetString(i, text);
  }
  int32_t Sort(int32_t start, int32_t count, int32_t direction) override {
    if (!SortRange(size_, start, count)) return 1;
    char** first = At(static_cast<uint32_t>(start));
    // Never-set strings come before every string (ascending).
    auto less = [](const char* a, const char* b) {
      // True only when a is null and b is not. Two nulls count as equal, as a strict order
      // requires.
      if (!a || !b) return !a && b;
      return base::CompareLocaleWords(a, b) < 0;
    };
    // Only the pointers move. An address obtained earlier still leads to the same text, which may
    // now belong to another index.
    if (direction >= 0) std::sort(first, first + count, less);
    else std::sort(first, first + count, [&](const char* a, const char* b) { return less(b, a); });
    return 1;
  }
  // Returns the string, not its slot, and null when none was set. Setting or clearing the element
  // frees that string.
  void* ElementAddress(uint32_t i) override { return InRange(i) ? *At(i) : nullptr; }

 private:
  // Nulling each slot keeps a later Clear or the destructor from freeing the same block twice.
  void FreeStrings(int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
      base::Deallocate(*At(static_cast<uint32_t>(i)));
      *At(static_cast<uint32_t>(i)) = nullptr;
    }
  }
};

// Reads one line of an array text file at text[pos..length): characters up
// to a line feed (consumed), carriage returns skipped, at most kArrayLineMax
// characters (see LoadArrayText for the cut).  False at the end of the text.
bool ReadLine(const uint8_t* text, size_t length, size_t& pos, std::string& line) {
  line.clear();
  if (pos >= length) return false;
  size_t lastBlank = std::string::npos;  // in line
  size_t blankPos = 0;                   // in text, just after that blank
  while (pos < length) {
    uint8_t c = text[pos++];
    if (c == '\n') return true;
    if (c == '\r') continue;
    // Tested after the line feed, so a line of exactly kArrayLineMax characters with its line feed
    // right behind stays one line.
    if (line.size() == kArrayLineMax) {
      --pos;  // this character starts the next line unless a blank is cut
      if (lastBlank != std::string::npos) {
        // Drops the blank and hands what followed it to the next line. If the limit were 10,
        // "hello world" would give "hello" and then "world".
        line.resize(lastBlank);
        pos = blankPos;
      }
      return true;
    }
    if (c == ' ' || c == '\t') {
      lastBlank = line.size();
      blankPos = pos;
    }
    line.push_back(static_cast<char>(c));
  }
  // A last line without a line feed still counts, while a text that ends in a line feed gets no
  // extra empty line.
  return true;
}

}  // namespace

// Does not enter the array in the live table; Create does that, so IsArray knows only arrays made
// there.
Array::Array(int32_t type, size_t elementSize) : magic_(kArrayMagic), type_(type), elementSize_(elementSize) {}

Array::~Array() {
  // Taken out first, so IsArray stops accepting the handle before the storage goes away.
  LiveArrays().Remove(this);
  magic_ = 0;
  base::Deallocate(elements_);
  elements_ = nullptr;
}

Array* Array::Create(int32_t type, int32_t size) {
  Array* a = nullptr;
  switch (type) {
    case kIntArray: a = new IntArray; break;
    case kStringArray: a = new StringArray; break;
    case kFloatArray: a = new FloatArray; break;
    default: return nullptr;
  }
  if (!a) return nullptr;
  // A negative size is taken as 0. The plain storage call is enough because a new array has no
  // strings to free.
  if (!a->ResizeStorage(std::max(size, 0))) {
    delete a;
    return nullptr;
  }
  // Entered only once the storage is there, so a half-made array is not found by IsArray.
  LiveArrays().Add(a);
  return a;
}

bool Array::IsArray(const void* handle) {
  // The lookup has to come first: magic_ may be read only through a pointer known to be a live
  // array.
  if (!LiveArrays().Contains(handle)) return false;
  return static_cast<const Array*>(handle)->magic_ == kArrayMagic;
}

bool Array::ResizeStorage(int32_t size) {
  if (size < 0) return false;
  // Shrinking keeps the block and its capacity, so going from 100 elements to 10 and back to 50
  // needs no allocation and clears 10 to 49.
  if (size <= capacity_) {
    // Elements between the old and the new size read as zero (a string
    // array has freed and nulled them already).
    if (size > size_)
      std::memset(static_cast<uint8_t*>(elements_) + static_cast<size_t>(size_) * elementSize_, 0,
                  static_cast<size_t>(size - size_) * elementSize_);
    size_ = size;
    return true;
  }
  // Grow by at least half again, so that loading line by line (which grows
  // by 10 at a time) does not copy the table for every ten lines.
  int64_t want = std::max<int64_t>(size, static_cast<int64_t>(capacity_) + capacity_ / 2);
  // With capacity 100, a request for 110 elements makes room for 150, which is 1200 bytes for
  // doubles.
  uint64_t bytes = static_cast<uint64_t>(want) * elementSize_;
  // When only the spare room goes over the limit, the exact size is tried before giving up.
  if (bytes > 0x7FFFFFF0u) {
    want = size;
    bytes = static_cast<uint64_t>(want) * elementSize_;
    if (bytes > 0x7FFFFFF0u) {
      base::OutOfMemory(static_cast<int32_t>(std::min<uint64_t>(bytes, 0x7FFFFFFF)));
      return false;
    }
  }
  void* grown = base::Allocate(static_cast<uint32_t>(std::max<uint64_t>(bytes, 1)));  // zero-filled
  // The old block is still in place here, so a failed allocation leaves the array as it was.
  if (!grown) return false;
  // For strings this copies the pointers, so ownership moves to the new table and the old one can
  // be freed without touching the texts.
  if (size_) std::memcpy(grown, elements_, static_cast<size_t>(size_) * elementSize_);
  base::Deallocate(elements_);
  elements_ = grown;
  capacity_ = static_cast<int32_t>(want);
  size_ = size;
  return true;
}

// ---------------------------------------------------------------------------
// Conversions and the escape character
// ---------------------------------------------------------------------------

int32_t StrToLongText(const char* text, const char** end) { return base::StrToLong(text, end); }

double TextToDouble(const char* text) {
  if (!text) return 0.0;
  // Only the plain decimal form is a double here: no "inf", "nan" or
  // hexadecimal floats, which the classic runtime library did not read.
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  // Includes the sign, so the copy handed to strtod does too.
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (*p >= '0' && *p <= '9') ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
  }
  double value = 0.0;
  // Text such as "-" or "." has no digits and keeps the value 0.
  if (digits) {
    if (*p == 'e' || *p == 'E') {
      const char* q = p + 1;
      if (*q == '+' || *q == '-') ++q;
      // The exponent counts only if a digit follows it: "2e3" is 2000, while "2e" and "2e+" stop
      // at the 2.
      if (*q >= '0' && *q <= '9') {
        while (*q >= '0' && *q <= '9') ++q;
        p = q;
      }
    }
    // The copy ends where the accepted form ends, so strtod cannot read on: from "0x10" it sees
    // just "0".
    std::string number(start, p);
    value = std::strtod(number.c_str(), nullptr);
  }
  // A zero, also one that stands for no digits at all, is read again as an integer, so that
  // whatever StrToLongText makes of the text decides.
  if (value == 0.0) return StrToLongText(text, nullptr);
  return value;
}

char FilterChar() { return filterChar; }
// Returns the old character so that a caller can put it back.
char SetFilterChar(char c) {
  char previous = filterChar;
  filterChar = c;
  return previous;
}

// ---------------------------------------------------------------------------
// The array text file
// ---------------------------------------------------------------------------

void EncodeLine(const char* text, char e, char* out, size_t outSize) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < outSize) out[n++] = c;
  };
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Codes 1 and 2 become one character, and 3 to 8 the escape and a digit. Line feed and
    // carriage return must not be written raw, since ReadLine would end the line at one and drop
    // the other.
    if (c == 1) put('^');
    else if (c == 2) put('~');
    else if (c >= 3 && c <= 8) put(e), put(static_cast<char>('0' + c));
    else if (c == '\n') put(e), put('n');
    else if (c == '\r') put(e), put('r');
    else put(static_cast<char>(c));
  }
  if (outSize) out[n] = 0;
}

void DecodeLine(const char* line, size_t length, char e, char* out, size_t outSize) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < outSize) out[n++] = c;
  };
  for (size_t i = 0; i < length; ++i) {
    char c = line[i];
    // These two are tested before the escape character, so they keep their meaning even when e is
    // set to one of them.
    if (c == '^') put(1);
    else if (c == '~') put(2);
    else if (c == e) {
      if (++i >= length) break;  // an escape at the end ends the line
      char d = line[i];
      if (d == '0') break;       // the code 0 ends the text
      // Accepts more than EncodeLine writes, such as 9 and t. Any other character after the escape
      // stands for itself, so a doubled escape gives one.
      if (d >= '1' && d <= '9') put(static_cast<char>(d - '0'));
      else if (d == 'n') put('\n');
      else if (d == 'r') put('\r');
      else if (d == 't') put('\t');
      else put(d);
    } else {
      put(c);
    }
  }
  if (outSize) out[n] = 0;
}

int32_t SaveArray(Array& array, const char* name, int32_t start, int32_t count, int32_t flags) {
  // The error flag wins when both are set. The result is 0 in each case, so callers can return it
  // directly.
  auto report = [&]() {
    if (flags & kSaveReportError) base::FileSaveError(name);
    else if (flags & kSaveReportWarning) base::WarnFileSaveError(name);
    return 0;
  };
  if (!name) return report();
  std::string text;
  char e = FilterChar();
  // A start that is negative or past the end adds no lines, yet the file is still replaced, by an
  // empty one.
  if (start >= 0) {
    for (int32_t i = start; i < array.Size() && count != 0; ++i) {
      // A negative count is left alone and does not reach zero, so it saves up to the end; a count
      // of 0 saves nothing.
      if (count > 0) --count;
      char element[260];
      // Encoding gives at most two characters for each one. An element of 259 needs up to 518 and
      // a terminator, so it fits and no escape pair is cut.
      char line[2 * sizeof element];
      array.GetString(static_cast<uint32_t>(i), element, sizeof element);
      EncodeLine(element, e, line, sizeof line);
      text += line;
      text += "\r\n";
    }
  }
  // The whole text is ready before the file is touched.
  if (!base::ReplaceFile(platform::ResolvePath(name), text.data(), text.size())) return report();
  return 1;
}

int32_t LoadArrayText(Array& array, const uint8_t* text, size_t length, int32_t start, int32_t count,
                      int32_t firstLine, int32_t flags) {
  // A count below 1 means as many lines as there are.
  if (count < 1) count = INT32_MAX;
  if (start < 0) return 0;
  int32_t before = array.Size();
  if (start >= before) {
    if (flags & kLoadNoGrow) return 0;
    // Grows ten past start, so start 20 in an array of 5 gives 30 for now; the spare elements are
    // cut off at the end.
    if (!array.Resize(start > INT32_MAX - 10 ? INT32_MAX : start + 10)) return 0;
  }
  size_t pos = 0;
  std::string line;
  // firstLine counts from 1, so 0 and 1 both skip nothing. An overlong line counts as the several
  // lines ReadLine splits it into.
  for (int32_t skip = firstLine - 1; skip > 0; --skip) {
    if (!ReadLine(text, length, pos, line)) {
      // Takes back the growth above when the text ends before the first wanted line.
      array.Resize(before);
      return 0;
    }
  }
  char e = FilterChar();
  int32_t read = 0;
  // Wider than the sizes, so counting up cannot overflow.
  int64_t index = start;
  while (read < count) {
    if (index >= array.Size()) {
      if ((flags & kLoadNoGrow) || index > INT32_MAX - 10) break;
      if (!array.Resize(static_cast<int32_t>(index) + 10)) break;
    }
    if (!ReadLine(text, length, pos, line)) break;
    // Decoding does not lengthen a line, so a full one fits with its terminator.
    char decoded[kArrayLineMax + 1];
    DecodeLine(line.data(), line.size(), e, decoded, sizeof decoded);
    // Number arrays convert the text here, which lets one loader serve each type.
    array.SetString(static_cast<uint32_t>(index), decoded);
    ++index;
    ++read;
  }
  // Cuts the spare elements but does not go below the old size. With size 5, start 3 and 7 lines
  // read, the array grows to 15 on the way and ends at 10.
  array.Resize(std::max<int64_t>(before, start + static_cast<int64_t>(read)) > INT32_MAX
                   ? INT32_MAX
                   : static_cast<int32_t>(std::max<int64_t>(before, start + static_cast<int64_t>(read))));
  return read;
}

int32_t LoadArray(Array& array, const char* name, int32_t start, int32_t count, int32_t firstLine, int32_t flags) {
  if (start < 0) return 0;
  // The same test as in LoadArrayText, made early so that no file is read for a load that cannot
  // store anything.
  if (start >= array.Size() && (flags & kLoadNoGrow)) return 0;
  // The low three bits of flags go to the file loader; the whole value goes on to LoadArrayText.
  base::DataFile file = base::LoadDataFile(name, flags & 7);
  // -1 tells a file that could not be loaded from one that gave no lines, which is 0.
  if (!file) return -1;
  return LoadArrayText(array, file.data.get(), file.length, start, count, firstLine, flags);
}

int32_t DirArray(Array& array, const char* pattern, int32_t flags) {
  int32_t before = array.Size();
  int32_t stored = 0;
  for (const platform::FoundFile& f : platform::FindFiles(pattern)) {
    // Either attribute is enough to leave an entry out.
    if (f.attributes & (platform::kFileAttributeDirectory | platform::kFileAttributeTemporary)) continue;
    if (stored >= array.Size()) {
      // A full array that may not grow ends the listing with the names stored so far.
      if ((flags & kLoadNoGrow) || stored > INT32_MAX - 10) break;
      if (!array.Resize(stored + 10)) break;
    }
    array.SetString(static_cast<uint32_t>(stored), f.name.c_str());
    ++stored;
  }
  // Cuts the spare elements without shrinking below the old size. With 8 elements and 3 files
  // found, the size stays 8 and elements 3 to 7 keep what they held, so only the result tells how
  // many names are new.
  if (array.Size() != std::max(before, stored)) array.Resize(std::max(before, stored));
  return stored;
}

}  // namespace kavrel::vars
