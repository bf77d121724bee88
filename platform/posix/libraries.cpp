// Dynamic libraries through dlopen and dlsym.
#include "platform/platform.h"

#include <dlfcn.h>

namespace kavrel::platform {

// Loads a shared library with all symbols bound at once and kept local, looks up functions through
// its handle and closes it, ignoring null handles.
void* LoadLibrary(const std::string& path) {
  if (path.empty()) return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryFunction(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void FreeLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace kavrel::platform
