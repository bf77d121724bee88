// The video exports: isMovie and the vfw functions, each a wrapper on the
// movie function of the same meaning (media/movie.h).
#include <cstdint>

#include "kavrel.h"
#include "media/movie.h"

namespace media = kavrel::media;

namespace {

// Goes through MovieFromHandle instead of casting here, and drops the const of the public handle,
// so isMovie's read-only handle and the others' writable ones could both pass. The wrappers below
// add no check of their own: what a null or stale handle gives is decided in media.
media::Movie* Movie(const KavrelMovie* movie) { return media::MovieFromHandle(movie); }

}  // namespace

extern "C" {

// Passes the raw handle on, not the result of Movie(), so the test itself sees exactly what the
// host gave; the bool becomes 1 or 0 for C callers.
KAVREL_API int32_t KAVREL_CALL isMovie(const KavrelMovie* movie) { return media::IsMovie(movie) ? 1 : 0; }

KAVREL_API KavrelMovie* KAVREL_CALL vfwOpenMovie(KavrelWindow parent, void* instance, int32_t x, int32_t y,
                                                 uint32_t style, const char* file, int32_t fullScreen) {
  // The cast changes only the pointer's type: no wrapper object is allocated, and a null result
  // stays null for the host.
  return reinterpret_cast<KavrelMovie*>(media::OpenMovie(parent, instance, x, y, style, file, fullScreen));
}

KAVREL_API int32_t KAVREL_CALL vfwCloseMovie(KavrelMovie* movie) { return media::CloseMovie(Movie(movie)); }

KAVREL_API int32_t KAVREL_CALL vfwPlayMovie(KavrelMovie* movie, int32_t first, int32_t last) {
  return media::PlayMovie(Movie(movie), first, last);
}

KAVREL_API int32_t KAVREL_CALL vfwPauseMovie(KavrelMovie* movie) { return media::PauseMovie(Movie(movie)); }
KAVREL_API int32_t KAVREL_CALL vfwResumeMovie(KavrelMovie* movie) { return media::ResumeMovie(Movie(movie)); }
KAVREL_API int32_t KAVREL_CALL vfwHomeMovie(KavrelMovie* movie) { return media::HomeMovie(Movie(movie)); }

KAVREL_API int32_t KAVREL_CALL vfwSetMovieSpeed(KavrelMovie* movie, int32_t speed) {
  return media::SetMovieSpeed(Movie(movie), speed);
}

KAVREL_API int32_t KAVREL_CALL vfwGetMovieSpeed(KavrelMovie* movie) { return media::GetMovieSpeed(Movie(movie)); }
KAVREL_API int32_t KAVREL_CALL vfwGetMovieLength(KavrelMovie* movie) { return media::GetMovieLength(Movie(movie)); }
KAVREL_API int32_t KAVREL_CALL vfwGetPosition(KavrelMovie* movie) { return media::GetMoviePosition(Movie(movie)); }

// The answer comes back only through size, which is handed on as given; with no return value, the
// host gets no status from this call.
KAVREL_API void KAVREL_CALL vfwGetMovieSize(KavrelMovie* movie, int32_t* size) {
  media::GetMovieSize(Movie(movie), size);
}

KAVREL_API int32_t KAVREL_CALL vfwZoomMovie(KavrelMovie* movie, double factor) {
  return media::ZoomMovie(Movie(movie), factor);
}

// Separate factors for the two axes, followed by a rectangle as x, y, width and height, not as
// right and bottom edges.
KAVREL_API int32_t KAVREL_CALL vfwZoomMovieEx(KavrelMovie* movie, double xFactor, double yFactor, int32_t x,
                                              int32_t y, int32_t width, int32_t height) {
  return media::ZoomMovieEx(Movie(movie), xFactor, yFactor, x, y, width, height);
}

KAVREL_API int32_t KAVREL_CALL vfwCenterMovie(KavrelMovie* movie, int32_t x, int32_t y, int32_t width,
                                              int32_t height) {
  return media::CenterMovie(Movie(movie), x, y, width, height);
}

KAVREL_API int32_t KAVREL_CALL vfwRealizePalette(KavrelMovie* movie) {
  return media::RealizeMoviePalette(Movie(movie));
}

KAVREL_API KavrelWindow KAVREL_CALL vfwGetWindowHandle(KavrelMovie* movie) {
  return media::MovieWindow(Movie(movie));
}

KAVREL_API uint32_t KAVREL_CALL vfwGetDeviceID(KavrelMovie* movie) { return media::MovieDevice(Movie(movie)); }

KAVREL_API int32_t KAVREL_CALL vfwNotify(KavrelMovie* movie, uint32_t device, uint32_t code) {
  return media::NotifyMovie(Movie(movie), device, code);
}

// The movie is not looked at, so the answer is 100 for any handle, null included.
KAVREL_API int32_t KAVREL_CALL vfwGetVolumeLevel(KavrelMovie* movie) { return 100; }
// Both arguments are ignored and the result is 0: after a call with level 30, vfwGetVolumeLevel
// still gives 100.
KAVREL_API int32_t KAVREL_CALL vfwSetVolumeLevel(KavrelMovie* movie, int32_t level) { return 0; }

}  // extern "C"
