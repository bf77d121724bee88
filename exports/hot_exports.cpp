// The hot-region exports: CreateHot ... HotRestore, each a wrapper on the
// set operation of the same meaning in imaging/hot.h.  Those that allocate
// or load report a lack of memory and (as their flags say) a missing or
// corrupted file through the library's messages, whose error handler may
// end the thread's newest task by its end signal: the export catches it,
// marks the task as ended and returns its failure value (null or 0).
#include <cstdint>

#include "exports/boundary.h"
#include "imaging/hot.h"
#include "kavrel.h"

namespace imaging = kavrel::imaging;
using kavrel::exports::Guarded;
using kavrel::exports::NewestTask;
using imaging::FromHandle;

extern "C" {

// ---------------------------------------------------------------------------
// CreateHot, DeleteHot, isHot: the set itself
// ---------------------------------------------------------------------------

KAVREL_API KavrelHotSet* KAVREL_CALL CreateHot(int32_t width, int32_t height) {
  return Guarded(NewestTask(), static_cast<KavrelHotSet*>(nullptr),
                 [&] { return imaging::ToHandle(imaging::NewHotSet(width, height)); });
}

KAVREL_API void KAVREL_CALL DeleteHot(KavrelHotSet* handle) { imaging::DeleteHotSet(FromHandle(handle)); }

KAVREL_API int32_t KAVREL_CALL isHot(KavrelHotSet* handle) { return imaging::IsAlive(FromHandle(handle)) ? 1 : 0; }

// ---------------------------------------------------------------------------
// SetHotDimension, CreateHotRegion, DestroyHotRegion: the coordinate space
// and the current map
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL SetHotDimension(KavrelHotSet* handle, int32_t width, int32_t height) {
  return imaging::SetHotDimensions(FromHandle(handle), width, height);
}

KAVREL_API int32_t KAVREL_CALL CreateHotRegion(KavrelHotSet* handle) {
  return Guarded(NewestTask(), 0, [&] { return imaging::CreateHotMap(FromHandle(handle)); });
}

KAVREL_API int32_t KAVREL_CALL DestroyHotRegion(KavrelHotSet* handle) {
  return imaging::DestroyHotMap(FromHandle(handle));
}

// ---------------------------------------------------------------------------
// LoadHot, LoadHotFromMemory: a map from a bitmap file or image
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL LoadHot(KavrelHotSet* handle, const char* name, int32_t flags) {
  return Guarded(NewestTask(), 0, [&] { return imaging::LoadHotMap(FromHandle(handle), name, flags); });
}

KAVREL_API int32_t KAVREL_CALL LoadHotFromMemory(KavrelHotSet* handle, const void* dib, int32_t flags) {
  return Guarded(NewestTask(), 0, [&] { return imaging::LoadHotMapFromMemory(FromHandle(handle), dib, flags); });
}

// ---------------------------------------------------------------------------
// GetHot, HotRect: look-ups; they report nothing
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL GetHot(KavrelHotSet* handle, int32_t x, int32_t y) {
  return imaging::HotRegionAt(FromHandle(handle), x, y);
}

KAVREL_API int32_t KAVREL_CALL HotRect(KavrelHotSet* handle, int32_t region, KavrelRect* rect) {
  return imaging::HotRegionRect(FromHandle(handle), region, rect);
}

// ---------------------------------------------------------------------------
// HotBlock, KillHot: filling a block and renumbering a region
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL HotBlock(KavrelHotSet* handle, int32_t x, int32_t y, int32_t width, int32_t height,
                                        int32_t value) {
  // The map is made on first use, which allocates.
  return Guarded(NewestTask(), 0,
                 [&] { return imaging::FillHotBlock(FromHandle(handle), x, y, width, height, value); });
}

KAVREL_API int32_t KAVREL_CALL KillHot(KavrelHotSet* handle, int32_t region, int32_t newValue) {
  return imaging::RenumberHotRegion(FromHandle(handle), region, newValue);
}

// ---------------------------------------------------------------------------
// LoadHotBlock, LoadHotBlockFromMemory: a bitmap's map copied into a block
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL LoadHotBlock(KavrelHotSet* handle, const char* name, int32_t x, int32_t y,
                                            int32_t width, int32_t height, int32_t flags, int32_t key) {
  return Guarded(NewestTask(), 0, [&] {
    return imaging::LoadHotMapBlock(FromHandle(handle), name, x, y, width, height, flags, key);
  });
}

KAVREL_API int32_t KAVREL_CALL LoadHotBlockFromMemory(KavrelHotSet* handle, const void* dib, int32_t x, int32_t y,
                                                      int32_t width, int32_t height, int32_t flags, int32_t key) {
  return Guarded(NewestTask(), 0, [&] {
    return imaging::LoadHotMapBlockFromMemory(FromHandle(handle), dib, x, y, width, height, flags, key);
  });
}

// ---------------------------------------------------------------------------
// HotSave, HotRestore: a copy of the current map and its return
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL HotSave(KavrelHotSet* handle) {
  return Guarded(NewestTask(), 0, [&] { return imaging::SaveHotMap(FromHandle(handle)); });
}

KAVREL_API int32_t KAVREL_CALL HotRestore(KavrelHotSet* handle) { return imaging::RestoreHotMap(FromHandle(handle)); }

}  // extern "C"
