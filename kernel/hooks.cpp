// The storage of the kernel's upward hooks.
#include "kernel/hooks.h"

namespace kavrel::kernel {

namespace {

// Constant-initialised (all null), so installing the hooks from another
// file's initialiser cannot be undone by this one's.
constinit WindowHooks windowHooks{};

}  // namespace

const WindowHooks& GetWindowHooks() { return windowHooks; }

void SetWindowHooks(const WindowHooks& hooks) { windowHooks = hooks; }

}  // namespace kavrel::kernel
