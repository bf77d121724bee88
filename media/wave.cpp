// RIFF WAVE files: the step functions that read and write them chunk by
// chunk, the reader of a whole RIFF WAVE sound and the whole-file writer.
#include "media/wave.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/riff.h"

namespace kavrel::media {

namespace {

using platform::MakeFourCC;
using platform::RiffBufferInfo;
using platform::RiffChunk;
using platform::RiffFile;

constexpr platform::FourCC kWaveType = MakeFourCC("WAVE");
constexpr platform::FourCC kFmtId = MakeFourCC("fmt ");
constexpr platform::FourCC kFactId = MakeFourCC("fact");
constexpr platform::FourCC kDataId = MakeFourCC("data");

// The handles callers hold are our files.
RiffFile* AsFile(KavrelRiffFile* handle) { return reinterpret_cast<RiffFile*>(handle); }
KavrelRiffFile* AsHandle(RiffFile* file) { return reinterpret_cast<KavrelRiffFile*>(file); }

RiffChunk FromC(const KavrelChunkInfo& c) { return RiffChunk{c.id, c.size, c.formType, c.dataOffset, c.flags}; }
void ToC(const RiffChunk& chunk, KavrelChunkInfo& c) {
  c = KavrelChunkInfo{chunk.id, chunk.size, chunk.formType, chunk.dataOffset, chunk.flags};
}

RiffBufferInfo FromC(const KavrelRiffBufferInfo& c) {
  return RiffBufferInfo{c.flags, c.buffer, c.bufferSize, c.next, c.endRead, c.endWrite, c.bufferOffset, c.diskOffset};
}
// The C record lists the size before the buffer pointer, the platform record the other way round,
// so each conversion follows the order of its target.
void ToC(const RiffBufferInfo& info, KavrelRiffBufferInfo& c) {
  c = KavrelRiffBufferInfo{info.flags,   info.bufferSize, info.buffer,       info.next,
                           info.endRead, info.endWrite,   info.bufferOffset, info.diskOffset};
}

// Built byte by byte, so host byte order and alignment do not matter: the bytes 44 AC in hex give
// 0xAC44, which is 44100.
uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads the RIFF header and the fmt chunk, leaving the file after the fmt
// chunk.  The chunk must lie inside the file, and reads stay inside the
// chunk: a non-PCM fmt chunk of 16 bytes has no extra bytes, and an extra
// size that does not fit in the chunk is damage.
int32_t ReadWaveFormat(RiffFile& file, RiffChunk& riff, Block<KavrelWaveFormat>& format) {
  riff = RiffChunk{};
  if (file.Descend(riff, nullptr, 0) != platform::kRiffOk || riff.id != platform::kRiffId || riff.formType != kWaveType)
    return kWaveNotWave;
  RiffChunk fmt;
  fmt.id = kFmtId;
  // At least the 16 common bytes must be there, and the chunk's end is summed in 64 bits so that a
  // huge announced size cannot wrap past the comparison.
  if (file.Descend(fmt, &riff, platform::kRiffFindChunk) != platform::kRiffOk || fmt.size < 16 ||
      int64_t{fmt.dataOffset} + fmt.size > file.Size())
    return kWaveNotWave;
  uint8_t pcm[16];
  if (file.Read(pcm, sizeof pcm) != static_cast<int64_t>(sizeof pcm)) return kWaveNotWave;
  const uint16_t tag = GetLe16(pcm);
  uint16_t extra = 0;
  if (tag != kFormatPcm && fmt.size >= 18) {
    uint8_t bytes[2];
    if (file.Read(bytes, 2) != 2) return kWaveNotWave;
    extra = GetLe16(bytes);
    // With fmt.size 50 at most 32 extra bytes fit; the subtraction cannot wrap because the size is
    // at least 18 here.
    if (extra > fmt.size - 18) return kWaveNotWave;
  }
  // The extra bytes sit directly behind the 18-byte record in one block, so a single release frees
  // both and WaveCreate finds them at kWaveFormatSize.
  Block<KavrelWaveFormat> record(static_cast<KavrelWaveFormat*>(base::Allocate(kWaveFormatSize + extra)));
  if (!record) return platform::kRiffOutOfMemory;
  record->formatTag = tag;
  record->channels = GetLe16(pcm + 2);
  record->samplesPerSec = GetLe32(pcm + 4);
  record->avgBytesPerSec = GetLe32(pcm + 8);
  record->blockAlign = GetLe16(pcm + 12);
  record->bitsPerSample = GetLe16(pcm + 14);
  record->extraSize = extra;
  if (extra && file.Read(reinterpret_cast<uint8_t*>(record.get()) + kWaveFormatSize, extra) != extra)
    return kWaveNotWave;
  // Ascending skips what is left of the chunk, such as the unread extra size of an 18-byte PCM
  // chunk.
  if (file.Ascend(fmt) != platform::kRiffOk) return kWaveNotWave;
  format = std::move(record);
  return kWaveOk;
}

// Searches from the start of the RIFF contents instead of the current position, so the place of
// other chunks does not matter. The data offset points at the four-byte form type, which the + 4
// skips: 8 becomes 12.
int32_t FindDataChunk(RiffFile& file, const RiffChunk& riff, RiffChunk& data) {
  if (file.Seek(int64_t{riff.dataOffset} + 4) < 0) return platform::kRiffCannotSeek;
  data = RiffChunk{};
  data.id = kDataId;
  return file.Descend(data, &riff, platform::kRiffFindChunk);
}

// Copies samples out of the file's buffer, refilling it as it empties.
int32_t ReadWaveData(RiffFile& file, uint32_t size, uint8_t* out, RiffChunk& data, uint32_t& got) {
  // The chunk's remaining size is the limit: with 300 bytes left a request for 1000 gets 300, and
  // the next one gets 0 and still kWaveOk.
  const uint32_t want = std::min(size, data.size);
  got = 0;
  RiffBufferInfo info;
  file.GetInfo(info);
  int32_t result = kWaveOk;
  while (got < want) {
    if (info.next == info.endRead) {
      if (file.Advance(info, platform::kRiffAdvanceRead) != platform::kRiffOk) {
        result = platform::kRiffCannotRead;
        break;
      }
      // Nothing new after a successful refill means the file ended inside the chunk; leaving here
      // also keeps the loop from spinning.
      if (info.next == info.endRead) {
        result = kWaveTruncated;
        break;
      }
    }
    const uint32_t n = std::min(static_cast<uint32_t>(info.endRead - info.next), want - got);
    std::memcpy(out + got, info.next, n);
    info.next += n;
    got += n;
  }
  // Runs after failures too: the bytes were taken through the local info, so the file must learn
  // the new position, and data.size must count only what is still unread.
  file.SetInfo(info);
  data.size -= got;
  return result;
}

}  // namespace

int32_t ReadRiffWave(RiffFile& file, Sound& sound) {
  RiffChunk riff, data;
  Block<KavrelWaveFormat> format;
  if (int32_t r = ReadWaveFormat(file, riff, format); r != kWaveOk) return r;
  if (int32_t r = FindDataChunk(file, riff, data); r != platform::kRiffOk) return r;
  // The announced size is checked against the file before it is allocated.
  if (int64_t{data.dataOffset} + data.size > file.Size()) return kWaveTruncated;
  Block<uint8_t> samples(static_cast<uint8_t*>(base::Allocate(data.size)));
  if (!samples) return platform::kRiffOutOfMemory;
  // The size is kept because ReadWaveData counts data.size down to 0.
  const uint32_t size = data.size;
  uint32_t got = 0;
  if (int32_t r = ReadWaveData(file, size, samples.get(), data, got); r != kWaveOk) return r;
  // The caller's sound is touched only after everything was read, so an error leaves its old
  // contents in place.
  sound.format = std::move(format);
  sound.samples = std::move(samples);
  sound.sampleBytes = size;
  sound.hasFrames = false;
  return kWaveOk;
}

// ---------------------------------------------------------------------------
// Reading step by step
// ---------------------------------------------------------------------------

int32_t WaveOpen(const char* name, KavrelRiffFile** file, KavrelWaveFormat** format,
                 KavrelChunkInfo* riffChunk) {
  if (format) *format = nullptr;
  if (!file || !format || !riffChunk) return kWaveCannotOpen;
  std::unique_ptr<RiffFile> open;
  if (name) {
    int32_t error = 0;
    open = RiffFile::Open(platform::ResolvePath(name), platform::kRiffRead, error);
    *file = nullptr;
  } else {
    // Without a name the call takes over the file already open in *file, which from here on is
    // closed on failure.
    open.reset(AsFile(*file));
    *file = nullptr;
  }
  if (!open) return kWaveCannotOpen;
  RiffChunk riff;
  Block<KavrelWaveFormat> record;
  if (int32_t r = ReadWaveFormat(*open, riff, record); r != kWaveOk) return r;  // closes the file
  ToC(riff, *riffChunk);
  *format = record.release();
  *file = AsHandle(open.release());
  return kWaveOk;
}

// Follows WaveOpen and needs the riffChunk filled there. When no data chunk is found the file is
// closed and *file cleared, but the format stays with the caller; null chunk pointers are refused
// with the file left open.
int32_t WaveStartRead(KavrelRiffFile** file, KavrelChunkInfo* dataChunk,
                      KavrelChunkInfo* riffChunk) {
  if (!file || !*file) return kWaveCannotOpen;
  if (!dataChunk || !riffChunk) return platform::kRiffChunkNotFound;
  RiffChunk data;
  int32_t r = FindDataChunk(*AsFile(*file), FromC(*riffChunk), data);
  if (r != platform::kRiffOk) {
    delete AsFile(*file);
    *file = nullptr;
    return r;
  }
  ToC(data, *dataChunk);
  return kWaveOk;
}

int32_t WaveRead(KavrelRiffFile* file, uint32_t size, uint8_t* buffer,
                 KavrelChunkInfo* dataChunk, uint32_t* read) {
  if (read) *read = 0;
  if (!file || !dataChunk || (!buffer && size)) return platform::kRiffCannotRead;
  RiffChunk data = FromC(*dataChunk);
  uint32_t got = 0;
  int32_t r = ReadWaveData(*AsFile(file), size, buffer, data, got);
  // The size is the running count between calls: it holds the bytes still unread, so the same
  // record must be passed each time.
  dataChunk->size = data.size;
  if (read) *read = got;
  return r;
}

// The two parts are released independently, so it also serves after WaveStartRead has cleared
// *file: deleting a null pointer does nothing.
int32_t WaveCloseRead(KavrelRiffFile** file, KavrelWaveFormat** format) {
  if (format) {
    base::Deallocate(*format);
    *format = nullptr;
  }
  if (file) {
    delete AsFile(*file);
    *file = nullptr;
  }
  return kWaveOk;
}

// ---------------------------------------------------------------------------
// Writing step by step
// ---------------------------------------------------------------------------

int32_t WaveCreate(const char* name, KavrelRiffFile** file, const KavrelWaveFormat* format,
                   KavrelChunkInfo* chunk, KavrelChunkInfo* riffChunk) {
  if (file) *file = nullptr;
  if (!name || !file || !format || !chunk || !riffChunk) return kWaveCannotWrite;
  int32_t error = 0;
  auto out = RiffFile::Open(platform::ResolvePath(name), platform::kRiffCreate | platform::kRiffReadWrite, error);
  if (!out) return kWaveCannotWrite;

  RiffChunk riff;
  riff.formType = kWaveType;
  // The RIFF chunk stays open here: the later chunks go inside it, and WaveCloseWrite ascends from
  // it once the total is known.
  if (out->CreateChunk(riff, platform::kRiffCreateRiff) != platform::kRiffOk) return kWaveCannotWrite;

  // PCM files carry the 16 bytes without the extra size; other formats the
  // whole record.
  const bool pcm = format->formatTag == kFormatPcm;
  // PCM gives 16; a format with 32 extra bytes gives 18 + 32 = 50.
  const uint32_t length = pcm ? 16 : kWaveFormatSize + format->extraSize;
  uint8_t head[kWaveFormatSize];
  PutLe16(head, format->formatTag);
  PutLe16(head + 2, format->channels);
  PutLe32(head + 4, format->samplesPerSec);
  PutLe32(head + 8, format->avgBytesPerSec);
  PutLe16(head + 12, format->blockAlign);
  PutLe16(head + 14, format->bitsPerSample);
  PutLe16(head + 16, format->extraSize);
  RiffChunk fmt;
  fmt.id = kFmtId;
  fmt.size = length;
  if (out->CreateChunk(fmt, 0) != platform::kRiffOk) return kWaveCannotWrite;
  if (out->Write(head, pcm ? 16 : kWaveFormatSize) < 0) return kWaveCannotWrite;
  if (!pcm && format->extraSize &&
      out->Write(reinterpret_cast<const uint8_t*>(format) + kWaveFormatSize, format->extraSize) < 0)
    return kWaveCannotWrite;
  if (out->Ascend(fmt) != platform::kRiffOk) return kWaveCannotWrite;

  // Compressed formats need the sample count, which only the closing call
  // knows: a fact chunk holds its place.
  if (!pcm) {
    RiffChunk fact;
    fact.id = kFactId;
    fact.size = 4;
    const uint8_t zero[4] = {};
    if (out->CreateChunk(fact, 0) != platform::kRiffOk || out->Write(zero, 4) != 4 ||
        out->Ascend(fact) != platform::kRiffOk)
      return kWaveCannotWrite;
  }
  ToC(fmt, *chunk);
  ToC(riff, *riffChunk);
  *file = AsHandle(out.release());
  return kWaveOk;
}

// Opens the data chunk with its size still unknown and hands out the file's buffer state. Until
// WaveCloseWrite the write position lives in info, so each WaveWrite needs the info the last one
// left. On failure after the first check the file is closed and *file cleared.
int32_t WaveStartWrite(KavrelRiffFile** file, KavrelChunkInfo* dataChunk,
                       KavrelRiffBufferInfo* info) {
  if (!file || !*file) return platform::kRiffCannotWrite;
  RiffFile& out = *AsFile(*file);
  RiffChunk data;
  data.id = kDataId;
  if (!dataChunk || !info || out.CreateChunk(data, 0) != platform::kRiffOk) {
    delete &out;
    *file = nullptr;
    return platform::kRiffCannotWrite;
  }
  ToC(data, *dataChunk);
  RiffBufferInfo buffer;
  out.GetInfo(buffer);
  ToC(buffer, *info);
  return kWaveOk;
}

int32_t WaveWrite(KavrelRiffFile* file, uint32_t size, const uint8_t* data, KavrelChunkInfo* dataChunk,
                  uint32_t* written, KavrelRiffBufferInfo* info) {
  (void)dataChunk;  // the size is taken from the file position when closing
  if (written) *written = 0;
  if (!file || !info || (!data && size)) return kWaveCannotWrite;
  RiffFile& out = *AsFile(file);
  RiffBufferInfo buffer = FromC(*info);
  uint32_t done = 0;
  int32_t result = kWaveOk;
  while (done < size) {
    if (buffer.next == buffer.endWrite) {
      // The dirty flag tells Advance to write the full buffer out before it is reused.
      buffer.flags |= platform::kRiffDirty;
      // A buffer without room after a successful Advance counts as a failure, as the loop could
      // make no progress.
      if (out.Advance(buffer, platform::kRiffAdvanceWrite) != platform::kRiffOk || buffer.next == buffer.endWrite) {
        result = kWaveCannotWrite;
        break;
      }
    }
    const uint32_t n = std::min(static_cast<uint32_t>(buffer.endWrite - buffer.next), size - done);
    std::memcpy(buffer.next, data + done, n);
    buffer.next += n;
    buffer.flags |= platform::kRiffDirty;
    done += n;
  }
  ToC(buffer, *info);
  if (written) *written = done;
  return result;
}

int32_t WaveCloseWrite(KavrelRiffFile** file, KavrelChunkInfo* dataChunk, KavrelChunkInfo* riffChunk,
                       KavrelRiffBufferInfo* info, uint32_t samples) {
  // No file counts as success, so closing again after WaveStartWrite or an earlier close has
  // cleared the handle does nothing.
  if (!file || !*file) return kWaveOk;
  std::unique_ptr<RiffFile> out(AsFile(*file));
  *file = nullptr;
  bool failed = false;
  if (info) {
    RiffBufferInfo buffer = FromC(*info);
    buffer.flags |= platform::kRiffDirty;
    // The pending buffer goes back to the file first: the chunk sizes come from the file position,
    // which lags behind until then.
    failed |= out->SetInfo(buffer) != platform::kRiffOk;
  }
  // The data chunk must end before the RIFF chunk that contains it. After a failure the remaining
  // steps are skipped, but the file is still closed.
  for (KavrelChunkInfo* c : {dataChunk, riffChunk}) {
    if (!c || failed) continue;
    RiffChunk chunk = FromC(*c);
    chunk.flags |= platform::kRiffDirty;
    failed |= out->Ascend(chunk) != platform::kRiffOk;
    ToC(chunk, *c);
  }
  if (!failed && out->Seek(0) == 0) {
    RiffChunk riff, fact;
    fact.id = kFactId;
    // The sample count goes over the four zero bytes WaveCreate put in the fact chunk. A PCM file
    // from WaveCreate has no such chunk, so the search fails there, which is not an error.
    if (out->Descend(riff, nullptr, 0) == platform::kRiffOk && riff.id == platform::kRiffId &&
        out->Descend(fact, &riff, platform::kRiffFindChunk) == platform::kRiffOk && fact.size >= 4) {
      uint8_t count[4];
      PutLe32(count, samples);
      failed |= out->Write(count, 4) != 4;
    }
  }
  // Closed explicitly rather than left to the destructor, so that a failure to write the last
  // bytes reaches the result.
  failed |= out->Close() != platform::kRiffOk;
  return failed ? kWaveCannotWrite : kWaveOk;
}

// ---------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------

int32_t WaveSave(const char* name, uint32_t size, uint32_t samples,
                 const KavrelWaveFormat* format, const uint8_t* data) {
  if (!format || (!data && size)) return kWaveCannotWrite;
  KavrelRiffFile* file = nullptr;
  KavrelChunkInfo chunk{}, riff{};
  KavrelRiffBufferInfo info{};
  if (int32_t r = WaveCreate(name, &file, format, &chunk, &riff); r != kWaveOk) return r;
  // On failure WaveStartWrite has already closed the file, so returning is enough.
  if (int32_t r = WaveStartWrite(&file, &chunk, &info); r != kWaveOk) return r;
  uint32_t written = 0;
  if (int32_t r = WaveWrite(file, size, data, &chunk, &written, &info); r != kWaveOk) {
    // The file is still open after a failed write, so it is closed here; the code of the write is
    // returned, not the result of closing.
    WaveCloseWrite(&file, &chunk, &riff, &info, samples);
    return r;
  }
  return WaveCloseWrite(&file, &chunk, &riff, &info, samples);
}

}  // namespace kavrel::media
