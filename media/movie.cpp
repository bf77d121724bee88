// Movies: opening a video device in a display window of a task window,
// playing and stopping it, its size, zoom and place, and the end
// notification that closes it.
#include "media/movie.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/video_decoder.h"
#include "platform/window_system.h"
#include "present/page.h"
#include "present/window.h"
#include "vars/live_objects.h"

namespace kavrel::media {

namespace ws = platform;

namespace {

// Plays video files through movie objects, each joining a video device to its display window.
// OpenMovie enters a new object in the registry kept here and CloseMovie takes it out and frees
// it, so the registry tells live handles from stale ones. The functions that take a Movie pointer
// test it for null and nothing more, so a raw handle has to pass through MovieFromHandle first.
// Sizing works from the source size stored at opening and moves the window in its parent's client
// coordinates. NotifyMovie closes the movie when its own device reports a successful end, and the
// pointer is dead after that.
vars::LiveObjects& LiveMovies() {
  static vars::LiveObjects movies;
  return movies;
}

// The display window's rectangle in its parent's client coordinates.
platform::Rect PlaceInParent(const Movie& m) {
  // GetWindowRect answers in screen coordinates while MoveWindow on a child expects the parent's,
  // so the corner is converted and the size carried over unchanged.
  platform::Rect r;
  ws::GetWindowRect(m.device->Window(), r);
  platform::Point p{r.left, r.top};
  ws::ScreenToClient(m.device->Parent(), p);
  return {p.x, p.y, p.x + r.Width(), p.y + r.Height()};
}

// The size a factor gives, truncated; 0 for what does not fit.
int32_t Scaled(int32_t size, double factor) {
  const double v = size * factor;
  // Written as a negated comparison so that a NaN factor fails too. The limits are tested before
  // the cast, since converting an out-of-range double is undefined. A side of 320 at 0.5 gives
  // 160; a side of 2 at 0.4 gives 0.8 and so 0.
  if (!(v >= 1) || v > platform::kMaxVideoSide * 4.0) return 0;
  return static_cast<int32_t>(v);
}

bool Resize(Movie& m, int32_t w, int32_t h, int32_t x, int32_t y) {
  // A 0 from Scaled stops here, before the device or the window is touched.
  if (w < 1 || h < 1 || !m.device->SetDisplaySize(w, h)) return false;
  return ws::MoveWindow(m.device->Window(), x, y, w, h, true);
}

}  // namespace

Movie* MovieFromHandle(const void* handle) {
  // The registry is asked first because it compares the address alone; reading the magic of a
  // freed object would touch released memory.
  if (!LiveMovies().Contains(handle)) return nullptr;
  auto* m = static_cast<Movie*>(const_cast<void*>(handle));
  return m->magic == kMovieMagic ? m : nullptr;
}

bool IsMovie(const void* handle) { return MovieFromHandle(handle) != nullptr; }

Movie* OpenMovie(platform::Handle parent, void* instance, int32_t x, int32_t y, uint32_t style, const char* file,
                 int32_t fullScreen) {
  if (!file || !ws::IsWindow(parent)) return nullptr;
  const std::string path = platform::ResolvePath(file);
  std::error_code ec;
  // The error_code overload keeps a bad path from throwing; a folder is refused like a missing
  // file.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::string error;
  auto device = platform::VideoDevice::Open(path, parent, x, y, style, &error);
  if (!device) {
    platform::DebugOutput((std::string(file) + ": " + error + "\n").c_str());
    return nullptr;
  }
  auto* m = new Movie;
  m->device = std::move(device);
  m->fullScreen = fullScreen;
  m->width = m->device->SourceWidth();
  m->height = m->device->SourceHeight();
  LiveMovies().Add(m);
  RealizeMoviePalette(m);
  return m;
}

// The device goes while the object is still whole, and the object leaves the registry before it is
// deleted, so a later lookup of the same handle finds nothing.
int32_t CloseMovie(Movie* m) {
  if (!m) return 0;
  ws::ShowWindow(m->device->Window(), ws::kSwHide);
  m->device.reset();
  m->magic = 0;
  LiveMovies().Remove(m);
  delete m;
  return 0;
}

int32_t PlayMovie(Movie* m, int32_t first, int32_t last) {
  if (!m || (last > 0 && last < first)) return 0;
  const int32_t length = m->device->Length();
  // With 100 frames a last of 500 becomes 99. Where the clamp gives 0, as with a single frame, the
  // call below passes -1, the same as for a last of 0.
  if (last >= length) last = std::max(length - 1, 0);
  if (!m->device->Play(first, last == 0 ? -1 : last, m->device->Parent(), m->fullScreen != 0)) return 0;
  // Shown only once the play has started, and without activation, so the focus stays where it was.
  ws::ShowWindow(m->device->Window(), ws::kSwShowNoActivate);
  return 1;
}

int32_t PauseMovie(Movie* m) { return m && m->device->Pause() ? 1 : 0; }
int32_t ResumeMovie(Movie* m) { return m && m->device->Resume() ? 1 : 0; }
int32_t HomeMovie(Movie* m) { return m && m->device->Seek(0) ? 1 : 0; }

int32_t SetMovieSpeed(Movie* m, int32_t speed) {
  // Clamped before the cast, as -1 would otherwise turn into a huge unsigned speed.
  return m && m->device->SetSpeed(static_cast<uint32_t>(std::max(speed, 0))) ? 1 : 0;
}

int32_t GetMovieSpeed(Movie* m) {
  return m ? static_cast<int32_t>(std::min<uint32_t>(m->device->Speed(), INT32_MAX)) : 0;
}

int32_t GetMovieLength(Movie* m) { return m ? m->device->Length() : 0; }
int32_t GetMoviePosition(Movie* m) { return m ? m->device->Position() : -1; }

void GetMovieSize(Movie* m, int32_t* size) {
  if (!m || !size) return;
  size[0] = m->width;
  size[1] = m->height;
}

int32_t ZoomMovie(Movie* m, double factor) {
  if (!m) return 0;
  const platform::Rect at = PlaceInParent(*m);
  // Factors apply to the source size, not to the size on screen, so they do not build up: 2 and
  // then 0.5 on a width of 320 ends at 160.
  return Resize(*m, Scaled(m->width, factor), Scaled(m->height, factor), at.left, at.top) ? 1 : 0;
}

int32_t ZoomMovieEx(Movie* m, double xFactor, double yFactor, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!m) return 0;
  const int32_t dw = Scaled(m->width, xFactor), dh = Scaled(m->height, yFactor);
  // Half the spare room goes on either side: x 10, w 640 and dw 320 give 10 + 160 = 170. A picture
  // wider than the rectangle sticks out on both sides. The sums are 64-bit so that extreme
  // arguments cannot overflow, and the clamp below makes the cast back fit.
  const int64_t left = int64_t{x} + (int64_t{w} - dw) / 2, top = int64_t{y} + (int64_t{h} - dh) / 2;
  return Resize(*m, dw, dh, static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN / 2, INT32_MAX / 2)),
                static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2)))
             ? 1
             : 0;
}

