// Buffered file I/O with RIFF chunk navigation, on standard C++ file streams.
//
// The buffer mirrors the file bytes [bufferOffset_, bufferOffset_ + valid_);
// the file position is bufferOffset_ + next_.  Writing fills the buffer and
// marks it dirty; it goes to disk when the buffer is full, moved, flushed or
// closed.  The C stream itself is unbuffered, so the bytes are copied once.
#include "platform/riff.h"

#include "platform/file_replacement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

namespace kavrel::platform {

namespace {

// Stores the bytes one by one, lowest first, so the result is the same on a big-endian host: 36
// becomes 24 00 00 00 in hexadecimal.
void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Each byte is widened to uint32_t before it is shifted; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Largest offset or size a 32-bit descriptor field can hold, kept as int64_t so that comparisons
// with file positions are made in 64 bits.
constexpr int64_t kMaxOffset = std::numeric_limits<uint32_t>::max();

}  // namespace

struct RiffFile::Disk {
  // A created file is written beside its name and renamed over it when it
  // closes, so that a full disk or a crash leaves the old file as it was.
  std::unique_ptr<FileReplacement> replacement;
  // With a replacement the stream comes from it and must not be passed to fclose here; without
  // one, Close closes it.
  std::FILE* stream = nullptr;
  int64_t size = 0;      // length of the file on disk
  int64_t position = 0;  // where the stream stands; -1 when unknown
};

// Checks the path before touching it, then gets the stream, the objects and the buffer, and
// assembles the RiffFile only when all of them exist. Nothing is read yet: the buffer starts empty
// at offset 0.
std::unique_ptr<RiffFile> RiffFile::Open(const std::string& path, unsigned mode, int32_t& error, uint32_t bufferSize) {
  error = kRiffOk;
  const bool create = (mode & kRiffCreate) != 0;
  const unsigned access = mode & 0x3;
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  // Refuses directories, devices and the like even with kRiffCreate, so that a replacement is only
  // ever prepared for a regular file or a new name.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = kRiffCannotOpen;
    return nullptr;
  }
  if (!create && !std::filesystem::exists(status)) {
    error = kRiffFileNotFound;
    return nullptr;
  }
  // A created file can always be read back (chunk sizes are patched in place).
  std::unique_ptr<FileReplacement> replacement;
  std::FILE* stream = nullptr;
  if (create) {
    replacement = std::make_unique<FileReplacement>(path);
    stream = replacement->Stream();
  } else {
    // "rb+" also serves kRiffWrite: it keeps the existing contents, where "wb" would empty the
    // file.
    stream = std::fopen(path.c_str(), access == kRiffRead ? "rb" : "rb+");
  }
  if (!stream) {
    error = kRiffCannotOpen;
    return nullptr;
  }
  // setvbuf has to come before any other operation on the stream, hence before the seek that
  // measures the file.
  std::setvbuf(stream, nullptr, _IONBF, 0);

  std::unique_ptr<RiffFile> file(new (std::nothrow) RiffFile);
  std::unique_ptr<Disk> disk(new (std::nothrow) Disk);
  size_t size = std::max<uint32_t>(bufferSize, 1024);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
  // The smart pointers free whichever allocations succeeded; only a stream opened with fopen needs
  // closing by hand.
  if (!file || !disk || !buffer) {
    if (!replacement) std::fclose(stream);
    error = kRiffOutOfMemory;
    return nullptr;
  }
  disk->stream = stream;
  disk->replacement = std::move(replacement);
  if (std::fseek(stream, 0, SEEK_END) == 0) {
    long end = std::ftell(stream);
    disk->size = end > 0 ? end : 0;
  }
  // The measuring seek left the stream at the end; -1 equals no real offset, so the first transfer
  // seeks.
  disk->position = -1;
  file->disk_ = std::move(disk);
  file->ownBuffer_ = std::move(buffer);
  file->buffer_ = file->ownBuffer_.get();
  file->bufferSize_ = size;
  // kRiffCreate makes the file writable even when the access bits say kRiffRead.
  file->writable_ = create || access != kRiffRead;
  return file;
}

