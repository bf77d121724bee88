// kavrel: the runner.  `kavrel exec FILE [ARGS...]` runs one PAR file as the
// batch entry point does, with errors printed to standard output; `kavrel
// run APP [options]` runs an application with its windows and message loop,
// in native windows when a display is available and headless otherwise.
// The command line follows the tools' convention (tools/common/command_line.h).
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kavrel.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_files.h"

namespace fs = std::filesystem;

// The program path, as scripts see it in ARG 0.
static const char* program = "kavrel";

const char kUsage[] =
    "usage: kavrel exec FILE [ARGS...]\n"
    "       kavrel run APP [OPTIONS]\n"
    "       kavrel --help | --version\n"
    "\n"
    "exec  runs one PAR file without windows (FILE - reads it from standard input);\n"
    "      CPRINT and script errors go to standard output.  Exit status: 0 when the\n"
    "      file ran to its end, 3 when the task was ended.\n"
    "run   runs an application: APP is its profile (APP.INI) or the folder that holds\n"
    "      it.  Exit status: the message loop's result (3 when the task was ended), 1\n"
    "      when an output could not be written, 4 when the connection to the display\n"
    "      was lost.\n"
    "\n"
    "options of run (--opt=value or --opt value; FILE - is standard input or output):\n"
    "  --backend NAME     sdl (windows on the desktop) or headless; by default sdl when a\n"
    "                     display is available, headless otherwise; --headless is --backend headless\n"
    "  --scale N          sdl: integer pixel scale (default: the largest that fits the display)\n"
    "  --events FILE      scripted input (headless input-stream format), at its times on the\n"
    "                     backend's clock\n"
    "  --until MS         ends the run at this time: virtual headless (default 60000), real\n"
    "                     milliseconds on sdl (default: when the window closes)\n"
    "  --screenshot FILE  writes the screen at the end as PNG (sdl: read back from the windows)\n"
    "  --log FILE         writes the record of the run (headless)\n"
    "  --audio-out FILE   writes all the run's sound, silence included, as a 44100 Hz 16-bit stereo wave\n"
    "  --screen WxH       the size of the screen (default 640x480)\n"
    "  --trace            diagnostics on and trace level 1 (the message trace lines) after start-up\n"
    "\n"
    "Usage errors exit with status 2.\n";

using kavrel::tools::Fail;
using kavrel::tools::kExitUsage;

// The reason of the last failed system call, for messages.
static std::string Reason() { return errno ? std::strerror(errno) : "unknown error"; }

// A file read from standard input ("-") is copied into a temporary folder
// first: the library reads files by name.
struct StdinCopy {
  fs::path dir;
  ~StdinCopy() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  std::string Take(const std::string& name) {
    char pattern[] = "/tmp/kavrel-stdin-XXXXXX";
    if (!mkdtemp(pattern)) Fail("cannot make a temporary folder for standard input: " + Reason());
    dir = pattern;
    fs::path file = dir / name;
    kavrel::tools::WriteOutput(file.string(), kavrel::tools::ReadInput("-"), ".part");
    return file.string();
  }
};

static int Exec(const std::vector<std::string>& args) {
  // Options end at FILE: what follows belongs to the script.
  size_t first = 0;
  if (first < args.size() && args[first].size() > 1 && args[first][0] == '-') {
    if (args[first] != "--") kavrel::tools::ParseOptions({args[first]}, {});
    ++first;
  }
  if (first >= args.size()) Fail("exec wants a FILE", kExitUsage);
  std::string name = args[first];
  StdinCopy input;
  if (name == "-") name = input.Take("stdin.par");
  // The script sees [program path, FILE, ARGS...].
  std::vector<const char*> scriptArgs;
  scriptArgs.push_back(program);
  scriptArgs.push_back(name.c_str());
  for (size_t i = first + 1; i < args.size(); ++i) scriptArgs.push_back(args[i].c_str());
  KavrelSetArguments(static_cast<int32_t>(scriptArgs.size()), scriptArgs.data());

  // The batch entry point skips a file it cannot read without a word; a
  // user who typed the name wants to know.
  std::string path = name;
  if (path.find('.') == std::string::npos) path += ".par";
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    Fail("cannot read '" + path + "': " + Reason());
  }
  return KavrelExecute(name.c_str(), 1) ? 0 : 3;
}

