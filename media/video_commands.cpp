// The VIDEO commands over the task's current movie: opening it over the
// current page's window, playing, pausing, closing, placing and zooming it,
// its speed and size, copying its picture into the page; and the video's
// part in the media poll and in the MCI notification.
#include "media/video_commands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "imaging/surface_copy.h"
#include "kernel/command_support.h"
#include "kernel/task.h"
#include "media/movie.h"
#include "media/sound_player.h"
#include "platform/window_system.h"
#include "present/page.h"
#include "present/scaling.h"
#include "present/window.h"
#include "vars/var_table.h"

namespace kavrel::media {

namespace {

using kernel::ParFile;
using kernel::Task;

// Creates the state on first use, so VIDEO PLAY may set its mode before a video exists;
// ReleaseVideoState deletes it.
VideoState& State(Task* task) {
  if (!task->video) task->video = new VideoState;
  return *task->video;
}

// Unlike State, this allocates nothing; a non-null result also means that task->video exists,
// which VideoNotification relies on.
Movie* Current(Task* task) { return task->video ? task->video->current : nullptr; }

void SetVar(Task* task, const char* name, int32_t value) {
  if (task->vars) task->vars->SetVal(name, value);
}

// The window of the current page (PAGE), which the video's coordinates
// belong to; a script error without one.
present::Window& PageWindow(Task* task) {
  const int32_t page = task->vars ? task->vars->GetVal("PAGE") : 0;
  present::Window* w = present::GetWindow(task, 0);
  if (!w || w->handle == platform::kNoWindow) base::report_error(base::kError, "Illegal active page %i", page);
  return *w;
}

// A script point to the client coordinates of the window.
platform::Point ToClient(Task* task, const present::Window& w, int32_t x, int32_t y) {
  present::ScriptToPage(task, x, y);
  const platform::Point origin = present::PageOrigin(w);
  // The sum is taken in 64 bits and held to half the int range, so it cannot wrap and an extent
  // added later has room: x 2000000000 with origin 0 becomes 1073741823.
  return {static_cast<int>(std::clamp<int64_t>(int64_t{x} + origin.x, INT32_MIN / 2, INT32_MAX / 2)),
          static_cast<int>(std::clamp<int64_t>(int64_t{y} + origin.y, INT32_MIN / 2, INT32_MAX / 2))};
}

// A rectangle x, y, w, h of the line in client coordinates.
void ReadRect(ParFile& par, int32_t r[4]) {
  for (int i = 0; i < 4; ++i) {
    if (i) par.ExpectComma();
    r[i] = par.IntArgument();
  }
}

// Rewrites r in place. The corner gets the page origin, while width and height only go through
// ScriptToPage: they are extents, so the origin must not be added to them.
void RectToClient(Task* task, const present::Window& w, int32_t r[4]) {
  const platform::Point p = ToClient(task, w, r[0], r[1]);
  present::ScriptToPage(task, r[2], r[3]);
  r[0] = p.x;
  r[1] = p.y;
}

}  // namespace

// Only the pointer is cleared; the state and its playMode stay for the next video.
void CloseTaskVideo(Task* task) {
  if (!task->video || !task->video->current) return;
  CloseMovie(task->video->current);
  task->video->current = nullptr;
}

bool TaskVideoOpen(const Task* task) { return task->video && task->video->current; }
bool TaskVideoFullScreen(const Task* task) { return task->video && task->video->openMode != 0; }

void PollVideo(Task* task) {
  if (Movie* m = Current(task)) SetVar(task, "VIDEOFRAME", GetMoviePosition(m));
}

bool VideoNotification(Task* task, uint32_t device, uint32_t code) {
  Movie* m = Current(task);
  if (!m) return false;
  if (task->video->playMode != 0) {
    // The movie closes itself at its end.
    if (!NotifyMovie(m, device, code)) return false;
    // NotifyMovie returning true means the movie has closed itself, so the pointer is dropped
    // without CloseMovie; closing here would release it twice.
    task->video->current = nullptr;
    SetVar(task, "VIDEOFRAME", -1);
    SetVar(task, "VIDEOLEN", -1);
    return true;
  }
  // In mode 0 the device must match, so that the end of another MCI device is not taken for the
  // video's; the current movie and the variables stay as they are.
  return code == platform::kMciNotifySuccessful && device == MovieDevice(m);
}

void ReleaseVideoState(Task* task) {
  CloseTaskVideo(task);
  delete task->video;
  task->video = nullptr;
}

void CmdVideoOpen(ParFile& par) {
  Task* task = par.task();
  const int32_t x = par.IntArgument();
  par.ExpectComma();
  const int32_t y = par.IntArgument();
  par.ExpectComma();
  char name[kernel::kStringBuffer] = {};
  par.StringArgument(name);
  int32_t stopSounds = 1, fullScreen = 0;
  if (par.AcceptComma()) {
    stopSounds = par.IntArgument();
    if (par.AcceptComma()) fullScreen = par.IntArgument();
  }
  // The MCI sample device comes with the MCI commands; the simple player
  // is all there is to stop.
  if (stopSounds) PlayerStop();
  // The old movie goes and both variables fall to -1 before PageWindow can raise its script error,
  // so scripts do not read figures of a closed video.
  CloseTaskVideo(task);
  SetVar(task, "VIDEOLEN", -1);
  SetVar(task, "VIDEOFRAME", -1);
  present::Window& w = PageWindow(task);
  const platform::Point at = ToClient(task, w, x, y);
  VideoState& s = State(task);
  s.openMode = fullScreen;
  s.current = OpenMovie(w.handle, nullptr, at.x, at.y, 0, name, fullScreen);
  if (!s.current && task->warnVideo) base::report_error(base::kError, "%s: unable to open video", name);
  const int32_t speed = task->vars ? task->vars->GetVal("VIDEOSPEED") : 100;
  // SetMovieSpeed takes ten times VIDEOSPEED, so 100 becomes 1000; the product is clamped in 64
  // bits because 300000000 times ten does not fit an int32_t.
  SetMovieSpeed(s.current, static_cast<int32_t>(std::clamp<int64_t>(int64_t{speed} * 10, INT32_MIN, INT32_MAX)));
  SetVar(task, "VIDEOLEN", GetMovieLength(s.current));
}

void CmdVideoPlay(ParFile& par) {
  Task* task = par.task();
  int32_t first = 0, last = 0, mode = 1;
  if (par.MoreArguments()) {
    first = par.IntArgument();
    if (par.AcceptComma()) {
      last = par.IntArgument();
      if (par.AcceptComma()) mode = par.IntArgument();
    }
  }
  // The mode is stored before playback starts, so an end notification is already judged by it.
  // With the single argument 10, first is 10, last 0 and mode 1.
  State(task).playMode = mode;
  PlayMovie(Current(task), first, last);
}

void CmdVideoPause(ParFile& par) { PauseMovie(Current(par.task())); }
void CmdVideoResume(ParFile& par) { ResumeMovie(Current(par.task())); }

void CmdVideoClose(ParFile& par) {
  Task* task = par.task();
  CloseTaskVideo(task);
  SetVar(task, "VIDEOFRAME", -1);
}

void CmdVideoCenter(ParFile& par) {
  Task* task = par.task();
  int32_t r[4];
  // The arguments are read before the check for a video, so the line is consumed either way, while
  // a missing page window matters only with a video.
  ReadRect(par, r);
  Movie* m = Current(task);
  if (!m) return;
  RectToClient(task, PageWindow(task), r);
  CenterMovie(m, r[0], r[1], r[2], r[3]);
}

void CmdVideoZoom(ParFile& par) {
  Task* task = par.task();
  const double factor = par.FloatArgument();
  // r is filled only when a comma follows the factor; the plain zoom returns before r is used.
  int32_t r[4];
  const bool inRect = par.AcceptComma();
  if (inRect) ReadRect(par, r);
  Movie* m = Current(task);
  if (!m) return;
  if (!inRect) {
    ZoomMovie(m, factor);
    return;
  }
  RectToClient(task, PageWindow(task), r);
  ZoomMovieEx(m, factor, factor, r[0], r[1], r[2], r[3]);
}

void CmdVideoSpeed(ParFile& par) {
  Task* task = par.task();
  const double speed = par.FloatArgument();
  // Cuts towards zero; NaN becomes 0, and the clamp precedes the cast because converting an
  // out-of-range double to int32_t is undefined.
  auto truncated = [](double v) {
    if (!(v == v)) return int32_t{0};
    return static_cast<int32_t>(std::clamp(std::trunc(v), double{INT32_MIN}, double{INT32_MAX}));
  };
  // A speed of 99.95 sends 999 to the movie and stores 99 in VIDEOSPEED, which the next VIDEO OPEN
  // reads.
  SetMovieSpeed(Current(task), truncated(speed * 10));
  SetVar(task, "VIDEOSPEED", truncated(speed));
}

void CmdVideoSize(ParFile& par) {
  Task* task = par.task();
  par.ExpectArrow();
  kernel::NumRef w = par.IntOrCharRef();
  par.ExpectComma();
  kernel::NumRef h = par.IntOrCharRef();
  platform::Rect r;
  if (Movie* m = Current(task)) platform::GetClientRect(MovieWindow(m), r);
  kernel::StoreInt(w, r.Width());
  kernel::StoreInt(h, r.Height());
}

void CmdVideoCopy(ParFile& par) {
  Task* task = par.task();
  Movie* m = Current(task);
  if (!m) return;
  const platform::Handle display = MovieWindow(m);
  platform::Rect r;
  if (!platform::GetWindowRect(display, r) || r.Empty()) return;
  // The target is the page of the movie's parent window, which need not be the one PAGE names now.
  present::Window* w = present::WindowFromHandle(m->device->Parent());
  if (!w || !w->page || !w->page->HasPicture()) return;
  platform::Point p{r.left, r.top};
  platform::ScreenToClient(w->handle, p);
  const platform::Point page = present::ClientToPage(*w, p);
  platform::ShowWindow(display, platform::kSwShowNoActivate);
  // The picture in the page's own colours.
  RealizeMoviePalette(m);
  std::vector<uint8_t> pixels;
  int pw = 0, ph = 0;
  if (!m->device->Picture(pixels, pw, ph)) return;
  const imaging::Surface8 src{pixels.data(), pw, pw, ph};
  // The block is the smaller of picture and window on each axis: a 320x240 picture in a 200x300
  // window copies 200x240.
  const imaging::ClippedBlock done =
      imaging::CopyRect(w->page->Pixels(), page.x, page.y, std::min(pw, r.Width()), std::min(ph, r.Height()), src, 0, 0);
  // Only the clipped part that was really written is marked; 64-bit edges keep position plus size
  // from overflowing.
  if (!done.Empty()) present::MarkEdges(*w->page, done.x, done.y, int64_t{done.x} + done.w, int64_t{done.y} + done.h);
  present::FlushAll(task);
  platform::UpdateWindow(w->handle);
}

}  // namespace kavrel::media
