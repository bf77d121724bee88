// Movies: the object behind a movie handle ("MOVI"), a thin layer over one
// video device (platform/video.h) and its display window, with the
// operations the vfw exports and the VIDEO commands use.  Every operation
// checks the handle first (the registry of live movies, then the magic) and
// returns its failure value for an invalid one.
#pragma once

#include <cstdint>
#include <memory>

#include "base/alloc.h"
#include "platform/video.h"
#include "platform/window_types.h"

namespace kavrel::media {

inline constexpr uint32_t kMovieMagic = 0x49564F4D;  // "MOVI" in memory order

struct Movie : base::LowAllocated {
  uint32_t magic = kMovieMagic;
  std::unique_ptr<platform::VideoDevice> device;
  int32_t fullScreen = 0;
  int32_t width = 0, height = 0;  // the source size
};

// The movie behind a handle, or null when it is not a live movie.
Movie* MovieFromHandle(const void* handle);
bool IsMovie(const void* handle);

// Opens file (a Windows file name, resolved here) in a hidden display window
// at (x, y) of parent's client area; instance is not used.  Null when the
// file does not exist or cannot be played.
Movie* OpenMovie(platform::Handle parent, void* instance, int32_t x, int32_t y, uint32_t style, const char* file,
                 int32_t fullScreen);
// Hides and closes it, clears the magic and frees it.  0.
int32_t CloseMovie(Movie* movie);
// Plays from first to last (0: to the end; beyond the end: the last frame)
// with the end notified to the parent window, over the whole screen for a
// movie opened full screen; shows the display window.
// 1 when it started; 0 when 0 < last < first or first is past the end.
int32_t PlayMovie(Movie* movie, int32_t first, int32_t last);
int32_t PauseMovie(Movie* movie);
int32_t ResumeMovie(Movie* movie);
int32_t HomeMovie(Movie* movie);
// Speed in thousandths of normal; negative values become 0.
int32_t SetMovieSpeed(Movie* movie, int32_t speed);
int32_t GetMovieSpeed(Movie* movie);
int32_t GetMovieLength(Movie* movie);
// The current frame, -1 for an invalid handle.
int32_t GetMoviePosition(Movie* movie);
void GetMovieSize(Movie* movie, int32_t* size);
// Display size = source size x factor (each truncated), the window resized
// where it stands.  1, or 0 when the size would be empty.
int32_t ZoomMovie(Movie* movie, double factor);
// The same with a factor per axis, the window centred in the rectangle.
int32_t ZoomMovieEx(Movie* movie, double xFactor, double yFactor, int32_t x, int32_t y, int32_t w, int32_t h);
// Moves the window (size unchanged) to the centre of the rectangle.
int32_t CenterMovie(Movie* movie, int32_t x, int32_t y, int32_t w, int32_t h);
// Maps the pictures to the palette of the parent window's page again; 0.
int32_t RealizeMoviePalette(Movie* movie);
platform::Handle MovieWindow(Movie* movie);
uint32_t MovieDevice(Movie* movie);
// The end notification: for a valid movie, code 1 and its own device,
// closes it, repaints the parent window and returns 1; else 0.
int32_t NotifyMovie(Movie* movie, uint32_t device, uint32_t code);

}  // namespace kavrel::media
