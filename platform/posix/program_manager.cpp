// The program manager on POSIX: its DDE command strings parsed and carried
// out as desktop entries (one folder per group, one .desktop file per item)
// in the user's applications folder.
#include <dirent.h>
#include <sys/stat.h>

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_replacement.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

// Carries out bracketed program manager commands by making, filling and deleting folders of
// desktop entries. ProgramManagerExecute logs each command and hands it to Carry, which parses it
// and picks the action. The log and the current group are shared by all callers, so the public
// functions that touch them hold one lock throughout. Order matters: CreateGroup or ShowGroup sets
// the current group that AddItem, DeleteItem and ReplaceItem then work in.
std::mutex managerLock;
std::deque<std::string> sent;  // guarded by managerLock
std::string currentGroup;     // guarded by managerLock

// "[Name(a,b)]" into its name and arguments; false when malformed.
bool Parse(const std::string& command, std::string& name, std::vector<std::string>& args) {
  if (command.size() < 4 || command.front() != '[' || command.back() != ']') return false;
  size_t open = command.find('(');
  if (open == std::string::npos || command[command.size() - 2] != ')') return false;
  name = command.substr(1, open - 1);
  // For "[AddItem(a,b)]" the size is 14 and open is 8, so the name takes 7 characters and inner
  // the 3 characters "a,b".
  std::string inner = command.substr(open + 1, command.size() - open - 3);
  std::string arg;
  bool quoted = false;
  for (char c : inner) {
    // Quotes are dropped and only shield commas: "a,b",c gives the two arguments a,b and c.
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  // The last argument has no comma after it. This also makes "()" yield one empty argument, so
  // callers may read args[0] without a size check.
  args.push_back(arg);
  return !quoted && !name.empty();
}

// A name made safe as a file name: letters, digits, '.', '-' and '_' stay,
// everything else becomes '_'.
std::string FileSafe(const std::string& name) {
  std::string out;
  for (unsigned char c : name)
    out += (std::isalnum(c) && c < 128) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  // A leading '_' keeps the result from being empty, hidden, "." or "..", and since '/' was
  // replaced too, it stays a single path part.
  if (out.empty() || out[0] == '.') out.insert(0, "_");
  return out;
}

std::string GroupFolder(const std::string& group) { return ApplicationsFolder() + "/kavrel-" + FileSafe(group); }

bool MakeFolders(const std::string& path) {
  // Starting at 1 skips the root slash: "/a/b" tries "/a" at i = 2 and "/a/b" at i = 4.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    struct stat st{};
    if (stat(part.c_str(), &st) == 0) continue;
    // EEXIST counts as success, as another process may create the folder between the stat and this
    // call.
    if (!MakeFolder(part) && errno != EEXIST) return false;
  }
  return true;
}

