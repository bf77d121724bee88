// Buffered file I/O with RIFF chunk navigation: the multimedia file functions
// of the platform interface.
//
// A RiffFile is a file on disk read and written through a buffer of its own,
// or a block of memory read in place.  On top of plain reading, writing and
// seeking it walks RIFF chunks: descending into a chunk reads its header and
// fills a RiffChunk descriptor, ascending leaves it again, and a chunk
// created here gets its size filled in when it is ascended out of.  The
// buffer can also be handed to the caller for direct reads and writes
// (GetInfo / Advance / SetInfo), which is how sound data is streamed without
// an extra copy.
//
// Numbers inside RIFF headers are little-endian.  Offsets and sizes in
// descriptors are 32-bit, as in the file format, so files above 4 GiB are not
// supported.  A RiffFile is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kavrel::platform {

using FourCC = uint32_t;

// The four characters of a chunk identifier as they appear in the file.
constexpr FourCC MakeFourCC(const char (&text)[5]) {
  return static_cast<FourCC>(static_cast<uint8_t>(text[0])) | static_cast<FourCC>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<FourCC>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<FourCC>(static_cast<uint8_t>(text[3])) << 24;
}

inline constexpr FourCC kRiffId = MakeFourCC("RIFF");
inline constexpr FourCC kListId = MakeFourCC("LIST");

// Result codes.  They keep the numbers of the classic multimedia file I/O
// errors because callers pass them on to applications unchanged.
inline constexpr int32_t kRiffOk = 0;
inline constexpr int32_t kRiffFileNotFound = 257;
inline constexpr int32_t kRiffOutOfMemory = 258;
inline constexpr int32_t kRiffCannotOpen = 259;
inline constexpr int32_t kRiffCannotClose = 260;
inline constexpr int32_t kRiffCannotRead = 261;
inline constexpr int32_t kRiffCannotWrite = 262;
inline constexpr int32_t kRiffCannotSeek = 263;
inline constexpr int32_t kRiffCannotExpand = 264;
inline constexpr int32_t kRiffChunkNotFound = 265;

// Open modes (Open).  Read, Write and ReadWrite are exclusive; Create may be
// added to any of them and creates the file, or empties an existing one.
inline constexpr unsigned kRiffRead = 0x0000;
inline constexpr unsigned kRiffWrite = 0x0001;
inline constexpr unsigned kRiffReadWrite = 0x0002;
inline constexpr unsigned kRiffCreate = 0x1000;

// Descend flags: which chunk to look for.
inline constexpr unsigned kRiffFindChunk = 0x0010;  // a chunk whose id is chunk.id
inline constexpr unsigned kRiffFindRiff = 0x0020;   // a RIFF chunk of form type chunk.formType
inline constexpr unsigned kRiffFindList = 0x0040;   // a LIST chunk of list type chunk.formType
// CreateChunk flags.
inline constexpr unsigned kRiffCreateRiff = 0x0020;
inline constexpr unsigned kRiffCreateList = 0x0040;
// In RiffChunk::flags: the chunk's size is to be (re)computed on ascending.
// In RiffBufferInfo::flags: the caller wrote into the buffer.
inline constexpr unsigned kRiffDirty = 0x10000000;

// Advance directions.
inline constexpr unsigned kRiffAdvanceRead = 0;
inline constexpr unsigned kRiffAdvanceWrite = 1;

// Origins for Seek.
enum class SeekFrom { kStart, kCurrent, kEnd };

// Buffer size of files opened without one given.
inline constexpr uint32_t kRiffDefaultBufferSize = 64 * 1024;

// One chunk, as Descend and CreateChunk fill it in.
struct RiffChunk {
  FourCC id = 0;            // chunk identifier
  uint32_t size = 0;        // size of the data part (for RIFF and LIST including the form type)
  FourCC formType = 0;      // form or list type of RIFF and LIST chunks, else 0
  uint32_t dataOffset = 0;  // file offset of the data part (RIFF, LIST: of the form type)
  uint32_t flags = 0;       // kRiffDirty for chunks created here
};

// The file's buffer, handed to the caller by GetInfo and Advance.  Between
// GetInfo and SetInfo (or the next Advance) the caller owns the buffer and
// calls no other function of the file.  Bytes [next, endRead) may be read;
// bytes [next, endWrite) may be written, after which the caller moves next
// past them and sets kRiffDirty in flags.
struct RiffBufferInfo {
  uint32_t flags = 0;           // kRiffDirty when the buffer holds bytes not yet written out
  uint8_t* buffer = nullptr;    // first byte of the buffer
  uint32_t bufferSize = 0;      // its size in bytes
  uint8_t* next = nullptr;      // the byte at the file position
  uint8_t* endRead = nullptr;   // one past the last byte that holds file data
  uint8_t* endWrite = nullptr;  // one past the last byte that may be written (== buffer when read-only)
  int64_t bufferOffset = 0;     // file offset of buffer[0]
  int64_t diskOffset = 0;       // file offset just past the bytes the buffer holds
};

