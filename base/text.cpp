// Letter case, locale-style comparison and the integer text rules.
#include "base/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kavrel::base {

// Folds case, compares and parses zero-terminated text of single-byte characters. CompareLocale
// weighs bytes through Primary and BaseLetter, then makes finer passes only while the strings
// still tie; CompareLocaleWords runs it first on copies without hyphens and apostrophes. StrToLong
// picks the number base from the prefix and calls itself for what follows a minus sign.
unsigned char UpperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
  }
}

unsigned char LowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit 32 apart like a case pair
  // but are not letters. 0xDF stays as it is in both directions.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

void UpperInPlace(char* s) {
  for (; *s; ++s) *s = static_cast<char>(UpperChar(static_cast<unsigned char>(*s)));
}
void LowerInPlace(char* s) {
  for (; *s; ++s) *s = static_cast<char>(LowerChar(static_cast<unsigned char>(*s)));
}

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = UpperChar(static_cast<unsigned char>(*a)), y = UpperChar(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (!x) return true;
  }
}

namespace {

// The base letter of an accented Western letter (upper case), or 0.
unsigned char BaseLetter(unsigned char c) {
  c = UpperChar(c);
  if (c >= 'A' && c <= 'Z') return c;
  if (c >= 0xC0 && c <= 0xC5) return 'A';
  if (c == 0xC7) return 'C';
  if (c >= 0xC8 && c <= 0xCB) return 'E';
  if (c >= 0xCC && c <= 0xCF) return 'I';
  if (c == 0xD0) return 'D';
  if (c == 0xD1) return 'N';
  if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8) return 'O';
  if (c >= 0xD9 && c <= 0xDC) return 'U';
  if (c == 0xDD || c == 0x9F) return 'Y';
  if (c == 0x8A) return 'S';
  if (c == 0x8E) return 'Z';
  return 0;
}

// Primary weight: punctuation and symbols by code, then digits, then letters.
int Primary(unsigned char c) {
  // The offsets keep the classes apart: '-' weighs 0x2D, '7' weighs 0x237, and both 'e' and 0xE9
  // weigh 0x345, so case and accent drop out.
  if (unsigned char b = BaseLetter(c)) return 0x300 + b;
  if (c >= '0' && c <= '9') return 0x200 + c;
  return c;
}

}  // namespace

int CompareLocale(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  size_t i = 0;
  for (;; ++i) {
    // The end of a string weighs -1, below every byte, so a prefix sorts first. Leaving by the
    // break means equal lengths, which is why the later passes test only x for the end.
    int px = x[i] ? Primary(x[i]) : -1, py = y[i] ? Primary(y[i]) : -1;
    if (px != py) return px < py ? -1 : 1;
    if (px == -1) break;
  }
  // Same letters: accents decide, then case (lower case first).
  for (i = 0; x[i]; ++i) {
    // Plain letters have lower codes than accented ones: 'e' folds to 0x45 and precedes 0xE9,
    // which folds to 0xC9.
    unsigned char ux = UpperChar(x[i]), uy = UpperChar(y[i]);
    if (ux != uy) return ux < uy ? -1 : 1;
  }
  for (i = 0; x[i]; ++i) {
    if (x[i] != y[i]) {
      bool lx = LowerChar(x[i]) == x[i], ly = LowerChar(y[i]) == y[i];
      if (lx != ly) return lx ? -1 : 1;
      return x[i] < y[i] ? -1 : 1;
    }
  }
  return 0;
}

int CompareLocaleWords(const char* a, const char* b) {
  auto strip = [](const char* s, char* out, size_t size) {
    size_t n = 0;
    for (; *s && n + 1 < size; ++s)
      if (*s != '-' && *s != '\'') out[n++] = *s;
    out[n] = 0;
    return n;
  };
  char x[1024], y[1024];
  // Strings of 1024 bytes or more do not fit the buffers and are ordered by CompareLocale alone.
  if (std::strlen(a) < sizeof x && std::strlen(b) < sizeof y) {
    strip(a, x, sizeof x);
    strip(b, y, sizeof y);
    // Letters, accents and case outrank the marks, so "co-op" sorts before "Coop" although it is
    // longer.
    if (int r = CompareLocale(x, y)) return r;
    // Equal but for hyphens and apostrophes: the one without them first
    // ("coop" before "co-op"), then by where they stand.
    size_t la = std::strlen(a), lb = std::strlen(b);
    if (la != lb) return la < lb ? -1 : 1;
  }
  return CompareLocale(a, b);
}

int32_t StrToLong(const char* text, const char** end) {
  if (!text) {
    if (end) *end = text;
    return 0;
  }
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f' || *p == '+') ++p;
  if (*p == '-') {
    int32_t v = StrToLong(p + 1, end);
    // Negating as unsigned avoids signed overflow: "-$80000000" wraps back to INT32_MIN.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
  }
  auto digits = [&](const char* q, int base) -> int32_t {
    uint32_t v = 0;
    const char* start = q;
    for (;; ++q) {
      int d;
      char c = *q;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      if (d >= base) break;
      // Wraps modulo 2^32 instead of saturating, so "$FFFFFFFF" yields -1.
      v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    // Without a digit, end returns to the start of text, before any blanks and prefix: "0xg" gives
    // 0 with end at the '0'.
    if (end) *end = (q == start) ? text : q;
    return static_cast<int32_t>(v);
  };
  if (*p == '$') return digits(p + 1, 16);
  // A binary digit must follow: "0b7" falls through to decimal, which reads 0 and stops at the
  // 'b'.
  if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B') && (p[2] == '0' || p[2] == '1')) return digits(p + 2, 2);
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return digits(p + 2, 16);
  // A leading zero takes the wrapping path: "04294967295" gives -1, whereas "4294967295" saturates
  // to INT32_MAX.
  if (p[0] == '0' && p[1] >= '0' && p[1] <= '9') return digits(p, 10);
  // Decimal with the 32-bit range of the system's long: too large values
  // saturate as strtol does there.
  char* e = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &e, 10);
  if (end) *end = (e == p) ? text : e;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace kavrel::base