// With offset 0, no disk_ and the whole block valid from the start, Read and Seek work on memory
// files through their ordinary in-buffer paths.
std::unique_ptr<RiffFile> RiffFile::OpenMemory(const void* data, size_t size) {
  std::unique_ptr<RiffFile> file(new RiffFile);
  // The memory is only ever read: writable_ stays false.
  file->buffer_ = static_cast<uint8_t*>(const_cast<void*>(data));
  file->bufferSize_ = data ? size : 0;
  file->valid_ = file->bufferSize_;
  return file;
}

RiffFile::~RiffFile() { Close(); }

// The buffer goes out first, because Commit or fclose ends access to the stream. The first error
// is the one returned. A caller that must know whether its data was kept calls this itself, since
// the destructor drops the result.
int32_t RiffFile::Close() {
  if (closed_) return kRiffOk;
  int32_t result = WriteBuffer();
  if (disk_) {
    if (disk_->replacement) {
      // Only a complete file replaces the old one.
      if (result == kRiffOk) {
        if (!disk_->replacement->Commit()) result = kRiffCannotClose;
      }
    } else if (std::fclose(disk_->stream) != 0 && result == kRiffOk) {
      // fclose stands first in the condition so that the stream is closed even when writing the
      // buffer has already failed.
      result = kRiffCannotClose;
    }
    // A replacement that was not committed is dropped here, leaving the old file in place.
    disk_.reset();
  }
  closed_ = true;
  buffer_ = nullptr;
  bufferSize_ = next_ = valid_ = 0;
  return result;
}

// Returns the bytes read, fewer than count at the end of the file, or -1. A failure sets position
// to -1, which forces the next transfer to seek again.
int64_t RiffFile::ReadAt(int64_t offset, void* out, size_t count) {
  if (disk_->position != offset) {
    if (std::fseek(disk_->stream, static_cast<long>(offset), SEEK_SET) != 0) {
      disk_->position = -1;
      return -1;
    }
    disk_->position = offset;
  }
  size_t got = std::fread(out, 1, count, disk_->stream);
  // A short read is an error only when ferror says so; otherwise it is the end of the file.
  if (got < count && std::ferror(disk_->stream)) {
    std::clearerr(disk_->stream);
    disk_->position = -1;
    return -1;
  }
  disk_->position += static_cast<int64_t>(got);
  return static_cast<int64_t>(got);
}

bool RiffFile::WriteAt(int64_t offset, const void* data, size_t count) {
  if (disk_->position != offset) {
    if (std::fseek(disk_->stream, static_cast<long>(offset), SEEK_SET) != 0) {
      disk_->position = -1;
      return false;
    }
    disk_->position = offset;
  }
  size_t put = std::fwrite(data, 1, count, disk_->stream);
  if (put < count) {
    std::clearerr(disk_->stream);
    disk_->position = -1;
    return false;
  }
  disk_->position += static_cast<int64_t>(count);
  // Overwriting inside the file leaves its size alone. With size 1000, 100 bytes written at 950
  // make it 1050, while 100 bytes at 200 change nothing.
  disk_->size = std::max(disk_->size, disk_->position);
  return true;
}

// Writes all valid_ bytes, not just the changed ones, and moves neither bufferOffset_ nor next_.
// Callers that move the buffer must call this first, or pending bytes would be lost.
int32_t RiffFile::WriteBuffer() {
  if (!dirty_) return kRiffOk;
  // On failure the buffer stays dirty, so a later flush or close tries again
  // (and reports the loss if that fails too).
  if (!disk_ || !WriteAt(bufferOffset_, buffer_, valid_)) return kRiffCannotWrite;
  dirty_ = false;
  return kRiffOk;
}

