// The file-name resolver on POSIX: Windows names (backslashes, drive
// letters, '.' and '..', any letter case) mapped onto the file system, each
// part matched without regard to case through a cache of folder listings.
//
// A look-up first tries the names resolved before, then walks the cached
// listings alone, and confirms the result with one stat, so a warm look-up
// costs about what a stat of the exact name does.  When that fails (a part unknown to the cache, or the file gone) the
// exact name is tried, and then the walk again with every listing checked
// against its folder's modification time and read anew when it moved.  Our
// own file operations drop the listings they change (resolver_cache.h).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/resolver_cache.h"

namespace kavrel::platform {

namespace {

// Folders with more entries than this are scanned on each look-up instead.
constexpr size_t kMaxCachedEntries = 1u << 17;
// Listings kept at most; the cache starts over beyond that.
constexpr size_t kMaxListings = 1024;

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

struct Listing {
  struct timespec mtime{};
  ino_t inode = 0;
  std::unordered_set<std::string> names;               // as on disk
  std::unordered_map<std::string, std::string> folded;  // folded -> first name on disk
};

std::mutex cacheLock;
std::unordered_map<std::string, Listing>& Listings() {
  static auto* listings = new std::unordered_map<std::string, Listing>();
  return *listings;
}

// Whole names already resolved (native name -> path on disk), each
// confirmed by a stat when used; dropped with any listing.
constexpr size_t kMaxResolved = 1u << 16;
std::unordered_map<std::string, std::string>& Resolved() {
  static auto* resolved = new std::unordered_map<std::string, std::string>();
  return *resolved;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads dir into a listing; false when it cannot be read or is too large.
bool ReadListing(const std::string& dir, const struct stat& st, Listing& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  out = Listing{};
  out.mtime = st.st_mtim;
  out.inode = st.st_ino;
  bool ok = true;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    if (out.names.size() >= kMaxCachedEntries) {
      ok = false;
      break;
    }
    out.names.emplace(e->d_name);
    out.folded.emplace(Folded(e->d_name), e->d_name);
  }
  closedir(d);
  return ok;
}

// Scans dir without caching it: the entry matching want, exact first.
bool ScanFolder(const std::string& dir, const std::string& want, std::string& found) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, want.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      if (want == e->d_name) break;
    }
  }
  closedir(d);
  return ok;
}

enum class Lookup { kFound, kMissing, kUnknown };

// The name in dir that matches part.  checked: compare the listing with the
// folder first and read it again when the folder changed.  kUnknown: the
// folder cannot be listed.  Called with cacheLock held.
Lookup FindPart(const std::string& dir, const std::string& part, bool checked, std::string& found) {
  const std::string key = dir.empty() ? "." : dir;
  auto& listings = Listings();
  auto it = listings.find(key);
  if (it == listings.end() || checked) {
    struct stat st{};
    if (stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      if (it != listings.end()) listings.erase(it);
      return Lookup::kUnknown;
    }
    if (it == listings.end() || !SameTime(it->second.mtime, st.st_mtim) || it->second.inode != st.st_ino) {
      if (listings.size() >= kMaxListings) listings.clear();
      Listing fresh;
      if (!ReadListing(key, st, fresh)) {
        listings.erase(key);
        return ScanFolder(key, part, found) ? Lookup::kFound : Lookup::kMissing;
      }
      it = listings.insert_or_assign(key, std::move(fresh)).first;
    }
  }
  const Listing& l = it->second;
  if (l.names.count(part)) {
    found = part;
    return Lookup::kFound;
  }
  auto f = l.folded.find(Folded(part));
  if (f == l.folded.end()) return Lookup::kMissing;
  found = f->second;
  return Lookup::kFound;
}

struct Walked {
  std::string path;
  bool complete;  // every part was found on disk
};

