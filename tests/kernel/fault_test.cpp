// A processor fault inside a statement: reported as "General protection
// fault" against the running file's line, then not swallowed: the process
// ends with the fault.  Each case runs in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kavrel.h"
#include "kernel/interpreter.h"
#include "platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAVREL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_TEST_ASAN 1
#endif
#endif

namespace {

struct ChildResult {
  int status;
  std::string out, err;
};

std::string Drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

// Runs body in a child process and collects its exit status and output.
template <typename Body>
ChildResult RunInChild(Body body) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {-1, "", ""};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    body();
    std::fflush(nullptr);
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  // Both pipes are small enough for the child's reports; read them in turn.
  ChildResult r{};
  r.out = Drain(out[0]);
  r.err = Drain(err[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

void Trap() { __builtin_trap(); }
// An address the optimiser cannot see through, in the unmapped first page.
volatile uintptr_t badAddress = 16;
void BadStore() { *reinterpret_cast<volatile int*>(badAddress) = 1; }

struct FaultCase {
  const char* name;
  void (*fault)();
  int signal;
  bool printErrors;
  bool diagnostics;
  int limit;             // the statement that faults
  const char* expected;  // the report
};

TEST(ProcessorFault, IsReportedAndEndsTheProcess) {
  {
    std::ofstream("gpf_main.par", std::ios::binary)
        << "CPRINT \"a\"\r\nEXEC \"gpf_inner.par\"\r\nCPRINT \"after\"\r\n";
    std::ofstream("gpf_inner.par", std::ios::binary) << "CPRINT \"b\"\r\n  SET x, 1\r\nCPRINT \"c\"\r\n";
  }
  const FaultCase cases[] = {
      {"trap, printed", Trap, SIGILL, true, false, 2,
       "Fatal error: General protection fault in file gpf_main.par,line 2\n"},
      {"bad store, printed", BadStore, SIGSEGV, true, false, 2,
       "Fatal error: General protection fault in file gpf_main.par,line 2\n"},
      {"trap in the nested file, details", Trap, SIGILL, true, true, 4,
       "Fatal error: General protection fault in file GPF_INNER.PAR,line 2\nCurrent line=SET x, 1\n"},
      {"trap, box", Trap, SIGILL, false, false, 2,
       "Kavrel-Application: Fatal error: General protection fault in file gpf_main.par,line 2\n"},
  };
  for (const FaultCase& c : cases) {
    ChildResult r = RunInChild([&] {
      if (c.diagnostics) setenv("KAVREL_DIAGNOSTICS", "1", 1);
      kavrel::platform::SetMessageBoxEcho(false);
      kavrel::kernel::SetStatementLimit(static_cast<uint64_t>(c.limit), c.fault);
      KavrelExecute("gpf_main.par", c.printErrors ? 1 : 0);
    });
    const std::string& report = c.printErrors ? r.out : r.err;
    EXPECT_NE(report.find(c.expected), std::string::npos) << c.name << "\nout: " << r.out << "\nerr: " << r.err;
    EXPECT_EQ(report.find("General protection fault"), report.rfind("General protection fault")) << c.name;
    EXPECT_EQ(r.out.find("after"), std::string::npos) << c.name;
#ifdef KAVREL_TEST_ASAN
    if (c.signal == SIGSEGV) {
      // The sanitizer's own handler was there first and takes the fault on.
      EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) != 0) << c.name;
      continue;
    }
#endif
    EXPECT_TRUE(WIFSIGNALED(r.status)) << c.name << " status " << r.status;
    if (WIFSIGNALED(r.status)) {
      EXPECT_EQ(WTERMSIG(r.status), c.signal) << c.name;
    }
  }
  std::remove("gpf_main.par");
  std::remove("gpf_inner.par");
}

// Outside a statement loop a fault is left entirely to what was there before.
TEST(ProcessorFault, OutsideAStatementNothingIsReported) {
  ChildResult r = RunInChild([] {
    KavrelExecute("no_such_file_for_faults.par", 1);  // installs the handlers
    Trap();
  });
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGILL) << r.status;
  EXPECT_EQ(r.out.find("General protection fault"), std::string::npos);
  EXPECT_EQ(r.err.find("General protection fault"), std::string::npos);
}

}  // namespace
