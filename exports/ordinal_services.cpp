// The ten services the library exports by number alone (noname in exports.list):
// thin wrappers of standard library functions for hosts written in
// languages without a C library of their own.
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kavrel.h"
#include "base/text.h"
#include "platform/platform.h"

using kavrel::base::LowerChar;

extern "C" {

// Gives back the count from vsprintf: the characters written without the ending zero, or a
// negative number on failure. The buffer must hold the whole text and its zero, since no size is
// passed.
KAVREL_API int KAVREL_CDECL KavrelSprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsprintf(buffer, format, args);
  va_end(args);
  return n;
}

// The list is used up by the call: the caller must not read from it again and still has to end it
// with va_end.
KAVREL_API int KAVREL_CDECL KavrelVsprintf(char* buffer, const char* format, va_list args) {
  return std::vsprintf(buffer, format, args);
}

KAVREL_API double KAVREL_CDECL KavrelPow(double x, double y) { return std::pow(x, y); }

// Splits "d:\dir\name.ext" into its parts; any output may be null.
KAVREL_API void KAVREL_CDECL KavrelSplitPath(const char* path, char* drive, char* dir, char* name, char* ext) {
  // A null path is read as an empty one, so every output that was given becomes an empty string.
  std::string p = path ? path : "";
  std::string d, rest = p;
  // Only a colon in second place marks a drive. "d:\dir\name.ext" gives the drive "d:" and leaves
  // "\dir\name.ext" to split.
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    rest = p.substr(2);
  }
  // Either kind of slash ends the folder, and the folder keeps it: "\dir\name.ext" gives "\dir\"
  // and "name.ext".
  size_t slash = rest.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
  // The dot is looked for in the file part alone, so "a.b\c" has no extension. The last dot
  // counts: "x.tar.gz" gives "x.tar" and ".gz", and ".rc" gives an empty name with the extension
  // ".rc".
  size_t dot = file.find_last_of('.');
  std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : file.substr(dot);
  if (drive) std::strcpy(drive, d.c_str());
  if (dir) std::strcpy(dir, folder.c_str());
  if (name) std::strcpy(name, base.c_str());
  if (ext) std::strcpy(ext, extension.c_str());
}

KAVREL_API void KAVREL_CDECL KavrelMakePath(char* path, const char* drive, const char* dir, const char* name,
                                            const char* ext) {
  std::string p;
  // Only the first character of the drive is used, so "d" and "d:" both give "d:".
  if (drive && *drive) {
    p += drive[0];
    p += ':';
  }
  if (dir && *dir) {
    p += dir;
    // p cannot be empty here, as dir has just been added, so back() is valid.
    if (p.back() != '\\' && p.back() != '/') p += '\\';
  }
  if (name) p += name;
  if (ext && *ext) {
    if (*ext != '.') p += '.';
    p += ext;
  }
  // The path is put together in p first, so the target may be the same buffer as one of the parts.
  std::strcpy(path, p.c_str());
}

KAVREL_API long KAVREL_CDECL KavrelStrtol(const char* text, char** end, int base) { return std::strtol(text, end, base); }

// Compares at most count bytes by their lowered, unsigned values and stops at a zero common to
// both. "ABc" and "abD" are equal for a count of 2 and give -1 for 3; a count of 0 gives 0.
KAVREL_API int KAVREL_CDECL KavrelStrnicmp(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    unsigned char x = LowerChar(static_cast<unsigned char>(a[i])), y = LowerChar(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

KAVREL_API int KAVREL_CDECL KavrelSscanf(const char* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsscanf(text, format, args);
  va_end(args);
  return n;
}

KAVREL_API int KAVREL_CDECL KavrelArgc(void) { return static_cast<int>(kavrel::platform::Arguments().size()); }

// The vector lives as long as the argument list it was made from.
KAVREL_API char** KAVREL_CDECL KavrelArgv(void) {
  // One array per thread, refilled on each call: a pointer from an earlier call on the same thread
  // must not be used afterwards. The entries point at the strings of the argument list itself and
  // are not copies.
  static thread_local std::vector<char*> argv;
  const auto& args = kavrel::platform::Arguments();
  argv.clear();
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // The closing null comes on top of the KavrelArgc entries and keeps data() usable for an empty
  // list.
  argv.push_back(nullptr);
  return argv.data();
}

}  // extern "C"
