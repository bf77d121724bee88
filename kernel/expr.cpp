// The expression evaluator: a scanner that reads one token ahead (resolving
// variables the moment their name is read), and a recursive-descent parser
// with one function per precedence level, lowest first:
//   string comparison, ?:, ||, &&, equality, relational, |, ^, &, + -,
//   * / %, << >>, unary and primary.
// Integers are 32-bit and wrap; one float operand makes the operation float.
#include "kernel/expr.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/errors.h"
#include "kernel/hooks.h"
#include "kernel/task.h"
#include "base/text.h"
#include "platform/platform.h"
#include "vars/array.h"
#include "vars/var_table.h"

namespace kavrel::kernel {

namespace {

// Single characters and these codes share one int space, so a recorded step can store an operator
// token unchanged as its op. Named tokens start at 256 and stay clear of the byte values. kNegate
// exists beside '-' because in postfix code a minus of one operand must be told apart from a minus
// of two.
enum Token : int {
  kEnd = 0,
  // single characters are their own codes 1..255
  kInt = 256, kFloat, kString, kFunction,
  kShl, kShr, kLe, kGe, kNe, kEqEq, kAndAnd, kOrOr,
  // Instructions of a recorded expression that are not operator tokens.
  kNegate, kPush, kLoadInt, kLoadFloat, kCall, kSelect, kLenOf,
};

// The binary operators by precedence level, lowest first; 0: not binary.
constexpr int kLowestBinaryLevel = 1, kHighestBinaryLevel = 10;
// The order differs from C in places: comparisons bind more loosely than the bit operators, so `A
// & 3 = 1` tests (A & 3) = 1, and shifts bind tighter than multiplication, so `2 * 1 << 3` is 2 *
// 8 = 16. Level, CompileIntArgument and IsIntegerStep also use a nonzero result as the test for
// "takes two operands"; a new binary operator needs a level here, a case in Binary and one in
// RunIntCode.
int BinaryLevel(int token) {
  switch (token) {
    case kOrOr: return 1;
    case kAndAnd: return 2;
    case '=': case kEqEq: case '#': case kNe: return 3;
    case '<': case '>': case kLe: case kGe: return 4;
    case '|': return 5;
    case '^': return 6;
    case '&': return 7;
    case '+': case '-': return 8;
    case '*': case '/': case '%': return 9;
    case kShl: case kShr: return 10;
    default: return 0;
  }
}

// Holds at most 259 characters and the terminating zero. The str_, left and text buffers share
// this size, which is what allows whole-buffer copies between them.
constexpr int kStringMax = 260;

// Declared apart from its definition because the format attribute is accepted on a declaration; it
// lets the compiler check the arguments against the format string.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Each error of the evaluator leaves through here as a thrown ErrorDescription, so nothing after a
// Fail runs and callers need no error return. A message longer than the buffer is cut by
// vsnprintf.
[[noreturn]] void Fail(const char* format, ...) {
  ErrorDescription e{};
  va_list args;
  va_start(args, format);
  std::vsnprintf(e.message, sizeof e.message, format, args);
  va_end(args);
  e.severity = kExpression;
  throw e;
}

// Keeps the low 32 bits of a 64-bit result. Sums, differences and products of two 32-bit integers
// fit in 64 bits, so computing wide and narrowing here avoids signed overflow: 2147483647 + 1
// becomes -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

Value Int(int32_t i) { return Value{false, i, 0.0}; }
Value Float(double f) { return Value{true, 0, f}; }
bool Truth(const Value& v) { return v.isFloat ? v.f != 0.0 : v.i != 0; }

// Bit operators and shifts have no float meaning; they raise an error instead of converting, even
// when the float holds a whole number such as 2.0.
void NeedInts(const Value& l, const Value& r) {
  if (l.isFloat || r.isFloat) Fail("Illegal floating point operation");
}

// One binary operator: integers wrap at 32 bits, one float operand makes
// the operation float; comparisons and logic give 0 or 1.
Value Binary(int op, const Value& l, const Value& r) {
  bool floats = l.isFloat || r.isFloat;
  switch (op) {
    // Both operands are values by now, so there is no short circuit: `0 && 1 / 0` has already
    // failed with a division by zero.
    case kOrOr: return Int(Truth(l) || Truth(r));
    case kAndAnd: return Int(Truth(l) && Truth(r));
    case '=':
    case kEqEq: return Int(floats ? l.AsFloat() == r.AsFloat() : l.i == r.i);
    case '#':
    case kNe: return Int(!(floats ? l.AsFloat() == r.AsFloat() : l.i == r.i));
    case '<': return Int(floats ? l.AsFloat() < r.AsFloat() : l.i < r.i);
    case '>': return Int(floats ? l.AsFloat() > r.AsFloat() : l.i > r.i);
    case kLe: return Int(floats ? l.AsFloat() <= r.AsFloat() : l.i <= r.i);
    case kGe: return Int(floats ? l.AsFloat() >= r.AsFloat() : l.i >= r.i);
    case '|': NeedInts(l, r); return Int(l.i | r.i);
    case '^': NeedInts(l, r); return Int(l.i ^ r.i);
    case '&': NeedInts(l, r); return Int(l.i & r.i);
    case '+': return floats ? Float(l.AsFloat() + r.AsFloat()) : Int(Wrap(int64_t{l.i} + r.i));
    case '-': return floats ? Float(l.AsFloat() - r.AsFloat()) : Int(Wrap(int64_t{l.i} - r.i));
    case '*': return floats ? Float(l.AsFloat() * r.AsFloat()) : Int(Wrap(int64_t{l.i} * r.i));
    case '/':
    case '%':
      // With one float operand '%' is fmod, so 7.5 % 2 is 1.5. The zero check is made on floats as
      // well, so the script gets an error and not an infinity or NaN.
      if (floats) {
        double a = l.AsFloat(), b = r.AsFloat();
        if (b == 0.0) Fail("Division by zero");
        return Float(op == '/' ? a / b : std::fmod(a, b));
      }
      if (r.i == 0) Fail("Division by zero");
      // The one quotient that does not fit (INT32_MIN / -1) wraps instead
      // of trapping the processor.
      if (r.i == -1) return Int(op == '/' ? Wrap(-int64_t{l.i}) : 0);
      // C++ division cuts toward zero and the remainder takes the sign of the left operand: -7 / 2
      // is -3 and -7 % 2 is -1.
      return Int(op == '/' ? l.i / r.i : l.i % r.i);
    case kShl:
    case kShr: {
      NeedInts(l, r);
      // A shift by 32 or more is undefined in C++, so just the low five bits of the count are
      // used: 1 << 33 shifts by 1 and gives 2, and a count of -1 shifts by 31.
      unsigned count = static_cast<unsigned>(r.i) & 31u;
      // The left shift goes through unsigned so that bits may move into or past the sign; the
      // right shift works on the signed value and keeps the sign, so -8 >> 1 is -4.
      return Int(op == kShl ? static_cast<int32_t>(static_cast<uint32_t>(l.i) << count) : (l.i >> count));
    }
    default: Fail("Syntax error");
  }
}

// The unary operators: kNegate, '!' and '~'.
Value UnaryOp(int op, const Value& v) {
  // Negating -2147483648 wraps back to itself, as its positive counterpart does not fit in 32
  // bits.
  if (op == kNegate) return v.isFloat ? Float(-v.f) : Int(Wrap(-int64_t{v.i}));
  if (op == '!') return Int(!Truth(v));
  if (v.isFloat) Fail("Illegal floating point operation");
  return Int(~v.i);
}

// One step of a recorded expression.
struct Instr {
  // In a folded integer program a binary operator may also carry the kConstantRight bit, with its
  // right operand in value.
  int32_t op;     // a binary operator token, kNegate, '!', '~', kPush, kLoadInt, kLoadFloat, kCall, kSelect, kLenOf
  int32_t fn;     // kCall: the function
  // For kCall it is a flag instead: Int(1) when the function takes the top of the stack as its
  // argument, Int(0) when it takes none.
  Value value;    // kPush: the constant
  // The raw address is read again at each run, so a recorded expression sees the variable's
  // current value. It also means the variable's storage must stay where it is for as long as the
  // program can run.
  const void* address;  // kLoadInt, kLoadFloat: the variable; kLenOf: the string
};

// Where the value of the current token came from, so that a recording can
// read it again later: a constant, a variable whose value is read each
// time, or something computed that is not recorded (array elements,
// characters of strings, indirect expressions).
enum class Origin { kConstant, kIntVariable, kFloatVariable, kComputed };

// A longer expression is still evaluated; Emit merely marks its recording unusable, and the text
// is then parsed anew each time.
constexpr int kMaxInstructions = 128;
// RunProgram and RunIntCode do not check their stack pointer. They rely on Emit having rejected a
// recording that would need more than this many slots.
constexpr int kMaxStack = 64;

// The functions, sorted by name for the bisection look-up.
enum class Fn { kAbs, kAcos, kAsin, kAtan, kCos, kCosh, kExist, kExp, kLen, kLn, kLog10, kMemoryLen, kPeek,
                kSgn, kSin, kSinh, kSqrt, kTan, kTanh, kTicker, kHArray, kHHot, kHKavrel, kHPage, kHWnd,
                kMemoryPtr };
struct FunctionEntry {
  const char* name;
  // Instr::fn stores this enumerator as an integer, and ApplyPure gets it back by a cast.
  Fn fn;
  bool hasArgument;
};
// The order must be that of strcmp, or FindFunction misses entries. '_' sorts after the capital
// letters, which puts the names beginning with it last. New names must be in capitals, since
// ScanWord raises the word before the look-up.
constexpr FunctionEntry kFunctions[] = {
    {"ABS", Fn::kAbs, true},        {"ACOS", Fn::kAcos, true},       {"ASIN", Fn::kAsin, true},
    {"ATAN", Fn::kAtan, true},      {"COS", Fn::kCos, true},         {"COSH", Fn::kCosh, true},
    {"EXIST", Fn::kExist, true},    {"EXP", Fn::kExp, true},         {"LEN", Fn::kLen, true},
    {"LN", Fn::kLn, true},          {"LOG10", Fn::kLog10, true},     {"MEMORYLEN", Fn::kMemoryLen, true},
    {"PEEK", Fn::kPeek, true},      {"SGN", Fn::kSgn, true},         {"SIN", Fn::kSin, true},
    {"SINH", Fn::kSinh, true},      {"SQRT", Fn::kSqrt, true},       {"TAN", Fn::kTan, true},
    {"TANH", Fn::kTanh, true},      {"TICKER", Fn::kTicker, false},  {"_HARRAY", Fn::kHArray, true},
    {"_HHOT", Fn::kHHot, true},     {"_HKAVREL", Fn::kHKavrel, false}, {"_HPAGE", Fn::kHPage, true},
    {"_HWND", Fn::kHWnd, true},     {"_MEMORYPTR", Fn::kMemoryPtr, true},
};

const FunctionEntry* FindFunction(const char* name) {
  // The name is searched in the half-open range [lo, hi), which shrinks at each miss until it is
  // empty.
  size_t lo = 0, hi = sizeof kFunctions / sizeof kFunctions[0];
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = std::strcmp(name, kFunctions[mid].name);
    if (c == 0) return &kFunctions[mid];
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  return nullptr;
}

// Counts the nesting of one evaluation (parentheses, unary operators,
// indices, indirections), so that a hostile text cannot exhaust the stack.
class Deeper {
 public:
  // One pair of parentheses costs two levels, one in Expression and one in Unary: `1` reaches
  // depth 2 and `(1)` depth 4.
  explicit Deeper(int* depth) : depth_(depth) {
    if (++*depth_ > kMaxDepth) {
      // A constructor that throws gets no destructor call, so the count is taken back here before
      // the error is raised.
      --*depth_;
      Fail("Expression too complex");
    }
  }
  ~Deeper() { --*depth_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  static constexpr int kMaxDepth = 200;
  int* depth_;
};

// AND, OR, NOT, MOD, SHL, SHR as operators; 0 for any other word.
int OperatorWord(const char* w, int n) {
  if (n == 2) return (w[0] == 'O' && w[1] == 'R') ? kOrOr : 0;
  if (n != 3) return 0;
  switch (w[0]) {
    case 'A': return (w[1] == 'N' && w[2] == 'D') ? kAndAnd : 0;
    case 'N': return (w[1] == 'O' && w[2] == 'T') ? '!' : 0;
    case 'M': return (w[1] == 'O' && w[2] == 'D') ? '%' : 0;
    case 'S':
      if (w[1] != 'H') return 0;
      return w[2] == 'L' ? kShl : w[2] == 'R' ? kShr : 0;
    default: return 0;
  }
}

// Functions whose result depends on nothing but their argument (and the
// clock): a recorded expression may call them again.
bool IsPure(Fn fn) {
  switch (fn) {
    case Fn::kAbs: case Fn::kAcos: case Fn::kAsin: case Fn::kAtan: case Fn::kCos: case Fn::kCosh:
    case Fn::kExp: case Fn::kLn: case Fn::kLog10: case Fn::kSgn: case Fn::kSin: case Fn::kSinh:
    case Fn::kSqrt: case Fn::kTan: case Fn::kTanh: case Fn::kTicker:
      return true;
    default:
      return false;
  }
}

// The functions of IsPure.
Value ApplyPure(Fn fn, const Value& x) {
  double a = x.AsFloat();
  switch (fn) {
    // An integer stays an integer, which IsIntegerStep depends on. The absolute value of
    // -2147483648 wraps to itself.
    case Fn::kAbs: return x.isFloat ? Float(std::fabs(x.f)) : Int(x.i < 0 ? Wrap(-int64_t{x.i}) : x.i);
    case Fn::kAcos: return Float(std::acos(a));
    case Fn::kAsin: return Float(std::asin(a));
    case Fn::kAtan: return Float(std::atan(a));
    case Fn::kCos: return Float(std::cos(a));
    case Fn::kSin: return Float(std::sin(a));
    case Fn::kTan: return Float(std::tan(a));
    case Fn::kCosh: return Float(std::cosh(a));
    case Fn::kSinh: return Float(std::sinh(a));
    case Fn::kTanh: return Float(std::tanh(a));
    case Fn::kExp: return Float(std::exp(a));
    case Fn::kLn: return Float(std::log(a));
    case Fn::kLog10: return Float(std::log10(a));
    case Fn::kSqrt: return Float(std::sqrt(a));
    // The result is -1 for a negative argument and 1 for the rest, zero included.
    case Fn::kSgn: return Int((x.isFloat ? x.f < 0 : x.i < 0) ? -1 : 1);
    case Fn::kTicker: return Int(static_cast<int32_t>(platform::TickCount() / 10u));
    default: return Int(0);
  }
}

// A recording of an expression as a postfix program.
struct Recording {
  Instr code[kMaxInstructions];
  int count = 0;
  // Must be 1 when the expression is complete, which is the single result value; EvaluateArgument
  // checks this before it keeps the program.
  int depth = 0;     // values on the stack after the code so far
  int maxDepth = 0;
  bool usable = true;
};

// Next puts one token into tok_ and the fields that go with its kind, and the grammar functions
// consume it and call Next again. Values are computed while parsing; a recording is a by-product
// that Emit appends to in the same order. Because Next overwrites the token fields, whatever is
// still needed of a token must be copied before the call.
class Evaluator {
 public:
  Evaluator(const char* text, ParFile* par, Task* task, int* depth, Recording* recording = nullptr)
      : pos_(text), par_(par), task_(task), depth_(depth), recording_(recording) {}

