// POSIX modules and resources: module handles registered by path, and each
// module's resources as files in a folder beside it (the form is described
// in platform.h).
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kavrel::platform {

namespace {

struct Module {
  std::string path;
};

std::mutex resourceLock;  // guards both tables below

// Registered modules; a handle is the address of its entry (a deque keeps
// them in place).
std::deque<Module>& Modules() {
  static std::deque<Module> modules;
  return modules;
}

// Resources read so far, by resolved file path.  Entries are never changed
// or removed, so their bytes stay where they are.
std::map<std::string, std::vector<uint8_t>>& Cache() {
  static std::map<std::string, std::vector<uint8_t>> cache;
  return cache;
}

const char* StandardTypeName(unsigned long number) {
  switch (number) {
    case 1: return "CURSOR";
    case 2: return "BITMAP";
    case 3: return "ICON";
    case 4: return "MENU";
    case 5: return "DIALOG";
    case 6: return "STRING";
    case 7: return "FONTDIR";
    case 8: return "FONT";
    case 9: return "ACCELERATOR";
    case 10: return "RCDATA";
    case 11: return "MESSAGETABLE";
    case 12: return "GROUP_CURSOR";
    case 14: return "GROUP_ICON";
    case 16: return "VERSION";
    case 23: return "HTML";
    case 24: return "MANIFEST";
    default: return nullptr;
  }
}

// The file or folder name for a resource name or type.  False for an id
// that cannot name an entry of the folder (null, empty, "." or "..", or a
// text with a path separator, which would reach outside it).
bool EntryName(const char* id, bool isType, std::string& out) {
  if (!id) return false;
  bool isNumber = false;
  unsigned long number = 0;
  if (IsResourceNumber(id)) {
    isNumber = true;
    number = reinterpret_cast<uintptr_t>(id);
  } else if (id[0] == '#' && id[1] >= '0' && id[1] <= '9') {
    char* end = nullptr;
    number = std::strtoul(id + 1, &end, 10);
    isNumber = *end == 0 && number < 0x10000;
  }
  if (isNumber) {
    const char* standard = isType ? StandardTypeName(number) : nullptr;
    if (standard) {
      out = standard;
    } else {
      out = "#";
      out += std::to_string(number);
    }
    return true;
  }
  out = id;
  if (out.empty() || out == "." || out == ".." || out.find_first_of("/\\") != std::string::npos) return false;
  return true;
}

// /dir/NAME.EXT.2 -> /dir/NAME.res
std::string ResourceFolder(const std::string& modulePath) {
  size_t slash = modulePath.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = modulePath.find('.', nameStart + 1);
  return modulePath.substr(0, dot) + ".res";
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = true;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

}  // namespace

void* OpenResourceModule(const char* path) {
  if (!path || !*path) return nullptr;
  std::string resolved = ResolvePath(path);
  // Kept absolute, so that the handle means the same file after a change of
  // the current directory.
  if (resolved.empty() || resolved[0] != '/') resolved = CurrentDirectory() + "/" + resolved;
  std::lock_guard<std::mutex> guard(resourceLock);
  for (Module& m : Modules())
    if (m.path == resolved) return &m;
  Modules().push_back(Module{resolved});
  return &Modules().back();
}

std::string ModulePath(void* module) {
  if (!module) return LibraryPath();
  std::lock_guard<std::mutex> guard(resourceLock);
  // Compared, never dereferenced: a stray handle just finds nothing.
  for (Module& m : Modules())
    if (&m == module) return m.path;
  return {};
}

std::string ModuleFileName(void* module) {
  if (!module) return HostModulePath();
  std::string path = ModulePath(module);
  return path.empty() ? HostModulePath() : path;
}

bool FindResourceBytes(void* module, const char* name, const char* type, ResourceBytes& out) {
  std::string typeEntry, nameEntry;
  if (!EntryName(type, true, typeEntry) || !EntryName(name, false, nameEntry)) return false;
  std::string modulePath = ModulePath(module);
  if (modulePath.empty()) return false;
  std::string path = ResolvePath((ResourceFolder(modulePath) + "/" + typeEntry + "/" + nameEntry).c_str());

  std::lock_guard<std::mutex> guard(resourceLock);
  auto& cache = Cache();
  auto it = cache.find(path);
  if (it == cache.end()) {
    if (!FileReadable(path)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, bytes)) return false;
    it = cache.emplace(path, std::move(bytes)).first;
  }
  static const uint8_t kEmpty = 0;
  out.data = it->second.empty() ? &kEmpty : it->second.data();
  out.size = it->second.size();
  return true;
}

}  // namespace kavrel::platform