// Text as UTF-8: valid UTF-8 stays, anything else is read as Latin-1.
std::string Utf8(const std::string& text) {
  bool valid = true;
  for (size_t i = 0; i < text.size() && valid;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text is refused here, before the next loop could read
    // past it.
    if (n == 0 || i + n > text.size()) valid = false;
    for (size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
    i += n ? n : 1;
  }
  if (valid) return text;
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) out += static_cast<char>(c);
    else {
      // Latin-1 codes equal the Unicode ones, so two bytes always suffice: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A string value of a desktop entry: control characters become blanks.
std::string Value(const std::string& text) {
  std::string out;
  for (char c : Utf8(text)) {
    if (c == '\\') out += "\\\\";
    else if (static_cast<unsigned char>(c) < 32) out += ' ';
    else out += c;
  }
  return out;
}

// One argument of an Exec line, quoted where the entry format asks for it,
// '%' doubled, and then escaped as a string value.
std::string ExecArgument(const std::string& arg) {
  static const char kReserved[] = " \t\n\"'\\><~|&;$*?#()`=";
  std::string a;
  for (char c : arg) a += c == '%' ? std::string("%%") : std::string(1, c);
  // An empty argument must go on to be quoted, or it would vanish from the command line.
  if (!a.empty() && a.find_first_of(kReserved) == std::string::npos) return Value(a);
  std::string quoted = "\"";
  for (char c : a) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // Escaping comes last because readers undo it first: a$b is quoted as "a\$b" and stored as
  // "a\\$b".
  return Value(quoted);
}

bool AddItem(const std::string& group, const std::vector<std::string>& args) {
  if (group.empty() || args.empty() || args[0].empty()) return false;
  std::string folder = GroupFolder(group);
  if (!EntryExists(folder)) return false;
  std::string itemName = args.size() > 1 && !args[1].empty() ? args[1] : args[0];
  // The program is mapped to its local command now, so later changes to the map don't affect an
  // entry already written.
  std::vector<std::string> argv = ProgramCommand(args[0]);
  if (argv.empty()) return false;
  std::string exec;
  for (const std::string& a : argv) exec += (exec.empty() ? "" : " ") + ExecArgument(a);
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + Value(itemName) +
                      "\nExec=" + exec + "\nTerminal=false\n";
  if (args.size() > 2 && !args[2].empty()) {
    std::string icon = ResolvePath(args[2].c_str());
    size_t dot = icon.rfind('.');
    // A dot in a folder name does no harm: "/a.b/icon" gives ".b/icon", which matches no accepted
    // type, and the entry simply gets no icon.
    std::string ext = dot == std::string::npos ? "" : icon.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (icon[0] == '/' && EntryExists(icon) && (ext == ".png" || ext == ".svg" || ext == ".xpm"))
      entry += "Icon=" + Value(icon) + "\n";
  }
  entry += "X-Kavrel-Group=" + Value(group) + "\n";
  FileReplacement file(folder + "/" + FileSafe(itemName) + ".desktop");
  // Commit runs only after a complete write.
  return file.Write(entry.data(), entry.size()) && file.Commit();
}

bool DeleteGroup(const std::string& group) {
  std::string folder = GroupFolder(group);
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  // Names are gathered before anything is removed, since deleting during readdir may change what
  // it returns.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 8 && n.compare(n.size() - 8, 8, ".desktop") == 0) names.push_back(n);
  }
  closedir(d);
  for (const std::string& n : names) RemoveFile(folder + "/" + n);
  return RemoveFolder(folder);  // only when nothing else was put there
}

bool Carry(const std::string& command) {
  std::string name;
  std::vector<std::string> args;
  if (!Parse(command, name, args)) return false;
  if (name == "CreateGroup") {
    if (args[0].empty() || !MakeFolders(GroupFolder(args[0]))) return false;
    currentGroup = args[0];
    return true;
  }
  if (name == "ShowGroup") {
    if (!EntryExists(GroupFolder(args[0]))) return false;
    currentGroup = args[0];
    return true;
  }
  if (name == "DeleteGroup") {
    // Cleared even if the deletion then fails; AddItem and DeleteItem are refused until another
    // group is created or shown.
    if (strcasecmp(args[0].c_str(), currentGroup.c_str()) == 0) currentGroup.clear();
    return DeleteGroup(args[0]);
  }
  if (name == "AddItem") return AddItem(currentGroup, args);
  // ReplaceItem only removes the old entry; the new one has to come from a following AddItem.
  if (name == "DeleteItem" || name == "ReplaceItem") {
    if (currentGroup.empty()) return false;
    return RemoveFile(GroupFolder(currentGroup) + "/" + FileSafe(args[0]) + ".desktop");
  }
  if (name == "ReloadGroup") return EntryExists(GroupFolder(args[0]));
  return false;
}

}  // namespace

std::string ApplicationsFolder() {
  std::string base;
  if (!GetEnvironment("XDG_DATA_HOME", base) || base.empty()) {
    std::string home;
    if (!GetEnvironment("HOME", home) || home.empty()) home = ".";
    base = home + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/applications";
}

bool ProgramManagerExecute(const std::string& command) {
  std::lock_guard<std::mutex> guard(managerLock);
  // Logged before parsing, so malformed and failed commands appear too; beyond 1000 the oldest is
  // dropped.
  sent.push_back(command);
  if (sent.size() > 1000) sent.pop_front();
  // The lock is still held and is not recursive, so nothing under Carry may call the public
  // functions that take it.
  return Carry(command);
}

std::vector<std::string> ProgramManagerCommands() {
  std::lock_guard<std::mutex> guard(managerLock);
  // Returns a copy, oldest first, which stays valid after the lock is released.
  return {sent.begin(), sent.end()};
}

// Forgets only the state in memory; folders and entries on disk remain.
void ResetProgramManager() {
  std::lock_guard<std::mutex> guard(managerLock);
  sent.clear();
  currentGroup.clear();
}

}  // namespace kavrel::platform
