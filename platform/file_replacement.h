// Replacing a file as a whole: the new content is written to a file of its
// own in the same folder and renamed over the old one only once all of it
// reached the disk, so a failure (a full disk, a lost device) leaves the old
// file as it was and no half-written file behind.
//
// The new file gets a short name of its own ("~kv" and 12 hex digits plus
// ".tmp"), not one built from the target's name, so that it can be created
// wherever the target can: a name of 255 characters leaves no room for a
// suffix.  Being in the same folder keeps the final rename on one file
// system, where it replaces the old file in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kavrel::platform {

class FileReplacement {
 public:
  // path: a native path (already resolved).  Creates the new file; ok() is
  // false when it cannot be created.
  explicit FileReplacement(const std::string& path);
  // Without a successful Commit the new file is removed: the old one stays.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False once anything went wrong: the file could not be created or a
  // write came short.
  bool ok() const { return handle_ >= 0 && ok_; }
  // Appends size bytes.  False when not all of them were written; every
  // later write and the commit then fail too.
  bool Write(const void* data, size_t size);
  // The new file as a stdio stream open for reading and writing, for
  // writers that seek back (the RIFF writer patches chunk sizes); null when
  // the file could not be created.  Owned by the replacement: do not close
  // it.  Writes through it do not honour the test seam's byte limit; use
  // either the stream or Write, not both.
  std::FILE* Stream();
  // Flushes the new file (and its stream) to the disk, closes it and
  // renames it over the target (taking the old file's permissions).  True
  // when the target now holds everything written; false when it is
  // unchanged.
  bool Commit();

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  intptr_t handle_ = -1;  // the backend's handle of the open new file; -1: none
  std::FILE* stream_ = nullptr;  // Stream(), which then owns the handle
  bool ok_ = true;
};

// Test seam: from now on the replacement files together take at most bytes
// more bytes, after which a write comes short as on a full disk (a negative
// value lifts the limit, which is the default).  Only FileReplacement
// writes honour it.
void LimitReplacementBytes(int64_t bytes);

}  // namespace kavrel::platform