// The profile of an application: APP itself, or the one .ini file in the
// folder APP.
static bool FindProfile(const std::string& app, fs::path& profile) {
  std::error_code ec;
  fs::path p = fs::absolute(app, ec);
  if (fs::is_directory(p, ec)) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(p, ec))
      if (e.is_regular_file() && strcasecmp(e.path().extension().c_str(), ".ini") == 0) found.push_back(e.path());
    if (found.size() != 1)
      Fail("'" + app + "' holds " + (found.empty() ? "no" : "more than one") + " profile (.ini) file");
    profile = found[0];
    return true;
  }
  if (!fs::is_regular_file(p, ec)) {
    if (FILE* f = std::fopen(p.c_str(), "rb")) std::fclose(f), errno = 0;
    Fail("cannot read '" + app + "': " + (errno ? Reason() : "not a file"));
  }
  profile = p;
  return true;
}

// An output the user asked for: "-" is written to a temporary file and then
// copied to standard output, since the library writes files by name.
struct Output {
  std::string path;  // what the library writes; empty when not asked for
  bool toStdout = false;
  fs::path temp;

  void Name(const std::optional<std::string>& given, const char* tempName) {
    if (!given) return;
    if (*given == "-") {
      toStdout = true;
      temp = fs::temp_directory_path() / (std::string("kavrel-") + std::to_string(getpid()) + "-" + tempName);
      path = temp.string();
    } else {
      // Named from where the user stands, before the run changes into the
      // application's folder.
      path = fs::absolute(*given).string();
    }
  }
  // After the library wrote the file: true when it is where it belongs.
  bool Deliver() {
    if (!toStdout) return true;
    bool ok = true;
    try {
      kavrel::tools::WriteOutput("-", kavrel::tools::ReadInput(path), "");
    } catch (const kavrel::tools::Failure& f) {
      std::fprintf(stderr, "kavrel: %s\n", f.message.c_str());
      ok = false;
    }
    std::error_code ec;
    fs::remove(temp, ec);
    return ok;
  }
  std::string Shown() const { return toStdout ? "standard output" : "'" + path + "'"; }
};

