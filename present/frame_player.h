// The frame-animation player of a task: the open ".FRA" file, its cache of
// read frames, the background picture the tiles are drawn over, the frame
// shown and the clip rectangle; and drawing one frame into a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "platform/window_system.h"
#include "present/frame_file.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

struct Page;
struct Window;

// Load modes of FRAME INIT (taken modulo 8; 4 to 7 act as 0).
inline constexpr int32_t kFramesFromFile = 0, kFramesAllInMemory = 1, kFramesCachedForPlay = 2,
                         kFramesCachedByLoad = 3;

struct FramePlayer {
  explicit FramePlayer(kernel::Task* task);
  ~FramePlayer();
  FramePlayer(const FramePlayer&) = delete;
  FramePlayer& operator=(const FramePlayer&) = delete;

  kernel::Task* task;
  // The file's bytes, read whole when it is opened (the file is not kept
  // open: its frames are read from this copy).  Empty: no file.
  std::string fileName;
  std::vector<uint8_t> bytes;
  FrameFile file;
  int32_t mode = kFramesFromFile;
  // Per frame: the chunk read and checked, when the mode caches it.
  std::vector<std::optional<FrameChunk>> cache;
  // The background, an off-screen page with its palette (1 by 1 until one
  // is loaded) and the work tile the frames are composed in.
  Page* background = nullptr;
  uint8_t work[kFrameTile * kFrameTile] = {};
  // The frame shown (-1: the background alone) and its tiles.
  int32_t shown = -1;
  std::optional<FrameChunk> shownChunk;
  // The clip rectangle in page pixels; none when hasClip is false.
  bool hasClip = false;
  platform::Rect clip{};

  bool HasFile() const { return !fileName.empty(); }
  int32_t FrameCount() const { return static_cast<int32_t>(file.directory.size()); }
  // The chunk offset a frame is compared by (0 for -1 and empty frames).
  uint32_t ChunkOffset(int32_t frame) const;
  // Forgets the file, its cache and the frame shown.
  void CloseFile();
  // Caches frames first..last (cut to the file) as read and checked chunks.
  // A malformed chunk raises "%s: corrupted file".
  void Load(int32_t first, int32_t last);
  // Frees every cached frame.
  void Discard();
};

// The task's player, made on first use.
FramePlayer& PlayerOf(kernel::Task* task);
// Releases the task's player (task shutdown).
void ReleasePlayer(kernel::Task* task);

// Draws frame (or -1, the background alone) into page at (x, y) as the
// player's rules say: nothing when the frame is already shown unless
// force; the previous "FRAM" frame's tiles restored from the background;
// with copy (or for a "DELT" frame) the tiles are also written into the
// background.  The tiles drawn are marked changed in the page.  Returns
// whether anything was drawn.  A malformed chunk raises "%s: corrupted
// file"; one of an unknown kind is not drawn.
bool DrawFrame(FramePlayer& player, Page& page, int32_t frame, int32_t x, int32_t y, bool force, bool copy);

}  // namespace kavrel::present
