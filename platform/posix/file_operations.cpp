// POSIX implementation of the file and folder operations of the platform
// interface: Windows semantics (no replacing of read-only files, moves that
// never overwrite, attributes) on top of the POSIX calls, each telling the
// resolver's cache what it changed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "platform/posix/resolver_cache.h"
#include "platform/windows_names.h"

namespace kavrel::platform {

namespace {

// Copies funnel downwards: CopyTree expands a pattern, CopyInto refuses nesting, CopyEntry
// recurses through folders and CopyFileTo writes one file through FileReplacement. MoveEntry falls
// back on the same CopyFileTo when a rename would cross file systems. Attributes live in two
// places: read-only is the owner's write bit, and the bits without a POSIX counterpart are hex
// text in an extended attribute. Once an operation has tried its change, it drops the cached
// listings of the paths concerned, whether or not the change succeeded.
constexpr const char* kAttributeName = "user.kavrel.attributes";
// Read-only is missing here because the file mode holds it, and the directory and reparse bits
// because they follow from the entry's type.
constexpr uint32_t kKeptBits = kFileAttributeHidden | kFileAttributeSystem | kFileAttributeArchive;

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Inode numbers are unique only within one file system, hence the device as well. Two hard links
// to one file count as the same entry.
bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Only the owner's bit counts: mode 0464 is read-only although the group may write.
bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

}  // namespace

bool EntryExists(const std::string& path) {
  struct stat st{};
  // stat follows links, so a dangling link does not exist here.
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

int64_t FileLength(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang before the file type
  // could be checked.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st{};
  int64_t length = (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ? static_cast<int64_t>(st.st_size) : -1;
  close(fd);
  return length;
}

bool CopyFileTo(const std::string& from, const std::string& to, bool replace, bool force) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat src{}, dst{};
  bool ok = fstat(in, &src) == 0 && S_ISREG(src.st_mode);
  if (ok && stat(to.c_str(), &dst) == 0) {
    // Copying a file onto itself is refused, also through a link. force lifts only the read-only
    // refusal; without replace an existing target still fails.
    ok = replace && S_ISREG(dst.st_mode) && !SameEntry(src, dst) && (force || !ReadOnly(dst));
  }
  if (ok) {
    // The replacement takes the old file's permissions; a read-only one
    // being forced over must not make the new file read-only before it is
    // written, so the permissions are set after the rename.
    FileReplacement out(to);
    char buffer[1 << 16];
    while (ok) {
      ssize_t n = read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      // End of file (0) leaves with ok still true, an error with ok false; neither reaches Write.
      if (n <= 0) break;
      ok = out.Write(buffer, static_cast<size_t>(n));
    }
    // If reading or writing failed, Commit is skipped and the destructor of out removes the
    // temporary file, which leaves the old target as it was.
    ok = ok && out.Commit();
    if (ok) chmod(to.c_str(), src.st_mode & 07777);
  }
  close(in);
  // Commit forgets the path it renamed to. When to is a symbolic link that is the link's target,
  // so to itself is forgotten here.
  ForgetListings(to);
  return ok;
}

bool MoveEntry(const std::string& from, const std::string& to) {
  struct stat src{}, dst{};
  if (from.empty() || to.empty() || lstat(from.c_str(), &src) != 0) return false;
  // Windows names are one entry whatever their case: a target that exists
  // in another spelling is taken, unless it is the source being respelt.
  std::string existing = ResolvePath(to.c_str());
  // Moving Notes.txt to NOTES.TXT, with ResolvePath leading back to Notes.txt, finds the same
  // inode on both sides, so the rename goes ahead.
  if (lstat(existing.c_str(), &dst) == 0 && !SameEntry(src, dst)) return false;
  bool ok = rename(from.c_str(), to.c_str()) == 0;
  // rename cannot cross file systems. Only regular files are copied instead; folders and links
  // fail.
  if (!ok && errno == EXDEV && S_ISREG(src.st_mode)) {
    // replace stays false, so this path does not overwrite either, and the source goes only after
    // the copy is committed.
    ok = CopyFileTo(from, to, false) && unlink(from.c_str()) == 0;
  }
  ForgetListings(from);
  ForgetListings(to);
  return ok;
}

bool RemoveFile(const std::string& path) {
  struct stat st{};
  if (path.empty() || lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // unlink asks for write permission on the folder, not on the file, so the Windows refusal has to
  // be made here. A link's own mode says nothing about its target and is not tested.
  if (!S_ISLNK(st.st_mode) && ReadOnly(st)) return false;
  bool ok = unlink(path.c_str()) == 0;
  ForgetListings(path);
  return ok;
}

bool MakeFolder(const std::string& path) {
  bool ok = !path.empty() && mkdir(path.c_str(), 0777) == 0;
  ForgetListings(path);
  return ok;
}

bool RemoveFolder(const std::string& path) {
  bool ok = !path.empty() && rmdir(path.c_str()) == 0;
  ForgetListings(path);
  return ok;
}

bool SetCurrentFolder(const std::string& path) {
  bool ok = !path.empty() && chdir(path.c_str()) == 0;
  // After chdir relative names lead to other files, so what was cached for them no longer holds.
  ForgetRelativeListings();
  return ok;
}

bool FreeDiskBytes(const std::string& path, uint64_t& bytes) {
  struct statvfs vfs{};
  if (statvfs(path.empty() ? "." : path.c_str(), &vfs) != 0) return false;
  // f_bavail is what ordinary users may still take, counted in units of f_frsize. Widening before
  // the product keeps it from overflowing where these types have 32 bits.
  bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
  return true;
}

bool ReadAttributes(const std::string& path, uint32_t& attributes) {
  struct stat st{}, target{};
  if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
  attributes = 0;
  if (S_ISLNK(st.st_mode)) {
    attributes |= kFileAttributeReparsePoint;
    // A link to a folder lists as a folder, as a junction does.
    if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attributes |= kFileAttributeDirectory;
    // A link reports neither read-only, hidden nor stored bits; WriteAttributes has no place to
    // keep them for one.
    return true;
  }
  if (S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
  if (ReadOnly(st)) attributes |= kFileAttributeReadOnly;
  if (BaseName(path).starts_with('.')) attributes |= kFileAttributeHidden;
  // The attribute is stored without a terminator; the zero fill and the spare byte supply it for
  // strtoul.
  char text[16] = {};
  ssize_t n = getxattr(path.c_str(), kAttributeName, text, sizeof text - 1);
  // The mask keeps stored text from claiming bits that must come from the entry itself, such as
  // directory.
  if (n > 0) attributes |= static_cast<uint32_t>(std::strtoul(text, nullptr, 16)) & kKeptBits;
  return true;
}

bool WriteAttributes(const std::string& path, uint32_t attributes) {
  struct stat st{};
  if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
  // Writing back what ReadAttributes reported for a link succeeds; asking for a bit that would
  // have to be stored fails.
  if (S_ISLNK(st.st_mode)) return (attributes & ~kFileAttributeReparsePoint & (kKeptBits | kFileAttributeReadOnly)) == 0;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only takes the write bit from everyone, clearing it returns only the owner's:
  // 0664 becomes 0444, then 0644.
  if (attributes & kFileAttributeReadOnly) mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else mode |= S_IWUSR;
  // An unchanged mode skips chmod, which would fail for a user who does not own the file.
  bool ok = mode == (st.st_mode & 07777) || chmod(path.c_str(), mode) == 0;
  uint32_t kept = attributes & kKeptBits;
  char text[16];
  int n = std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(kept));
  // With no bit to keep, the attribute is removed rather than stored as 0. Its absence, or a file
  // system without extended attributes, counts as success then.
  if (kept) {
    ok = ok && setxattr(path.c_str(), kAttributeName, text, static_cast<size_t>(n), 0) == 0;
  } else if (removexattr(path.c_str(), kAttributeName) != 0 && errno != ENODATA && errno != ENOTSUP) {
    ok = false;
  }
  return ok;
}

namespace {

// Copies one entry (file, link or folder with everything below) to to,
// replacing files.
bool CopyEntry(const std::string& from, const std::string& to) {
  struct stat st{};
  if (lstat(from.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // Some file systems report size 0 for a link, hence the fallback of 255. The extra byte is for
    // the terminator, which readlink does not write.
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
    if (n < 0) return false;
    target[static_cast<size_t>(n)] = 0;
    struct stat old{};
    // symlink never replaces, so an old file or link is removed first; a folder in the way makes
    // the copy fail.
    if (lstat(to.c_str(), &old) == 0) {
      if (S_ISDIR(old.st_mode) || unlink(to.c_str()) != 0) return false;
    }
    bool ok = symlink(target.data(), to.c_str()) == 0;
    ForgetListings(to);
    return ok;
  }
  if (!S_ISDIR(st.st_mode)) return CopyFileTo(from, to, true, true);
  struct stat existing{};
  // An existing folder is merged into: entries that the source lacks stay.
  if (stat(to.c_str(), &existing) != 0) {
    if (!MakeFolder(to)) return false;
  } else if (!S_ISDIR(existing.st_mode)) {
    return false;
  }
  DIR* d = opendir(from.c_str());
  if (!d) return false;
  // The names are collected and the folder closed before descending, so deep trees do not hold one
  // open descriptor per level.
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  }
  closedir(d);
  bool ok = true;
  // CopyEntry stands before ok so that one failure does not stop the remaining entries.
  // ResolvePath leads to an entry that exists in another spelling, which is then replaced instead
  // of doubled.
  for (const std::string& name : names) ok = CopyEntry(Join(from, name), ResolvePath(Join(to, name).c_str())) && ok;
  return ok;
}

// Whether a copy of the folder source at target would lie inside source
// (or be it): by the real paths of source and of target's folder.
bool WouldNest(const std::string& target, const std::string& source) {
  // The target may not exist yet, which realpath would refuse, so its folder is resolved and the
  // last name appended.
  size_t slash = target.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  char* s = realpath(source.c_str(), nullptr);
  char* p = realpath(parent.c_str(), nullptr);
  bool nested = false;
  if (s && p) {
    std::string real = std::string(p) + (std::strcmp(p, "/") ? "/" : "") + BaseName(target);
    std::string outer = s;
    // The character after the prefix decides: for source /a/b, /a/b/c is inside, /a/bc is not.
    nested = real == outer || (real.size() > outer.size() && real.compare(0, outer.size(), outer) == 0 &&
                               (outer == "/" || real[outer.size()] == '/'));
  }
  std::free(s);
  std::free(p);
  return nested;
}

// One entry of a tree copy: folders are refused where they would nest.
bool CopyInto(const std::string& source, const std::string& target) {
  struct stat st{};
  if (lstat(source.c_str(), &st) != 0) return false;
  // Copying /a to /a/b would create b before /a is read, then copy b into itself, one level deeper
  // each time.
  if (S_ISDIR(st.st_mode) && WouldNest(target, source)) return false;
  return CopyEntry(source, target);
}

}  // namespace

bool CopyTree(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  size_t slash = from.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : from.substr(0, slash));
  std::string last = slash == std::string::npos ? from : from.substr(slash + 1);
  struct stat dst{};
  bool toIsFolder = stat(to.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode);

  if (!HasWildcards(last)) {
    if (!EntryExists(from)) return false;
    // An existing folder receives the copy under its old name; otherwise to is the name of the
    // copy.
    return CopyInto(from, toIsFolder ? ResolvePath(Join(to, BaseName(from)).c_str()) : to);
  }
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..") && MatchesWindowsPattern(last, e->d_name))
      names.emplace_back(e->d_name);
  }
  closedir(d);
  // No match is a failure, found before the target folder is created.
  if (names.empty()) return false;
  if (!toIsFolder && !MakeFolder(to)) return false;
  bool ok = true;
  for (const std::string& name : names) ok = CopyInto(Join(folder, name), ResolvePath(Join(to, name).c_str())) && ok;
  return ok;
}

}  // namespace kavrel::platform