static int Run(const std::vector<std::string>& args) {
  using kavrel::tools::OptionSpec;
  const kavrel::tools::ParsedOptions parsed = kavrel::tools::ParseOptions(
      args, {{"backend", 0, true}, {"headless"}, {"scale", 0, true}, {"events", 0, true}, {"until", 0, true},
             {"screenshot", 0, true}, {"log", 0, true}, {"audio-out", 0, true}, {"trace"}, {"screen", 0, true}});
  if (parsed.operands.size() != 1) Fail(parsed.operands.empty() ? "run wants an APP" : "run takes one APP", kExitUsage);
  const std::string app = parsed.operands[0];
  std::string backend = parsed.ValueOr("backend", "");
  if (parsed.Has("headless")) backend = "headless";
  if (parsed.Has("backend") && backend != "sdl" && backend != "headless")
    Fail("--backend is sdl or headless, not '" + backend + "'", kExitUsage);
  const bool trace = parsed.Has("trace");
  int scale = 0;  // the largest that fits
  if (auto given = parsed.Value("scale")) scale = static_cast<int>(kavrel::tools::ParseNumber("--scale", *given, 1, 16));
  // Timers 1 and 2 always run, so a run ends by time: a virtual minute
  // unless told otherwise.
  const bool untilGiven = parsed.Has("until");
  const int64_t until = kavrel::tools::ParseNumber("--until", parsed.ValueOr("until", "60000"), 0, INT32_MAX);
  int width = 640, height = 480;
  if (auto screen = parsed.Value("screen")) {
    char extra = 0;
    if (std::sscanf(screen->c_str(), "%dx%d%c", &width, &height, &extra) != 2 || width < 1 || height < 1 ||
        width > 16384 || height > 16384)
      Fail("--screen wants WIDTHxHEIGHT, not '" + *screen + "'", kExitUsage);
  }
  std::string events;
  if (auto given = parsed.Value("events")) events = *given == "-" ? "/dev/stdin" : fs::absolute(*given).string();
  Output screenshot, log, audio;
  screenshot.Name(parsed.Value("screenshot"), "screenshot.png");
  audio.Name(parsed.Value("audio-out"), "audio.wav");
  // The record is streamed to its file as the run happens.
  if (auto given = parsed.Value("log")) {
    log.path = *given == "-" ? "/dev/stdout" : fs::absolute(*given).string();
  }

  fs::path profile;
  if (!FindProfile(app, profile)) return kavrel::tools::kExitBadInput;
  std::error_code ec;
  fs::current_path(profile.parent_path(), ec);
  if (ec) Fail("cannot enter '" + profile.parent_path().string() + "': " + ec.message());
  if (trace) setenv("KAVREL_DIAGNOSTICS", "1", 1);
  // APP.INI belongs to APP.EXE beside it.
  fs::path module = profile;
  module.replace_extension(".EXE");
  const char* moduleArgs[] = {module.c_str()};
  KavrelSetArguments(1, moduleArgs);
  KavrelSetHostModule(module.c_str());

  // A real display first unless headless is asked for; without one the run
  // is headless and says so.  On a display the run lasts until the window
  // closes unless a time is given.
  bool started = false;
  if (backend != "headless") {
    started = KavrelDisplayStart("sdl", width, height, untilGiven ? until : -1, scale) != 0;
    if (!started && backend == "sdl") Fail("the sdl backend cannot start: no display is available");
    if (!started) std::fprintf(stderr, "kavrel: no display available, running headless\n");
  }
  if (!started && !KavrelDisplayStart("headless", width, height, until, 0)) Fail("the headless backend cannot start");
  // The record goes to its file as the run happens; without --log nothing
  // is recorded.
  const bool headless = std::string(KavrelDisplayName()) == "headless";
  if (!log.path.empty() && !headless) std::fprintf(stderr, "kavrel: --log records headless runs only\n");
  if (!log.path.empty() && headless && !KavrelHeadlessStartLog(log.path.c_str())) {
    std::string reason = Reason();
    KavrelHeadlessStop();
    Fail("cannot write " + log.Shown() + ": " + reason);
  }
  if (!events.empty()) {
    char error[512];
    if (!KavrelHeadlessLoadInput(events.c_str(), error, sizeof error)) {
      KavrelHeadlessStop();
      Fail(error);
    }
  }
  KavrelRegisterWindowClass("KavrelWindow", 0x000000);
  KavrelWindowClassEntry classes[10];
  for (auto& c : classes) c = {"KavrelWindow", 0x00CF0000u /* overlapped window */, 0, 1};
  KavrelTask* task = nullptr;
  KavrelInitTask(nullptr, classes, &task);
  int result = 3;
  // A requested output that cannot be written fails the run; the library
  // writes beside and renames, so no partial file is left.
  bool outputsWritten = true;
  auto written = [&](Output& out, bool ok) {
    if (!ok) {
      std::fprintf(stderr, "kavrel: cannot write %s: %s\n", out.Shown().c_str(), Reason().c_str());
      outputsWritten = false;
    } else if (!out.Deliver()) {
      outputsWritten = false;
    }
  };
  if (task) {
    if (trace) {
      int32_t previous = KavrelSetTraceLevel(task, 1);
      if (previous > 1) KavrelSetTraceLevel(task, previous);
    }
    result = KavrelMessageLoop(task, 5 /* show */);
    // The picture as the application left it, before its windows go.
    errno = 0;
    if (!screenshot.path.empty()) written(screenshot, KavrelHeadlessWriteScreenshot(screenshot.path.c_str()) != 0);
    KavrelDeleteTaskEx(task, 0);
  } else if (!screenshot.path.empty()) {
    errno = 0;
    written(screenshot, KavrelHeadlessWriteScreenshot(screenshot.path.c_str()) != 0);
  }
  errno = 0;
  if (!log.path.empty() && headless && !KavrelHeadlessWriteLog(log.path.c_str())) written(log, false);
  errno = 0;
  if (!audio.path.empty()) written(audio, KavrelHeadlessWriteAudio(audio.path.c_str()) != 0);
  KavrelHeadlessStop();
  if (!outputsWritten && result == 0) result = kavrel::tools::kExitBadInput;
  return result;
}

int main(int argc, char** argv) {
  program = argv[0];
  return kavrel::tools::RunProgram("kavrel", kUsage, argc, argv, [](const std::vector<std::string>& args) {
    if (args.empty()) Fail("no command given", kExitUsage);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "exec") return Exec(rest);
    if (args[0] == "run") return Run(rest);
    if (args[0] == "--version") {
      std::printf("kavrel %s (library %d.%d.%d)\n", kavrel::tools::VersionText().c_str(), KavrelVersion() >> 16,
                  (KavrelVersion() >> 8) & 0xFF, KavrelVersion() & 0xFF);
      return 0;
    }
    kavrel::tools::ParseOptions({args[0]}, {});  // --help, or an unknown option
    Fail("unknown command '" + args[0] + "'", kExitUsage);
  });
}
