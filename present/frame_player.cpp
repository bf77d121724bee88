// The frame-animation player: the file's frames and their cache, and
// drawing a frame tile by tile over the background into a page.
#include "present/frame_player.h"

#include <algorithm>

#include "imaging/sprite.h"
#include "imaging/surface_copy.h"
#include "kernel/errors.h"
#include "kernel/task.h"
#include "present/page.h"

namespace kavrel::present {

// The background page exists for the player's whole life, so the commands use it without a null
// check.
FramePlayer::FramePlayer(kernel::Task* t) : task(t), background(CreatePage(t)) {
  NewBlank(*background, 1, 1, {});
}

FramePlayer::~FramePlayer() { DestroyPage(background); }

// Yields 0 for whatever has nothing to draw: -1, a number out of range or an empty frame. No
// drawable chunk can start at 0, where the file has its own "ANIF" mark.
uint32_t FramePlayer::ChunkOffset(int32_t frame) const {
  if (frame < 0 || frame >= FrameCount()) return 0;
  const FrameDirectoryEntry& e = file.directory[static_cast<size_t>(frame)];
  return e.size == 0 ? 0 : e.offset;
}

// The tiles in the cache and in shownChunk point into bytes, so they have to go together with it.
void FramePlayer::CloseFile() {
  fileName.clear();
  bytes.clear();
  file = {};
  cache.clear();
  shown = -1;
  shownChunk.reset();
}

namespace {

// Reads frame's chunk from the file's bytes: nothing for an empty frame or
// one of an unknown kind; a malformed one is a script error.
std::optional<FrameChunk> ReadChunk(const FramePlayer& p, int32_t frame) {
  // The caller must have checked that frame is in range.
  const FrameDirectoryEntry& e = p.file.directory[static_cast<size_t>(frame)];
  if (e.size == 0) return std::nullopt;
  FrameChunk chunk;
  std::span<const uint8_t> bytes(p.bytes.data() + e.offset, e.size);
  switch (ReadFrameChunk(bytes, p.file.columns, p.file.rows, chunk)) {
    case ChunkError::kNone: return chunk;
    case ChunkError::kUnknownKind: return std::nullopt;
    case ChunkError::kCorrupted: break;
  }
  base::report_error(base::kError, "%s: corrupted file", p.fileName.c_str());
}

}  // namespace

// The range is cut to the file, so 0 to 32768 with 12 frames reads 0 to 11. Empty frames and
// unknown kinds leave their slot empty and are looked at again by the next call.
void FramePlayer::Load(int32_t first, int32_t last) {
  if (!HasFile()) return;
  first = std::max(first, 0);
  last = std::min(last, FrameCount() - 1);
  for (int32_t f = first; f <= last; ++f)
    if (!cache[static_cast<size_t>(f)]) cache[static_cast<size_t>(f)] = ReadChunk(*this, f);
}

void FramePlayer::Discard() {
  for (auto& c : cache) c.reset();
}

// Created on first use and owned by the task until ReleasePlayer, after which another call would
// make a new one.
FramePlayer& PlayerOf(kernel::Task* task) {
  if (!task->framePlayer) task->framePlayer = new FramePlayer(task);
  return *task->framePlayer;
}

void ReleasePlayer(kernel::Task* task) {
  delete task->framePlayer;
  task->framePlayer = nullptr;
}

// Replaces the frame shown by another in a single pass over the tiles; frame -1 stands for no
// frame. Returns whether a tile was drawn. With copy the new tiles also become part of the
// background.
bool DrawFrame(FramePlayer& p, Page& page, int32_t frame, int32_t x, int32_t y, bool force, bool copy) {
  Page& bg = *p.background;
  if (!bg.HasPicture() || bg.height < 4 || frame < -1 || frame >= p.FrameCount()) return false;
  // Compares chunks, not numbers: two directory entries that share a chunk count as the same
  // picture, and so do two empty frames.
  if (!force && p.ChunkOffset(frame) == p.ChunkOffset(p.shown)) return false;

  std::optional<FrameChunk> next;
  if (frame >= 0) {
    const FrameDirectoryEntry& e = p.file.directory[static_cast<size_t>(frame)];
    if (e.size != 0) {
      if (p.cache[static_cast<size_t>(frame)]) {
        // A copy, so that shownChunk outlives a later Discard of the cache.
        next = p.cache[static_cast<size_t>(frame)];
      } else {
        next = ReadChunk(p, frame);
        if (!next) return false;  // an unknown kind: rejected, nothing drawn
      }
    }
  }
  const bool nextIsDelta = next && next->kind == FrameKind::kDelt;
  // The tiles of a "FRAM" frame shown go back to the background unless a
  // "DELT" frame builds on them.
  static const std::vector<FrameTile> kNone;
  const std::vector<FrameTile>& old =
      p.shownChunk && p.shownChunk->kind == FrameKind::kFram && !nextIsDelta ? p.shownChunk->tiles : kNone;
  const std::vector<FrameTile>& fresh = next ? next->tiles : kNone;

  bool drew = false;
  const imaging::Surface8 background = bg.Pixels();
  const imaging::Surface8 target = page.Pixels();
  // Both lists are in row-major order: walk them together.
  size_t i = 0, j = 0;
  // With old tiles 3 and 5 and new tiles 5 and 7, tile 3 goes back to the background, while 5 and
  // 7 are drawn new. Tile 5 is written once and never shows the bare background in between.
  while (i < old.size() || j < fresh.size()) {
    auto index = [&p](const FrameTile& t) { return int64_t{t.row} * p.file.columns + t.column; };
    const int64_t io = i < old.size() ? index(old[i]) : INT64_MAX;
    const int64_t in = j < fresh.size() ? index(fresh[j]) : INT64_MAX;
    const int64_t at = std::min(io, in);
    const FrameTile* oldTile = io == at ? &old[i++] : nullptr;
    const FrameTile* newTile = in == at ? &fresh[j++] : nullptr;
    const FrameTile& t = newTile ? *newTile : *oldTile;
    // The tile cut to the background.
    const int64_t bx = int64_t{t.column} * kFrameTile, by = int64_t{t.row} * kFrameTile;
    if (bx >= bg.width || by >= bg.height) continue;
    const int tw = static_cast<int>(std::min<int64_t>(kFrameTile, bg.width - bx));
    const int th = static_cast<int>(std::min<int64_t>(kFrameTile, bg.height - by));
    int64_t px = x + bx, py = y + by, cx = 0, cy = 0, cw = tw, ch = th;
    if (p.hasClip) {
      const int64_t l = std::max<int64_t>(px, p.clip.left), tp = std::max<int64_t>(py, p.clip.top);
      const int64_t r = std::min<int64_t>(px + tw, p.clip.right), b = std::min<int64_t>(py + th, p.clip.bottom);
      if (r <= l || b <= tp) continue;
      cx = l - px;
      cy = tp - py;
      cw = r - l;
      ch = b - tp;
    }
    // Each tile is composed off the page, background first and sprite over it, so the page
    // receives only the finished pixels.
    imaging::Surface8 work{p.work, kFrameTile, tw, th};
    imaging::CopyRect(work, 0, 0, tw, th, background, bx, by);
    if (newTile) {
      imaging::DrawSprite(work, imaging::WholeSurface(work), newTile->sprite, 0, imaging::SpriteDraw{}, 8);
      // The background takes the whole tile even if the clip lets only part of it through to the
      // page. For a "DELT" frame this is what later frames build on.
      if (copy || nextIsDelta) imaging::CopyRect(background, bx, by, tw, th, work, 0, 0);
    }
    imaging::ClippedBlock done = imaging::CopyRect(target, px + cx, py + cy, cw, ch, work, cx, cy);
    if (!done.Empty()) MarkArea(page, done.x, done.y, done.w, done.h);
    drew = true;
  }
  // Assigned only after the loop, because old and fresh refer to the tiles of shownChunk and next.
  p.shown = frame;
  p.shownChunk = std::move(next);
  return drew;
}

}  // namespace kavrel::present
