// A registry of the live objects of one kind that hosts and scripts hold by
// handle (arrays, memory blocks).  A handle is a plain address that may be
// stale or garbage; looking it up here first means an invalid handle is
// rejected without reading the memory it points at, so no access fault can
// happen on systems where the old guarded read is not available.
#pragma once

#include <mutex>
#include <unordered_set>

namespace kavrel::vars {

class LiveObjects {
 public:
  void Add(const void* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.insert(object);
  }
  void Remove(const void* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.erase(object);
  }
  bool Contains(const void* object) const {
    if (!object) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.count(object) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<const void*> objects_;
};

}  // namespace kavrel::vars
