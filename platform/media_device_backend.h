// What a media-device type implements inside platform/: the device object
// behind a device number, and the entry of the list of device types
// (media_devices.cpp) that opens one.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio.h"
#include "platform/media_device.h"

namespace kavrel::platform {

class MediaDevice {
 public:
  virtual ~MediaDevice() = default;

  // Every command but open and close (which the table handles).  Called
  // with the mixer lock held, so state that a fill callback reads may be
  // changed here.  A play that will complete later calls BeginNotify first.
  virtual uint32_t Command(uint32_t command, uint32_t flags, MediaParams& params) = 0;
  // Whether a play is running (kMciWait polls it, without the lock held).
  virtual bool Playing() = 0;
  // Stops everything before the device goes (lock held).
  virtual void Shutdown() {}

  MediaDeviceId id = 0;

  // The notification of a play: a pending one is superseded by a new one
  // with a window, aborted by Abort, and posted as successful by Complete.
  void BeginNotify(uint32_t flags, Handle window);
  void Complete();
  void Abort();

 private:
  Handle pending_ = kNoWindow;
};

// Milliseconds and frames of the mixer's output, the time base of the
// devices that play through it.
inline uint64_t MsToFrame(uint32_t ms) { return uint64_t{ms} * kOutputRate / 1000; }
inline uint32_t FrameToMs(uint64_t frame) { return static_cast<uint32_t>(frame * 1000 / kOutputRate); }

// The status items a single-track device on the mixer's output answers alike:
// length and position in milliseconds, play or stop, present and ready, one
// track.  Fills value and returns kMciOk, or kMciErrUnsupportedFunction for
// any other item.
uint32_t OneTrackStatus(uint32_t item, uint64_t lengthFrames, uint64_t positionFrames, bool playing, uint32_t& value);

// An entry of the list of device types.  open makes a device for the open
// command's flags and parameters, or returns null with *error set.
struct MediaDeviceType {
  uint32_t number;
  const char* name;
  std::unique_ptr<MediaDevice> (*open)(uint32_t flags, const MediaParams& params, uint32_t* error);
};

// The devices of the list (media_wave.cpp, media_sequencer.cpp, media_cd.cpp).
std::unique_ptr<MediaDevice> OpenWaveAudioDevice(uint32_t flags, const MediaParams& params, uint32_t* error);
std::unique_ptr<MediaDevice> OpenSequencerDevice(uint32_t flags, const MediaParams& params, uint32_t* error);
std::unique_ptr<MediaDevice> OpenCdAudioDevice(uint32_t flags, const MediaParams& params, uint32_t* error);

}  // namespace kavrel::platform

namespace kavrel::platform {

// The CD drive's folder (KAVREL_CDROM, resolved); empty when none is set.
std::string CdDriveFolder();
// The linear gains of the CD line (its aux volume).
void CdLineGains(float& left, float& right);
// The soundfont SetSoundFont chose (unresolved), empty for none.
std::string ChosenSoundFont();

}  // namespace kavrel::platform
