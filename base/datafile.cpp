// Data files and resources: reading them whole, then unpacking and
// descrambling as the flags allow.  Every buffer handed out holds the data,
// a carriage return and a zero byte, so that text readers can stop at either.
#include "base/datafile.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/datafile_format.h"
#include "base/descramble.h"
#include "base/errors.h"
#include "platform/platform.h"

namespace kavrel::base {

namespace {

// Room after the data: the carriage return and the terminator.
constexpr uint32_t kTail = 2;
constexpr uint64_t kMaxDataSize = std::numeric_limits<uint32_t>::max() - kTail;

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The tag alone does not make a packed file: a text file may show it too (a
// line of 'x' characters), and then its "sizes" are text.  A file is taken as
// packed only when its header reads whole and its sizes can belong to it;
// anything else is plain data and loads as it stands.
bool LooksPacked(const uint8_t* data, size_t size) {
  auto header = ReadPackedHeader(data, size, /*strictTag=*/true);
  return header && SizesFitStream(*header, size);
}

void ReportMissing(const char* name, int32_t flags) {
  switch (flags & kLoadReportMask) {
    case kLoadReportError: FileNotFound(name); break;
    case kLoadReportWarning: WarnFileNotFound(name); break;
    default: break;
  }
}

void ReportCorrupt(const char* name, int32_t flags) {
  switch (flags & kLoadReportMask) {
    case kLoadReportError: FileError(name); break;
    case kLoadReportWarning: WarnFileError(name); break;
    default: break;
  }
}

DataFile Failure(LoadError error) {
  DataFile f;
  f.error = error;
  return f;
}

// Descrambles unless the flags forbid it, then ends the data.
DataFile Finish(MallocBuffer buffer, size_t length, int32_t flags) {
  if (!(flags & kLoadNoDescramble)) length = Descramble(buffer.get(), length);
  buffer[length] = 13;
  buffer[length + 1] = 0;
  DataFile f;
  f.data = std::move(buffer);
  f.length = static_cast<uint32_t>(length);
  return f;
}

MallocBuffer Allocate(uint64_t dataSize) {
  if (dataSize > kMaxDataSize) {
    OutOfMemory(std::numeric_limits<int32_t>::max());
    return nullptr;
  }
  return MallocBuffer(static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(dataSize + kTail))));
}

}  // namespace

DataFile LoadDataFile(const char* name, int32_t flags) {
  std::string path = platform::ResolvePath(name ? name : "");
  FileHandle file;
  if (!path.empty() && platform::FileReadable(path)) file.reset(std::fopen(path.c_str(), "rb"));
  long size = -1;
  if (file && std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    file.reset();
    ReportMissing(name, flags);
    return Failure(LoadError::kNotFound);
  }

  MallocBuffer buffer = Allocate(static_cast<uint64_t>(size));
  if (!buffer) return Failure(LoadError::kNoMemory);
  // A file that shrank since its size was taken gives what is there.
  size_t length = std::fread(buffer.get(), 1, static_cast<size_t>(size), file.get());
  file.reset();

  if (!(flags & kLoadNoUnpack) && LooksPacked(buffer.get(), length)) {
    UnpackResult unpacked = UnpackStream(buffer.get(), length, kTail);
    buffer.reset();
    if (unpacked.status == UnpackStatus::kNoMemory) return Failure(LoadError::kNoMemory);
    if (unpacked.status != UnpackStatus::kOk) {
      ReportCorrupt(name, flags);
      return Failure(LoadError::kCorrupt);
    }
    buffer = std::move(unpacked.data);
    length = unpacked.unpackedSize;
  }
  return Finish(std::move(buffer), length, flags);
}

DataFile LoadResourceFile(void* module, const char* name, const char* type, int32_t flags) {
  platform::ResourceBytes resource{};
  if (!platform::FindResourceBytes(module, name, type, resource)) return Failure(LoadError::kNotFound);

  if (!(flags & kLoadNoUnpack) && LooksPacked(resource.data, resource.size)) {
    UnpackResult unpacked = UnpackStream(resource.data, resource.size, kTail);
    if (unpacked.status == UnpackStatus::kNoMemory) return Failure(LoadError::kNoMemory);
    if (unpacked.status == UnpackStatus::kOk)
      return Finish(std::move(unpacked.data), unpacked.unpackedSize, flags);
    // Otherwise the resource is handed out as it is stored.
  }
  MallocBuffer copy = Allocate(resource.size);
  if (!copy) return Failure(LoadError::kNoMemory);
  std::memcpy(copy.get(), resource.data, resource.size);
  return Finish(std::move(copy), resource.size, flags);
}

std::optional<std::span<const uint8_t>> FindResource(void* module, const char* name, const char* type) {
  platform::ResourceBytes resource{};
  if (!platform::FindResourceBytes(module, name, type, resource)) return std::nullopt;
  return std::span<const uint8_t>(resource.data, resource.size);
}

}  // namespace kavrel::base
