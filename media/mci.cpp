// The MCI helpers over the platform's media devices, in the order of calls
// and with the values the classic helpers used.
#include "media/mci.h"

#include <string>

#include "vars/live_objects.h"

namespace kavrel::media {

namespace {

using namespace platform;

// Registry of the open CD objects: CdOpen adds, CdClose removes, and CdFromHandle accepts only
// pointers found here.
vars::LiveObjects& LiveCds() {
  static vars::LiveObjects live;
  return live;
}

// The aux device that carries the CD line, -1 until found; the search runs
// again at each volume call until it finds one.
int cdLine = -1;

int CdLine() {
  if (cdLine >= 0) return cdLine;
  for (int i = 0; i < AuxDeviceCount(); ++i)
    if (AuxDeviceName(i).find("CD") != std::string::npos) return cdLine = i;
  return -1;
}

// Sent to device 0, since no device exists yet. On failure *device becomes 0, which the callers
// and CloseMciDevice take as no device.
uint32_t Open(uint32_t type, const char* file, uint32_t extraFlags, uint32_t bufferSeconds, uint32_t* device) {
  MediaParams p;
  p.deviceType = type;
  uint32_t flags = kMciOpenType | kMciOpenTypeId | kMciWait | extraFlags;
  if (file) {
    p.element = file;
    flags |= kMciOpenElement;
  }
  if (extraFlags & kMciWaveOpenBuffer) p.bufferSeconds = bufferSeconds;
  uint32_t r = SendMediaCommand(0, kMciOpen, flags, p);
  *device = r == kMciOk ? p.device : 0;
  return r;
}

// *value is written even when the query fails, so callers test the result before using it.
uint32_t Status(uint32_t device, uint32_t item, uint32_t track, uint32_t flags, uint32_t* value) {
  MediaParams p;
  p.item = item;
  p.track = track;
  uint32_t r = SendMediaCommand(device, kMciStatus, kMciStatusItem | kMciWait | flags, p);
  *value = p.value;
  return r;
}

// flags choose how the end is learnt: kMciWait blocks until playing is over, kMciNotify returns at
// once and reports to window.
uint32_t PlayFromStart(uint32_t device, Handle window, uint32_t flags) {
  MediaParams p;
  p.notifyWindow = window;
  p.from = 0;
  return SendMediaCommand(device, kMciPlay, kMciFrom | flags, p);
}

bool Valid(const CdAudio* cd) { return cd && cd->device != 0xFFFFFFFF; }

}  // namespace

uint32_t PlayWaveWait(const char* file) {
  uint32_t device = 0;
  if (uint32_t r = Open(kMciDevTypeWaveAudio, file, 0, 0, &device); r != kMciOk) return r;
  PlayFromStart(device, kNoWindow, kMciWait);
  MediaParams p;
  return SendMediaCommand(device, kMciClose, 0, p);
}

// On success the device stays open and belongs to the caller, who ends it with CloseMciDevice; a
// failed start closes it here.
uint32_t PlayWaveFile(Handle window, const char* file, uint32_t bufferSeconds) {
  uint32_t device = 0;
  if (Open(kMciDevTypeWaveAudio, file, kMciWaveOpenBuffer, bufferSeconds, &device) != kMciOk) return 0;
  if (PlayFromStart(device, window, kMciNotify) != kMciOk) {
    CloseMciDevice(device);
    return 0;
  }
  return device;
}

uint32_t PlayMidiFile(Handle window, const char* file) {
  uint32_t device = 0;
  if (Open(kMciDevTypeSequencer, file, 0, 0, &device) != kMciOk) return 0;
  uint32_t port = 0;
  // The port's value is not used; the query only has to succeed before playing starts.
  if (Status(device, kMciSeqStatusPort, 0, 0, &port) != kMciOk || PlayFromStart(device, window, kMciNotify) != kMciOk) {
    CloseMciDevice(device);
    return 0;
  }
  return device;
}

void CloseMciDevice(uint32_t device) {
  if (!device) return;
  MediaParams p;
  SendMediaCommand(device, kMciClose, kMciWait, p);
}

int32_t MciPositionMs(uint32_t device) {
  uint32_t value = 0;
  if (!device || Status(device, kMciStatusPosition, 0, 0, &value) != kMciOk) return -1;
  // Clearing the top bit keeps a good position from being negative, so -1 can only mean failure.
  return static_cast<int32_t>(value & 0x7FFFFFFF);
}

// ---- the CD object -----------------------------------------------------------

CdAudio* CdFromHandle(const void* handle) {
  // The registry is asked first, so magic is read only from an object that is still alive.
  if (!LiveCds().Contains(handle)) return nullptr;
  auto* cd = static_cast<CdAudio*>(const_cast<void*>(handle));
  return cd->magic == kCdMagic ? cd : nullptr;
}

CdAudio* CdOpen() {
  uint32_t device = 0;
  if (Open(kMciDevTypeCdAudio, nullptr, kMciOpenShareable, 0, &device) != kMciOk) return nullptr;
  MediaParams p;
  // TMSF packs track, minute, second and frame into one value, lowest byte first; CdPlay builds
  // its from and to in this form.
  p.timeFormat = kMciFormatTmsf;
  if (SendMediaCommand(device, kMciSet, kMciSetTimeFormat | kMciWait, p) != kMciOk) {
    CloseMciDevice(device);
    return nullptr;
  }
  auto* cd = new CdAudio;
  cd->device = device;
  LiveCds().Add(cd);
  return cd;
}

void CdClose(CdAudio* cd) {
  if (!cd) return;
  if (Valid(cd)) {
    MediaParams p;
    SendMediaCommand(cd->device, kMciStop, kMciWait, p);
    CloseMciDevice(cd->device);
  }
  // The object leaves the registry before it is freed, even when its device was not valid.
  cd->magic = 0;
  LiveCds().Remove(cd);
  delete cd;
}

int32_t CdIsPresent(CdAudio* cd) {
  uint32_t value = 0;
  if (!Valid(cd) || Status(cd->device, kMciStatusMediaPresent, 0, 0, &value) != kMciOk) return 0;
  return value ? 1 : 0;
}

int32_t CdTrackCount(CdAudio* cd) {
  uint32_t value = 0;
  if (!Valid(cd) || Status(cd->device, kMciStatusNumberOfTracks, 0, 0, &value) != kMciOk) return 0;
  return static_cast<int32_t>(value);
}

uint32_t CdPlay(CdAudio* cd, Handle window, int32_t track, int32_t repeat) {
  if (!Valid(cd)) return kMciInvalid;
  if (cd->playing) CdStop(cd);
  // The length is queried only when the track changes; a replay reuses the stored end, already
  // shortened by one frame.
  if (track != cd->track) {
    uint32_t length = 0;
    if (uint32_t r = Status(cd->device, kMciStatusLength, static_cast<uint32_t>(track), kMciTrack, &length);
        r != kMciOk)
      return r;
    cd->track = track;
    cd->minutes = length & 0xFF;
    cd->seconds = length >> 8 & 0xFF;
    cd->frames = length >> 16 & 0xFF;
    // Ends one frame early; a frame count of 0 is left alone, as it would wrap. A length of
    // 0x00102D03 is 3 min 45 s 16 frames, stored as 3, 45, 15.
    if (cd->frames) --cd->frames;
  }
  MediaParams p;
  p.notifyWindow = window;
  p.from = static_cast<uint32_t>(track) & 0xFF;
  // For track 2 with that length, from is 0x02 and to is 0x0F2D0302.
  p.to = (static_cast<uint32_t>(track) & 0xFF) | cd->minutes << 8 | cd->seconds << 16 | cd->frames << 24;
  if (uint32_t r = SendMediaCommand(cd->device, kMciPlay, kMciNotify | kMciFrom | kMciTo, p); r != kMciOk) return r;
  // Recorded only once the play command is accepted, so CdRewind and CdNotify repeat the last
  // start that worked.
  cd->playing = 1;
  cd->repeat = repeat;
  cd->window = window;
  return kMciOk;
}

uint32_t CdStop(CdAudio* cd) {
  if (!Valid(cd)) return kMciInvalid;
  MediaParams p;
  uint32_t r = SendMediaCommand(cd->device, kMciStop, kMciWait, p);
  // Cleared whether or not the device accepted the stop.
  cd->playing = 0;
  return r;
}

uint32_t CdRewind(CdAudio* cd) {
  if (!Valid(cd) || cd->track < 0) return kMciInvalid;
  return CdPlay(cd, cd->window, cd->track, cd->repeat);
}

// Codes other than success, and messages of other devices, change nothing, so an interrupted track
// is not repeated.
uint32_t CdNotify(CdAudio* cd, uint32_t code, uint32_t device) {
  if (!Valid(cd) || code != kMciNotifySuccessful || device != cd->device) return 0;
  if (cd->repeat) return CdPlay(cd, cd->window, cd->track, cd->repeat);
  cd->playing = 0;
  return 0;
}

// Forgetting the track makes the next CdPlay query the length again, as needed after a disc
// change; until then CdRewind returns kMciInvalid.
int32_t CdReset(CdAudio* cd) {
  if (!cd) return 0;
  cd->track = -1;
  return 1;
}

// 0 stands both for silence and for a volume that cannot be read.
uint32_t CdGetVolume() {
  uint32_t volume = 0;
  return AuxGetVolume(CdLine(), &volume) == 0 ? volume : 0;
}

uint32_t CdSetVolume(uint32_t volume) { return AuxSetVolume(CdLine(), volume); }

}  // namespace kavrel::media
