// Writing a whole file so that a failure never leaves a half-written file
// where the old one was (platform::FileReplacement does the work; savers
// that produce their data piece by piece use it directly).
#pragma once

#include <cstddef>
#include <string>

namespace kavrel::base {

// path: a native path (already resolved).  True when the file now holds the
// bytes; false when it could not be written (the old file is unchanged and
// no temporary file is left).
bool ReplaceFile(const std::string& path, const void* data, size_t size);

}  // namespace kavrel::base
