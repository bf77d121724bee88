// The file and folder commands: EXIST, FLEN, FCOPY, RENAME, DEL, FATTR,
// MKDIR, RMDIR, CHDIR, DISKFREE and CDNAME.  File-system failures show only
// in the results; a name Windows would refuse fails like a missing file.
#include <cstring>
#include <string>

#include "kernel/command_support.h"
#include "platform/platform.h"
#include "platform/windows_names.h"
#include "system/file_services.h"
#include "system/system_commands.h"

namespace kavrel::system {

namespace {

using kernel::kStringBuffer;

// These are the Windows attribute bits, so they can mask the attribute words of ReadAttributes,
// WriteAttributes and SetFileAttr directly.
constexpr uint32_t kReadOnly = 1, kHidden = 2, kSystem = 4;

struct Name {
  char text[kStringBuffer];
};

// Takes the next string argument, so calls must follow the order of the command's arguments. The
// buffer is returned by value, which lets FCOPY and RENAME hold two names at once.
Name ReadName(ParFile& par) {
  Name n;
  par.StringArgument(n.text);
  return n;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Cuts a single trailing backslash in place: "C:\NEW\" becomes "C:\NEW", while a trailing '/'
// stays. The length check keeps an empty name from being read before its start.
void DropOneSeparator(char* s) {
  size_t n = std::strlen(s);
  if (n > 0 && s[n - 1] == '\\') s[n - 1] = 0;
}

// Keeps folders and entries with the temporary attribute out of the wildcard forms of copy, rename
// and delete.
bool IsFile(const platform::FoundFile& f) {
  return (f.attributes & (platform::kFileAttributeDirectory | platform::kFileAttributeTemporary)) == 0;
}

// The copy loses the read-only attribute it may have taken from its source.
void ClearReadOnly(const std::string& path) {
  uint32_t a = 0;
  if (platform::ReadAttributes(path, a) && (a & kReadOnly)) platform::WriteAttributes(path, a & ~kReadOnly);
}

// The native folder (with its '/') that the matches of a pattern are in.
std::string MatchFolder(const std::string& pattern) {
  // The callers put this folder before each name found. A pattern without a folder part gives an
  // empty string, so those names stay relative to the current folder.
  std::string folder = FolderPart(pattern);
  if (folder.empty()) return {};
  std::string native = platform::ResolvePath(folder.c_str());
  if (!native.empty() && native.back() != '/') native.push_back('/');
  return native;
}

// The list is complete before the caller's loop starts, so moving or deleting entries there does
// not disturb the search. A refused pattern gives an empty list.
std::vector<platform::FoundFile> Matches(const std::string& pattern) {
  if (!platform::ValidWindowsName(pattern, true)) return {};
  return platform::FindFiles(pattern.c_str());
}

bool TreeCopy(std::string destination, std::string source) {
  for (std::string* s : {&destination, &source}) {
    for (char& c : *s)
      if (c == '/') c = '\\';
    // The trailing backslash goes so that "\*.*" can be added below without doubling it.
    if (!s->empty() && s->back() == '\\') s->pop_back();
  }
  Resolved from = ResolveName(source.c_str(), true);
  Resolved to = ResolveName(destination.c_str());
  if (!from.ok || !to.ok) return false;
  // With no one to answer the shell's questions, its first error report
  // ends the operation as the user's abort would.
  bool copied = platform::CopyTree(from.path, to.path);
  // Runs whether or not the copy succeeded, and over the whole destination tree, so files that
  // were there before lose the read-only bit too. Attributes 0x21 become 0x20.
  SetFileAttr((destination + "\\*.*").c_str(), ~kReadOnly, 0, true);
  return copied;
}

bool PatternCopy(std::string destination, const std::string& source, bool overwrite) {
  if (destination.empty() || !IsSeparator(destination.back())) destination.push_back('\\');
  std::string from = MatchFolder(source);
  // One failed file makes the result false, but the remaining files are still copied. A pattern
  // that matches no file leaves it true.
  bool all = true;
  for (const platform::FoundFile& f : Matches(source)) {
    if (!IsFile(f)) continue;
    Resolved to = ResolveName((destination + f.name).c_str());
    bool ok = to.ok && platform::CopyFileTo(from + f.name, to.path, overwrite);
    if (ok) ClearReadOnly(to.path);
    all = all && ok;
  }
  return all;
}

bool SingleCopy(const char* destination, const char* source, bool overwrite) {
  Resolved from = ResolveName(source);
  Resolved to = ResolveName(destination);
  if (!from.ok || !to.ok || !platform::CopyFileTo(from.path, to.path, overwrite)) return false;
  ClearReadOnly(to.path);
  return true;
}

}  // namespace

void CmdExist(ParFile& par) {
  Name n = ReadName(par);
  Resolved r = ResolveName(n.text);
  kernel::StoreResultIfAsked(par, r.ok && platform::EntryExists(r.path) ? 1 : 0);
}

void CmdFLen(ParFile& par) {
  Name n = ReadName(par);
  Resolved r = ResolveName(n.text);
  int64_t length = r.ok ? platform::FileLength(r.path) : -1;
  kernel::StoreResultIfAsked(par, static_cast<int32_t>(length));
}

void CmdFCopy(ParFile& par) {
  int32_t tree = 0;
  // The leading tree flag is optional: when the next argument is already a string, the flag was
  // left out and stays 0.
  if (par.StringNext() != 1) {
    tree = par.IntArgument();
    par.ExpectComma();
  }
  Name destination = ReadName(par);
  par.ExpectComma();
  Name source = ReadName(par);
  int32_t overwrite = 0;
  if (par.AcceptComma()) overwrite = par.IntArgument();
  bool ok;
  // The tree flag is tested first, so a tree copy takes its source as it is, wildcards included,
  // and ignores the overwrite argument.
  if (tree) ok = TreeCopy(destination.text, source.text);
  else if (platform::HasWildcards(source.text)) ok = PatternCopy(destination.text, source.text, overwrite != 0);
  else ok = SingleCopy(destination.text, source.text, overwrite != 0);
  kernel::StoreResultIfAsked(par, ok ? 1 : 0);
}

void CmdRename(ParFile& par) {
  Name to = ReadName(par);
  par.ExpectComma();
  Name from = ReadName(par);
  if (!platform::HasWildcards(from.text)) {
    Resolved source = ResolveName(from.text);
    // Only the target goes through ResolveTarget, so that "readme.txt" can be renamed to
    // "README.TXT" instead of resolving back to the old spelling.
    Resolved target = ResolveTarget(to.text);
    if (source.ok && target.ok) platform::MoveEntry(source.path, target.path);
    return;
  }
  // With wildcards in the source, the first name is the folder that the files move to, each
  // keeping its own name.
  std::string folder = to.text;
  if (folder.empty() || !IsSeparator(folder.back())) folder.push_back('\\');
  std::string native = MatchFolder(from.text);
  for (const platform::FoundFile& f : Matches(from.text)) {
    if (!IsFile(f)) continue;
    Resolved target = ResolveTarget((folder + f.name).c_str());
    if (target.ok) platform::MoveEntry(native + f.name, target.path);
  }
}

void CmdDel(ParFile& par) {
  Name n = ReadName(par);
  std::string pattern = n.text;
  // A name ending in a separator stands for the folder's files: "C:\TMP\" becomes "C:\TMP\*.*".
  if (!pattern.empty() && IsSeparator(pattern.back())) pattern += "*.*";
  std::string native = MatchFolder(pattern);
  for (const platform::FoundFile& f : Matches(pattern))
    if (IsFile(f)) platform::RemoveFile(native + f.name);
}

void CmdFAttr(ParFile& par) {
  Name pattern = ReadName(par);
  par.ExpectComma();
  int32_t recursive = par.IntArgument();
  par.ExpectComma();
  // A flag below 0 means that the attribute is left alone, which is also the default for the two
  // optional ones.
  int32_t flags[3] = {par.IntArgument(), -1, -1};
  if (par.AcceptComma()) {
    flags[1] = par.IntArgument();
    if (par.AcceptComma()) flags[2] = par.IntArgument();
  }
  const uint32_t bits[3] = {kReadOnly, kHidden, kSystem};
  uint32_t andMask = ~0u, orMask = 0;
  // Each given flag clears its bit through andMask, and a positive one sets it again through
  // orMask. Flags 1, 0, -1 give 0xFFFFFFFC and 1, so attributes 0x22 become 0x21.
  for (int i = 0; i < 3; ++i) {
    if (flags[i] < 0) continue;
    andMask &= ~bits[i];
    if (flags[i] > 0) orMask |= bits[i];
  }
  SetFileAttr(pattern.text, andMask, orMask, recursive != 0);
}

void CmdMkDir(ParFile& par) {
  Name n = ReadName(par);
  DropOneSeparator(n.text);
  Resolved r = ResolveName(n.text);  // an existing folder in any spelling is found, and refused
  kernel::StoreResultIfAsked(par, r.ok && platform::MakeFolder(r.path) ? 1 : 0);
}

void CmdRmDir(ParFile& par) {
  Name n = ReadName(par);
  DropOneSeparator(n.text);
  Resolved r = ResolveName(n.text);
  kernel::StoreResultIfAsked(par, r.ok && platform::RemoveFolder(r.path) ? 1 : 0);
}

void CmdChDir(ParFile& par) {
  Name n = ReadName(par);
  Resolved r = ResolveName(n.text);
  kernel::StoreResultIfAsked(par, r.ok && platform::SetCurrentFolder(r.path) ? 1 : 0);
}

void CmdDiskFree(ParFile& par) {
  Name n = ReadName(par);
  char letter = static_cast<char>(n.text[0] >= 'a' && n.text[0] <= 'z' ? n.text[0] - 32 : n.text[0]);
  std::string where = ".";
  // Only the first character counts: "d" and "D:\DATA" both ask for the root "D:\". Anything but a
  // letter, the empty name included, asks about the current folder.
  if (letter >= 'A' && letter <= 'Z') {
    char root[4] = {letter, ':', '\\', 0};
    where = platform::ResolvePath(root);
  }
  uint64_t bytes = 0;
  if (!platform::FreeDiskBytes(where, bytes)) bytes = 0;
  kernel::StoreResultIfAsked(par, static_cast<int32_t>(static_cast<uint32_t>(bytes)));
}

void CmdCdName(ParFile& par) {
  Name n = ReadName(par);
  // The name is converted in its own buffer first, as StoreText then writes that buffer to the
  // string after the arrow.
  MakeCdFileName(n.text);
  par.ExpectArrow();
  kernel::StoreText(par.StringRef(), n.text);
}

}  // namespace kavrel::system
