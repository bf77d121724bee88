// Shared libraries opened on first use (see lazy_library.h).
#include "platform/lazy_library.h"

#include "platform/platform.h"

namespace kavrel::platform {

// Opens a set of shared libraries and fills a table of function addresses from them, once per
// object. The constructor only records pointers, so the symbol array and the strings must outlive
// the object; the work waits for the first Load() or Problem().
LazyLibrary::LazyLibrary(const char* what, std::initializer_list<const char*> sonames, const LazySymbol* symbols,
                         size_t count)
    : what_(what), sonames_(sonames), symbols_(symbols), count_(count) {}

bool LazyLibrary::Load() {
  // Concurrent first callers wait here until Open() returns, so loaded_ and problem_ are settled
  // before they are read.
  std::call_once(once_, [this] { Open(); });
  return loaded_;
}

const std::string& LazyLibrary::Problem() {
  Load();
  return problem_;
}

void LazyLibrary::Open() {
  std::vector<void*> handles;
  for (const char* soname : sonames_) {
    void* handle = LoadLibrary(soname);
    if (!handle) {
      problem_ = std::string(what_) + " is not installed (" + soname + " does not load)";
      return;
    }
    handles.push_back(handle);
  }
  std::vector<void*> found(count_, nullptr);
  for (size_t i = 0; i < count_; ++i) {
    // The first library in soname order that exports the name wins.
    for (void* handle : handles)
      if ((found[i] = LibraryFunction(handle, symbols_[i].name))) break;
    if (!found[i]) {
      problem_ = std::string(what_) + " lacks " + symbols_[i].name + " (too old a version?)";
      return;
    }
  }
  // All or nothing: a half-filled table would call through null.
  for (size_t i = 0; i < count_; ++i) *symbols_[i].slot = found[i];
  loaded_ = true;
}

}  // namespace kavrel::platform
