// Desktop choosers on POSIX: the file dialogs and the folder chooser of a
// desktop backend shown by zenity or kdialog, started with posix_spawn and
// an argument vector (never a shell), their answer read from a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/platform.h"

// Turns one dialog request into one run of an external chooser and its output back into a path in
// the application's drive-letter form. DesktopDialogAnswer drives the sequence: pick a program,
// build its argument vector, run it to the end, then interpret exit status and output. The calling
// thread blocks until the chooser exits. No state is kept between calls, so the environment
// variables are read afresh each time. A missing or failing chooser ends in a message box and is
// reported to the caller as a cancelled dialog.
extern char** environ;

namespace kavrel::platform {

namespace {

// More than any path; the rest of a chatty chooser's output is read and dropped.
constexpr size_t kMaxOutput = 64 * 1024;

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the last path component decides, so "/opt/bin/kdialog" counts as kdialog, while a wrapper
// under another name yields kNone.
DesktopChooserKind KindOfProgram(const std::string& path) {
  std::string base = BaseName(path);
  if (base == "zenity") return DesktopChooserKind::kZenity;
  if (base == "kdialog") return DesktopChooserKind::kKdialog;
  return DesktopChooserKind::kNone;
}

// The program's path on PATH, or empty.
std::string FindOnPath(const std::string& name) {
  std::string path;
  if (!GetEnvironment("PATH", path)) return {};
  size_t start = 0;
  // The bound is inclusive so that an empty last entry is still visited. With "/a:/b" (size 5)
  // start takes the values 0 and 3, then 6 ends the loop.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (folder.empty()) folder = ".";  // an empty entry is the current directory
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the number of continuation bytes; 4 marks a byte that can't start a
    // character, such as a stray 0x80.
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII. The length test rejects a sequence
    // cut off by the end of the text and keeps the loop below within bounds.
    if (extra == 4 || (extra == 1 && c < 0xC2) || i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Texts of the runtime are 8-bit; the choosers want UTF-8.
std::string Utf8(const std::string& text) {
  // Text that already passes as UTF-8 goes through untouched; encoding it again would garble it.
  if (ValidUtf8(text)) return text;
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      // Each high byte is taken as the code point of the same number and becomes two bytes: 0xE9
      // gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte characters stay
// intact.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// "*.BMP;*.gif" as the choosers' blank-separated list: each pattern in its
// own, lower- and upper-case spelling (the choosers match case-sensitively,
// Windows does not), and "*.*", which matches names without a dot too, as "*".
std::string Patterns(const std::string& windowsPatterns) {
  std::vector<std::string> out;
  // Drops duplicates but keeps first-seen order: "*.BMP;*.gif" becomes "*.BMP *.bmp *.gif *.GIF".
  auto add = [&out](const std::string& p) {
    for (const std::string& have : out)
      if (have == p) return;
    out.push_back(p);
  };
  size_t start = 0;
  while (start <= windowsPatterns.size()) {
    size_t end = windowsPatterns.find(';', start);
    if (end == std::string::npos) end = windowsPatterns.size();
    std::string p = windowsPatterns.substr(start, end - start);
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
    while (!p.empty() && p.back() == ' ') p.pop_back();
    if (p == "*.*" || p == "*") {
      add("*");
    } else if (!p.empty()) {
      add(p);
      add(Lower(p));
      add(Upper(p));
    }
    start = end + 1;
  }
  std::string joined;
  for (const std::string& p : out) joined += (joined.empty() ? "" : " ") + p;
  return joined;
}

// The filters with the one the request names first.
std::vector<FileFilter> OrderedFilters(const FileDialogRequest& request) {
  std::vector<FileFilter> filters = request.filters;
  int index = request.filterIndex;
  // filterIndex counts from 1. Index 3 of A, B, C, D gives C, A, B, D; index 1, or one outside the
  // list, leaves the order alone.
  if (index > 1 && index <= static_cast<int>(filters.size())) {
    // Copied out first, because erase destroys or overwrites the element.
    FileFilter first = filters[index - 1];
    filters.erase(filters.begin() + (index - 1));
    filters.insert(filters.begin(), first);
  }
  return filters;
}

// The native path the chooser starts at: absolute, a folder ending in '/'.
std::string StartPath(const FileDialogRequest& request) {
  std::string path = request.initial.empty() ? std::string() : ResolvePath(request.initial.c_str());
  if (path.empty() || path[0] != '/') {
    std::string cwd = CurrentDirectory();
    // When the current directory is "/" itself (size 1) it already ends in a slash, so none is
    // added.
    path = path.empty() ? cwd : cwd + (cwd.size() > 1 ? "/" : "") + path;
  }
  // The trailing slash tells the chooser to start inside the folder instead of treating its last
  // component as a file name.
  if ((request.kind == FileDialogKind::kDirectory || IsDirectory(path)) && path.back() != '/') path += '/';
  return path;
}

// Runs the chooser; its exit status (-1 when it could not be started or
// did not exit) and what it wrote to standard output.
int RunChooser(const std::vector<std::string>& arguments, std::string& output) {
  output.clear();
  int fds[2];
  // Close-on-exec keeps both pipe ends out of other programs started meanwhile; a stray write end
  // would hold back end-of-file. The dup2 below gives the chooser a descriptor 1 without that
  // flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // The pointers refer to the caller's strings, which must stay unchanged until posix_spawn
  // returns.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so argv[0] must already be a usable path. It returns the
  // error number instead of setting errno.
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would never see end-of-file.
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    return -1;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reading goes on past the limit, since a chooser blocked on a full pipe would never exit.
    if (output.size() < kMaxOutput) output.append(buffer, std::min(static_cast<size_t>(n), kMaxOutput - output.size()));
  }
  close(fds[0]);
  int status = 0;
  // Collects the child so that no zombie remains; an interrupted wait is repeated.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Captions for this file's own message boxes; a chooser gets a title only when the request has
// one.
const char* DefaultTitle(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kOpen: return "Open";
    case FileDialogKind::kSave: return "Save As";
    case FileDialogKind::kDirectory: return "Choose a folder";
  }
  return "";
}

}  // namespace

DesktopChooser FindDesktopChooser() {
  std::string setting;
  // A non-empty setting decides alone: if it names an unknown or unusable program, the search
  // below isn't tried.
  if (GetEnvironment("KAVREL_FILE_CHOOSER", setting) && !setting.empty()) {
    if (setting == "none") return {};
    DesktopChooserKind kind = KindOfProgram(setting);
    if (kind == DesktopChooserKind::kNone) return {};
    std::string program = setting.find('/') != std::string::npos ? setting : FindOnPath(setting);
    if (program.empty() || access(program.c_str(), X_OK) != 0) return {};
    return {kind, program};
  }
  std::string desktop;
  // The variable may list several desktops separated by colons, hence the substring search. KDE
  // only changes which program is tried first; the other remains the fallback.
  bool kde = GetEnvironment("XDG_CURRENT_DESKTOP", desktop) && desktop.find("KDE") != std::string::npos;
  const char* order[2] = {kde ? "kdialog" : "zenity", kde ? "zenity" : "kdialog"};
  for (const char* name : order) {
    std::string program = FindOnPath(name);
    if (!program.empty()) return {KindOfProgram(program), program};
  }
  return {};
}

std::vector<std::string> DesktopChooserArguments(const DesktopChooser& chooser, const FileDialogRequest& request) {
  std::vector<std::string> args{chooser.program};
  // The requested filter goes first because the choosers preselect the first one.
  std::vector<FileFilter> filters = OrderedFilters(request);
  std::string start = StartPath(request);
  if (chooser.kind == DesktopChooserKind::kZenity) {
    args.push_back("--file-selection");
    if (request.kind == FileDialogKind::kSave) args.push_back("--save");
    if (request.kind == FileDialogKind::kDirectory) args.push_back("--directory");
    if (!request.title.empty()) args.push_back("--title=" + Utf8(request.title));
    // The path is passed in its native bytes; only display texts go through Utf8.
    args.push_back("--filename=" + start);
    if (!request.okText.empty()) args.push_back("--ok-label=" + Utf8(request.okText));
    if (!request.cancelText.empty()) args.push_back("--cancel-label=" + Utf8(request.cancelText));
    if (request.kind != FileDialogKind::kDirectory)
      for (const FileFilter& f : filters) args.push_back("--file-filter=" + Utf8(f.description) + " | " + Patterns(f.pattern));
  } else if (chooser.kind == DesktopChooserKind::kKdialog) {
    if (!request.title.empty()) args.insert(args.end(), {"--title", Utf8(request.title)});
    switch (request.kind) {
      case FileDialogKind::kOpen: args.push_back("--getopenfilename"); break;
      case FileDialogKind::kSave: args.push_back("--getsavefilename"); break;
      case FileDialogKind::kDirectory: args.push_back("--getexistingdirectory"); break;
    }
    // kdialog takes these by position: the start path directly after the mode option, then the
    // filter list.
    args.push_back(start);
    if (request.kind != FileDialogKind::kDirectory && !filters.empty()) {
      // One argument holds all filters, one per line, such as "Images (*.BMP *.bmp)".
      std::string list;
      for (const FileFilter& f : filters)
        list += (list.empty() ? "" : "\n") + Utf8(f.description) + " (" + Patterns(f.pattern) + ")";
      args.push_back(list);
    }
  }
  return args;
}

// Example: with KAVREL_DRIVE_C=/home/u/c, "/home/u/c/docs/a.txt" becomes "C:\docs\a.txt". A path
// under no drive folder comes back unchanged.
std::string ApplicationName(const std::string& native) {
  // The drive whose folder holds the path most closely.
  char best = 0;
  size_t bestLength = 0;
  char cd = CdDriveLetter();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string var = std::string("KAVREL_DRIVE_") + letter, root;
    // KAVREL_CDROM is consulted only for the CD letter, and only when that letter has no
    // KAVREL_DRIVE_ variable.
    if (!GetEnvironment(var.c_str(), root) && !(letter == cd && GetEnvironment("KAVREL_CDROM", root))) continue;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || root == "/") continue;
    // The match must end at a component boundary, so "/home/u/cd/x" isn't inside "/home/u/c".
    bool inside = native.compare(0, root.size(), root) == 0 &&
                  (native.size() == root.size() || native[root.size()] == '/');
    // The longest root wins, so a drive nested in another's folder takes precedence; for equal
    // roots the earlier letter stays.
    if (inside && root.size() > bestLength) {
      best = letter;
      bestLength = root.size();
    }
  }
  if (!best) return native;
  std::string name = std::string(1, best) + ":\\";
  size_t i = bestLength;
  while (i < native.size() && native[i] == '/') ++i;
  for (; i < native.size(); ++i) name += native[i] == '/' ? '\\' : native[i];
  return name;
}

// Returns false only for a status other than 0 and 1, including RunChooser's -1; answer is then
// empty and cancel false.
bool ParseDesktopChooserAnswer(int exitStatus, const std::string& output, std::string& answer, bool& cancel) {
  answer.clear();
  cancel = false;
  if (exitStatus == 1) {
    cancel = true;
    return true;
  }
  if (exitStatus != 0) return false;
  std::string line = output.substr(0, output.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Success without a path counts as a cancel, so the caller never gets an empty answer as a
  // choice.
  if (line.empty()) {
    cancel = true;
    return true;
  }
  answer = ApplicationName(line);
  return true;
}

bool DesktopDialogAnswer(const FileDialogRequest& request, std::string& answer, bool& cancel) {
  const char* caption = request.title.empty() ? DefaultTitle(request.kind) : request.title.c_str();
  DesktopChooser chooser = FindDesktopChooser();
  if (chooser.kind == DesktopChooserKind::kNone) {
    MessageBox(kNoChooserText, caption, kMbOk | kMbIconWarning | kMbTaskModal);
    answer.clear();
    cancel = true;
    return true;
  }
  std::string output;
  int status = RunChooser(DesktopChooserArguments(chooser, request), output);
  // On failure the parser leaves cancel false, so it is set here after the message.
  if (!ParseDesktopChooserAnswer(status, output, answer, cancel)) {
    std::string text = "The file chooser " + chooser.program + " failed (exit status " + std::to_string(status) + ").";
    MessageBox(text.c_str(), caption, kMbOk | kMbIconError | kMbTaskModal);
    answer.clear();
    cancel = true;
  }
  return true;
}

}  // namespace kavrel::platform
