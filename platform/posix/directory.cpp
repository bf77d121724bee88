// POSIX implementation of the directory listing of the platform interface:
// Windows-style patterns matched without regard to case against readdir.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kavrel::platform {

namespace {

unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// '*' any run, '?' one character; iterative with one back-track point, so a
// hostile pattern cannot recurse deeply or take exponential time.
bool Matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && Fold(static_cast<unsigned char>(*pattern)) ==
                                                   Fold(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

bool MatchesWindows(const std::string& pattern, const std::string& name) {
  if (Matches(pattern.c_str(), name.c_str())) return true;
  // "NAME.*" also names "NAME", and "*.*" everything.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return Matches(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  return false;
}

}  // namespace

std::vector<FoundFile> FindFiles(const char* pattern) {
  std::vector<FoundFile> found;
  if (!pattern || !*pattern) return found;
  std::string text(pattern);
  size_t cut = text.find_last_of("\\/");
  if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') cut = 1;
  std::string folder = cut == std::string::npos ? std::string(".") : ResolvePath(text.substr(0, cut + 1).c_str());
  std::string mask = cut == std::string::npos ? text : text.substr(cut + 1);
  // (push_back, not = "/": GCC 12 warns falsely with -Wrestrict on that.)
  if (folder.empty()) folder.push_back('/');
  if (mask.empty()) return found;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  std::string prefix = folder;
  if (prefix.back() != '/') prefix.push_back('/');
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !MatchesWindows(mask, name)) continue;
    struct stat st{};
    uint32_t attributes = 0;
    std::string path = prefix;
    path.append(name);
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
    found.push_back(FoundFile{name, attributes});
  }
  closedir(dir);
  return found;
}

}  // namespace kavrel::platform
