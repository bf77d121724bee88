// The media devices of the process: the list of device types, the table of
// open devices by number, the dispatch of commands with the wait flag and
// the notifications, and the settings the devices share (soundfont, the CD
// drive and its line volume).
#include <map>
#include <mutex>

#include "platform/audio.h"
#include "platform/media_device_backend.h"
#include "platform/platform.h"
#include "platform/window_system.h"

namespace kavrel::platform {

namespace {

// Routes numbered commands to device objects and posts their completion messages. SendMediaCommand
// takes the mixer lock, handles open and close itself through a table keyed by device number, and
// passes other commands to the device. For an open, FindType picks an entry of this list, whose
// function makes the device. A play reports its end through BeginNotify, Complete and Abort; other
// commands are notified as soon as they succeed. The soundfont and CD volume sit beside the table
// under the same lock.
constexpr MediaDeviceType kDeviceTypes[] = {
    {kMciDevTypeWaveAudio, "waveaudio", OpenWaveAudioDevice},
    {kMciDevTypeSequencer, "sequencer", OpenSequencerDevice},
    {kMciDevTypeCdAudio, "cdaudio", OpenCdAudioDevice},
};

// Everything here is guarded by the mixer lock (LockAudio), which the
// devices' fill callbacks hold too.
struct Devices {
  std::map<MediaDeviceId, std::unique_ptr<MediaDevice>> open;
  MediaDeviceId next = 1;
  std::string soundFont;
  uint32_t cdVolume = 0xFFFFFFFF;
};

Devices& TheDevices() {
  static Devices devices;
  return devices;
}

// Setting bit 0x20 folds the case of ASCII letters, so "CDAudio" matches "cdaudio". Both strings
// must also end together: "cdaud" is no match.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return i == a.size() && !b[i];
}

const MediaDeviceType* FindType(uint32_t flags, const MediaParams& params) {
  if (!(flags & kMciOpenType)) return nullptr;
  for (const MediaDeviceType& t : kDeviceTypes) {
    if (flags & kMciOpenTypeId) {
      // Only the low 16 bits count: 0x1020A selects 0x20A, waveaudio.
      if ((params.deviceType & 0xFFFF) == t.number) return &t;
    } else if (SameName(params.typeName, t.name)) {
      return &t;
    }
  }
  return nullptr;
}

// Needs the lock held. Shutdown() comes first, so the device has stopped before Abort() posts the
// aborted notice of a play still pending; erasing then destroys the device. An unknown number does
// nothing.
void CloseOne(Devices& d, MediaDeviceId id) {
  auto it = d.open.find(id);
  if (it == d.open.end()) return;
  it->second->Shutdown();
  it->second->Abort();
  d.open.erase(it);
}

uint32_t Open(uint32_t flags, MediaParams& params) {
  const MediaDeviceType* type = FindType(flags, params);
  if (!type) return kMciErrInvalidDeviceName;
  uint32_t error = kMciOk;
  std::unique_ptr<MediaDevice> device = type->open(flags, params, &error);
  if (!device) return error ? error : kMciErrHardware;
  Devices& d = TheDevices();
  device->id = d.next++;
  // 0xFFFF means all devices in a close, so numbering goes from 0xFFFE straight to 0x10000.
  if (d.next == kMediaAllDevices) d.next = kMediaAllDevices + 1;
  // Copied before the move below, which leaves device null; the notification still needs the
  // number.
  params.device = device->id;
  d.open.emplace(device->id, std::move(device));
  if ((flags & kMciNotify) && params.notifyWindow)
    PostMessage(params.notifyWindow, kMmMciNotify, kMciNotifySuccessful, static_cast<intptr_t>(params.device));
  return kMciOk;
}

}  // namespace

// Only a call with both the flag and a window replaces the pending one; without them the earlier
// window stays pending.
void MediaDevice::BeginNotify(uint32_t flags, Handle window) {
  if (!(flags & kMciNotify) || !window) return;
  if (pending_) PostMessage(pending_, kMmMciNotify, kMciNotifySuperseded, static_cast<intptr_t>(id));
  pending_ = window;
}

// Clearing the window makes a play post only once: the CD's Fill calls this on every short fill,
// and later calls find nothing pending.
void MediaDevice::Complete() {
  if (pending_) PostMessage(pending_, kMmMciNotify, kMciNotifySuccessful, static_cast<intptr_t>(id));
  pending_ = kNoWindow;
}

