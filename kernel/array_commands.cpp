// The array commands of the language: ARRAY MAKE/STRING/FLOAT/INIT/CLOSE,
// A2V, V2A, ALOAD, ASAVE, SORT, DIR and FILTER, on the task's 21 slots.
#include <cstdio>
#include <cstring>

#include "base/alloc.h"
#include "base/datafile.h"
#include "kernel/kernel_commands.h"
#include "kernel/task.h"
#include "vars/array.h"
#include "kernel/command_support.h"
#include "vars/memory_block.h"

namespace kavrel::kernel {

using vars::Array;

namespace {

// Does no range check itself, so n has to come from ArrayNumber, which refuses numbers outside
// 0..20. The result may be null for a slot without an array.
Array* SlotArray(ParFile& par, int32_t n) { return Array::FromHandle(par.task()->arrays[n]); }

// Both arguments are read before the old array is deleted, so a bad number or a missing comma is
// met while the slot is still intact. The old elements are not carried over, and delete on null
// makes the first creation take the same path.
void MakeArray(ParFile& par, int32_t type) {
  int32_t n = ArrayNumber(par);
  par.ExpectComma();
  int32_t size = par.IntArgument();
  delete SlotArray(par, n);
  par.task()->arrays[n] = Array::Create(type, size);
}

// The task's escape character on this thread for the life of the command.
vars::FilterScope TaskFilter(ParFile& par) { return vars::FilterScope(static_cast<char>(par.task()->filterChar)); }

}  // namespace

void CmdArrayMake(ParFile& par) { MakeArray(par, vars::kIntArray); }
void CmdArrayString(ParFile& par) { MakeArray(par, vars::kStringArray); }
void CmdArrayFloat(ParFile& par) { MakeArray(par, vars::kFloatArray); }

void CmdArrayInit(ParFile& par) {
  // An empty slot is passed over silently here, whereas A2V and V2A report it.
  if (Array* a = SlotArray(par, ArrayNumber(par))) a->Clear();
}

void CmdArrayClose(ParFile& par) {
  int32_t n = ArrayNumber(par);
  Array* a = SlotArray(par, n);
  // The slot is emptied before the delete, so it does not hold a handle to a freed array.
  par.task()->arrays[n] = nullptr;
  delete a;
}

// Reads consecutive elements into a list of variables: with index 5 and two variables, the first
// gets element 5 and the second element 6. The kind of variable picks the getter, and variables
// filled before an illegal index keep their new values.
void CmdA2V(ParFile& par) {
  int32_t n = ArrayNumber(par);
  Array* a = SlotArray(par, n);
  if (!a) report_error(kError, "Array %d does not exist", n);
  par.ExpectComma();
  int32_t index = par.IntArgument();
  while (par.AcceptComma()) {
    if (par.StringNext() == 1) {
      char* target = par.StringRef();
      char text[kStringBuffer];
      if (!a->GetString(static_cast<uint32_t>(index), text, sizeof text))
        report_error(kError, "Array %d: Illegal index %d", n, index);
      StoreText(target, text);
    } else {
      // Integer and byte variables share the GetInt path; StoreInt then keeps the low byte for a
      // byte variable, so 300 arrives as 44.
      NumRef r = par.NumericRef();
      if (r.kind == RefKind::kFloat) {
        double v;
        if (!a->GetFloat(static_cast<uint32_t>(index), &v)) report_error(kError, "Array %d: Illegal index %d", n, index);
        StoreFloat(r, v);
      } else {
        int32_t v;
        if (!a->GetInt(static_cast<uint32_t>(index), &v)) report_error(kError, "Array %d: Illegal index %d", n, index);
        StoreInt(r, v);
      }
    }
    ++index;
  }
}

// The mirror of A2V: the type of the value, not of the array, picks the setter. Elements written
// before an illegal index stay written.
void CmdV2A(ParFile& par) {
  int32_t n = ArrayNumber(par);
  Array* a = SlotArray(par, n);
  if (!a) report_error(kError, "Array %d does not exist", n);
  par.ExpectComma();
  int32_t index = par.IntArgument();
  while (par.AcceptComma()) {
    int32_t ok;
    if (par.StringNext() == 1) {
      char text[kStringBuffer];
      par.StringArgument(text);
      ok = a->SetString(static_cast<uint32_t>(index), text);
    } else {
      Value v = par.NumericArgument();
      ok = v.isFloat ? a->SetFloat(static_cast<uint32_t>(index), v.f) : a->SetInt(static_cast<uint32_t>(index), v.i);
    }
    if (!ok) report_error(kError, "Array %d: Illegal index %d", n, index);
    ++index;
  }
}

void CmdALoad(ParFile& par) {
  uint32_t block = 0;
  char name[kStringBuffer] = {};
  if (par.AcceptStar()) block = par.MemoryHandle();
  else par.StringArgument(name);
  par.ExpectComma();
  int32_t n = ArrayNumber(par);
  // These stand when the script leaves the arguments out. They are positional, so first can be
  // given only after start and count.
  int32_t start = 0, count = -1, first = 0;
  if (par.AcceptComma()) {
    start = par.IntArgument();
    if (par.AcceptComma()) {
      count = par.IntArgument();
      if (par.AcceptComma()) first = par.IntArgument();
    }
  }
  int32_t read = 0;
  // Without an array nothing is loaded and the stored result is 0, with no error.
  if (Array* a = SlotArray(par, n)) {
    auto filter = TaskFilter(par);
    if (block) {
      // Still live: reading the arguments above runs no other command.
      auto* b = static_cast<vars::MemoryBlock*>(base::FromScriptAddress(block));
      read = vars::LoadArrayText(*a, b->content, static_cast<size_t>(b->length), start, count, first, 0);
    } else {
      read = vars::LoadArray(*a, name, start, count, first, base::kLoadReportWarning);
    }
  }
  StoreResultIfAsked(par, read);
}

void CmdASave(ParFile& par) {
  char name[kStringBuffer];
  par.StringArgument(name);
  par.ExpectComma();
  int32_t n = ArrayNumber(par);
  int32_t start = 0, count = -1;
  if (par.AcceptComma()) {
    start = par.IntArgument();
    if (par.AcceptComma()) count = par.IntArgument();
  }
  Array* a = SlotArray(par, n);
  if (!a) return;
  int32_t saved;
  {
    // The inner block ends the filter's life before the index check below can report an error.
    auto filter = TaskFilter(par);
    saved = vars::SaveArray(*a, name, start, count, vars::kSaveReportWarning);
  }
  // A file was written, but from a start the array does not have: the
  // script asked for elements that are not there.  (Saving from the end
  // itself, an empty tail, is allowed; a failed save was reported already.)
  if (saved && (start < 0 || start > a->Size())) report_error(kError, "Array %d: Illegal index %d", n, start);
}

void CmdSort(ParFile& par) {
  int32_t n = ArrayNumber(par);
  // With the array number alone, the range runs from element 0 with the largest int32_t as its
  // count.
  int32_t direction = 1, start = 0, count = 2147483647;
  if (par.AcceptComma()) {
    direction = par.IntArgument();
    if (par.AcceptComma()) {
      start = par.IntArgument();
      if (par.AcceptComma()) count = par.IntArgument();
    }
  }
  if (Array* a = SlotArray(par, n)) a->Sort(start, count, direction);
}

void CmdDir(ParFile& par) {
  int32_t n = ArrayNumber(par);
  par.ExpectComma();
  char pattern[kStringBuffer];
  par.StringArgument(pattern);
  int32_t found = 0;
  if (Array* a = SlotArray(par, n)) found = vars::DirArray(*a, pattern, 0);
  StoreResultIfAsked(par, found);
}

// With an arrow straight after the command it only queries; otherwise it sets the character and
// can hand back the previous one.
void CmdFilter(ParFile& par) {
  int32_t previous = par.task()->filterChar;
  if (par.AcceptArrow()) {
    StoreInt(par.IntOrCharRef(), previous);
    return;
  }
  int32_t c;
  if (par.StringNext() == 1) {
    char text[kStringBuffer];
    par.StringArgument(text);
    // The unsigned cast keeps characters above 127 in 0..255, the same range the mask gives a
    // number: 321 becomes 65.
    c = static_cast<unsigned char>(text[0]);
  } else {
    c = par.IntArgument() & 0xFF;
  }
  par.task()->filterChar = c;
  StoreResultIfAsked(par, previous);
}

}  // namespace kavrel::kernel