// Matches each part of a native path against the listings; parts from the
// first missing one on stay as written.
Walked Walk(const std::string& path, bool checked) {
  Walked w{{}, true};
  size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    w.path.push_back('/');  // (not = "/": GCC 12 warns falsely with -Wrestrict on that)
    i = 1;
  }
  std::lock_guard<std::mutex> guard(cacheLock);
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    std::string dir = w.path;
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string found;
    if (w.complete && part != "." && part != "..") {
      Lookup r = FindPart(dir, part, checked, found);
      if (r == Lookup::kFound) part = found;
      else w.complete = false;
    }
    w.path += part;
    if (j < path.size()) w.path += '/';
    i = j + 1;
  }
  return w;
}

bool IsDriveLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The folder a drive letter stands for: KAVREL_DRIVE_<L> when set, the CD's
// folder (KAVREL_CDROM) for the CD drive's letter (KAVREL_CDROM_DRIVE,
// default D), else the file system root.
std::string DriveRoot(char letter) {
  letter = static_cast<char>(letter & ~0x20);
  std::string var = "KAVREL_DRIVE_";
  var += letter;
  std::string root;
  if (GetEnvironment(var.c_str(), root)) return root;
  if (CdDriveLetter() == letter && GetEnvironment("KAVREL_CDROM", root)) return root;
  return "/";
}

}  // namespace

char CdDriveLetter() {
  std::string cd, letter;
  if (!GetEnvironment("KAVREL_CDROM", cd)) return 0;
  if (GetEnvironment("KAVREL_CDROM_DRIVE", letter) && !letter.empty() && IsDriveLetter(letter[0]))
    return static_cast<char>(letter[0] & ~0x20);
  return 'D';
}

namespace {

// Takes '.' and '..' out of a path with '/' separators by their text; a
// '..' above the root of an absolute path stays at the root.
std::string Collapse(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string_view> parts;
  std::string_view view(path);
  size_t i = 0;
  while (i <= view.size()) {
    size_t j = view.find('/', i);
    if (j == std::string_view::npos) j = view.size();
    std::string_view part = view.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out.append(parts[k]);
  }
  return out;
}

}  // namespace

std::string NativeName(const char* name) {
  if (!name || !*name) return {};
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0])) {
    // The drive's part is taken apart before the drive's folder is put in
    // front, so a '..' never climbs above the drive.
    std::string root = DriveRoot(path[0]);
    std::string rest(1, '/');
    rest.append(path, 2, std::string::npos);
    rest = Collapse(rest);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (rest == "/") return root.empty() ? "/" : root;
    return (root == "/" ? "" : root) + rest;
  }
  std::string out = Collapse(path);
  return out.empty() ? "." : out;
}

std::string ResolvePath(const char* name) {
  std::string native = NativeName(name);
  if (native.empty()) return native;
  struct stat st{};
  {
    std::unique_lock<std::mutex> guard(cacheLock);
    auto it = Resolved().find(native);
    if (it != Resolved().end()) {
      std::string path = it->second;
      guard.unlock();
      if (stat(path.c_str(), &st) == 0) return path;
    }
  }
  // A name that exists as written is what the walk would find too (each part
  // matches itself before any other case of it): one stat instead of reading
  // every folder on the way.
  if (stat(native.c_str(), &st) == 0) return native;
  Walked w = Walk(native, false);
  bool found = w.complete && stat(w.path.c_str(), &st) == 0;
  if (!found) {
    w = Walk(native, true);
    found = w.complete;
  }
  if (found) {
    std::lock_guard<std::mutex> guard(cacheLock);
    if (Resolved().size() >= kMaxResolved) Resolved().clear();
    Resolved()[native] = w.path;
  }
  return w.path;
}

void ForgetListings(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  size_t slash = folder.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
  std::lock_guard<std::mutex> guard(cacheLock);
  Listings().erase(parent);
  Listings().erase(folder);
  Resolved().clear();
}

void ForgetRelativeListings() {
  std::lock_guard<std::mutex> guard(cacheLock);
  Resolved().clear();
  auto& listings = Listings();
  for (auto it = listings.begin(); it != listings.end();) {
    if (it->first.empty() || it->first[0] != '/') it = listings.erase(it);
    else ++it;
  }
}

}  // namespace kavrel::platform