uint32_t OneTrackStatus(uint32_t item, uint64_t lengthFrames, uint64_t positionFrames, bool playing, uint32_t& value) {
  switch (item) {
    case kMciStatusLength: value = FrameToMs(lengthFrames); return kMciOk;
    case kMciStatusPosition: value = FrameToMs(positionFrames); return kMciOk;
    case kMciStatusMode: value = playing ? kMciModePlay : kMciModeStop; return kMciOk;
    case kMciStatusMediaPresent: case kMciStatusReady: value = 1; return kMciOk;
    case kMciStatusTimeFormat: value = kMciFormatMilliseconds; return kMciOk;
    case kMciStatusNumberOfTracks: case kMciStatusCurrentTrack: value = 1; return kMciOk;
    default: return kMciErrUnsupportedFunction;
  }
}

void MediaDevice::Abort() {
  if (pending_) PostMessage(pending_, kMmMciNotify, kMciNotifyAborted, static_cast<intptr_t>(id));
  pending_ = kNoWindow;
}

uint32_t SendMediaCommand(MediaDeviceId id, uint32_t command, uint32_t flags, MediaParams& params) {
  {
    // Released before the wait loop, since the fill callbacks need this lock to bring the play to
    // its end.
    auto lock = LockAudio();
    Devices& d = TheDevices();
    if (command == kMciOpen) return Open(flags, params);
    if (command == kMciClose && id == kMediaAllDevices) {
      while (!d.open.empty()) CloseOne(d, d.open.begin()->first);
      return kMciOk;
    }
    auto it = d.open.find(id);
    if (it == d.open.end()) return kMciErrInvalidDeviceId;
    if (command == kMciClose) {
      CloseOne(d, id);
      if ((flags & kMciNotify) && params.notifyWindow)
        PostMessage(params.notifyWindow, kMmMciNotify, kMciNotifySuccessful, static_cast<intptr_t>(id));
      return kMciOk;
    }
    // A waiting play reports nothing; the notify flag is for the others.
    uint32_t r = it->second->Command(command, flags & kMciWait ? flags & ~kMciNotify : flags, params);
    // Everything but a successful play with kMciWait returns here. Plays are left out of the
    // notification below because theirs is posted when the sound ends, through the device's
    // pending window.
    if (r != kMciOk || command != kMciPlay || !(flags & kMciWait)) {
      if (r == kMciOk && command != kMciPlay && (flags & kMciNotify) && params.notifyWindow)
        PostMessage(params.notifyWindow, kMmMciNotify, kMciNotifySuccessful, static_cast<intptr_t>(id));
      return r;
    }
  }
  // Waiting for the end of the play: the device may be closed meanwhile.
  for (;;) {
    {
      auto lock = LockAudio();
      // Looked up afresh by number each round, as a close from another thread destroys the device
      // while the lock is free.
      auto it = TheDevices().open.find(id);
      if (it == TheDevices().open.end() || !it->second->Playing()) return kMciOk;
    }
    Sleep(10);
  }
}

void SetSoundFont(const std::string& path) {
  auto lock = LockAudio();
  TheDevices().soundFont = path;
}

std::string ChosenSoundFont() {
  auto lock = LockAudio();
  return TheDevices().soundFont;
}

// A font named by SetSoundFont or the environment is final: if its file is unreadable the result
// is empty, and the installed ones are not tried.
std::string SoundFontPath() {
  std::string chosen = ChosenSoundFont();
  if (chosen.empty() && !GetEnvironment("KAVREL_SOUNDFONT", chosen)) chosen.clear();
  if (!chosen.empty()) {
    std::string path = ResolvePath(chosen.c_str());
    return FileReadable(path) ? path : std::string();
  }
  // The General MIDI soundfonts Debian installs, the fullest first.
  for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                           "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (FileReadable(path)) return path;
  return {};
}

std::string CdDriveFolder() {
  std::string value;
  if (!GetEnvironment("KAVREL_CDROM", value) || value.empty()) return {};
  return ResolvePath(value.c_str());
}

int AuxDeviceCount() { return CdDriveFolder().empty() ? 0 : 1; }

std::string AuxDeviceName(int device) { return device == 0 && AuxDeviceCount() ? "CD Audio" : std::string(); }

uint32_t AuxGetVolume(int device, uint32_t* volume) {
  if (device != 0 || !AuxDeviceCount() || !volume) return 2;
  auto lock = LockAudio();
  *volume = TheDevices().cdVolume;
  return 0;
}

uint32_t AuxSetVolume(int device, uint32_t volume) {
  if (device != 0 || !AuxDeviceCount()) return 2;
  auto lock = LockAudio();
  TheDevices().cdVolume = volume;
  return 0;
}

// A CD play calls this with the lock already held, so LockAudio must allow nesting within a
// thread. A volume of 0x8000FFFF gives left 1.0 and right 32768 / 65535, about 0.5.
void CdLineGains(float& left, float& right) {
  auto lock = LockAudio();
  const uint32_t v = TheDevices().cdVolume;
  left = (v & 0xFFFF) / 65535.0f;
  right = (v >> 16) / 65535.0f;
}

}  // namespace kavrel::platform
