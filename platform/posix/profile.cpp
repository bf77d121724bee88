// Profile files: "[section]" headers and "key=value" lines, read with the
// semantics of the classic private-profile functions.
#include <strings.h>

#include <cstdlib>
#include <fstream>

#include "platform/platform.h"

namespace kavrel::platform {

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

bool Lookup(const char* section, const char* key, const std::string& path, std::string& value) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = strcasecmp(name.c_str(), section) == 0;
      continue;
    }
    if (!inSection) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (strcasecmp(Trim(t.substr(0, eq)).c_str(), key) == 0) {
      value = Trim(t.substr(eq + 1));
      // A value in matching quotes loses them, as the profile functions do.
      if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ProfileString(const char* section, const char* key, const char* def, const std::string& path) {
  std::string value;
  if (Lookup(section, key, path, value)) return value;
  return def ? def : "";
}

int ProfileInt(const char* section, const char* key, int def, const std::string& path) {
  std::string value;
  if (!Lookup(section, key, path, value)) return def;
  char* end = nullptr;
  long v = std::strtol(value.c_str(), &end, 10);
  if (end == value.c_str()) return 0;
  return static_cast<int>(v);
}

}  // namespace kavrel::platform