  // Parses one expression from the start of the text and reports the start of the first token that
  // does not belong to it, not pos_, which is already past that token. For `A+1, 5` end points at
  // the comma. Whether leftover text is an error is for the caller to decide.
  Value Run(const char** end) {
    Next();
    if (tok_ == kEnd) Fail("Expression missing");
    Value v = Expression();
    *end = tokStart_;
    return v;
  }

 private:
  // ---- scanner -----------------------------------------------------------
  const char* pos_;
  const char* tokStart_ = nullptr;
  int tok_ = kEnd;
  int32_t ival_ = 0;
  double fval_ = 0;
  char str_[kStringMax];  // written before every read: no need to clear it
  char word_[20];
  ParFile* par_;
  Task* task_;
  // A nested Evaluator gets the same pointer, so the limit covers brackets and indirections
  // together and does not start afresh in each of them.
  int* depth_;  // shared by the nested evaluations of one expression
  Recording* recording_;  // null: not recording
  Origin origin_ = Origin::kConstant;
  const void* originAddress_ = nullptr;
  // A string token's variable (a named or local string read whole), so
  // that LEN of it can be recorded; null for other strings.
  const char* stringAddress_ = nullptr;

  // stackChange is the net effect of the step: 1 for a pushed value, 0 for a unary operator, -1
  // for a binary one and -2 for kSelect. Once the recording is unusable further steps are dropped,
  // but the evaluation goes on normally.
  void Emit(const Instr& instr, int stackChange) {
    Recording* r = recording_;
    if (!r || !r->usable) return;
    if (r->count == kMaxInstructions) {
      r->usable = false;
      return;
    }
    r->code[r->count++] = instr;
    r->depth += stackChange;
    if (r->depth > r->maxDepth) r->maxDepth = r->depth;
    if (r->maxDepth > kMaxStack) r->usable = false;
  }
  void NotRecordable() {
    if (recording_) recording_->usable = false;
  }