int32_t CenterMovie(Movie* m, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!m) return 0;
  // The size on screen is used here, so an earlier zoom survives the centring.
  const platform::Rect at = PlaceInParent(*m);
  const int64_t left = int64_t{x} + (int64_t{w} - at.Width()) / 2, top = int64_t{y} + (int64_t{h} - at.Height()) / 2;
  return ws::MoveWindow(m->device->Window(), static_cast<int>(std::clamp<int64_t>(left, INT32_MIN / 2, INT32_MAX / 2)),
                        static_cast<int>(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2)), at.Width(),
                        at.Height(), true)
             ? 1
             : 0;
}

int32_t RealizeMoviePalette(Movie* m) {
  if (!m) return 0;
  const present::Window* w = present::WindowFromHandle(m->device->Parent());
  // Without a page that holds a picture there are no colours to map to, and the device keeps the
  // palette it has.
  if (w && w->page && w->page->HasPicture()) {
    platform::PaletteEntry colours[256];
    present::PaintPalette(*w->page, colours);
    m->device->SetPalette(colours);
  }
  return 0;
}

platform::Handle MovieWindow(Movie* m) { return m ? m->device->Window() : platform::kNoWindow; }
uint32_t MovieDevice(Movie* m) { return m ? m->device->Id() : 0; }

int32_t NotifyMovie(Movie* m, uint32_t device, uint32_t code) {
  if (!m || code != platform::kMciNotifySuccessful || device != m->device->Id()) return 0;
  // Read before CloseMovie, which frees the object that leads to the parent.
  const platform::Handle parent = m->device->Parent();
  CloseMovie(m);
  ws::InvalidateRect(parent, nullptr, true);
  ws::UpdateWindow(parent);
  return 1;
}

}  // namespace kavrel::media