class RiffFile {
 public:
  // Opens a file on disk (path is native: callers resolve application file
  // names first) with a buffer of bufferSize bytes (at least 1 KiB is used).
  // Only regular files open.  Returns null and sets error to
  // kRiffFileNotFound (no such file, reading), kRiffCannotOpen (anything
  // else, e.g. a missing folder or no permission) or kRiffOutOfMemory.
  static std::unique_ptr<RiffFile> Open(const std::string& path, unsigned mode, int32_t& error,
                                        uint32_t bufferSize = kRiffDefaultBufferSize);
  // Opens size bytes of memory for reading, in place: the memory must stay
  // valid and unchanged until the file is closed.  The whole block is the
  // buffer, so GetInfo hands out pointers into it and Advance has nothing
  // more to give at its end.  Never fails (null data with size 0 is empty).
  static std::unique_ptr<RiffFile> OpenMemory(const void* data, size_t size);

  RiffFile(const RiffFile&) = delete;
  RiffFile& operator=(const RiffFile&) = delete;
  // Closes the file like Close, dropping its result.
  ~RiffFile();

  // Writes out what the buffer still holds and closes the file.  Returns
  // kRiffOk, or kRiffCannotWrite / kRiffCannotClose when bytes were lost.
  // Afterwards every operation fails; a second Close returns kRiffOk.
  int32_t Close();

  // Reads up to count bytes at the file position and moves past them.
  // Returns the number read (less than count only at the end of the file),
  // or -1 on a read error.
  int64_t Read(void* out, size_t count);
  // Writes count bytes at the file position (through the buffer) and moves
  // past them; the file grows as needed.  Returns count, or -1 when the
  // file is read-only or writing failed.
  int64_t Write(const void* data, size_t count);
  // Moves the file position.  Disk files may be positioned past their end
  // (reading there gives nothing, writing extends the file); memory files
  // may not.  Returns the new position, or -1 (position unchanged).
  int64_t Seek(int64_t offset, SeekFrom origin = SeekFrom::kStart);
  // The file position.
  int64_t Tell() const;
  // The file's length, including bytes still in the buffer.
  int64_t Size() const;
  // Writes out what the buffer holds.  kRiffOk or kRiffCannotWrite.
  int32_t Flush();

  // Reads the chunk header at the file position and, with a find flag, goes
  // on from chunk to chunk (each padded to an even size) until one matches.
  // A parent bounds the search to the parent's data part; without one it
  // runs to the end of the file.  On success chunk holds the header (flags
  // 0) and the file position is at the chunk's data, after the form type
  // for RIFF and LIST chunks.  Returns kRiffOk or kRiffChunkNotFound (no
  // match, or a header cut short).  On failure the position is unspecified.
  int32_t Descend(RiffChunk& chunk, const RiffChunk* parent, unsigned flags);
  // Leaves a chunk: for a chunk with kRiffDirty (every chunk created here)
  // the data part is taken to end at the file position; a size that differs
  // from chunk.size is written into the header (and into chunk.size), and an
  // odd size gets a zero pad byte.  Then the position moves to the end of
  // the chunk, past any pad byte.  Returns kRiffOk, kRiffCannotWrite or
  // kRiffCannotSeek.
  int32_t Ascend(RiffChunk& chunk);
  // Writes a chunk header at the file position: id chunk.id (or RIFF / LIST
  // with kRiffCreateRiff / kRiffCreateList, followed by chunk.formType),
  // size chunk.size.  Sets chunk.dataOffset and kRiffDirty so that Ascend
  // fills in the real size.  Returns kRiffOk or kRiffCannotWrite.
  int32_t CreateChunk(RiffChunk& chunk, unsigned flags);

  // Hands the buffer to the caller positioned at the file position.
  void GetInfo(RiffBufferInfo& info) const;
  // Takes the buffer back: the file position becomes info.next, and with
  // kRiffDirty the bytes up to info.next count as written.  Returns kRiffOk,
  // kRiffCannotSeek (info.next outside the buffer) or kRiffCannotWrite
  // (dirty on a read-only file).
  int32_t SetInfo(const RiffBufferInfo& info);
  // Takes the buffer back as SetInfo does, writes it out when dirty and
  // moves it to start at the file position; for kRiffAdvanceRead it is
  // filled from the file.  info then describes the new buffer.  At the end of
  // the file (always, for memory files) a read advance leaves next ==
  // endRead.  Returns kRiffOk, kRiffCannotRead, kRiffCannotWrite, or
  // kRiffCannotExpand (writing to a memory file).
  int32_t Advance(RiffBufferInfo& info, unsigned direction);

 private:
  RiffFile() = default;
  int32_t WriteBuffer();
  int64_t ReadAt(int64_t offset, void* out, size_t count);
  bool WriteAt(int64_t offset, const void* data, size_t count);

  struct Disk;
  std::unique_ptr<Disk> disk_;  // null for memory files
  std::unique_ptr<uint8_t[]> ownBuffer_;
  uint8_t* buffer_ = nullptr;
  size_t bufferSize_ = 0;
  int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  size_t next_ = 0;           // file position - bufferOffset_; never above valid_
  size_t valid_ = 0;          // buffer_[0, valid_) mirrors the file (or is to be written)
  bool dirty_ = false;        // buffer_[0, valid_) is to be written at bufferOffset_
  bool writable_ = false;
  bool closed_ = false;
};

}  // namespace kavrel::platform
