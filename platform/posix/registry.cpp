// The registry of the current user on POSIX: one profile-format file per
// application key in the settings folder, with typed values (see
// platform.h), written through the profile writer and so replaced
// atomically, every line it does not own kept.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace kavrel::platform {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void PutHex(std::string& out, unsigned char c) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", c);
  out += hex;
}

// A section or value name in a form the profile lines keep intact.
std::string EncodeName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool edge = (i == 0 || i + 1 == name.size()) && (c == ' ' || c == '\t');
    if (c < 32 || c == 127 || c == '=' || c == ';' || c == '[' || c == ']' || c == '\\' || edge) PutHex(out, c);
    else out += static_cast<char>(c);
  }
  return out;
}

std::string EncodeString(const std::string& text) {
  std::string out = "sz:\"";
  for (unsigned char c : text) {
    if (c < 32 || c == 127 || c == '"' || c == '\\') PutHex(out, c);
    else out += static_cast<char>(c);
  }
  out += '"';
  return out;
}

// The typed value of a line's text; kOther for anything not in our forms.
RegistryValue Decode(const std::string& v) {
  RegistryValue r;
  r.type = RegistryValue::kOther;
  if (v.size() == 14 && v.compare(0, 6, "dword:") == 0) {
    for (size_t i = 6; i < 14; ++i)
      if (!IsHex(v[i])) return r;
    r.type = RegistryValue::kDword;
    r.number = static_cast<uint32_t>(std::strtoul(v.c_str() + 6, nullptr, 16));
    return r;
  }
  if (v.size() < 5 || v.compare(0, 4, "sz:\"") != 0 || v.back() != '"') return r;
  std::string text;
  for (size_t i = 4; i + 1 < v.size(); ++i) {
    if (v[i] == '"') return r;
    if (v[i] != '\\') {
      text += v[i];
      continue;
    }
    if (i + 3 >= v.size() || v[i + 1] != 'x' || !IsHex(v[i + 2]) || !IsHex(v[i + 3])) return r;
    text += static_cast<char>(std::strtoul(v.substr(i + 2, 2).c_str(), nullptr, 16));
    i += 3;
  }
  r.type = RegistryValue::kString;
  r.text = std::move(text);
  return r;
}

std::string StorePath(const std::string& app) {
  return ResolvePath((SettingsFolder() + "/registry/" + app + ".reg").c_str());
}

bool Set(const std::string& app, const std::string& section, const std::string& name, const std::string& value) {
  // An application name with a folder in it names no key of its own.
  if (app.find_first_of("\\/") != std::string::npos || !MakeSettingsFolder()) return false;
  std::string folder = ResolvePath((SettingsFolder() + "/registry").c_str());
  if (!EntryExists(folder) && !MakeFolder(folder)) return false;
  return WriteProfileString(EncodeName(section).c_str(), EncodeName(name).c_str(), value.c_str(), StorePath(app));
}

}  // namespace

bool RegistryKeyExists(const std::string& app, const std::string& section) {
  if (app.find_first_of("\\/") != std::string::npos) return false;
  return ProfileSectionExists(EncodeName(section).c_str(), StorePath(app));
}

bool QueryRegistryValue(const std::string& app, const std::string& section, const std::string& name,
                        RegistryValue& out) {
  out = RegistryValue{};
  if (!RegistryKeyExists(app, section)) return false;
  // The line's text as the profile reader gives it; a value in bare quotes
  // loses them there, which leaves it in no form of ours (kOther).
  const char* absent = "\x01";
  std::string v = ProfileString(EncodeName(section).c_str(), EncodeName(name).c_str(), absent, StorePath(app));
  if (v != absent) out = Decode(v);
  return true;
}

bool SetRegistryDword(const std::string& app, const std::string& section, const std::string& name, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(value));
  return Set(app, section, name, text);
}

bool SetRegistryString(const std::string& app, const std::string& section, const std::string& name,
                       const std::string& value) {
  return Set(app, section, name, EncodeString(value));
}

}  // namespace kavrel::platform
