// Assignment, declaration, arithmetic, bit and string statements.  Each
// handler reads all of its arguments before it stores anything.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "kernel/kernel_commands.h"
#include "kernel/errors.h"
#include "kernel/task.h"
#include "base/text.h"
#include "platform/platform.h"
#include "vars/var_table.h"

namespace kavrel::kernel {

namespace {

// Reads the target of a statement as a 32-bit integer. A character is read as an unsigned byte, so
// 0xFF gives 255 and never -1; DIV, MOD, SHR and the rotations rely on that. The address of a
// kFloat reference must not come here, since only the first four bytes of the double would be
// copied; callers branch on the kind first.
int32_t LoadInt(const NumRef& r) {
  if (r.kind == RefKind::kChar) return *static_cast<uint8_t*>(r.address);
  int32_t v;
  std::memcpy(&v, r.address, sizeof v);
  return v;
}

// Valid only for a kFloat reference, because it copies eight bytes whatever the kind says.
double LoadFloat(const NumRef& r) {
  double v;
  std::memcpy(&v, r.address, sizeof v);
  return v;
}

// Goes through Value::AsInt, so a float stored into an integer target is converted by the same
// code as any other Value.
int32_t Truncate(double f) { return Value{true, 0, f}.AsInt(); }

// Converts to the width of the target: a character keeps the low 8 bits (260 is stored as 4, -1 as
// 255) and a float receives the exact integer, since a double holds every 32-bit value.
void StoreInt(const NumRef& r, int32_t v) {
  switch (r.kind) {
    case RefKind::kInt: std::memcpy(r.address, &v, sizeof v); break;
    case RefKind::kChar: *static_cast<uint8_t*>(r.address) = static_cast<uint8_t>(v); break;
    case RefKind::kFloat: {
      double d = v;
      std::memcpy(r.address, &d, sizeof d);
      break;
    }
  }
}

// Accepts any target kind; for an integer or a character the value is converted by Truncate first
// and then narrowed by StoreInt.
void StoreFloat(const NumRef& r, double v) {
  if (r.kind == RefKind::kFloat) std::memcpy(r.address, &v, sizeof v);
  else StoreInt(r, Truncate(v));
}

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648. The conversion runs through
// unsigned types, and the callers compute in 64 bits, where even the product of two 32-bit
// integers fits, so no signed overflow occurs on the way.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Copies text into a string variable with the bounded copy of the store.
void StoreString(char* target, const char* text) {
  // The capacity is looked up from the pointer alone, so target must be the start of a string
  // variable and not a place inside one. It does not count the terminator: a full string has its
  // zero at target[cap].
  size_t cap = vars::StringCapacity(target);
  size_t n = std::strlen(text);
  if (n > cap) n = cap;
  // memmove, because text may overlap the target. Text beyond the capacity is cut without a
  // report.
  std::memmove(target, text, n);
  target[n] = 0;
}

size_t Length(const char* s) { return std::strlen(s); }

// ADD, SUB, MUL: float targets take float values, integers wrap at 32 bits,
// characters at 8.
template <typename IntOp, typename FloatOp>
void Arithmetic(ParFile& par, IntOp intOp, FloatOp floatOp) {
  // The target is read first because its kind decides how the operand is evaluated: as a float for
  // a float target, otherwise as an integer.
  NumRef r = par.NumericRef();
  par.ExpectComma();
  if (r.kind == RefKind::kFloat) {
    double v = par.FloatArgument();
    StoreFloat(r, floatOp(LoadFloat(r), v));
  } else {
    int32_t v = par.IntArgument();
    // The operation runs in 64 bits, Wrap cuts the result to 32 and StoreInt to 8 for a character:
    // ADD of 10 to a character holding 250 stores 4.
    StoreInt(r, Wrap(intOp(int64_t{LoadInt(r)}, int64_t{v})));
  }
}

// Bitwise statements on an integer or a character.
template <typename Op>
void Bitwise(ParFile& par, Op op) {
  NumRef r = par.IntOrCharRef();
  par.ExpectComma();
  int32_t v = par.IntArgument();
  // A character is widened without sign, combined in 32 bits and cut back to its low byte by
  // StoreInt.
  StoreInt(r, op(LoadInt(r), v));
}

// Rotates the low bits of v within a field of the given width and returns the rest as zero. With 8
// bits, 0x81 rotated left by 1 gives 0x02 | 0x01 = 0x03.
uint32_t Rotate(uint32_t v, unsigned count, unsigned bits, bool left) {
  // The full width needs its own case, since shifting a 32-bit value by 32 is undefined.
  uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
  v &= mask;
  count %= bits;
  // Without this return a count of 0 would shift by the whole width in the second half of the
  // expression, which is undefined for 32 bits.
  if (count == 0) return v;
  return left ? (((v << count) | (v >> (bits - count))) & mask) : (((v >> count) | (v << (bits - count))) & mask);
}

// ROL and its relatives.  A character is always rotated as the byte it is.
void RotateStatement(ParFile& par, unsigned bits, bool left) {
  NumRef r = par.IntOrCharRef();
  par.ExpectComma();
  int32_t count = par.IntArgument();
  // The width asked for does not matter here: ROL, ROLW and ROLB do the same to a character.
  if (r.kind == RefKind::kChar) {
    StoreInt(r, static_cast<int32_t>(Rotate(static_cast<uint32_t>(LoadInt(r)), static_cast<unsigned>(count) & 7u, 8, left)));
    return;
  }
  // All widths are powers of two, so width - 1 masks the count to its range. A negative count
  // thereby turns the other way: -1 & 31 is 31, and 31 places left equals 1 place right.
  unsigned mask = bits - 1;
  // The 16-bit and 8-bit forms store just the rotated field, so the higher bits of an integer
  // target become zero.
  StoreInt(r, static_cast<int32_t>(Rotate(static_cast<uint32_t>(LoadInt(r)), static_cast<unsigned>(count) & mask, bits, left)));
}

// The random-number generator of the system's C library, seeded once with
// the tick count when the library is loaded.
uint32_t randomState = platform::TickCount();
int32_t NextRandom() {
  // The unsigned multiplication wraps at 32 bits, which the generator depends on. Results are
  // taken from bits 16 to 30 and lie in 0..32767; the division by 32768 in CmdRandom is matched to
  // that range.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

}  // namespace

// ---------------------------------------------------------------------------
// Assignment and declaration
// ---------------------------------------------------------------------------

void CmdSet(ParFile& par) {
  // A string target is handed over before anything is read from the statement here, as CmdSSet
  // reads the target itself.
  if (par.StringNext()) {
    CmdSSet(par);
    return;
  }
  NumRef r = par.NumericRef();
  par.ExpectComma();
  if (r.kind == RefKind::kFloat) StoreFloat(r, par.FloatArgument());
  else StoreInt(r, par.IntArgument());
}

void CmdSSet(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  // The format and its arguments directly: SSET s$, "%d", n
  char text[kStringBuffer];
  par.FormattedText(text, sizeof text);
  // The text is complete in the local buffer before the target changes, so the target may also
  // appear among its own arguments.
  StoreString(target, text);
}

void CmdVar(ParFile& par) {
  char name[40];
  vars::VarTable* vars = par.task()->vars;
  if (!par.VariableName(name)) {
    // A name longer than 30 characters: the cut name becomes an integer and
    // the rest of the statement is not read.
    vars->CreateVar(name, 0);
    return;
  }
  size_t n = std::strlen(name);
  // The last character of the name selects the type: '$' a string, '@' a float, anything else an
  // integer.
  char type = name[n - 1];
  if (type == '$') {
    // A string takes an optional capacity, 255 by default, and after it an optional first text.
    // The text can only follow a capacity, because the first comma always introduces the number.
    int32_t capacity = 255;
    bool more = par.AcceptComma();
    if (more) capacity = par.IntArgument();
    vars->CreateVar(name, capacity);
    if (more && par.AcceptComma()) {
      char text[kStringBuffer];
      par.StringArgument(text);
      char* value = static_cast<char*>(vars->FindVarNoErr(name));
      if (!value) report_error(kInterpreter, "%s: variable not found", name);
      // Stored by name through the table; the pointer found above serves only to tell that the
      // variable exists.
      vars->SetString(name, text);
    }
    return;
  }
  vars->CreateVar(name, 0);
  // Without a first value the variable stays as CreateVar leaves it.
  if (!par.AcceptComma()) return;
  void* value = vars->FindVarNoErr(name);
  if (type == '@') {
    double f = par.FloatArgument();
    if (!value) report_error(kInterpreter, "%s: variable not found", name);
    std::memcpy(value, &f, sizeof f);
  } else {
    int32_t i = par.IntArgument();
    if (!value) report_error(kInterpreter, "%s: variable not found", name);
    std::memcpy(value, &i, sizeof i);
  }
}

// ---------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------

void CmdInc(ParFile& par) {
  NumRef r = par.IntOrCharRef();
  // Added in 64 bits and wrapped, so the largest integer goes to the smallest, and a character
  // goes from 255 to 0.
  StoreInt(r, Wrap(int64_t{LoadInt(r)} + 1));
}

void CmdDec(ParFile& par) {
  NumRef r = par.IntOrCharRef();
  StoreInt(r, Wrap(int64_t{LoadInt(r)} - 1));
}

void CmdAdd(ParFile& par) {
  Arithmetic(par, [](int64_t a, int64_t b) { return a + b; }, [](double a, double b) { return a + b; });
}
void CmdSub(ParFile& par) {
  Arithmetic(par, [](int64_t a, int64_t b) { return a - b; }, [](double a, double b) { return a - b; });
}
void CmdMul(ParFile& par) {
  Arithmetic(par, [](int64_t a, int64_t b) { return a * b; }, [](double a, double b) { return a * b; });
}

// DIV and MOD.  A zero integer divisor is refused with the evaluator's
// message instead of trapping the processor.
static void Divide(ParFile& par, bool remainder) {
  NumRef r = par.NumericRef();
  par.ExpectComma();
  if (r.kind == RefKind::kFloat) {
    double v = par.FloatArgument();
    double a = LoadFloat(r);
    StoreFloat(r, remainder ? std::fmod(a, v) : a / v);
    return;
  }
  int32_t v = par.IntArgument();
  if (r.kind == RefKind::kChar) {
    // The divisor is cut to a byte before the zero test, so 256 is refused just like 0, and -1
    // divides as 255.
    uint32_t d = static_cast<uint32_t>(v) & 0xFFu;
    if (d == 0) report_error(kError, "Division by zero");
    uint32_t a = static_cast<uint32_t>(LoadInt(r));
    StoreInt(r, static_cast<int32_t>(remainder ? a % d : a / d));
    return;
  }
  if (v == 0) report_error(kError, "Division by zero");
  int32_t a = LoadInt(r);
  // Dividing the smallest integer by -1 overflows in C++, for the remainder as well as the
  // quotient. The case is therefore computed apart: the quotient wraps back to -2147483648 and the
  // remainder is 0.
  if (v == -1) StoreInt(r, remainder ? 0 : Wrap(-int64_t{a}));
  else StoreInt(r, remainder ? a % v : a / v);
}

void CmdDiv(ParFile& par) { Divide(par, false); }
void CmdMod(ParFile& par) { Divide(par, true); }

void CmdNeg(ParFile& par) {
  NumRef r = par.NumericRef();
  // Negating -2147483648 wraps to itself. A character is negated modulo 256, so 1 becomes 255.
  if (r.kind == RefKind::kFloat) StoreFloat(r, -LoadFloat(r));
  else StoreInt(r, Wrap(-int64_t{LoadInt(r)}));
}

void CmdNot(ParFile& par) {
  NumRef r = par.IntOrCharRef();
  // For a character the upper bits set by the complement are dropped on storing: 5 becomes -6 and
  // is stored as 250.
  StoreInt(r, ~LoadInt(r));
}

void CmdAnd(ParFile& par) { Bitwise(par, [](int32_t a, int32_t b) { return a & b; }); }
void CmdOr(ParFile& par) { Bitwise(par, [](int32_t a, int32_t b) { return a | b; }); }
void CmdXor(ParFile& par) { Bitwise(par, [](int32_t a, int32_t b) { return a ^ b; }); }

void CmdShl(ParFile& par) {
  NumRef r = par.IntOrCharRef();
  par.ExpectComma();
  // The count is taken modulo 32, so 33 shifts by 1 and a shift by the full width, undefined in
  // C++, cannot arise.
  unsigned count = static_cast<unsigned>(par.IntArgument()) & 31u;
  // Shifted as unsigned so that bits may pass through the sign position; a character loses what
  // leaves its low byte, 0x81 shifted by 1 giving 0x02.
  StoreInt(r, static_cast<int32_t>(static_cast<uint32_t>(LoadInt(r)) << count));
}

void CmdShr(ParFile& par) {
  NumRef r = par.IntOrCharRef();
  par.ExpectComma();
  unsigned count = static_cast<unsigned>(par.IntArgument()) & 31u;
  // Arithmetic on an integer, logical on a character (which is unsigned).
  StoreInt(r, LoadInt(r) >> count);
}

void CmdRol(ParFile& par) { RotateStatement(par, 32, true); }
void CmdRor(ParFile& par) { RotateStatement(par, 32, false); }
void CmdRolw(ParFile& par) { RotateStatement(par, 16, true); }
void CmdRorw(ParFile& par) { RotateStatement(par, 16, false); }
void CmdRolb(ParFile& par) { RotateStatement(par, 8, true); }
void CmdRorb(ParFile& par) { RotateStatement(par, 8, false); }

void CmdAbs(ParFile& par) {
  Value v = par.NumericArgument();
  par.ExpectArrow();
  // The argument's type decides which target is accepted: a float result needs a float variable,
  // while an integer result goes to any numeric one.
  if (v.isFloat) {
    double* target = par.FloatRef();
    double a = std::fabs(v.f);
    std::memcpy(target, &a, sizeof a);
    return;
  }
  NumRef r = par.NumericRef();
  StoreInt(r, v.i < 0 ? Wrap(-int64_t{v.i}) : v.i);
}

void CmdSgn(ParFile& par) {
  int32_t v = par.IntArgument();
  par.ExpectArrow();
  NumRef r = par.NumericRef();
  StoreInt(r, v < 0 ? -1 : 1);
}

static void Extreme(ParFile& par, bool largest) {
  // One argument is enough and is then the result. All values are compared as integers, even when
  // the target is a float.
  int32_t best = par.IntArgument();
  while (par.AcceptComma()) {
    int32_t v = par.IntArgument();
    if (largest ? v > best : v < best) best = v;
  }
  par.ExpectArrow();
  NumRef r = par.NumericRef();
  StoreInt(r, best);
}

void CmdMax(ParFile& par) { Extreme(par, true); }
void CmdMin(ParFile& par) { Extreme(par, false); }

void CmdRandom(ParFile& par) {
  NumRef r = par.NumericRef();
  if (r.kind == RefKind::kFloat) {
    // The quotient lies in 0 up to, but not including, 1. This form ends after the target and
    // takes no maximum.
    StoreFloat(r, NextRandom() / 32768.0);
    return;
  }
  par.ExpectComma();
  int32_t max = par.IntArgument();
  // In 64 bits: a large maximum must not overflow into negative numbers.
  StoreInt(r, static_cast<int32_t>(int64_t{max} * NextRandom() / 32768));
}

void CmdTicker(ParFile& par) {
  // The arrow is optional here, unlike in ABS, SGN, MAX and MIN, which insist on it.
  par.AcceptArrow();
  NumRef r = par.NumericRef();
  StoreInt(r, static_cast<int32_t>(platform::TickCount() / 10u));
}

void CmdArg(ParFile& par) {
  int32_t index = par.IntArgument();
  par.ExpectComma();
  char* target = par.StringRef();
  const auto& args = platform::Arguments();
  // An index outside the argument list, negative ones included, empties the target rather than
  // raising an error.
  if (index >= 0 && static_cast<size_t>(index) < args.size()) StoreString(target, args[static_cast<size_t>(index)].c_str());
  else StoreString(target, "");
}

// ---------------------------------------------------------------------------
// Numbers and text
// ---------------------------------------------------------------------------

void CmdF2S(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  double v = par.FloatArgument();
  char text[64];
  // %g keeps six significant digits, so 1234567 is written as 1.23457e+06.
  std::snprintf(text, sizeof text, "%g", v);
  StoreString(target, text);
}

void CmdL2S(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  int32_t v = par.IntArgument();
  char text[32];
  // The cast makes the argument match %ld on platforms where long is wider than 32 bits.
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
  StoreString(target, text);
}

void CmdS2F(ParFile& par) {
  double* target = par.FloatRef();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  double v = std::strtod(text, nullptr);
  // A text that strtod reads as zero, or cannot read at all, gets a second reading by StrToLong,
  // whose result then stands.
  if (v == 0.0) v = base::StrToLong(text, nullptr);
  std::memcpy(target, &v, sizeof v);
}

void CmdS2L(ParFile& par) {
  NumRef r = par.IntOrCharRef();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  StoreInt(r, base::StrToLong(text, nullptr));
}

void CmdSCat(ParFile& par) {
  char* target = par.StringRef();
  char result[kStringBuffer];
  // The joined text grows in a separate buffer that starts with the old target. The target stays
  // unchanged until the end, so it can be one of the later arguments too.
  std::snprintf(result, sizeof result, "%s", target);
  size_t n = Length(result);
  par.ExpectComma();
  do {
    char text[kStringBuffer];
    par.StringArgument(text);
    // n never exceeds kStringBuffer - 1, so the subtraction cannot wrap below zero and there is
    // room left for the terminator; text that no longer fits is dropped.
    size_t add = std::min(Length(text), static_cast<size_t>(kStringBuffer - 1) - n);
    std::memcpy(result + n, text, add);
    n += add;
    result[n] = 0;
  } while (par.AcceptComma());
  StoreString(target, result);
}

void CmdSAppend(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  par.ExpectComma();
  int32_t start = par.IntArgument();
  int32_t count = 256;
  if (par.AcceptComma()) count = par.IntArgument();
  size_t len = Length(text);
  if (start < 0) start = 0;
  // With "hello", start 1 and count 3 this takes "ell"; a start of 9 is moved to 5, where nothing
  // is left to take.
  size_t from = std::min(static_cast<size_t>(start), len);  // never past the source's end
  size_t take = count > 0 ? std::min(static_cast<size_t>(count), len - from) : 0;
  size_t cap = vars::StringCapacity(target), have = Length(target);
  // Also guards the subtraction below, which is unsigned and would wrap if the string were longer
  // than its capacity.
  if (have >= cap) return;
  take = std::min(take, cap - have);
  std::memcpy(target + have, text + from, take);
  target[have + take] = 0;
}

void CmdSCopy(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  int32_t start = 0, count = 256;
  if (par.AcceptComma()) {
    start = par.IntArgument();
    if (par.AcceptComma()) count = par.IntArgument();
  }
  size_t len = Length(text);
  // Starts out empty, so a start at or past the end, or a count of 0 or less, stores an empty
  // string.
  char result[kStringBuffer] = {};
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) < len && count > 0) {
    size_t take = std::min(static_cast<size_t>(count), len - static_cast<size_t>(start));
    std::memcpy(result, text + start, take);
    result[take] = 0;
  }
  StoreString(target, result);
}

