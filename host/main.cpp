// kavrel: the runner.  `kavrel exec FILE [ARGS...]` runs one PAR file as the
// batch entry point does, with errors printed to standard output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kavrel.h"

static int Usage() {
  std::fprintf(stderr,
               "usage: kavrel exec FILE [ARGS...]\n"
               "  runs one PAR file without windows; CPRINT and script errors go to standard output.\n"
               "  exit status: 0 when the file ran to its end, 3 when the task was ended.\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "exec") != 0) return Usage();
  // The script sees [program path, FILE, ARGS...].
  std::vector<const char*> args;
  args.push_back(argv[0]);
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  KavrelSetArguments(static_cast<int32_t>(args.size()), args.data());

  // The batch entry point skips a file it cannot read without a word; a
  // user who typed the name wants to know.
  std::string name = argv[2];
  if (name.find('.') == std::string::npos) name += ".par";
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "kavrel: cannot read %s\n", name.c_str());
    return 2;
  }
  return KavrelExecute(argv[2], 1) ? 0 : 3;
}
