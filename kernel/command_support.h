// Small helpers shared by the array and memory commands: storing results
// into variable references and reading slot numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "vars/var_table.h"

namespace kavrel::kernel {

inline void StoreInt(const NumRef& r, int32_t v) {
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

inline void StoreFloat(const NumRef& r, double v) {
  if (r.kind == RefKind::kFloat) std::memcpy(r.address, &v, sizeof v);
  else StoreInt(r, Value{true, 0, v}.AsInt());
}

// "-> var" when present.
inline void StoreResultIfAsked(ParFile& par, int32_t v) {
  if (par.AcceptArrow()) StoreInt(par.IntOrCharRef(), v);
}

// Copies text into a string variable, cut at its capacity.
inline void StoreText(char* target, const char* text) {
  size_t cap = vars::StringCapacity(target);
  size_t n = std::strlen(text);
  if (n > cap) n = cap;
  std::memmove(target, text, n);
  target[n] = 0;
}

// An array number 0..20.
inline int32_t ArrayNumber(ParFile& par) {
  int32_t n = par.IntArgument();
  if (n < 0 || n > 20) report_error(kError, "Invalid array: %d", n);
  return n;
}

// A numbered buffer's number 0..20, checked once read.
inline int32_t CheckBufferNumber(int32_t n) {
  if (n < 0 || n > 20) report_error(kError, "Illegal memory block number %d", n);
  return n;
}

// One value of a text line (the ? of text boxes and of the printer) as text:
// a string as it is, a floating-point number with %g, an integer with %ld.
inline std::string ValueArgumentText(ParFile& par) {
  if (par.StringNext() == 1) {
    char text[kStringBuffer];
    par.StringArgument(text);
    return text;
  }
  Value v = par.NumericArgument();
  char text[64];
  if (v.isFloat) std::snprintf(text, sizeof text, "%g", v.f);
  else std::snprintf(text, sizeof text, "%ld", static_cast<long>(v.i));
  return text;
}

}  // namespace kavrel::kernel