void CmdSDelete(ParFile& par) {
  char* target = par.StringRef();
  // With no start given the whole string is emptied; a negative start does the same below.
  if (!par.AcceptComma()) {
    target[0] = 0;
    return;
  }
  int32_t start = par.IntArgument();
  int32_t count = -1;
  if (par.AcceptComma()) count = par.IntArgument();
  size_t len = Length(target);
  if (start < 0) {
    target[0] = 0;
    return;
  }
  if (static_cast<size_t>(start) >= len) return;
  size_t s = static_cast<size_t>(start);
  // A negative count, which is also the default, deletes through to the end, as does one that
  // reaches past it.
  if (count < 0 || s + static_cast<size_t>(count) >= len) {
    target[s] = 0;
    return;
  }
  // The extra 1 moves the terminator along. From "abcdef", start 1 and count 2 move the four bytes
  // "def" and zero, leaving "adef".
  std::memmove(target + s, target + s + static_cast<size_t>(count), len - s - static_cast<size_t>(count) + 1);
}

void CmdSInsert(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  par.ExpectComma();
  int32_t position = par.IntArgument();
  size_t len = Length(target);
  // A position equal to the length is allowed and appends; one outside the string leaves the
  // target as it was.
  if (position < 0 || static_cast<size_t>(position) > len) return;
  char result[2 * kStringBuffer];
  size_t p = static_cast<size_t>(position), add = Length(text);
  std::memcpy(result, target, p);
  std::memcpy(result + p, text, add);
  // Takes the tail with its terminator. The result may outgrow the target, and StoreString then
  // cuts it at the capacity.
  std::memcpy(result + p + add, target + p, len - p + 1);
  StoreString(target, result);
}

