// What the page, text and frame commands read the same way (see
// page_arguments.h).
#include "present/page_arguments.h"

#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "present/window.h"

namespace kavrel::present {

// The value comes back unchecked: it may be 0 or name a window that does not exist.
int32_t PageValue(kernel::Task* task) { return kernel::GetTaskInt(task, "PAGE"); }

// Number 0 goes to GetWindow as it is, and the message then shows PAGE's value instead.
Window& PageWindow(kernel::ParFile& par, const char* command, int32_t n) {
  Window* w = GetWindow(par.task(), n);
  if (!w || !w->page)
    kernel::report_error(kernel::kError, "%s: Illegal page number %d", command, n == 0 ? PageValue(par.task()) : n);
  return *w;
}

// A PAGE of 0 is refused here, since 0 itself means the current page.
Window& CurrentWindow(kernel::Task* task) {
  const int32_t n = PageValue(task);
  Window* w = n == 0 ? nullptr : GetWindow(task, n);
  if (!w || !w->page) kernel::report_error(kernel::kError, "Illegal active page %i", n);
  return *w;
}

// Callers test fromBlock first.
void ReadPicture(kernel::ParFile& par, PictureArgument& out) {
  if (par.StringNext() == 2) {
    par.AcceptStar();
    out.fromBlock = true;
    out.handle = par.MemoryHandle();
  } else {
    par.StringArgument(out.name);
  }
}

}  // namespace kavrel::present
