// POSIX implementation of the directory listing of the platform interface:
// Windows patterns (windows_names.h) matched against readdir.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_names.h"

namespace kavrel::platform {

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
    if (name == "." || name == ".." || !MatchesWindowsPattern(mask, name)) continue;
    uint32_t attributes = 0;
    std::string path = prefix;
    path.append(name);
    if (!ReadAttributes(path, attributes)) continue;  // gone since it was listed
    found.push_back(FoundFile{name, attributes});
  }
  closedir(dir);
  return found;
}

}  // namespace kavrel::platform
