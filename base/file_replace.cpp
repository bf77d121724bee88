// Whole-file replacement from one block of bytes.  See base/file_replace.h.
#include "base/file_replace.h"

#include "platform/file_replacement.h"

namespace kavrel::base {

bool ReplaceFile(const std::string& path, const void* data, size_t size) {
  platform::FileReplacement file(path);
  return file.Write(data, size) && file.Commit();
}

}  // namespace kavrel::base