// For a created file the bytes reach the replacement only; they appear under the final name when
// Close commits it.
int32_t RiffFile::Flush() {
  if (closed_) return kRiffCannotWrite;
  return WriteBuffer();
}

int64_t RiffFile::Read(void* out, size_t count) {
  if (closed_) return -1;
  auto* dst = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    if (next_ < valid_) {
      size_t n = std::min(valid_ - next_, count - done);
      std::memcpy(dst + done, buffer_ + next_, n);
      next_ += n;
      done += n;
      continue;
    }
    if (!disk_) break;  // memory files end with their buffer
    // The buffer is used up here (next_ equals valid_) but may still hold unwritten bytes, which
    // must go out before it is reused.
    if (WriteBuffer() != kRiffOk) return -1;
    bufferOffset_ += static_cast<int64_t>(next_);
    next_ = valid_ = 0;
    size_t left = count - done;
    // With a 65536-byte buffer holding 1000 unread bytes, a read of 100000 copies those 1000 and
    // then reads the other 99000 directly.
    if (left >= bufferSize_) {
      // A large read goes straight into the caller's memory.
      int64_t got = ReadAt(bufferOffset_, dst + done, left);
      if (got < 0) return -1;
      bufferOffset_ += got;
      done += static_cast<size_t>(got);
      if (static_cast<size_t>(got) < left) break;
      continue;
    }
    int64_t got = ReadAt(bufferOffset_, buffer_, bufferSize_);
    if (got < 0) return -1;
    valid_ = static_cast<size_t>(got);
    if (valid_ == 0) break;
  }
  return static_cast<int64_t>(done);
}

// Copies into the buffer and writes it out whenever it is full, so a write error may surface in a
// later Write, Flush or Close.
int64_t RiffFile::Write(const void* data, size_t count) {
  if (closed_ || !writable_) return -1;
  const auto* src = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    if (next_ == bufferSize_) {
      if (WriteBuffer() != kRiffOk) return -1;
      bufferOffset_ += static_cast<int64_t>(next_);
      next_ = valid_ = 0;
    }
    size_t left = count - done;
    // valid_ must be 0 too: bytes left from an earlier read would otherwise no longer match the
    // file after a direct write.
    if (next_ == 0 && valid_ == 0 && left >= bufferSize_) {
      // A large write from an empty buffer goes straight to disk.
      size_t n = left - left % bufferSize_;
      if (!WriteAt(bufferOffset_, src + done, n)) return -1;
      bufferOffset_ += static_cast<int64_t>(n);
      done += n;
      continue;
    }
    size_t n = std::min(bufferSize_ - next_, left);
    std::memcpy(buffer_ + next_, src + done, n);
    next_ += n;
    // Overwriting in the middle of the buffer must keep the valid bytes behind next_.
    valid_ = std::max(valid_, next_);
    dirty_ = true;
    done += n;
  }
  return static_cast<int64_t>(count);
}

int64_t RiffFile::Tell() const { return bufferOffset_ + static_cast<int64_t>(next_); }

int64_t RiffFile::Size() const {
  int64_t buffered = bufferOffset_ + static_cast<int64_t>(valid_);
  return disk_ ? std::max(disk_->size, buffered) : buffered;
}

int64_t RiffFile::Seek(int64_t offset, SeekFrom origin) {
  if (closed_) return -1;
  int64_t base = origin == SeekFrom::kStart ? 0 : origin == SeekFrom::kCurrent ? Tell() : Size();
  // Tested before adding, since signed overflow is undefined. The base is not negative, so a
  // negative offset cannot overflow.
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) return -1;
  int64_t target = base + offset;
  if (target < 0) return -1;
  if (!disk_ && target > Size()) return -1;
  // Inside the buffer only next_ moves and pending bytes stay pending. The upper bound is
  // inclusive: with 1000 valid bytes from 65536, targets 65536 to 66536 need no disk access.
  if (target >= bufferOffset_ && target <= bufferOffset_ + static_cast<int64_t>(valid_)) {
    next_ = static_cast<size_t>(target - bufferOffset_);
    return target;
  }
  // Written out before anything moves, so a failure leaves the position unchanged. The new buffer
  // stays empty until the next transfer.
  if (WriteBuffer() != kRiffOk) return -1;
  bufferOffset_ = target;
  next_ = valid_ = 0;
  return target;
}

