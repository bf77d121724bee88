// Profile files: "[section]" headers and "key=value" lines, read and written
// with the semantics of the classic private-profile functions.  Writing
// edits the text in place, so comments, blank lines and the order of
// everything else survive.  Reading goes through an index of each file's
// sections and keys, built once per version of the file.
#include <strings.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/file_replacement.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

// One line of the file: [start, end) is its text, [end, next) its line end.
struct Line {
  size_t start, end, next;
};

enum class LineKind { kOther, kHeader, kKey };

struct Parsed {
  LineKind kind = LineKind::kOther;
  std::string name;  // section or key name, trimmed
  std::string value; // key lines: the value, trimmed
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t i = 0, n = text.size();
  // A byte-order mark is not part of the first line.
  if (n >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  while (i < n) {
    size_t e = i;
    while (e < n && text[e] != '\n' && text[e] != '\r') ++e;
    size_t next = e;
    if (next < n && text[next] == '\r') ++next;
    if (next < n && text[next] == '\n' && (next == e || text[next - 1] == '\r')) ++next;
    lines.push_back(Line{i, e, next});
    i = next;
  }
  return lines;
}

Parsed ParseLine(const std::string& text, const Line& line) {
  Parsed p;
  std::string_view l(text.data() + line.start, line.end - line.start);
  std::string t = Trim(l);
  if (t.empty() || t[0] == ';') return p;
  if (t[0] == '[') {
    size_t close = t.find(']');
    if (close != std::string::npos) {
      p.kind = LineKind::kHeader;
      p.name = Trim(std::string_view(t).substr(1, close - 1));
    }
    return p;  // without its ']' the line is nothing
  }
  size_t eq = t.find('=');
  if (eq == std::string::npos) return p;
  p.name = Trim(std::string_view(t).substr(0, eq));
  if (p.name.empty()) return p;
  p.kind = LineKind::kKey;
  p.value = Trim(std::string_view(t).substr(eq + 1));
  return p;
}

bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Whether a name of the file (which may hold any byte) is the name asked for.
bool SameName(const std::string& name, const char* asked) { return Folded(name) == Folded(asked); }

// Where a section and a key are in the text.
struct Location {
  int section = -1;     // index of the header line
  int sectionEnd = -1;  // index of the first line after the section
  int lastFilled = -1;  // the section's last non-blank line (the header when none)
  int key = -1;         // index of the key line
  std::string keyName;  // the key as the file spells it
  std::string value;
};

Location Find(const std::string& text, const std::vector<Line>& lines, const char* section, const char* key) {
  Location loc;
  for (size_t i = 0; i < lines.size(); ++i) {
    Parsed p = ParseLine(text, lines[i]);
    if (loc.section < 0) {
      if (p.kind == LineKind::kHeader && SameName(p.name, section)) {
        loc.section = loc.lastFilled = static_cast<int>(i);
      }
      continue;
    }
    if (p.kind == LineKind::kHeader) {
      loc.sectionEnd = static_cast<int>(i);
      return loc;
    }
    if (!Trim(std::string_view(text.data() + lines[i].start, lines[i].end - lines[i].start)).empty())
      loc.lastFilled = static_cast<int>(i);
    if (p.kind == LineKind::kKey && loc.key < 0 && key && SameName(p.name, key)) {
      loc.key = static_cast<int>(i);
      loc.keyName = p.name;
      loc.value = p.value;
    }
  }
  if (loc.section >= 0) loc.sectionEnd = static_cast<int>(lines.size());
  return loc;
}

// A file's sections and keys by their folded names, first occurrences
// only, for the readers: parsed once per version of the file.
struct Index {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  struct timespec mtime{};
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections;
};

Index BuildIndex(const std::string& text) {
  Index index;
  std::unordered_map<std::string, std::string>* current = nullptr;
  for (const Line& line : SplitLines(text)) {
    Parsed p = ParseLine(text, line);
    if (p.kind == LineKind::kHeader) {
      // A repeated header adds nothing: its keys are not looked at.
      auto [it, added] = index.sections.try_emplace(Folded(p.name));
      current = added ? &it->second : nullptr;
    } else if (p.kind == LineKind::kKey && current) {
      current->try_emplace(Folded(p.name), p.value);
    }
  }
  return index;
}

std::mutex indexLock;
constexpr size_t kIndexedFiles = 16;
std::unordered_map<std::string, Index>& Indexes() {
  static auto* indexes = new std::unordered_map<std::string, Index>();
  return *indexes;
}

// The value of key in section of the file at native, through the index,
// which is checked against the file (its identity, size and time) first:
// a file written through us is a new file, so it is always read again.
bool Lookup(const char* section, const char* key, const std::string& path, std::string& value) {
  if (!section || !key) return false;
  const std::string native = ResolvePath(path.c_str());
  struct stat st{};
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::lock_guard<std::mutex> guard(indexLock);
  auto& indexes = Indexes();
  auto it = indexes.find(native);
  if (it == indexes.end() || it->second.device != st.st_dev || it->second.inode != st.st_ino ||
      it->second.size != st.st_size || it->second.mtime.tv_sec != st.st_mtim.tv_sec ||
      it->second.mtime.tv_nsec != st.st_mtim.tv_nsec) {
    std::string text;
    if (!ReadWhole(native, text)) return false;
    if (indexes.size() >= kIndexedFiles) indexes.clear();
    Index index = BuildIndex(text);
    index.device = st.st_dev;
    index.inode = st.st_ino;
    index.size = st.st_size;
    index.mtime = st.st_mtim;
    it = indexes.insert_or_assign(native, std::move(index)).first;
  }
  auto sec = it->second.sections.find(Folded(section));
  if (sec == it->second.sections.end()) return false;
  auto k = sec->second.find(Folded(key));
  if (k == sec->second.end()) return false;
  value = k->second;
  // A value in matching quotes loses them, as the profile functions do.
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return true;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The conversion of the profile-integer function: sign, base prefix,
// digits up to the first other character, 32-bit wrap-around.
int ToProfileInt(const std::string& v) {
  size_t i = 0;
  bool negative = false;
  while (i < v.size() && (v[i] == '+' || v[i] == '-')) {
    if (v[i] == '-') negative = !negative;
    ++i;
  }
  int base = 10;
  if (i + 1 < v.size() && v[i] == '0') {
    char p = static_cast<char>(v[i + 1] | 0x20);
    if (p == 'x') base = 16;
    else if (p == 'o') base = 8;
    else if (p == 'b') base = 2;
    if (base != 10) i += 2;
  }
  uint32_t result = 0;
  for (; i < v.size() && DigitValue(v[i]) < base; ++i) result = result * static_cast<uint32_t>(base) + static_cast<uint32_t>(DigitValue(v[i]));
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ProfileSection(const char* section, const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string text;
  if (!section || !ReadWhole(ResolvePath(path.c_str()), text)) return out;
  std::vector<Line> lines = SplitLines(text);
  Location loc = Find(text, lines, section, nullptr);
  if (loc.section < 0) return out;
  for (int i = loc.section + 1; i < loc.sectionEnd; ++i) {
    Parsed p = ParseLine(text, lines[static_cast<size_t>(i)]);
    if (p.kind != LineKind::kKey) continue;
    bool seen = false;
    for (const auto& kv : out) seen = seen || strcasecmp(kv.first.c_str(), p.name.c_str()) == 0;
    if (seen) continue;  // only the first key of a name counts
    std::string value = p.value;
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    out.emplace_back(p.name, value);
  }
  return out;
}

std::string ProfileString(const char* section, const char* key, const char* def, const std::string& path) {
  std::string value;
  if (Lookup(section, key, path, value)) return value;
  return def ? def : "";
}

int ProfileInt(const char* section, const char* key, int def, const std::string& path) {
  std::string value;
  if (!Lookup(section, key, path, value) || value.empty()) return def;
  return ToProfileInt(value);
}

bool ProfileSectionExists(const char* section, const std::string& path) {
  if (!section) return false;
  std::string text;
  if (!ReadWhole(ResolvePath(path.c_str()), text)) return false;
  return Find(text, SplitLines(text), section, nullptr).section >= 0;
}

bool WriteProfileString(const char* section, const char* key, const char* value, const std::string& path) {
  if (!section) return false;
  std::string native = ResolvePath(path.c_str());
  std::string text;
  ReadWhole(native, text);  // a missing file is an empty one
  std::vector<Line> lines = SplitLines(text);
  Location loc = Find(text, lines, section, key);

  std::string eol = "\r\n";
  if (!lines.empty() && lines[0].next > lines[0].end) eol = text.substr(lines[0].end, lines[0].next - lines[0].end);

  std::string out;
  if (!key) {
    if (loc.section < 0) return true;  // nothing to remove
    out = text.substr(0, lines[loc.section].start) +
          (static_cast<size_t>(loc.sectionEnd) < lines.size() ? text.substr(lines[loc.sectionEnd].start) : "");
  } else if (!value) {
    if (loc.key < 0) return true;
    out = text.substr(0, lines[loc.key].start) + text.substr(lines[loc.key].next);
  } else if (loc.key >= 0) {
    const Line& l = lines[loc.key];
    out = text.substr(0, l.start) + loc.keyName + "=" + value + text.substr(l.end);
  } else if (loc.section >= 0) {
    const Line& l = lines[loc.lastFilled];
    std::string entry = std::string(key) + "=" + value + eol;
    // The new key goes on its own line after the section's last filled one;
    // that line may be the file's last and lack a line end.
    std::string before = text.substr(0, l.next);
    if (l.next == l.end) before += eol;
    out = before + entry + text.substr(l.next);
  } else {
    out = text;
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
    out += "[" + std::string(section) + "]" + eol + key + "=" + value + eol;
  }
  // Written beside the old file and renamed over it: a full disk leaves the
  // old profile whole.
  FileReplacement file(native);
  return file.Write(out.data(), out.size()) && file.Commit();
}

}  // namespace kavrel::platform
