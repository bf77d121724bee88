// The sound commands (SAMPLE, VOLUME, the XSAMPLE family), the task's sound
// state they share, and the media poll that reports ended sounds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/parfile.h"
#include "platform/audio.h"
#include "platform/window_types.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::media {

struct SoundBufferObject;

inline constexpr int kSampleSlots = 100;
inline constexpr int kSavedVolumes = 5;

struct SoundState {
  std::unique_ptr<platform::SoundSystem> system;  // from XSAMPLE ON to XSAMPLE OFF
  SoundBufferObject* slots[kSampleSlots] = {};   // XSAMPLE slots 0..99 (while the system exists)
  SoundBufferObject* sample = nullptr;           // SAMPLE's buffer while the system exists
  int32_t waveVolume = -1;                       // VOLUME, -1 until set
  uint32_t savedVolumes[kSavedVolumes] = {};
  int savedCount = 0;
  uint32_t sampleDevice = 0;  // MCI device of SAMPLE's wave, 0 when none
  uint32_t songDevice = 0;    // MCI device of SONG's MIDI file, 0 when none
};

void CreateSoundState(kernel::Task* task);
void ReleaseSoundState(kernel::Task* task);

// An ended sound the media poll found: EV_SOUND (key 0) or EV_XSAMPLE with
// the slot number in key.
struct MediaEvent {
  int32_t type;
  int32_t key;
};
// The media poll of timer 2: SAMPLETIME and SONGTIME follow the position (in
// milliseconds) of the MCI sample and song; then, while the sound system
// exists, the ends of the sample buffer and of the slots (in slot order)
// since the last poll.
std::vector<MediaEvent> PollMedia(kernel::Task* task);

// An MCI notification that reached a task window: the successful end of
// the MCI sample or song sets SAMPLETIME or SONGTIME to -1, closes the
// device and posts EV_SOUND or EV_SONG to window.  False when it was for
// neither (a video's, say).
bool HandleMciNotify(kernel::Task* task, platform::Handle window, uint32_t device, uint32_t code);

// The script volume of XSAMPLE LOAD and XSAMPLE VOLUME (1..100, a share of
// the full amplitude; 0 and below silence, above 100 full) in hundredths of
// a decibel.
int32_t ScriptVolumeToDecibels(int32_t volume);

void CmdSample(kernel::ParFile& par);
void CmdVolume(kernel::ParFile& par);
void CmdSong(kernel::ParFile& par);
void CmdXSampleOn(kernel::ParFile& par);
void CmdXSampleOff(kernel::ParFile& par);
void CmdXSampleLoad(kernel::ParFile& par);
void CmdXSamplePlay(kernel::ParFile& par);
void CmdXSamplePause(kernel::ParFile& par);
void CmdXSampleStop(kernel::ParFile& par);
void CmdXSampleKill(kernel::ParFile& par);
void CmdXSampleVolume(kernel::ParFile& par);

}  // namespace kavrel::media