  // Turns a value computed inside the scanner into an ordinary number token. The kComputed origin
  // makes Primary give up the recording, because the steps that led to the value were not
  // recorded.
  void SetValue(const Value& v) {
    origin_ = Origin::kComputed;
    if (v.isFloat) {
      tok_ = kFloat;
      fval_ = v.f;
    } else {
      tok_ = kInt;
      ival_ = v.i;
    }
  }

  char Escape() const { return task_ ? static_cast<char>(task_->filterChar) : '\\'; }

  // An index in brackets right after a name: evaluated as a full expression
  // of its own, leaving pos_ after the ']'.
  int32_t BracketIndex() {
    Deeper guard(depth_);
    ++pos_;  // '['
    const char* end = nullptr;
    Evaluator inner(pos_, par_, task_, depth_);
    Value v = inner.Run(&end);
    if (*end != ']') Fail("']' expected");
    pos_ = end + 1;
    return v.AsInt();
  }

  void Next() {
    while (*pos_ == ' ' || *pos_ == 8) ++pos_;
    tokStart_ = pos_;
    // Both origin fields describe just the current token and have to be reset here, or a constant
    // would inherit the source of the variable before it.
    origin_ = Origin::kConstant;
    stringAddress_ = nullptr;
    unsigned char c = static_cast<unsigned char>(*pos_);
    if (c == 0) {
      tok_ = kEnd;
      return;
    }
    // A '$' without a hexadecimal digit after it falls through to the single-character tokens. The
    // radix prefixes are tested before plain digits, because otherwise 0x10 would be read as 0
    // followed by a word.
    if (c == '$' && std::isxdigit(static_cast<unsigned char>(pos_[1]))) {
      ScanRadix(pos_ + 1, 16);
      return;
    }
    if (c == '0' && (pos_[1] == 'x' || pos_[1] == 'X')) {
      ScanRadix(pos_ + 2, 16);
      return;
    }
    if (c == '0' && (pos_[1] == 'b' || pos_[1] == 'B')) {
      ScanRadix(pos_ + 2, 2);
      return;
    }
    if (IsDigit(c)) {
      ScanDecimal();
      return;
    }
    if (c == '.') {
      char* e = nullptr;
      fval_ = std::strtod(pos_, &e);
      // A lone point has no digits for strtod to convert, so it counts as 0.0 and the scanner
      // steps over it by hand; without that step it would stay on the same character.
      if (e == pos_) e = const_cast<char*>(pos_ + 1);
      pos_ = e;
      tok_ = kFloat;
      return;
    }
    if (c == '\'') {
      // The line-end test comes first so that pos_[2] is not read when the line stops right after
      // the quote. 'A' gives 65, and a backslash has no special meaning here.
      if (IsLineEnd(static_cast<unsigned char>(pos_[1])) || pos_[2] != '\'') Fail("\"'\" expected");
      ival_ = static_cast<unsigned char>(pos_[1]);
      pos_ += 3;
      tok_ = kInt;
      return;
    }
    if (c == '"') {
      ScanString();
      return;
    }
    if (c == '@') {
      ScanAt();
      return;
    }
    if (IsLetter(c) || c == '_') {
      ScanWord();
      return;
    }
    if (c == '[') {
      ScanIndirect();
      return;
    }
    char d = pos_[1];
    int two = 0;
    switch (c) {
      case '<': two = d == '<' ? kShl : d == '=' ? kLe : d == '>' ? kNe : 0; break;
      case '>': two = d == '>' ? kShr : d == '=' ? kGe : 0; break;
      case '=': two = d == '=' ? kEqEq : 0; break;
      case '!': two = d == '=' ? kNe : 0; break;
      case '&': two = d == '&' ? kAndAnd : 0; break;
      case '|': two = d == '|' ? kOrOr : 0; break;
      // An arrow becomes the comma token, so it ends an argument just as a comma does;
      // CompileIntArgument treats the two alike as well.
      case '-': two = d == '>' ? ',' : 0; break;
      default: break;
    }
    if (two) {
      tok_ = two;
      pos_ += 2;
      return;
    }
    tok_ = c;
    ++pos_;
  }