void CmdSReplace(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  par.ExpectComma();
  int32_t from = par.IntArgument();
  int32_t to = 256;
  if (par.AcceptComma()) to = par.IntArgument();
  size_t len = Length(target), cap = vars::StringCapacity(target);
  if (from < 0 || static_cast<size_t>(from) > len) return;
  // Both ends count, so from 2 to 4 gives room for 3 characters. Computed in 64 bits because the +
  // 1 could overflow for a large end.
  int64_t room = int64_t{to} - from + 1;
  if (room <= 0) return;
  size_t n = std::min(Length(text), static_cast<size_t>(room));
  size_t f = static_cast<size_t>(from);
  if (f >= cap) return;
  n = std::min(n, cap - f);
  std::memcpy(target + f, text, n);
  // Characters are overwritten, never removed: a shorter text leaves the rest of the old string in
  // place. A new terminator is needed only when the writing ran past the old one.
  if (f + n > len) target[f + n] = 0;
}

void CmdSFill(ParFile& par) {
  char* target = par.StringRef();
  par.ExpectComma();
  int32_t code = par.IntArgument();
  par.ExpectComma();
  int32_t start = par.IntArgument();
  int32_t count = 256;
  if (par.AcceptComma()) count = par.IntArgument();
  size_t len = Length(target), cap = vars::StringCapacity(target);
  if (start < 0 || count <= 0 || static_cast<size_t>(start) >= cap) return;
  size_t s = static_cast<size_t>(start);
  // Bounded by the capacity and not by the current length, so a fill can lengthen the string. In
  // "abcdef", code 42 with start 2 and count 3 gives "ab***f".
  size_t n = std::min(static_cast<size_t>(count), cap - s);
  std::memset(target + s, code & 0xFF, n);
  if (s + n > len) target[s + n] = 0;
}

