// Starting programs on POSIX: Windows command lines mapped onto local
// commands (the program map of the settings folder, then the built-in one)
// and started with posix_spawn and an argument vector, never a shell.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace kavrel::platform {

namespace {

// Words separated by blanks; double quotes group and are dropped.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string LastPart(const std::string& name) {
  size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The local command line for a program, empty when it has none.
std::string MappedCommand(const std::string& program) {
  std::string key = Upper(LastPart(program));
  std::string mapped = ProfileString("programs", key.c_str(), "", ProfileFilePath("programs.ini"));
  if (!mapped.empty()) return mapped;
  static const char* const kDocumentOpeners[] = {"NOTEPAD.EXE", "WRITE.EXE", "WORDPAD.EXE", "EXPLORER.EXE",
                                                 "WINHELP.EXE"};
  for (const char* opener : kDocumentOpeners)
    if (key == opener) return "xdg-open %*";
  return {};
}

const char* Message(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "The system cannot find the file specified.";
    case EACCES:
    case EPERM: return "Access is denied.";
    case ENOEXEC: return "The specified executable is not a valid application for this OS platform.";
    case ENOMEM:
    case EAGAIN: return "Not enough memory resources are available to process this command.";
    case E2BIG: return "The environment is incorrect.";
    default: return std::strerror(error);
  }
}

}  // namespace

std::vector<std::string> ProgramCommand(const std::string& commandLine) {
  std::vector<std::string> words = SplitWords(commandLine);
  if (words.empty()) return {};
  std::vector<std::string> parameters;
  for (size_t i = 1; i < words.size(); ++i) {
    std::string resolved = ResolvePath(words[i].c_str());
    parameters.push_back(EntryExists(resolved) ? resolved : words[i]);
  }
  std::string mapped = MappedCommand(words[0]);
  std::vector<std::string> argv;
  if (mapped.empty()) {
    argv.push_back(ResolvePath(words[0].c_str()));
    argv.insert(argv.end(), parameters.begin(), parameters.end());
    return argv;
  }
  bool placed = false;
  for (const std::string& w : SplitWords(mapped)) {
    if (w == "%*") {
      argv.insert(argv.end(), parameters.begin(), parameters.end());
      placed = true;
    } else {
      argv.push_back(w);
    }
  }
  if (!placed) argv.insert(argv.end(), parameters.begin(), parameters.end());
  if (argv.empty()) argv.push_back(ResolvePath(words[0].c_str()));
  return argv;
}

bool StartProgram(const std::vector<std::string>& argv, std::string& message) {
  if (argv.empty() || argv[0].empty()) {
    message = Message(ENOENT);
    return false;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int error = argv[0].find('/') == std::string::npos
                  ? posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ)
                  : posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (error != 0) {
    message = Message(error);
    return false;
  }
  // The program is not waited for; a thread of its own collects its end so
  // that it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace kavrel::platform
