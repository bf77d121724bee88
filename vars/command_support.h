// Small helpers shared by the array and memory commands: storing results
// into variable references and reading slot numbers.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "vars/var_table.h"

namespace kavrel::vars {

inline void StoreInt(const kernel::NumRef& r, int32_t v) {
  switch (r.kind) {
    case kernel::RefKind::kInt: std::memcpy(r.address, &v, sizeof v); break;
    case kernel::RefKind::kChar: *static_cast<uint8_t*>(r.address) = static_cast<uint8_t>(v); break;
    case kernel::RefKind::kFloat: {
      double d = v;
      std::memcpy(r.address, &d, sizeof d);
      break;
    }
  }
}

inline void StoreFloat(const kernel::NumRef& r, double v) {
  if (r.kind == kernel::RefKind::kFloat) std::memcpy(r.address, &v, sizeof v);
  else StoreInt(r, kernel::Value{true, 0, v}.AsInt());
}

// "-> var" when present.
inline void StoreResultIfAsked(kernel::ParFile& par, int32_t v) {
  if (par.AcceptArrow()) StoreInt(par.IntOrCharRef(), v);
}

// Copies text into a string variable, cut at its capacity.
inline void StoreText(char* target, const char* text) {
  size_t cap = StringCapacity(target);
  size_t n = std::strlen(text);
  if (n > cap) n = cap;
  std::memmove(target, text, n);
  target[n] = 0;
}

// An array number 0..20.
inline int32_t ArrayNumber(kernel::ParFile& par) {
  int32_t n = par.IntArgument();
  if (n < 0 || n > 20) kernel::report_error(kernel::kError, "Invalid array: %d", n);
  return n;
}

// A numbered buffer's number 0..20, checked once read.
inline int32_t CheckBufferNumber(int32_t n) {
  if (n < 0 || n > 20) kernel::report_error(kernel::kError, "Illegal memory block number %d", n);
  return n;
}

}  // namespace kavrel::vars