void CmdSFind(ParFile& par) {
  char text[kStringBuffer], pattern[kStringBuffer];
  par.StringArgument(text);
  par.ExpectComma();
  par.StringArgument(pattern);
  int32_t start = 0, limit = 256, direction = 1;
  if (par.AcceptComma()) {
    start = par.IntArgument();
    if (par.AcceptComma()) {
      limit = par.IntArgument();
      if (par.AcceptComma()) direction = par.IntArgument();
    }
  }
  par.ExpectArrow();
  NumRef r = par.NumericRef();
  int32_t found = -1;
  int32_t len = static_cast<int32_t>(Length(text)), plen = static_cast<int32_t>(Length(pattern));
  if (start >= 0 && start < len) {
    // The limit is a position in the text, not a number of characters: start 5 and limit 8 try
    // positions 5, 6 and 7.
    for (int32_t i = start; i < len && i < limit; ++i) {
      if (i + plen <= len && std::memcmp(text + i, pattern, static_cast<size_t>(plen)) == 0) {
        found = i;
        // A positive direction stops at the first match. Otherwise the scan runs on and each match
        // replaces the one before, so the last one within the limit is reported.
        if (direction > 0) break;
      }
    }
  }
  // -1 means not found; a character target holds it as 255.
  StoreInt(r, found);
}

