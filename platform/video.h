// The video device: one movie file played in a child window of one of the
// program's windows, in the open/play/stop/status/notify style of the
// classic media devices (the wave, MIDI and CD devices sit beside it).
//
// What the core sees: Open gives a device with its own display window, a
// hidden child of the parent at (x, y) of the parent's client area, as big
// as the movie's picture.  Play shows frames from..to on the clock: frame
// from is shown at the moment of the call, frame from + k when k frame
// durations (at the speed) have passed; its sound track plays through the
// mixer (audio.h), started at the sample that belongs to the frame shown,
// so picture and sound stay within one frame of each other.  When the last
// frame of the play has been shown for its duration the play ends, the
// position stays there and MM_MCINOTIFY (wParam kMciNotifySuccessful,
// lParam the device id) is posted to the notify window.  A play that is
// replaced by another play posts kMciNotifySuperseded instead, one ended by
// Seek, Step or closing kMciNotifyAborted; Pause keeps the notification
// for the end of the resumed play.
//
// The display: each picture is scaled to the display size (the source size
// until SetDisplaySize) and mapped to the 256 colours of the palette given
// with SetPalette (a nearest-colour table built once per palette; the
// default palette is the grey ramp), and painted into the display window.
// Painted pixels become visible as window_system.h says: at once, outside a
// paint cycle.  The window also repaints its last picture on WM_PAINT.
// Mouse messages (WM_MOUSEMOVE to WM_MBUTTONDBLCLK) over the display window
// are sent on to the parent with the point converted to the parent's client
// coordinates, so the video hides nothing from the parent's input.
//
// The full-screen play: Play with fullScreen puts up a top-level window of
// the screen's size above all others, black, with the picture scaled as
// large as the screen allows at the source's aspect and centred; the
// activation stays with the window it was in, and mouse messages over it go
// to the parent as over the display window.  The window goes away when the
// play ends, when Seek, Step or a play in the window replaces it, and when
// the device closes; Pause keeps it up.
//
// When pictures are due: VideoClockMoved() brings every playing device up
// to the clock (TickCount).  The headless window system calls it whenever
// its virtual clock moves, so a screenshot taken at virtual time t shows
// the frame due at t; on the other backends a timer of the display window
// at the frame rate does it.
//
// Threads: a device belongs to the thread that opened it (the thread of its
// parent window); every function must be called there.  VideoClockMoved
// may be called from any thread and only updates the devices of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_types.h"

namespace kavrel::platform {

// The notification codes of MM_MCINOTIFY.
inline constexpr uint32_t kMciNotifySuccessful = 1, kMciNotifySuperseded = 2, kMciNotifyAborted = 4,
                          kMciNotifyFailure = 8;
// The normal speed.
inline constexpr uint32_t kVideoNormalSpeed = 1000;

class VideoDecoder;

class VideoDevice {
 public:
  // Opens file (a resolved path) in a new hidden child window of parent.
  // style is added to the child style (the pop-up, child and visible bits of
  // it are ignored).  Null with a message in *error when the file cannot be
  // decoded (video_decoder.h) or the window cannot be made.
  static std::unique_ptr<VideoDevice> Open(const std::string& path, Handle parent, int x, int y, uint32_t style,
                                           std::string* error);
  // Stops the play (posting kMciNotifyAborted when one was pending) and
  // destroys the display window.
  ~VideoDevice();
  VideoDevice(const VideoDevice&) = delete;
  VideoDevice& operator=(const VideoDevice&) = delete;

  // The device id: a number from 0x8000 up (apart from the media devices'
  // ids), unique while the process runs.
  uint32_t Id() const;
  Handle Window() const;
  Handle Parent() const;
  int SourceWidth() const;
  int SourceHeight() const;
  // Length in frames.
  int32_t Length() const;
  // The frame shown now (after bringing a playing device up to the clock).
  int32_t Position();
  bool Playing() const;

  // Plays frames from..to (to -1: to the last frame) and notifies notify at
  // the end (kNoWindow: nobody).  False when from or to lies outside the
  // frames or to < from.  With fullScreen the frames are shown in a
  // top-level window over the whole screen instead (see above).
  bool Play(int32_t from, int32_t to, Handle notify, bool fullScreen = false);
  // Stops where it is; Resume plays on to the same last frame.  Both false
  // when there is nothing to stop or go on with.
  bool Pause();
  bool Resume();
  // Stops and shows frame (clamped to the frames).
  bool Seek(int32_t frame);
  // Stops and moves by frames (may be negative), clamped.
  bool Step(int32_t frames);
  // Speed in thousandths of normal (1000 normal); 0 holds the picture and
  // the sound where they are until the speed is set again.
  bool SetSpeed(uint32_t speed);
  uint32_t Speed() const;

  // Pictures are scaled to width x height (both at least 1) from now on;
  // the display window is not moved or sized (the caller does that).
  bool SetDisplaySize(int width, int height);
  int DisplayWidth() const;
  int DisplayHeight() const;
  // The 256 colours pictures are mapped to; the current picture is painted
  // again in them.
  void SetPalette(const PaletteEntry* palette);
  // The picture shown last, as display-size 8-bit pixels of the palette
  // (rows of width bytes, top row first).
  bool Picture(std::vector<uint8_t>& pixels, int& width, int& height) const;

  struct State;

 private:
  explicit VideoDevice(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

// Brings every playing device of the calling thread up to the clock.
void VideoClockMoved();

}  // namespace kavrel::platform
