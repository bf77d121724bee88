// The file services of the file commands: name resolution with Windows
// validity, MakeCdFileName's character map and SetFileAttr's walk.
#include "system/file_services.h"

#include <cstring>

#include "platform/platform.h"
#include "platform/windows_names.h"

namespace kavrel::system {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The last part of a Windows name as written.
std::string LastPart(const std::string& name) { return name.substr(FolderPart(name).size()); }

}  // namespace

// The result is always a prefix of the name, which LastPart relies on to cut off the rest. The
// drive form is tried only when there is no separator.
std::string FolderPart(const std::string& pattern) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string::npos) return pattern.substr(0, cut + 1);
  if (pattern.size() >= 2 && pattern[1] == ':') return pattern.substr(0, 2);
  return {};
}

Resolved ResolveName(const char* name, bool pattern) {
  if (!name || !platform::ValidWindowsName(name, pattern)) return {{}, false};
  std::string text(name);
  std::string last = LastPart(text);
  // Wildcards cannot be resolved to an entry, so in that case only the folder is resolved and the
  // last part is added unchanged.
  if (!pattern || !platform::HasWildcards(last)) return {platform::ResolvePath(name), true};
  std::string folder = FolderPart(text);
  // A pattern without a folder is resolved under ".", so its path still has a '/' at which
  // SetFileAttr can split it.
  std::string native = folder.empty() ? std::string(".") : platform::ResolvePath(folder.c_str());
  if (native.empty() || native.back() != '/') native.push_back('/');
  return {native + last, true};
}

Resolved ResolveTarget(const char* name) {
  Resolved r = ResolveName(name);
  if (!r.ok) return r;
  std::string text(name);
  while (text.size() > 1 && IsSeparator(text.back())) text.pop_back();
  std::string folder = FolderPart(text);
  std::string last = LastPart(text);
  // These have no name of their own to keep, so the ordinary resolution stands. "C:\" ends here:
  // it is trimmed to "C:", which is all folder part.
  if (last.empty() || last == "." || last == "..") return r;
  std::string native = folder.empty() ? std::string() : platform::ResolvePath(folder.c_str());
  if (!native.empty() && native.back() != '/') native.push_back('/');
  return {native + last, true};
}

// Works in place and never lengthens the text. "Größe 12.txt" in Latin-1 is cut to "Größe 12" and
// becomes "GROSE_12", with '2' returned.
char MakeCdFileName(char* name) {
  if (!name) return 0;
  if (std::strlen(name) > 8) name[8] = 0;
  char last = 0;
  for (char* p = name; *p; ++p) {
    // The accented letters lie above 127 and would be negative where char is signed, so the ranges
    // below need the unsigned value.
    unsigned c = static_cast<unsigned char>(*p);
    char out = '_';
    if (c >= '0' && c <= '9') out = static_cast<char>(c);
    else if (c >= 'A' && c <= 'Z') out = static_cast<char>(c);
    else if (c >= 'a' && c <= 'z') out = static_cast<char>(c - 32);
    else if ((c >= 192 && c <= 198) || (c >= 224 && c <= 230)) out = 'A';
    else if (c == 199 || c == 231) out = 'C';
    else if ((c >= 200 && c <= 203) || (c >= 232 && c <= 235)) out = 'E';
    else if ((c >= 204 && c <= 207) || (c >= 236 && c <= 239)) out = 'I';
    else if (c == 208 || c == 240) out = 'D';
    else if (c == 209 || c == 241) out = 'N';
    else if ((c >= 210 && c <= 214) || c == 216 || (c >= 242 && c <= 246) || c == 248) out = 'O';
    else if ((c >= 217 && c <= 220) || (c >= 249 && c <= 252)) out = 'U';
    else if (c == 159 || c == 221 || c == 253 || c == 255) out = 'Y';
    else if (c == 222 || c == 254) out = 'P';
    else if (c == 223) out = 'S';
    *p = out;
    last = out;
  }
  return last;
}

int32_t SetFileAttr(const char* pattern, uint32_t andMask, uint32_t orMask, bool recursive) {
  if (!pattern) return 0;
  std::string text(pattern);
  if (!text.empty() && IsSeparator(text.back())) text += "*.*";
  // Every level adds to the name, so the length limit also bounds the depth.
  Resolved where = ResolveName(text.c_str(), true);
  if (!where.ok) return 0;
  // Two forms of the folder are kept: the Windows one builds the names for deeper levels, the
  // native one the paths for WriteAttributes.
  std::string folder = FolderPart(text);
  std::string mask = LastPart(text);
  std::vector<platform::FoundFile> found = platform::FindFiles(text.c_str());
  size_t cut = where.path.rfind('/');
  std::string native = cut == std::string::npos ? std::string() : where.path.substr(0, cut + 1);
  for (const platform::FoundFile& f : found) {
    std::string path = native + f.name;
    // A folder is entered only if the search for the mask itself returned it. Its contents are
    // changed first, then control falls through to change the folder.
    if (f.attributes & platform::kFileAttributeDirectory) {
      // Links to folders are not entered: a loop of them would never end.
      if (!recursive || f.name[0] == '.' || (f.attributes & platform::kFileAttributeReparsePoint)) continue;
      SetFileAttr((folder + f.name + "\\" + mask).c_str(), andMask, orMask, true);
    } else if (f.attributes & platform::kFileAttributeTemporary) {
      continue;
    }
    // With andMask ~1 and orMask 2, attributes 0x21 become 0x22.
    platform::WriteAttributes(path, (f.attributes & andMask) | orMask);
  }
  // Tells only whether this level's search found something: skipped entries count, while failed
  // writes and the results of deeper levels do not.
  return found.empty() ? 0 : 1;
}

}  // namespace kavrel::system
