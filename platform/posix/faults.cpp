// Processor faults on POSIX: a signal handler for SIGSEGV, SIGBUS, SIGFPE and
// SIGILL that either ends a guarded read (RunGuarded) or lets the thread's
// innermost fault watch report the fault and then hands the signal on
// unchanged.
//
// Why not recover in general: the only way out of a synchronous fault
// handler into the interrupted code is siglongjmp, which skips the
// destructors of every C++ frame in between and leaves locks and heap state
// as the fault found them.  So outside a guard the fault is reported and
// then takes its ordinary course:
//   - the handler that was installed before ours (a sanitizer's, a host's)
//     is called as if ours had never been there;
//   - otherwise the default action is put back and the handler returns; the
//     faulting instruction runs again and the process ends with the signal.
// A guard is the one exception: its body is plain code that owns nothing
// (the decoding of a sprite given by a bare pointer), so jumping back to
// the guard's start is safe there.
// The handler runs on an alternate signal stack, so that a fault from a
// stack overflow is reported too.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/platform.h"

namespace kavrel::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction previousActions[kSignalCount];
std::once_flag installOnce;

// Initial-exec TLS: reading it in the handler needs no allocation or lock.
__attribute__((tls_model("initial-exec"))) thread_local FaultWatch* innermost = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool reporting = false;

// The innermost guarded read of the thread.  Its jump buffer does not hold
// the signal mask (saving it would cost a system call on every guarded
// call); the handler puts back the interrupted code's mask before jumping.
struct Guard {
  sigjmp_buf jump;
  Guard* outer;
};
__attribute__((tls_model("initial-exec"))) thread_local Guard* innermostGuard = nullptr;

// The alternate stack of a thread that had none; removed when it ends.
constexpr size_t kAltStackSize = 64 * 1024;
struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (!memory) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(memory, kAltStackSize);
  }
};
thread_local AltStack altStack;
thread_local bool altStackChecked = false;

void EnsureAltStack() {
  if (altStackChecked) return;
  altStackChecked = true;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // one is there
  void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;  // faults are still reported when the stack is usable
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, kAltStackSize);
    return;
  }
  altStack.memory = memory;
}

int IndexOf(int sig) {
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == sig) return i;
  return -1;
}

// Hands the signal to what would have received it without us.
void Forward(int sig, siginfo_t* info, void* context) {
  int i = IndexOf(sig);
  const struct sigaction& prev = previousActions[i];
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) {
      prev.sa_sigaction(sig, info, context);
      return;
    }
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
    return;
  }
  // Default action (ignoring a processor fault would run it forever).
  struct sigaction def{};
  def.sa_handler = SIG_DFL;
  sigemptyset(&def.sa_mask);
  sigaction(sig, &def, nullptr);
  // A fault repeats when the instruction runs again; a signal that was sent
  // does not, so it is sent again (it stays blocked until we return).
  if (info->si_code <= 0) raise(sig);
}

void OnFault(int sig, siginfo_t* info, void* context) {
  int savedErrno = errno;
  // An access fault the processor raised inside a guard ends the guard's
  // body.  Faults sent by kill (si_code <= 0) are not the body's doing.
  Guard* guard = innermostGuard;
  if (guard && (sig == SIGSEGV || sig == SIGBUS) && info->si_code > 0) {
    innermostGuard = guard->outer;
    pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
    errno = savedErrno;
    siglongjmp(guard->jump, 1);
  }
  FaultWatch* watch = innermost;
  if (watch && !reporting && info->si_code > 0) {
    reporting = true;
    watch->report(watch->context);
  }
  Forward(sig, info, context);
  errno = savedErrno;
}

void Install() {
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action{};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kSignals[i], &action, &previousActions[i]);
  }
}

}  // namespace

void WatchFaults(FaultWatch& watch) {
  std::call_once(installOnce, Install);
  EnsureAltStack();
  watch.outer = innermost;
  innermost = &watch;
}

void UnwatchFaults(FaultWatch& watch) {
  if (innermost == &watch) innermost = watch.outer;
}

bool RunGuarded(void (*body)(void* context), void* context) {
  std::call_once(installOnce, Install);
  EnsureAltStack();
  Guard guard;
  guard.outer = innermostGuard;
  // The handler has taken the guard off before it jumps back here.
  if (sigsetjmp(guard.jump, 0) != 0) return false;
  innermostGuard = &guard;
  try {
    body(context);
  } catch (...) {
    innermostGuard = guard.outer;
    throw;
  }
  innermostGuard = guard.outer;
  return true;
}

}  // namespace kavrel::platform
