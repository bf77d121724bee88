// Argument scanning: separators, variable references, string arguments and
// formatted text, read from the current line of a ParFile.  Every error is a
// script error; nothing is stored before the whole argument was read.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "kernel/errors.h"
#include "kernel/expr.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "base/text.h"
#include "vars/array.h"
#include "vars/memory_block.h"
#include "vars/var_table.h"

namespace kavrel::kernel {

namespace {

// A name of letters, digits and '_' read at p, upper-cased into out (at most
// cap - 2 characters kept); returns the position after it.
const char* ReadName(const char* p, char* out, size_t cap) {
  // Characters past the limit are consumed but not stored, so the returned position is past the
  // whole name even when out is cut. With a cap of 36 at most 34 characters are kept.
  size_t n = 0;
  while (IsWordChar(static_cast<unsigned char>(*p))) {
    char c = static_cast<char>(base::UpperChar(static_cast<unsigned char>(*p++)));
    if (n + 2 < cap) out[n++] = c;
  }
  out[n] = 0;
  return p;
}

// Gives null both for an unknown name and when there is no task or variable table, so callers
// handle the two cases with one check.
void* Lookup(Task* task, const char* name) { return task && task->vars ? task->vars->FindVarNoErr(name) : nullptr; }

// Counted per thread and shared by all guards, so nested references on one thread add up to a
// single depth.
thread_local int nestingDepth = 0;
constexpr int kMaxNesting = 200;

}  // namespace

void ParFile::ReportMissingBracket() { report_error(kInterpreter, "']' expected"); }

NestingGuard::NestingGuard(int32_t severity) {
  // Tested before the increment: a constructor left through the error never runs its destructor,
  // so a count raised first would stay too high.
  if (nestingDepth >= kMaxNesting) report_error(severity, "Expression too complex");
  ++nestingDepth;
}
NestingGuard::~NestingGuard() { --nestingDepth; }

void ParFile::SkipBlanks() {
  while (IsBlank(static_cast<unsigned char>(*position_))) ++position_;
}

bool ParFile::AcceptComma() { return AcceptChar(','); }

void ParFile::ExpectComma() {
  if (!AcceptComma()) report_error(kInterpreter, "',' expected");
}

bool ParFile::AcceptArrow() {
  // Blanks are skipped even if no arrow follows, so a false result can still move the position,
  // though never past a visible character.
  SkipBlanks();
  if (position_[0] != '-' || position_[1] != '>') return false;
  position_ += 2;
  return true;
}

void ParFile::ExpectArrow() {
  if (!AcceptArrow()) report_error(kInterpreter, "'->' expected");
}

bool ParFile::AcceptChar(char c) {
  SkipBlanks();
  if (*position_ != c) return false;
  ++position_;
  return true;
}

bool ParFile::AcceptOpen() { return AcceptChar('('); }
bool ParFile::AcceptClose() { return AcceptChar(')'); }

void ParFile::ExpectClose() {
  if (!AcceptClose()) report_error(kInterpreter, "')' expected");
}

bool ParFile::AcceptStar() { return AcceptChar('*'); }

// Looks ahead with its own pointer and leaves position_ alone. A carriage return, character 26, a
// ';' or the terminating zero means nothing is left.
bool ParFile::MoreArguments() {
  const char* p = position_;
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  return !(*p == '\r' || *p == 26 || *p == ';' || *p == 0);
}

// Classifies the next argument without consuming it: 1 for a string, 2 for '*', 0 for everything
// else.
int ParFile::StringNext() {
  const char* p = position_;
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  if (*p == '"' || *p == '{') return 1;
  if (*p == '*') return 2;
  // An index makes a string reference numeric, because it selects one character: "@3$" gives 1,
  // "@3$[0]" gives 0. The same test is made for named strings below.
  if (p[0] == '@' && IsDigit(static_cast<unsigned char>(p[1])) && p[2] == '$') return p[3] == '[' ? 0 : 1;
  if (IsLetter(static_cast<unsigned char>(*p))) {
    while (IsWordChar(static_cast<unsigned char>(*p))) ++p;
    return (*p == '$' && p[1] != '[') ? 1 : 0;
  }
  return 0;
}

void ParFile::ReadWord(char word[20]) {
  extern const char* ReadWordFrom(const char* p, char word[20]);
  position_ = ReadWordFrom(position_, word);
}

// ---------------------------------------------------------------------------
// Variable references
// ---------------------------------------------------------------------------

namespace {

// A resolved reference to a plain variable: its address stays valid and
// its text cannot mean anything else later.
struct KnownReference {
  // Owned by the references_ table once inserted there; end is where parsing continues when the
  // entry is reused.
  NumRef ref;
  const char* end;
};

// Whether the reference at p names a variable directly (a name with an
// optional '@', or a local @n) rather than a string character, an array
// element or an indirect name; returns where it ends, or null.
const char* PlainReferenceEnd(const char* p) {
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  // A local is '@' and exactly one digit. "@A5[2]" fails the digit test and "@3$[0]" fails the '$'
  // test, so neither counts as plain.
  if (p[0] == '@') return (IsDigit(static_cast<unsigned char>(p[1])) && p[2] != '$') ? p + 2 : nullptr;
  if (!(IsLetter(static_cast<unsigned char>(*p)) || *p == '_')) return nullptr;
  while (IsWordChar(static_cast<unsigned char>(*p))) ++p;
  if (*p == '@') return p + 1;
  return *p == '$' ? nullptr : p;
}

}  // namespace

NumRef ParFile::NumericRef() {
  // The table is keyed by the address of the text, not by its content. Transient text may be
  // replaced by other text at the same address, so it is neither looked up nor recorded.
  if (transientText_) return NumericRefAt(true);
  const char* start = position_;
  if (const PositionEntry* known = references_.Find(start)) {
    // An entry with a null value means this position was seen before but cannot be reused, so the
    // reference is resolved again, including any index in it.
    if (auto* k = static_cast<const KnownReference*>(known->value)) {
      position_ = k->end;
      return k->ref;
    }
    return NumericRefAt(true);
  }
  NumRef r = NumericRefAt(true);
  KnownReference* k = nullptr;
  // The two ends agree just for a directly named variable. For other forms, or if the allocation
  // fails, a null is recorded, which costs speed but not correctness.
  if (PlainReferenceEnd(start) == position_) {
    k = static_cast<KnownReference*>(base::Allocate(sizeof(KnownReference)));
    if (k) *k = KnownReference{r, position_};
  }
  references_.Insert(start, k);
  return r;
}

// Consults the table without parsing anything. On null, whether the text is unknown, not reusable
// or not an integer, *end is left untouched and the caller has to take the normal route.
int32_t* ParFile::KnownIntRef(const char* text, const char** end) const {
  const PositionEntry* known = references_.Find(text);
  auto* k = known ? static_cast<const KnownReference*>(known->value) : nullptr;
  if (!k || k->ref.kind != RefKind::kInt) return nullptr;
  *end = k->end;
  return static_cast<int32_t*>(k->ref.address);
}

NumRef ParFile::NumericRefAt(bool allowArrays) {
  // Index expressions and indirect names lead back into this method, so the guard bounds the
  // recursion that script text can cause.
  NestingGuard guard(kInterpreter);
  SkipBlanks();
  const char* p = position_;
  // Shared by local and named strings. It reads p by reference, so p must stand at the '[' when it
  // is called. Valid indexes run from 0 to capacity - 1, and the result is the address of a single
  // character.
  auto stringElement = [&](char* s, int capacity) -> NumRef {
    // p is at the '['
    position_ = p + 1;
    int32_t index = IntArgument();
    SkipBlanks();
    if (*position_ != ']') report_error(kInterpreter, "']' expected");
    ++position_;
    if (index < 0 || index >= capacity) report_error(kError, "String index out of range");
    return NumRef{s + index, RefKind::kChar};
  };

  if (*p == '[') {
    // Indirect: the variable named by the text of a string variable.
    position_ = p + 1;
    // The text found in the string variable is parsed with arrays disallowed, so it may name a
    // variable or a string character but not an array element.
    return Indirect([this] { return NumericRefAt(false); });
  }
  if (*p == '@') {
    char c = p[1];
    if (c == 'A' || c == 'a') {
      if (!allowArrays) report_error(kInterpreter, "Syntax error in array accessor");
      const char* q = p + 2;
      if (!IsDigit(static_cast<unsigned char>(*q))) report_error(kInterpreter, "Syntax error in array accessor");
      // One or two digits are taken and a third is a syntax error: "@A12[3]" gives n = 12 and
      // index 3. The limit of 20 is checked before n is used to index the task's arrays.
      int n = *q++ - '0';
      if (IsDigit(static_cast<unsigned char>(*q))) n = n * 10 + (*q++ - '0');
      if (IsDigit(static_cast<unsigned char>(*q))) report_error(kInterpreter, "Syntax error in array accessor");
      if (n > 20) report_error(kError, "Invalid array: %d", n);
      if (*q != '[') report_error(kInterpreter, "'[' expected");
      position_ = q + 1;
      int32_t index = IntArgument();
      SkipBlanks();
      if (*position_ != ']') report_error(kInterpreter, "']' expected");
      ++position_;
      // Without a task the result is the same as for an array that was never created: the "does
      // not exist" error.
      vars::Array* array = task_ ? vars::Array::FromHandle(task_->arrays[n]) : nullptr;
      if (!array) report_error(kError, "Array %d does not exist", n);
      if (array->Type() == vars::kStringArray)
        report_error(kError, "Array %d: Cannot take integer address of a string array element", n);
      // The cast turns a negative index into a very large one, -1 into 4294967295, so
      // ElementAddress receives no negative values. A null result is reported with the signed
      // index.
      void* element = array->ElementAddress(static_cast<uint32_t>(index));
      if (!element) report_error(kError, "Array %d: Illegal index %d", n, index);
      return NumRef{element, array->Type() == vars::kFloatArray ? RefKind::kFloat : RefKind::kInt};
    }
    if (!IsDigit(static_cast<unsigned char>(c))) report_error(kInterpreter, "Illegal local variable");
    int n = c - '0';
    p += 2;
    if (*p == '$') {
      ++p;
      if (*p != '[') report_error(kInterpreter, "Numeric variable expected");
      return stringElement(LocalString(n), kLocalCapacity);
    }
    position_ = p;
    return NumRef{&localInts_[n], RefKind::kInt};
  }
  if (IsLetter(static_cast<unsigned char>(*p)) || *p == '_') {
    char name[40];
    // The limit of 36 leaves room in name for the suffix and the zero. The suffix is part of the
    // name looked up, so "x", "x@" and "x$" are three different variables.
    p = ReadName(p, name, 36);
    size_t n = std::strlen(name);
    char suffix = *p;
    if (suffix == '@' || suffix == '$') {
      name[n] = suffix;
      name[n + 1] = 0;
      ++p;
    }
    if (suffix == '$' && *p != '[') report_error(kInterpreter, "Numeric variable expected");
    void* addr = Lookup(task_, name);
    if (!addr) report_error(kInterpreter, "%s: variable not found", name);
    // A named string's capacity is obtained from its address, whereas local strings all share
    // kLocalCapacity.
    if (suffix == '$') return stringElement(static_cast<char*>(addr), vars::StringCapacity(static_cast<char*>(addr)));
    position_ = p;
    return NumRef{addr, suffix == '@' ? RefKind::kFloat : RefKind::kInt};
  }
  report_error(kInterpreter, "Numeric variable expected");
}

NumRef ParFile::IntOrCharRef() {
  NumRef r = NumericRef();
  if (r.kind == RefKind::kFloat) report_error(kInterpreter, "Integer variable expected");
  return r;
}

int32_t* ParFile::IntRef() {
  NumRef r = NumericRef();
  // A string character is refused as well as a float, since the caller will access a whole int32_t
  // and a character's address covers one byte.
  if (r.kind != RefKind::kInt) report_error(kInterpreter, "Numeric variable (no string element) expected");
  return static_cast<int32_t*>(r.address);
}

double* ParFile::FloatRef() {
  NumRef r = NumericRef();
  if (r.kind != RefKind::kFloat) report_error(kInterpreter, "Floating point variable expected");
  return static_cast<double*>(r.address);
}

uint32_t ParFile::MemoryHandle() {
  int32_t* ref = IntRef();
  int32_t handle;
  std::memcpy(&handle, ref, sizeof handle);
  // The variable holds a 32-bit script address, which must be converted to a pointer for the
  // check. The handle itself is returned unconverted.
  if (!vars::MemoryBlock::IsMemoryBlock(base::FromScriptAddress(static_cast<uint32_t>(handle))))
    report_error(kError, "%08X: invalid memory block handle", static_cast<unsigned>(handle));
  return static_cast<uint32_t>(handle);
}

namespace {
// A resolved reference to a string variable or a local string.
struct KnownString {
  // Kept in stringReferences_, apart from the numeric entries, because the tables store untyped
  // values and each is cast back to its own record type.
  char* address;
  const char* end;
};
}  // namespace

char* ParFile::StringRef() {
  // A plain string reference is resolved once; an indirect one every time.
  const char* start = position_;
  if (!transientText_)
    if (const PositionEntry* known = stringReferences_.Find(start))
      if (auto* k = static_cast<const KnownString*>(known->value)) {
        position_ = k->end;
        return k->address;
      }
  char* s = StringRefAt();
  const char* q = start;
  while (IsBlank(static_cast<unsigned char>(*q))) ++q;
  // Text starting with '[' is not recorded because the variable it goes through may hold a
  // different name the next time the line runs.
  if (!transientText_ && *q != '[') {
    auto* k = static_cast<KnownString*>(base::Allocate(sizeof(KnownString)));
    if (k) *k = KnownString{s, position_};
    stringReferences_.Insert(start, k);
  }
  return s;
}

char* ParFile::StringRefAt() {
  NestingGuard guard(kInterpreter);
  SkipBlanks();
  const char* p = position_;
  if (*p == '[') {
    position_ = p + 1;
    // The text is parsed by StringRef, so it may be an indirect reference itself; the nesting
    // guard limits such chains.
    return Indirect([this] { return StringRef(); });
  }
  if (*p == '@') {
    if (!IsDigit(static_cast<unsigned char>(p[1])) || p[2] != '$') {
      // "@3" is a valid local but an integer, so it gets a different message from an '@' without a
      // digit.
      if (IsDigit(static_cast<unsigned char>(p[1]))) report_error(kInterpreter, "String variable expected");
      report_error(kInterpreter, "Illegal local variable");
    }
    position_ = p + 3;
    return LocalString(p[1] - '0');
  }
  if (IsLetter(static_cast<unsigned char>(*p)) || *p == '_') {
    char name[40];
    p = ReadName(p, name, 36);
    if (*p != '$') report_error(kInterpreter, "String variable expected");
    size_t n = std::strlen(name);
    name[n] = '$';
    name[n + 1] = 0;
    void* addr = Lookup(task_, name);
    if (!addr) report_error(kInterpreter, "%s: variable not found", name);
    position_ = p + 1;
    return static_cast<char*>(addr);
  }
  report_error(kInterpreter, "String variable expected");
}

// Copies the name as written, without upper-casing or looking it up. Up to 30 characters plus a
// suffix and the zero are stored, so out needs 32 bytes. A longer name returns false with the
// first 30 characters in out and the position at the 31st.
bool ParFile::VariableName(char* out) {
  SkipBlanks();
  const char* p = position_;
  if (!(IsLetter(static_cast<unsigned char>(*p)) || *p == '_')) report_error(kInterpreter, "Variable name expected");
  int n = 0;
  while (IsWordChar(static_cast<unsigned char>(*p))) {
    if (n == 30) {
      out[n] = 0;
      position_ = p;
      return false;
    }
    out[n++] = *p++;
  }
  if (*p == '$' || *p == '@') out[n++] = *p++;
  out[n] = 0;
  position_ = p;
  return true;
}

// ---------------------------------------------------------------------------
// String arguments and formatted text
// ---------------------------------------------------------------------------

void ParFile::StringArgument(char* out, bool trailingBlank) {
  SkipBlanks();
  const char* p = position_;
  if (*p == '{') {
    position_ = p + 1;
    // The formatted form may fill the full buffer size, so out must hold kStringBuffer bytes
    // whichever form the script uses.
    FormattedText(out, kStringBuffer);
    SkipBlanks();
    if (*position_ != '}') report_error(kInterpreter, "} expected");
    ++position_;
    return;
  }
  if (*p == '"') {
    ++p;
    // The escape character is a setting of the task; the backslash applies when there is no task.
    char esc = task_ ? static_cast<char>(task_->filterChar) : '\\';
    int n = 0;
    for (;;) {
      unsigned char c = static_cast<unsigned char>(*p);
      // A missing closing quote is not an error: the string ends with the line, plus one blank if
      // requested. The line end is not consumed.
      if (IsLineEnd(c)) {
        if (trailingBlank && n < kStringBuffer - 1) out[n++] = ' ';
        break;
      }
      ++p;
      if (c == '"') break;
      char ch;
      // An escaped character skips the tests below, so an escaped quote does not end the string
      // and an escaped '~' or '^' stays itself. A digit stores its value: escape and 5 give the
      // byte 5. Before a line end the escape character is not treated as an escape.
      if (c == static_cast<unsigned char>(esc) && !IsLineEnd(static_cast<unsigned char>(*p))) {
        char e = *p++;
        if (IsDigit(static_cast<unsigned char>(e))) ch = static_cast<char>(e - '0');
        else if (e == 'n') ch = '\n';
        else if (e == 'r') ch = '\r';
        else if (e == 't') ch = '\t';
        else ch = e;
      } else if (c == '~') {
        ch = 2;
      } else if (c == '^') {
        ch = 1;
      } else {
        ch = static_cast<char>(c);
      }
      // Excess characters are dropped but still scanned, so the position ends up behind the
      // closing quote of an overlong string.
      if (n < kStringBuffer - 1) out[n++] = ch;
    }
    out[n] = 0;
    position_ = p;
    return;
  }
  char* s = StringRef();
  size_t n = strnlen(s, kStringBuffer - 1);
  std::memcpy(out, s, n);
  out[n] = 0;
}

// Makes two passes over the format with the argument reading in between. outSize must be at least
// 1 for the final zero; text that does not fit is cut without an error.
void ParFile::FormattedText(char* out, size_t outSize) {
  // Each level holds its arguments on the stack; a few levels are plenty.
  static thread_local int formatDepth = 0;
  // Braces inside a string argument lead back here, so this limit protects the stack. As with
  // NestingGuard, the count is raised after the test.
  if (formatDepth >= 8) report_error(kInterpreter, "Expression too complex");
  struct DepthCount {
    DepthCount() { ++formatDepth; }
    ~DepthCount() { --formatDepth; }
  } depthCount;
  char format[kStringBuffer];
  StringArgument(format, false);

  // Parse the conversions first: every one must be valid before any
  // argument is read.
  struct Conversion {
    char spec[16];
    char type;  // 'f' float, 's' string, 'd' integer
  };
  Conversion conv[50];
  int count = 0, slots = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') continue;
    if (f[1] == '%') {
      ++f;
      continue;
    }
    const char* start = f++;
    // Each flag is accepted once and in this order: "%-+5d" passes, "%+-5d" is an illegal format.
    // A '*' width is refused too, so each conversion takes exactly one argument.
    for (char flag : {'-', '+', ' ', '#'})
      if (*f == flag) ++f;
    while (IsDigit(static_cast<unsigned char>(*f))) ++f;
    if (*f == '.') {
      ++f;
      while (IsDigit(static_cast<unsigned char>(*f))) ++f;
    }
    char type;
    char c = *f;
    // strchr also finds the terminating zero, so c must be tested as well, or a format ending
    // after '%' would pass as a float.
    if (std::strchr("eEfgG", c) && c) type = 'f';
    else if (c == 's') type = 's';
    else if (c && std::strchr("diuxXoc", c)) type = 'd';
    else if (c == 'l') {
      char d = f[1];
      if (!(d && std::strchr("diuxXo", d))) report_error(kInterpreter, "Illegal format option '%%l%c'", d);
      type = 'd';
    } else {
      report_error(kInterpreter, "Illegal format option '%%%c'", c);
    }
    // A float counts as two slots, so 50 integers or 25 floats fit. As count never exceeds slots,
    // this check also keeps conv and args within their 50 entries.
    slots += type == 'f' ? 2 : 1;
    if (slots > 50) report_error(kInterpreter, "Too many arguments in format");
    size_t len = static_cast<size_t>(f - start) + 1;
    if (len >= sizeof conv[count].spec - 1) report_error(kInterpreter, "Illegal format option '%%%c'", c);
    std::memcpy(conv[count].spec, start, len);
    conv[count].spec[len] = 0;
    if (c == 'l') {  // the 'l' is dropped: every integer is 32-bit
      // For "%5ld" the copied text is "%5l"; overwriting its last character gives "%5d", which
      // matches the 32-bit value passed to snprintf.
      conv[count].spec[len - 1] = f[1];
      ++f;
    }
    conv[count].type = type;
    ++count;
  }