int32_t RiffFile::Descend(RiffChunk& chunk, const RiffChunk* parent, unsigned flags) {
  if (closed_) return kRiffChunkNotFound;
  int64_t limit = Size();
  // Added in 64 bits so that a large size cannot wrap. The minimum with the file's length stops a
  // parent that claims more data than exists.
  if (parent) limit = std::min<int64_t>(limit, int64_t{parent->dataOffset} + parent->size);
  const FourCC want = chunk.id, wantType = chunk.formType;
  for (;;) {
    int64_t start = Tell();
    if (start + 8 > limit || start + 8 > kMaxOffset) return kRiffChunkNotFound;
    uint8_t header[12];
    if (Read(header, 8) != 8) return kRiffChunkNotFound;
    FourCC id = GetLe32(header);
    uint32_t size = GetLe32(header + 4);
    FourCC type = 0;
    if (id == kRiffId || id == kListId) {
      if (start + 12 > limit || Read(header + 8, 4) != 4) return kRiffChunkNotFound;
      type = GetLe32(header + 8);
    }
    // Without a find flag the first header read is accepted. The descriptor is filled only on a
    // match, so a failed search leaves it as it was.
    bool match = true;
    if (flags & kRiffFindChunk)
      match = id == want;
    else if (flags & kRiffFindRiff)
      match = id == kRiffId && type == wantType;
    else if (flags & kRiffFindList)
      match = id == kListId && type == wantType;
    if (match) {
      chunk.id = id;
      chunk.size = size;
      chunk.formType = type;
      chunk.dataOffset = static_cast<uint32_t>(start + 8);
      chunk.flags = 0;
      return kRiffOk;
    }
    // A chunk at 12 with size 5 ends at 12 + 8 + 5 + 1 = 26. RIFF and LIST chunks that do not
    // match are skipped whole; their subchunks are not searched.
    int64_t end = start + 8 + int64_t{size} + (size & 1);
    if (end > limit || Seek(end) < 0) return kRiffChunkNotFound;
  }
}

// Nested chunks must be left innermost first, because a dirty chunk's size is measured at the
// current position and has to include its finished children.
int32_t RiffFile::Ascend(RiffChunk& chunk) {
  if (closed_) return kRiffCannotSeek;
  int64_t end;
  if (chunk.flags & kRiffDirty) {
    int64_t here = Tell();
    int64_t size = here - int64_t{chunk.dataOffset};
    if (size < 0 || size > kMaxOffset) return kRiffCannotSeek;
    // When CreateChunk was given the right size, the trip back to the header is saved.
    if (static_cast<uint32_t>(size) != chunk.size) {
      uint8_t bytes[4];
      PutLe32(bytes, static_cast<uint32_t>(size));
      // The size field is the four bytes just before the data. With data from 20 to 25, size 5 is
      // written at 16, the pad byte at 25, and the position ends at 26.
      if (Seek(int64_t{chunk.dataOffset} - 4) < 0 || Write(bytes, 4) != 4) return kRiffCannotWrite;
      chunk.size = static_cast<uint32_t>(size);
    }
    if (Seek(here) < 0) return kRiffCannotSeek;
    if (size & 1) {
      const uint8_t pad = 0;
      if (Write(&pad, 1) != 1) return kRiffCannotWrite;
    }
    chunk.flags &= ~kRiffDirty;
    end = here + (size & 1);
  } else {
    end = int64_t{chunk.dataOffset} + chunk.size + (chunk.size & 1);
  }
  return Seek(end) < 0 ? kRiffCannotSeek : kRiffOk;
}

