// Whole-file replacement through a temporary file.  See vars/file_replace.h.
#include "base/file_replace.h"

#include <atomic>
#include <cstdio>

#include "platform/platform.h"

namespace kavrel::base {

bool ReplaceFile(const std::string& path, const void* data, size_t size) {
  static std::atomic<unsigned> serial{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%x-%x.tmp", static_cast<unsigned>(platform::TickCount()),
                serial.fetch_add(1));
  std::string temporary = path + suffix;
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0) ok = false;
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace kavrel::base