static void ChangeCase(ParFile& par, bool upper) {
  char* target = par.StringRef();
  par.ExpectComma();
  char text[kStringBuffer];
  par.StringArgument(text);
  if (upper) base::UpperInPlace(text);
  else base::LowerInPlace(text);
  // Only the local copy changed case, so the source keeps its text unless it is the target too.
  StoreString(target, text);
}

void CmdSLower(ParFile& par) { ChangeCase(par, false); }
void CmdSUpper(ParFile& par) { ChangeCase(par, true); }

// ---------------------------------------------------------------------------
// Output and diagnostics
// ---------------------------------------------------------------------------

void CmdCPrint(ParFile& par) {
  char text[1256];
  par.FormattedText(text, sizeof text);
  if (par.task() && par.task()->printErrors) {
    std::fputs(text, stdout);
    // Flushed at once, so the text does not wait in the stdio buffer.
    std::fflush(stdout);
  } else {
    // Passed as an argument and not as the format, since a percent sign in the finished text would
    // be interpreted again.
    DebugPrint("%s", text);
  }
}

void CmdTrace(ParFile& par) {
  // Without diagnostics the level stays as it is and the argument is not even evaluated.
  if (!par.task() || !par.task()->diagnostics) return;
  par.task()->traceLevel = par.IntArgument();
}

void CmdLogo(ParFile& par) { par.task()->exitLogo = par.IntArgument(); }

void CmdNothing(ParFile&) {}

}  // namespace kavrel::kernel