int32_t RiffFile::CreateChunk(RiffChunk& chunk, unsigned flags) {
  if (closed_ || !writable_) return kRiffCannotWrite;
  int64_t start = Tell();
  // Reserves room for the longer header, 12 bytes, whichever kind is written.
  if (start + 12 > kMaxOffset) return kRiffCannotWrite;
  uint8_t header[12];
  FourCC id = (flags & kRiffCreateRiff) ? kRiffId : (flags & kRiffCreateList) ? kListId : chunk.id;
  PutLe32(header, id);
  PutLe32(header + 4, chunk.size);
  size_t length = 8;
  // Tests the id rather than the flags, so a chunk whose own id is RIFF or LIST gets its form type
  // as well.
  if (id == kRiffId || id == kListId) {
    PutLe32(header + 8, chunk.formType);
    length = 12;
  }
  if (Write(header, length) != static_cast<int64_t>(length)) return kRiffCannotWrite;
  chunk.id = id;
  // For RIFF and LIST this is the form type's offset, so the size Ascend computes includes those
  // four bytes.
  chunk.dataOffset = static_cast<uint32_t>(start + 8);
  chunk.flags = kRiffDirty;
  return kRiffOk;
}

void RiffFile::GetInfo(RiffBufferInfo& info) const {
  info.flags = dirty_ ? kRiffDirty : 0;
  info.buffer = buffer_;
  info.bufferSize = static_cast<uint32_t>(bufferSize_);
  info.next = buffer_ + next_;
  info.endRead = buffer_ + valid_;
  // On a read-only file this equals buffer, which leaves the caller no room to write.
  info.endWrite = writable_ ? buffer_ + bufferSize_ : buffer_;
  info.bufferOffset = bufferOffset_;
  info.diskOffset = bufferOffset_ + static_cast<int64_t>(valid_);
}

int32_t RiffFile::SetInfo(const RiffBufferInfo& info) {
  if (closed_ || info.buffer != buffer_ || info.next < buffer_ || info.next > buffer_ + bufferSize_)
    return kRiffCannotSeek;
  size_t position = static_cast<size_t>(info.next - buffer_);
  // Bytes written beyond info.next do not extend valid_. A missing flag does not clear dirty_, so
  // earlier pending bytes still go out.
  if (info.flags & kRiffDirty) {
    if (!writable_) return kRiffCannotWrite;
    dirty_ = true;
    valid_ = std::max(valid_, position);
  } else if (position > valid_) {
    // Without kRiffDirty, moving past the valid bytes would break the rule that next_ never
    // exceeds valid_.
    return kRiffCannotSeek;
  }
  next_ = position;
  return kRiffOk;
}

int32_t RiffFile::Advance(RiffBufferInfo& info, unsigned direction) {
  if (int32_t r = SetInfo(info); r != kRiffOk) return r;
  if (direction == kRiffAdvanceWrite && !writable_) return disk_ ? kRiffCannotWrite : kRiffCannotExpand;
  if (disk_) {
    if (WriteBuffer() != kRiffOk) {
      GetInfo(info);
      return kRiffCannotWrite;
    }
    // Moves by next_, not valid_: if the caller stopped at 60000 of 65536 bytes, a read advance
    // starts the new buffer there and reads the other 5536 again.
    bufferOffset_ += static_cast<int64_t>(next_);
    next_ = valid_ = 0;
    // A write advance leaves the buffer empty, so that only what the caller puts there is written
    // later.
    if (direction == kRiffAdvanceRead) {
      int64_t got = ReadAt(bufferOffset_, buffer_, bufferSize_);
      if (got < 0) {
        GetInfo(info);
        return kRiffCannotRead;
      }
      valid_ = static_cast<size_t>(got);
    }
  }
  // For memory files only info is refreshed; the buffer and the position stay where SetInfo put
  // them.
  GetInfo(info);
  return kRiffOk;
}

}  // namespace kavrel::platform
