// kavrel: the runner.  `kavrel exec FILE [ARGS...]` runs one PAR file as the
// batch entry point does, with errors printed to standard output; `kavrel
// run APP [options]` runs an application with its windows and message loop,
// in native windows when a display is available and headless otherwise.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kavrel.h"

namespace fs = std::filesystem;

static int Usage() {
  std::fprintf(stderr,
               "usage: kavrel exec FILE [ARGS...]\n"
               "  runs one PAR file without windows; CPRINT and script errors go to standard output.\n"
               "  exit status: 0 when the file ran to its end, 3 when the task was ended.\n"
               "usage: kavrel run APP [--backend sdl|headless] [--headless] [--scale N] [--events FILE]\n"
               "                      [--until MS] [--screenshot FILE.png] [--log FILE] [--trace] [--screen WxH]\n"
               "                      [--audio-out FILE.wav]\n"
               "  runs an application: APP is its profile (APP.INI) or the folder that holds it.\n"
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
               "  --trace            diagnostics on and trace level 1 (the message trace lines) after start-up\n"
               "  exit status: the message loop's result (3 when the task was ended), 2 for usage errors,\n"
               "               4 when the connection to the display was lost.\n");
  return 2;
}

static int Exec(int argc, char** argv) {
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

// The profile of an application: APP itself, or the one .ini file in the
// folder APP.
static bool FindProfile(const std::string& app, fs::path& profile) {
  std::error_code ec;
  fs::path p = fs::absolute(app, ec);
  if (fs::is_directory(p, ec)) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(p, ec))
      if (e.is_regular_file() && strcasecmp(e.path().extension().c_str(), ".ini") == 0) found.push_back(e.path());
    if (found.size() != 1) {
      std::fprintf(stderr, "kavrel: %s holds %s profile (.ini) file\n", app.c_str(), found.empty() ? "no" : "more than one");
      return false;
    }
    profile = found[0];
    return true;
  }
  if (!fs::is_regular_file(p, ec)) {
    std::fprintf(stderr, "kavrel: cannot read %s\n", app.c_str());
    return false;
  }
  profile = p;
  return true;
}

static int Run(int argc, char** argv) {
  std::string app, events, screenshot, log, audio;
  // Timers 1 and 2 always run, so a run ends by time: a virtual minute
  // unless told otherwise.
  int64_t until = 60000;
  bool untilGiven = false;
  int width = 640, height = 480, scale = 0;
  bool trace = false;
  std::string backend;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") backend = "headless";
    else if (a == "--trace") trace = true;
    else if (a == "--backend") {
      if (!value(backend) || (backend != "sdl" && backend != "headless")) return Usage();
    } else if (a == "--scale") {
      char* end = nullptr;
      if (!value(v)) return Usage();
      long n = std::strtol(v.c_str(), &end, 10);
      if (*end || n < 1 || n > 16) return Usage();
      scale = static_cast<int>(n);
    }
    else if (a == "--events") { if (!value(events)) return Usage(); }
    else if (a == "--screenshot") { if (!value(screenshot)) return Usage(); }
    else if (a == "--log") { if (!value(log)) return Usage(); }
    else if (a == "--audio-out") { if (!value(audio)) return Usage(); }
    else if (a == "--until") {
      char* end = nullptr;
      if (!value(v)) return Usage();
      errno = 0;
      until = std::strtoll(v.c_str(), &end, 10);
      if (errno || *end || until < 0) return Usage();
      untilGiven = true;
    } else if (a == "--screen") {
      if (!value(v) || std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1)
        return Usage();
    } else if (!a.empty() && a[0] == '-') return Usage();
    else if (app.empty()) app = a;
    else return Usage();
  }
  if (app.empty()) return Usage();
  fs::path profile;
  if (!FindProfile(app, profile)) return 2;
  // Output files are named from where the user stands, before the run
  // changes into the application's folder.
  auto outside = [](std::string& path) {
    if (!path.empty()) path = fs::absolute(path).string();
  };
  outside(events);
  outside(screenshot);
  outside(log);
  outside(audio);
  std::error_code ec;
  fs::current_path(profile.parent_path(), ec);
  if (ec) {
    std::fprintf(stderr, "kavrel: cannot enter %s\n", profile.parent_path().c_str());
    return 2;
  }
  if (trace) setenv("KAVREL_DIAGNOSTICS", "1", 1);
  // APP.INI belongs to APP.EXE beside it.
  fs::path module = profile;
  module.replace_extension(".EXE");
  const char* args[] = {module.c_str()};
  KavrelSetArguments(1, args);
  KavrelSetHostModule(module.c_str());

  // A real display first unless headless is asked for; without one the run
  // is headless and says so.  On a display the run lasts until the window
  // closes unless a time is given.
  bool started = false;
  if (backend != "headless") {
    started = KavrelDisplayStart("sdl", width, height, untilGiven ? until : -1, scale) != 0;
    if (!started && backend == "sdl") {
      std::fprintf(stderr, "kavrel: the sdl backend cannot start: no display is available\n");
      return 2;
    }
    if (!started) std::fprintf(stderr, "kavrel: no display available, running headless\n");
  }
  if (!started && !KavrelDisplayStart("headless", width, height, until, 0)) return 2;
  // The record goes to its file as the run happens; without --log nothing
  // is recorded.
  const bool headless = std::string(KavrelDisplayName()) == "headless";
  if (!log.empty() && !headless) std::fprintf(stderr, "kavrel: --log records headless runs only\n");
  if (!log.empty() && headless && !KavrelHeadlessStartLog(log.c_str())) {
    std::fprintf(stderr, "kavrel: cannot write %s\n", log.c_str());
    KavrelHeadlessStop();
    return 2;
  }
  if (!events.empty()) {
    char error[512];
    if (!KavrelHeadlessLoadInput(events.c_str(), error, sizeof error)) {
      std::fprintf(stderr, "kavrel: %s\n", error);
      KavrelHeadlessStop();
      return 2;
    }
  }
  KavrelRegisterWindowClass("KavrelWindow", 0x000000);
  KavrelWindowClassEntry classes[10];
  for (auto& c : classes) c = {"KavrelWindow", 0x00CF0000u /* overlapped window */, 0, 1};
  KavrelTask* task = nullptr;
  KavrelInitTask(nullptr, classes, &task);
  int result = 3;
  if (task) {
    if (trace) {
      int32_t previous = KavrelSetTraceLevel(task, 1);
      if (previous > 1) KavrelSetTraceLevel(task, previous);
    }
    result = KavrelMessageLoop(task, 5 /* show */);
    // The picture as the application left it, before its windows go.
    if (!screenshot.empty() && !KavrelHeadlessWriteScreenshot(screenshot.c_str()))
      std::fprintf(stderr, "kavrel: cannot write %s\n", screenshot.c_str());
    KavrelDeleteTaskEx(task, 0);
  } else if (!screenshot.empty()) {
    KavrelHeadlessWriteScreenshot(screenshot.c_str());
  }
  if (!log.empty() && headless && !KavrelHeadlessWriteLog(log.c_str())) std::fprintf(stderr, "kavrel: cannot write %s\n", log.c_str());
  if (!audio.empty() && !KavrelHeadlessWriteAudio(audio.c_str()))
    std::fprintf(stderr, "kavrel: cannot write %s\n", audio.c_str());
  KavrelHeadlessStop();
  return result;
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "exec") == 0) return Exec(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
  return Usage();
}