  // Accumulates in unsigned arithmetic, which keeps the low 32 bits: $FFFFFFFF is -1. The first
  // character that is no digit of the base ends the number, so 0b102 gives 2 and leaves the
  // scanner at the last character.
  void ScanRadix(const char* p, int base) {
    uint32_t v = 0;
    for (;; ++p) {
      int d;
      char ch = *p;
      if (ch >= '0' && ch <= '9') d = ch - '0';
      else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
      else break;
      if (d >= base) break;
      v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    pos_ = p;
    tok_ = kInt;
    ival_ = static_cast<int32_t>(v);
  }

  // A number is an integer unless a point follows its digits or it exceeds 2147483647; then strtod
  // reads it again from its start as a float. 2147483647 is an integer and 2147483648 a float. An
  // exponent is therefore read in 1.5e3 but not in 1e3, where the integer 1 ends before the e.
  void ScanDecimal() {
    const char* p = pos_;
    bool leadingZero = *p == '0';
    uint64_t v = 0;
    bool overflow = false;
    while (IsDigit(static_cast<unsigned char>(*p))) {
      v = v * 10 + static_cast<uint64_t>(*p - '0');
      // Pins v just above the limit so that a long row of digits cannot wrap the 64-bit counter
      // and look small again.
      if (v > INT32_MAX) overflow = true, v = INT32_MAX + uint64_t{1};
      ++p;
    }
    if (*p == '.' || overflow) {
      char* e = nullptr;
      double f = std::strtod(pos_, &e);
      if (leadingZero || f != 0.0) {
        pos_ = e;
        tok_ = kFloat;
        fval_ = f;
        return;
      }
    }
    pos_ = p;
    tok_ = kInt;
    ival_ = static_cast<int32_t>(v);
  }

  void ScanString() {
    if (!task_) Fail("String type expected");
    const char* p = pos_ + 1;
    char esc = Escape();
    int n = 0;
    while (*p != '"' && !IsLineEnd(static_cast<unsigned char>(*p))) {
      char ch = *p++;
      // An escape character at the very end of the line is kept as an ordinary character.
      // Otherwise it takes the next character with it, which is how an escaped quote gets into the
      // string without ending it; an escaped digit gives the character with that code, 0 to 9.
      if (ch == esc && !IsLineEnd(static_cast<unsigned char>(*p))) {
        char e = *p++;
        if (IsDigit(static_cast<unsigned char>(e))) ch = static_cast<char>(e - '0');
        else if (e == 'n') ch = '\n';
        else if (e == 'r') ch = '\r';
        else if (e == 't') ch = '\t';
        else if (e == '~') ch = 2;
        else ch = e;
      }
      // Characters past the 259th are dropped, but the scan goes on to the closing quote so that
      // the next token starts in the right place.
      if (n < kStringMax - 1) str_[n++] = ch;
    }
    str_[n] = 0;
    if (*p == '"') ++p;
    pos_ = p;
    tok_ = kString;
  }

  // A string variable's text as a string token, or, with an index in
  // brackets right after it (p is after the '$'), the code of one character.
  void StringToken(const char* s, int capacity, const char* p) {
    if (*p == '[') {
      pos_ = p;
      int32_t index = BracketIndex();
      // The index is checked against the capacity and not the length, so a character after the
      // terminating zero can be read. The code is taken as unsigned, 0 to 255.
      if (index < 0 || index >= capacity) Fail("String index out of range");
      origin_ = Origin::kComputed;
      tok_ = kInt;
      ival_ = static_cast<unsigned char>(s[index]);
      return;
    }
    size_t n = strnlen(s, sizeof str_ - 1);
    std::memcpy(str_, s, n);
    str_[n] = 0;
    // Set after the copy so that LEN can later measure the variable itself; the indexed form above
    // leaves it null because its result is a number.
    stringAddress_ = s;
    pos_ = p;
    tok_ = kString;
  }

  // @An[i], @n, @n$, @n$[i]
  void ScanAt() {
    const char* p = pos_ + 1;
    if (*p == 'A' || *p == 'a') {
      ++p;
      if (!IsDigit(static_cast<unsigned char>(*p))) Fail("Array accessor syntax Error");
      int n = *p++ - '0';
      // At most two digits belong to the array number: @A12[0] is array 12, while in @A123[0] the
      // third digit fails the bracket test.
      if (IsDigit(static_cast<unsigned char>(*p))) n = n * 10 + (*p++ - '0');
      if (n > 20) Fail("Invalid array #%d", n);
      if (*p != '[') Fail("'[' expected");
      pos_ = p;
      int32_t index = BracketIndex();
      SetValue(ArrayElement(n, index));
      return;
    }
    int n = static_cast<unsigned char>(*p) - '0';
    if (n < 0 || n > 9 || !par_) Fail("Illegal local variable");
    ++p;
    if (*p == '$') {
      ++p;
      StringToken(par_->LocalString(n), kLocalCapacity, p);
      return;
    }
    pos_ = p;
    tok_ = kInt;
    ival_ = par_->localInts()[n];
    origin_ = Origin::kIntVariable;
    // Points at the file's own slot, so a recorded program reads the local variable afresh at each
    // run.
    originAddress_ = &par_->localInts()[n];
  }

  Value ArrayElement(int n, int32_t index) {
    vars::Array* array = task_ ? vars::Array::FromHandle(task_->arrays[n]) : nullptr;
    if (!array) Fail("Array %d does not exist", n);
    Value v{};
    if (array->Type() == vars::kIntArray) {
      // A negative index turns into a huge unsigned one, -1 into 4294967295, so one upper bound is
      // enough to refuse it; the message still shows the index as it was written.
      if (!array->GetInt(static_cast<uint32_t>(index), &v.i)) Fail("Array %d: Index #%d out of range", n, index);
    } else {
      v.isFloat = true;
      if (!array->GetFloat(static_cast<uint32_t>(index), &v.f)) Fail("Array %d: Index #%d out of range", n, index);
    }
    return v;
  }

  void ScanWord() {
    int n = 0;
    const char* p = pos_;
    while (IsWordChar(static_cast<unsigned char>(*p))) {
      char ch = static_cast<char>(base::UpperChar(static_cast<unsigned char>(*p++)));
      // Further characters of a long word overwrite the last place, which then becomes the
      // terminator: names are cut to 19 characters.
      word_[n < 19 ? n++ : 19] = ch;
    }
    word_[n] = 0;
    // A word directly followed by '(' is a function call, and this is tested before the operator
    // words. An operator word therefore needs a space before a parenthesis, as in `NOT (A)`.
    if (*p == '(') {
      pos_ = p + 1;
      tok_ = kFunction;
      return;
    }
    if (int op = OperatorWord(word_, n)) {
      pos_ = p;
      tok_ = op;
      return;
    }
    // A variable: the type character belongs to the name.
    char name[24];
    // n is at most 19, so the word, a type character and the terminator need no more than 21 of
    // the 24 bytes.
    std::memcpy(name, word_, static_cast<size_t>(n) + 1);
    bool isString = false;
    if (*p == '@' || *p == '$') {
      isString = *p == '$';
      name[n] = *p++;
      name[n + 1] = 0;
    }
    void* addr = task_ && task_->vars ? task_->vars->FindVarNoErr(name) : nullptr;
    if (!addr) Fail("%s: variable not found", name);
    if (isString) {
      char* s = static_cast<char*>(addr);
      StringToken(s, vars::StringCapacity(s), p);
      return;
    }
    pos_ = p;
    originAddress_ = addr;
    // The type character selects the storage: '@' a double, none a 32-bit integer, with '$'
    // handled above. Without a type character name[n] is the terminator, so the test is valid for
    // plain names too.
    if (name[n] == '@') {
      tok_ = kFloat;
      std::memcpy(&fval_, addr, sizeof fval_);
      origin_ = Origin::kFloatVariable;
    } else {
      tok_ = kInt;
      std::memcpy(&ival_, addr, sizeof ival_);
      origin_ = Origin::kIntVariable;
    }
  }

  // [name$] or [@n$]: the string's text evaluated as an expression.
  void ScanIndirect() {
    Deeper guard(depth_);
    const char* p = pos_ + 1;
    while (*p == ' ' || *p == 8) ++p;
    char text[kStringMax];
    if (*p == '@' && IsDigit(static_cast<unsigned char>(p[1])) && p[2] == '$') {
      if (!par_) Fail("Illegal local variable");
      std::snprintf(text, sizeof text, "%s", par_->LocalString(p[1] - '0'));
      p += 3;
    } else if (IsLetter(static_cast<unsigned char>(*p)) || *p == '_') {
      char name[40];
      int n = 0;
      while (IsWordChar(static_cast<unsigned char>(*p))) {
        char ch = static_cast<char>(base::UpperChar(static_cast<unsigned char>(*p++)));
        if (n < 36) name[n++] = ch;
      }
      if (*p != '$') Fail("String type expected");
      ++p;
      name[n++] = '$';
      name[n] = 0;
      void* addr = task_ && task_->vars ? task_->vars->FindVarNoErr(name) : nullptr;
      if (!addr) Fail("%s: variable not found", name);
      std::snprintf(text, sizeof text, "%s", static_cast<char*>(addr));
    } else {
      Fail("String type expected");
    }
    while (*p == ' ' || *p == 8) ++p;
    if (*p != ']') Fail("']' expected");
    pos_ = p + 1;
    // The text comes from the local copy, on which the inner scanner works. The whole string has
    // to be one expression: anything left after it is an error, unlike in Run, whose callers
    // accept a following separator.
    Evaluator inner(text, par_, task_, depth_);
    const char* end = nullptr;
    Value v = inner.Run(&end);
    if (*end != 0) Fail("Syntax error");
    SetValue(v);
  }

  // ---- grammar -------------------------------------------------------------
  Value Expression() {
    Deeper guard(depth_);
    if (tok_ == kString) return StringComparison();
    return Conditional();
  }

  Value StringComparison() {
    NotRecordable();
    char left[kStringMax];
    // The left text must be copied out because scanning the right string overwrites str_.
    std::memcpy(left, str_, sizeof left);
    Next();
    int op = tok_;
    if (op == kEnd) Fail("Syntax error");
    if (!(op == '=' || op == kEqEq || op == '#' || op == kNe || op == '<' || op == '>' || op == kLe || op == kGe))
      Fail("Illegal string comparison operator");
    Next();
    if (tok_ != kString) Fail("String type expected");
    int32_t r;
    switch (op) {
      // A single '=' ignores case while '==' and the unequal forms are exact, so "a" = "A" and "a"
      // # "A" are both true.
      case '=': r = base::EqualNoCase(left, str_); break;
      case kEqEq: r = std::strcmp(left, str_) == 0; break;
      case '#':
      case kNe: r = std::strcmp(left, str_) != 0; break;
      case '<': r = base::CompareLocale(left, str_) < 0; break;
      case '>': r = base::CompareLocale(left, str_) > 0; break;
      case kLe: r = base::CompareLocale(left, str_) <= 0; break;
      default: r = base::CompareLocale(left, str_) >= 0; break;
    }
    Next();
    return Int(r);
  }

  // The branch after ':' calls Conditional again, so `X ? 1 : Y ? 2 : 3` needs no parentheses,
  // whereas a choice between '?' and ':' does. Both branches are evaluated whatever the condition,
  // so an error in the one not chosen is still raised.
  Value Conditional() {
    Value cond = Level(kLowestBinaryLevel);
    if (tok_ != '?') return cond;
    Next();
    Value a = Level(kLowestBinaryLevel);
    if (tok_ != ':') Fail("':' expected");
    Next();
    Value b = Conditional();
    Emit(Instr{kSelect, 0, {}, nullptr}, -2);
    return Truth(cond) ? a : b;
  }

  // The binary levels, || (lowest) to << >> (highest), all left-associative.
  Value Level(int level) {
    if (level > kHighestBinaryLevel) return Unary();
    Value l = Level(level + 1);
    while (BinaryLevel(tok_) == level) {
      int op = tok_;
      Next();
      Value r = Level(level + 1);
      l = Binary(op, l, r);
      Emit(Instr{op, 0, {}, nullptr}, -1);
    }
    return l;
  }

  Value Unary() {
    Deeper guard(depth_);
    int op = tok_;
    if (op == '+') {
      Next();
      return Unary();
    }
    if (op == '-' || op == '!' || op == '~') {
      Next();
      Value v = Unary();
      int code = op == '-' ? kNegate : op;
      Emit(Instr{code, 0, {}, nullptr}, 0);
      return UnaryOp(code, v);
    }
    return Primary();
  }

  Value Primary() {
    switch (tok_) {
      case kInt:
      case kFloat: {
        Value v = tok_ == kInt ? Int(ival_) : Float(fval_);
        // The step is emitted before Next, which would replace origin_ and originAddress_ by those
        // of the following token.
        switch (origin_) {
          case Origin::kConstant: Emit(Instr{kPush, 0, v, nullptr}, 1); break;
          case Origin::kIntVariable: Emit(Instr{kLoadInt, 0, {}, originAddress_}, 1); break;
          case Origin::kFloatVariable: Emit(Instr{kLoadFloat, 0, {}, originAddress_}, 1); break;
          case Origin::kComputed: NotRecordable(); break;
        }
        Next();
        return v;
      }
      case '(': {
        Next();
        Value v = Expression();
        if (tok_ != ')') Fail("')' expected");
        Next();
        return v;
      }
      case kFunction:
        return Function();
      default:
        Fail("Syntax error");
    }
  }

  Value Function() {
    // The look-up has to come before Next, since the argument may be a word and overwrite word_.
    const FunctionEntry* f = FindFunction(word_);
    if (!f) Fail("%s: Unknown function", word_);
    Next();
    Value x = Int(0);
    char text[kStringMax] = {};
    const char* lengthOf = nullptr;  // LEN of a string variable: recordable
    // These two take a string token straight from the scanner, not an expression, so nothing is
    // emitted for the argument and kLenOf counts as one pushed value.
    if (f->fn == Fn::kExist || f->fn == Fn::kLen) {
      if (tok_ != kString) Fail("String type expected");
      std::memcpy(text, str_, sizeof text);
      if (f->fn == Fn::kLen) lengthOf = stringAddress_;
      Next();
    } else if (f->hasArgument) {
      x = Expression();
    }
    if (tok_ != ')') Fail("')' expected");
    Value result = Apply(f->fn, x, text);
    if (IsPure(f->fn))
      Emit(Instr{kCall, static_cast<int32_t>(f->fn), Int(f->hasArgument ? 1 : 0), nullptr}, f->hasArgument ? 0 : 1);
    else if (lengthOf) Emit(Instr{kLenOf, 0, {}, lengthOf}, 1);
    else NotRecordable();
    Next();
    return result;
  }

 public:

  Value Apply(Fn fn, const Value& x, const char* text) {
    // Pure functions need no task. The ones below check task_ where they use it, so a file run
    // without a task gets a script error.
    if (IsPure(fn)) return ApplyPure(fn, x);
    int32_t n = x.AsInt();
    switch (fn) {
      case Fn::kExist:
        if (!task_) Fail("String type expected");
        return Int(platform::FileReadable(platform::ResolvePath(text)) ? 1 : 0);
      case Fn::kLen: return Int(static_cast<int32_t>(std::strlen(text)));
      case Fn::kPeek: {
        if (!task_) Fail("Function needs a task");
        const MemorySlot& m = task_->memorySlots[0];
        // An empty slot or an offset outside it gives -1, which cannot be confused with a stored
        // byte if those are unsigned.
        if (!m.data || n < 0 || n >= m.length) return Int(-1);
        return Int(m.data[n]);
      }
      case Fn::kMemoryLen:
        if (!task_) Fail("Function needs a task");
        return Int(n >= 0 && n <= 20 ? task_->memorySlots[n].length : 0);
      case Fn::kMemoryPtr:
        if (!task_) Fail("Function needs a task");
        return Int(n >= 0 && n <= 20 ? static_cast<int32_t>(base::ToScriptAddress(task_->memorySlots[n].data)) : 0);
      case Fn::kHArray:
        if (!task_) Fail("Function needs a task");
        return Int(n >= 0 && n <= 20 ? static_cast<int32_t>(base::ToScriptAddress(task_->arrays[n])) : 0);
      case Fn::kHHot:
      case Fn::kHPage:
      case Fn::kHWnd: {
        if (!task_) Fail("Function needs a task");
        auto addresses = GetWindowHooks().windowAddresses;
        WindowAddresses w;
        // With no hook installed, or a window the hook does not know, the result is 0 and no error
        // is raised.
        if (!addresses || !addresses(task_, n, w)) return Int(0);
        if (fn == Fn::kHWnd) return Int(static_cast<int32_t>(w.handle));
        return Int(static_cast<int32_t>(base::ToScriptAddress(fn == Fn::kHHot ? w.hots : w.page)));
      }
      case Fn::kHKavrel: return Int(task_ ? static_cast<int32_t>(base::ToScriptAddress(task_)) : 0);
      default: return Int(0);  // the pure functions are handled above
    }
  }
};

// A recorded expression: its postfix code and where the text ended.
struct Program {
  const char* end;
  // At least 1, so the allocation size with count - 1 extra steps stays valid; code runs on past
  // its declared bound.
  int32_t count;
  int32_t integer;  // every step an integer step: runs as RunIntCode
  Instr code[1];  // count of them
};

// Declared ahead because RunIntProgram calls it before its definition.
int32_t RunIntCode(const Instr* code, int32_t count);

// Must give what Evaluator gives for the same text, so it shares UnaryOp, ApplyPure and Binary
// with it. Operands are popped in reverse: the right one, or the ':' branch, is on top.
Value RunProgram(const Program& p) {
  Value stack[kMaxStack];
  int sp = 0;
  for (int32_t k = 0; k < p.count; ++k) {
    const Instr& in = p.code[k];
    switch (in.op) {
      case kPush: stack[sp++] = in.value; break;
      case kLoadInt: {
        int32_t v;
        std::memcpy(&v, in.address, sizeof v);
        stack[sp++] = Int(v);
        break;
      }
      case kLoadFloat: {
        double v;
        std::memcpy(&v, in.address, sizeof v);
        stack[sp++] = Float(v);
        break;
      }
      case kNegate:
      case '!':
      case '~': stack[sp - 1] = UnaryOp(in.op, stack[sp - 1]); break;
      case kCall:
        if (in.value.i) stack[sp - 1] = ApplyPure(static_cast<Fn>(in.fn), stack[sp - 1]);
        else stack[sp++] = ApplyPure(static_cast<Fn>(in.fn), Int(0));
        break;
      case kSelect: {
        Value b = stack[--sp];
        Value a = stack[--sp];
        stack[sp - 1] = Truth(stack[sp - 1]) ? a : b;
        break;
      }
      case kLenOf: stack[sp++] = Int(static_cast<int32_t>(std::strlen(static_cast<const char*>(in.address)))); break;
      default: {
        Value r = stack[--sp];
        Value& l = stack[sp - 1];
        // The common integer operators inline; everything else (floats,
        // division, errors) through Binary.
        if (!l.isFloat && !r.isFloat) {
          switch (in.op) {
            // The continue belongs to the outer loop: it skips the call of Binary below. Writing
            // l.i alone is enough, as isFloat is known to be false.
            case '+': l.i = Wrap(int64_t{l.i} + r.i); continue;
            case '-': l.i = Wrap(int64_t{l.i} - r.i); continue;
            case '*': l.i = Wrap(int64_t{l.i} * r.i); continue;
            case '&': l.i &= r.i; continue;
            case '|': l.i |= r.i; continue;
            case '<': l.i = l.i < r.i; continue;
            case '>': l.i = l.i > r.i; continue;
            case '=': case kEqEq: l.i = l.i == r.i; continue;
            default: break;
          }
        }
        l = Binary(in.op, l, r);
        break;
      }
    }
  }
  return stack[0];
}

// ---- integer programs of compiled lines ----------------------------------

// Whether the recorded step works on integers only and gives one.
bool IsIntegerStep(const Instr& in) {
  switch (in.op) {
    case kPush: return !in.value.isFloat;
    case kLoadInt: case kLenOf: case kSelect: case kNegate: case '!': case '~': return true;
    case kLoadFloat: return false;
    case kCall: {
      auto fn = static_cast<Fn>(in.fn);
      return fn == Fn::kAbs || fn == Fn::kSgn || fn == Fn::kTicker;
    }
    default: return BinaryLevel(in.op) != 0;
  }
}

// The integer half of Binary's division, with the same error for zero and the same wrap for a
// divisor of -1.
int32_t Divide(int op, int32_t l, int32_t r) {
  if (r == 0) Fail("Division by zero");
  if (r == -1) return op == '/' ? Wrap(-int64_t{l}) : 0;
  return op == '/' ? l / r : l % r;
}

}  // namespace

struct IntProgram {
  int32_t count;
  Instr code[1];  // count of them, every one an integer step
};

namespace {
// A binary operator whose right operand is the constant in its value: a
// constant pushed just before an operator is folded into it, one step
// fewer and no stack traffic for `I % 3 = 0` or `I < 5000000`.
constexpr int32_t kConstantRight = 0x10000;
}  // namespace

int32_t RunIntProgram(const IntProgram& p) { return RunIntCode(p.code, p.count); }

namespace {
// Runs both the plain code of a Program and the folded code of an IntProgram; in the former the
// kConstantRight bit simply does not occur. It omits type tests, so code that fails IsIntegerStep
// must not be passed in.
int32_t RunIntCode(const Instr* code, int32_t count) {
  int32_t stack[kMaxStack];
  int sp = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Instr& in = code[k];
    switch (in.op) {
      case kPush: stack[sp++] = in.value.i; continue;
      case kLoadInt: std::memcpy(&stack[sp++], in.address, sizeof(int32_t)); continue;
      case kLenOf: stack[sp++] = static_cast<int32_t>(std::strlen(static_cast<const char*>(in.address))); continue;
      case kNegate: stack[sp - 1] = Wrap(-int64_t{stack[sp - 1]}); continue;
      case '!': stack[sp - 1] = !stack[sp - 1]; continue;
      case '~': stack[sp - 1] = ~stack[sp - 1]; continue;
      case kCall:
        if (in.value.i) stack[sp - 1] = ApplyPure(static_cast<Fn>(in.fn), Int(stack[sp - 1])).i;
        else stack[sp++] = ApplyPure(static_cast<Fn>(in.fn), Int(0)).i;
        continue;
      case kSelect:
        sp -= 2;
        // After the two pops the slots just above still hold the branches: stack[sp] is the one
        // after '?', stack[sp + 1] the one after ':'.
        stack[sp - 1] = stack[sp - 1] ? stack[sp] : stack[sp + 1];
        continue;
      default: break;
    }
    int32_t op = in.op;
    int32_t r;
    if (op & kConstantRight) {
      op &= ~kConstantRight;
      r = in.value.i;
    } else {
      r = stack[--sp];
    }
    int32_t& l = stack[sp - 1];
    switch (op) {
      case '+': l = Wrap(int64_t{l} + r); break;
      case '-': l = Wrap(int64_t{l} - r); break;
      case '*': l = Wrap(int64_t{l} * r); break;
      case '/': case '%': l = Divide(op, l, r); break;
      case '&': l &= r; break;
      case '|': l |= r; break;
      case '^': l ^= r; break;
      case kShl: l = static_cast<int32_t>(static_cast<uint32_t>(l) << (static_cast<unsigned>(r) & 31u)); break;
      case kShr: l >>= (static_cast<unsigned>(r) & 31u); break;
      case '<': l = l < r; break;
      case '>': l = l > r; break;
      case kLe: l = l <= r; break;
      case kGe: l = l >= r; break;
      case '=': case kEqEq: l = l == r; break;
      case '#': case kNe: l = l != r; break;
      case kAndAnd: l = (l != 0) && (r != 0); break;
      case kOrOr: l = (l != 0) || (r != 0); break;
      default: Fail("Syntax error");
    }
  }
  return stack[0];
}
}  // namespace

// Reduces an argument to a constant, a variable's address or an integer program. It parses nothing
// itself: it uses the recording that EvaluateArgument stored for this position and returns false
// if there is none, if it holds a null program or if a step is not an integer one. The caller then
// has to evaluate the argument in the ordinary way.
bool CompileIntArgument(ParFile& par, const char* text, IntOperand& out, const char** end) {
  const char* p = text;
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  if (*p == '&') return false;
  // An empty argument counts as the constant 0, and end stays on the separator.
  if (*p == ',' || (p[0] == '-' && p[1] == '>')) {
    out = IntOperand{IntOperand::kConstant, 0, nullptr, nullptr};
    *end = p;
    return true;
  }
  // The key is the address after the blanks, not the text, so a recording is found only if it was
  // stored under that same address.
  const PositionEntry* known = par.expressions().Find(p);
  auto* program = known ? static_cast<const Program*>(known->value) : nullptr;
  if (!program) return false;
  for (int32_t k = 0; k < program->count; ++k)
    if (!IsIntegerStep(program->code[k])) return false;
  *end = program->end;
  const Instr& first = program->code[0];
  if (program->count == 1 && first.op == kPush) {
    out = IntOperand{IntOperand::kConstant, first.value.i, nullptr, nullptr};
    return true;
  }
  if (program->count == 1 && first.op == kLoadInt) {
    out = IntOperand{IntOperand::kVariable, 0, static_cast<const int32_t*>(first.address), nullptr};
    return true;
  }
  const IntProgram* compiled = nullptr;
  // An argument compiled before is reused, so the folding below is done once for each position.
  if (const PositionEntry* e = par.intPrograms().Find(p)) compiled = static_cast<const IntProgram*>(e->value);
  if (!compiled) {
    // Sized for the unfolded step count; folding can only shorten the code.
    auto* made = static_cast<IntProgram*>(
        base::Allocate(static_cast<uint32_t>(sizeof(IntProgram) + (program->count - 1) * sizeof(Instr))));
    if (!made) return false;
    int32_t n = 0;
    for (int32_t k = 0; k < program->count; ++k) {
      const Instr& in = program->code[k];
      // A constant directly before a binary operator is its right operand in postfix code. For `I
      // % 3 = 0` the five steps I, 3, %, 0, = become three: load I, % with 3, = with 0. The extra
      // ++k skips the operator that was merged.
      if (in.op == kPush && k + 1 < program->count && BinaryLevel(program->code[k + 1].op) != 0) {
        made->code[n] = program->code[k + 1];
        made->code[n].op |= kConstantRight;
        made->code[n++].value = in.value;
        ++k;
        continue;
      }
      made->code[n++] = in;
    }
    made->count = n;
    par.intPrograms().Insert(p, made);
    compiled = made;
  }
  out = IntOperand{IntOperand::kProgram, 0, nullptr, compiled};
  return true;
}

Value EvaluateArgument(ParFile& par, const char* text, const char** end) {
  // The cache is keyed by text address, so text flagged as transient is neither looked up nor
  // recorded; its address could later hold a different expression.
  if (par.InTransientText()) return Evaluate(text, &par, par.task(), end);
  if (const PositionEntry* known = par.expressions().Find(text)) {
    // An entry with a null program differs from no entry: it says that recording was tried without
    // result, so the plain evaluation below is used without trying again.
    if (auto* program = static_cast<const Program*>(known->value)) {
      *end = program->end;
      if (program->integer) return Int(RunIntCode(program->code, program->count));
      return RunProgram(*program);
    }
    return Evaluate(text, &par, par.task(), end);  // cannot be recorded
  }
  // First evaluation of this text: evaluate it and record how.
  int depth = 0;
  Recording recording;
  Evaluator e(text, &par, par.task(), &depth, &recording);
  // If this throws, nothing is inserted, and the next evaluation of the text starts from the
  // beginning with a new recording.
  Value v = e.Run(end);
  Program* program = nullptr;
  if (recording.usable && recording.depth == 1) {
    program = static_cast<Program*>(
        base::Allocate(static_cast<uint32_t>(sizeof(Program) + (recording.count - 1) * sizeof(Instr))));
    if (program) {
      program->end = *end;
      program->count = recording.count;
      std::memcpy(program->code, recording.code, static_cast<size_t>(recording.count) * sizeof(Instr));
      program->integer = 1;
      for (int32_t k = 0; k < program->count; ++k)
        if (!IsIntegerStep(program->code[k])) program->integer = 0;
    }
  }
  // Also stores null, after an unusable recording or a failed allocation; the value just computed
  // is valid in either case.
  par.expressions().Insert(text, program);
  return v;
}

// Both par and task may be null: without par there are no local variables, and without task no
// strings, arrays or named variables, each use being reported as a script error.
Value Evaluate(const char* text, ParFile* par, Task* task, const char** end) {
  int depth = 0;
  Evaluator e(text, par, task, &depth);
  return e.Run(end);
}

}  // namespace kavrel::kernel