  // Read the arguments.
  struct Arg {
    int32_t i;
    double f;
    char s[kStringBuffer];
  };
  Arg args[50];
  for (int k = 0; k < count; ++k) {
    ExpectComma();
    // String arguments are copied, so later arguments and the output cannot change them.
    if (conv[k].type == 's') StringArgument(args[k].s);
    else if (conv[k].type == 'f') args[k].f = FloatArgument();
    else args[k].i = IntArgument();
  }

  // Produce the text.
  size_t n = 0;
  int k = 0;
  auto put = [&](const char* piece, size_t len) {
    // One byte is held back for the zero, so room reaches 0 when out is full and later pieces add
    // nothing.
    size_t room = outSize - 1 - n;
    if (len > room) len = room;
    std::memcpy(out + n, piece, len);
    n += len;
  };
  char piece[1300];
  for (const char* f = format; *f;) {
    if (*f != '%') {
      const char* next = std::strchr(f, '%');
      size_t len = next ? static_cast<size_t>(next - f) : std::strlen(f);
      put(f, len);
      f += len;
      continue;
    }
    if (f[1] == '%') {
      put("%", 1);
      f += 2;
      continue;
    }
    const Conversion& c = conv[k];
    int len;
    // The last character decides the sign of the value passed: 'd', 'i' and 'c' take an int, the
    // remaining integer types an unsigned.
    char last = c.spec[std::strlen(c.spec) - 1];
    if (c.type == 's') len = std::snprintf(piece, sizeof piece, c.spec, args[k].s);
    else if (c.type == 'f') len = std::snprintf(piece, sizeof piece, c.spec, args[k].f);
    else if (last == 'd' || last == 'i' || last == 'c') len = std::snprintf(piece, sizeof piece, c.spec, args[k].i);
    else len = std::snprintf(piece, sizeof piece, c.spec, static_cast<unsigned>(args[k].i));
    // snprintf returns the length the full text would have had, which can exceed what piece holds,
    // so it is limited to the bytes really written. A negative result adds nothing.
    if (len > 0) put(piece, std::min(static_cast<size_t>(len), sizeof piece - 1));
    // Skip the conversion in the format (its spec may have had an 'l').
    ++f;
    while (*f && !std::strchr("eEfgGsdiuxXoc", *f)) ++f;
    if (*f) ++f;
    ++k;
  }
  out[n] = 0;
}

// ---------------------------------------------------------------------------
// Numeric arguments
// ---------------------------------------------------------------------------

Value ParFile::NumericArgument() {
  SkipBlanks();
  if (*position_ == '&') {
    ++position_;
    // '&' accepts an integer variable or integer array element; floats and string characters are
    // refused by IntRef.
    int32_t* ref = IntRef();
    return Value{false, static_cast<int32_t>(base::ToScriptAddress(ref)), 0.0};
  }
  // An omitted argument counts as 0. The ',' or '->' stays unread for the caller's own separator
  // check, and "-5" is not affected because the '>' must follow directly.
  if (*position_ == ',' || (position_[0] == '-' && position_[1] == '>')) return Value{false, 0, 0.0};
  const char* end = nullptr;
  Value v = EvaluateArgument(*this, position_, &end);
  position_ = end;
  return v;
}

int32_t ParFile::IntArgument() { return NumericArgument().AsInt(); }
int32_t ParFile::IntBeforeString(int32_t absent) {
  // For an optional number in front of a string. If a string or '*' comes next, nothing is
  // consumed and absent is returned; otherwise the number must be followed by a comma.
  if (StringNext() != 0) return absent;
  const int32_t n = IntArgument();
  ExpectComma();
  return n;
}
double ParFile::FloatArgument() { return NumericArgument().AsFloat(); }

}  // namespace kavrel::kernel
