// The sound commands: SAMPLE through the task's sound system or the simple
// player, VOLUME over the wave-out volumes, the XSAMPLE slots, and the media
// poll that reports the sounds that ended.
#include "media/sound_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "kernel/command_support.h"
#include "kernel/hooks.h"
#include "kernel/task.h"
#include "media/mci.h"
#include "media/sound_buffer.h"
#include "media/sound_player.h"
#include "media/video_commands.h"
#include "platform/media_device.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "vars/var_table.h"

namespace kavrel::media {

namespace {

using kernel::ParFile;
using kernel::Task;

// Runs the sound commands on one SoundState per task, made on first use and released with the
// task. SAMPLE has two routes: through a mixer buffer while XSAMPLE ON has a sound system in
// place, and otherwise through the simple player or an MCI device. The end of a sound arrives by
// the matching way: PollMedia watches the buffers, HandleMciNotify answers the MCI devices, and a
// timer on window 1 stands in for the player, which is given no window to notify. Buffers are
// deleted before the system that made them.
constexpr int32_t kEvSound = 12;
constexpr int32_t kEvSong = 13;
constexpr int32_t kEvXSample = 17;
constexpr uint32_t kSoundTimer = 3;  // the one-shot timer of window 1 that ends an async sample

SoundState& State(Task* task) {
  // The state saves the wave-out volumes as it is made, so going through here guarantees that they
  // are saved before a command changes them.
  if (!task->sound) CreateSoundState(task);
  return *task->sound;
}

platform::Handle FirstWindow(Task* task) {
  auto handle = kernel::GetWindowHooks().windowHandle;
  return handle ? handle(task, 1) : platform::kNoWindow;
}

void SetSampleTime(Task* task, int32_t value) {
  if (task->vars) task->vars->SetVal("SAMPLETIME", value);
}

void SetSongTime(Task* task, int32_t value) {
  if (task->vars) task->vars->SetVal("SONGTIME", value);
}

// The window of the current page (PAGE), which receives the notifications.
platform::Handle PageWindow(Task* task) {
  auto handle = kernel::GetWindowHooks().windowHandle;
  if (!handle || !task->vars) return platform::kNoWindow;
  int32_t page = task->vars->GetVal("PAGE");
  // A PAGE of 0 counts as window 1.
  return handle(task, page ? page : 1);
}

void ApplyWaveVolume(const SoundState& s) {
  // Negative means that VOLUME has set nothing yet, and the devices keep the levels they have.
  if (s.waveVolume < 0) return;
  const uint32_t v = static_cast<uint32_t>(s.waveVolume);
  const int n = std::min(kSavedVolumes, platform::WaveOutDeviceCount());
  // The low word is the left channel and the high word the right, so both get the same level:
  // 0x8000 becomes 0x80008000.
  for (int i = 0; i < n; ++i) platform::SetWaveOutVolume(i, v | v << 16);
}

// Empties and frees the sample buffer and the slots, then the system.
void SwitchOff(SoundState& s) {
  // The buffers belong to the system and have to go before it. The pointers are cleared because
  // the state lives on and XSAMPLE ON can fill them again.
  DeleteSoundBuffer(s.sample);
  s.sample = nullptr;
  for (SoundBufferObject*& slot : s.slots) {
    DeleteSoundBuffer(slot);
    slot = nullptr;
  }
  s.system.reset();
}

// The slot of a number, null outside 0..99 or before XSAMPLE ON.
SoundBufferObject* Slot(Task* task, int32_t n) {
  SoundState& s = State(task);
  if (!s.system || n < 0 || n >= kSampleSlots) return nullptr;
  return s.slots[n];
}

// Milliseconds of a wave file by its header: RIFF size * 1000 / average
// bytes per second, at most 65535; -1 when it cannot be read, 0 when the
// rate field is 0.
int32_t HeaderDuration(const char* file) {
  std::string path = platform::ResolvePath(file);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  uint8_t h[32] = {};
  size_t got = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (got < sizeof h) return -1;
  auto le32 = [&](int at) {
    return uint32_t{h[at]} | uint32_t{h[at + 1]} << 8 | uint32_t{h[at + 2]} << 16 | uint32_t{h[at + 3]} << 24;
  };
  // Offset 28 holds the average bytes per second when the fmt chunk directly follows the RIFF
  // header, which is assumed here without looking at the tags.
  const uint32_t avg = le32(28);
  if (avg == 0) return 0;
  // The RIFF size counts header bytes too, so the result runs slightly long: 44136 bytes at 22050
  // per second give 2001 ms for 2000 ms of samples. The product is 64-bit because 32 bits would
  // overflow at a little over 4 MB.
  return static_cast<int32_t>(std::min<uint64_t>(uint64_t{le32(4)} * 1000 / avg, 65535));
}

void SampleThroughSystem(Task* task, SoundState& s, const char* name, int32_t flags) {
  if (!s.sample) s.sample = CreateSoundBuffer(s.system.get(), nullptr);
  // Flag 2 lets a sample that is still playing finish and drops the new one.
  if ((flags & 2) && (SoundBufferStatus(*s.sample) & platform::kStatusPlaying)) return;
  // A failed load keeps the former sound in the buffer and does not restart it.
  if (!LoadSoundBuffer(*s.sample, s.system.get(), name)) return;
  const bool loop = (flags & 0x80) != 0;
  PlaySoundBuffer(*s.sample, loop);
  if ((flags & 1) || loop) return;  // the media poll raises EV_SOUND at the end
  while (SoundBufferStatus(*s.sample) & platform::kStatusPlaying) platform::Sleep(10);
  // Emptying also clears started, so a sample that was waited for raises no event at the next
  // poll.
  EmptySoundBuffer(*s.sample);
}

void SampleThroughPlayer(Task* task, SoundState& s, const char* name, int32_t flags) {
  // Done before the test of flag 2, so the video closes even when the command then leaves the
  // current sample playing.
  CloseTaskVideo(task);
  if ((flags & 2) && s.sampleDevice) return;
  CloseMciDevice(s.sampleDevice);
  s.sampleDevice = 0;
  ApplyWaveVolume(s);
  if (!(flags & 2)) PlayerStop();
  if (flags & 4) {
    // Flag 4 alone among the low three bits waits for the end; 5 and 6 play in the background and
    // notify the page's window. Higher bits do not matter here, so 0x84 waits as well.
    if ((flags & 7) == 4) {
      PlayWaveWait(name);
      return;
    }
    // A 9-second wave buffer, as the classic path asked for.
    s.sampleDevice = PlayWaveFile(PageWindow(task), name, 9);
    // PollMedia moves SAMPLETIME on from 0 while the device plays, and HandleMciNotify sets it to
    // -1 at the end.
    SetSampleTime(task, 0);
    return;
  }
  // A loop has no end to report, so no duration is worked out and no timer is set.
  if (flags & 0x80) {
    PlayerPlay(name, kPlayAsync | kPlayNoDefault | kPlayLoop);
    return;
  }
  // Flags of 1 give an asynchronous play; 3 adds kPlayNoStop, matching the PlayerStop skipped
  // above.
  unsigned options = kPlayNoDefault | ((flags & 1) ? kPlayAsync : 0) | ((flags & 2) ? kPlayNoStop : 0);
  if (flags & 1) {
    int32_t ms = HeaderDuration(name);
    // A file whose header cannot be read is not played, though without flag 2 the former sound has
    // already been stopped.
    if (ms < 0) return;
    PlayerPlay(name, options);
    platform::Handle first = FirstWindow(task);
    // A file without a rate has no duration: its end is reported at once.
    if (ms == 0 || !first || !platform::SetTimer(first, kSoundTimer, static_cast<uint32_t>(ms)))
      platform::PostMessage(first, platform::kKavrelMsgPost, kEvSound, 0);
    return;
  }
  PlayerPlay(name, options);
}

}  // namespace

int32_t ScriptVolumeToDecibels(int32_t volume) {
  // Handled apart because the logarithm of 0 has no finite value. In between, the result is in
  // hundredths of a decibel: 50 gives 2000 * log10(0.5), rounded to -602, and 1 gives -4000,
  // unless kVolumeSilent is higher.
  if (volume <= 0) return platform::kVolumeSilent;
  if (volume >= 100) return platform::kVolumeFull;
  return std::max(platform::kVolumeSilent, static_cast<int32_t>(std::lround(2000.0 * std::log10(volume / 100.0))));
}

void CreateSoundState(Task* task) {
  if (task->sound) return;
  // The application's own soundfont for its songs, a Windows path from the
  // folder it starts in, taken whole now so that a later change of folder
  // keeps it; without the setting KAVREL_SOUNDFONT or the installed one serves.
  std::string font = platform::ProfileString("startup", "soundfont", "", task->profilePath);
  if (!font.empty()) {
    font = platform::ResolvePath(font.c_str());
    // A path that is still relative is tied to the current folder, for the reason given above.
    if (!font.empty() && font[0] != '/') font = platform::CurrentDirectory() + "/" + font;
  }
  platform::SetSoundFont(font);
  auto* s = new SoundState;
  // Limited to the size of the array; ReleaseSoundState writes back exactly this many, even if the
  // number of devices has changed by then.
  s->savedCount = std::min(kSavedVolumes, platform::WaveOutDeviceCount());
  for (int i = 0; i < s->savedCount; ++i) s->savedVolumes[i] = platform::WaveOutVolume(i);
  task->sound = s;
}

void ReleaseSoundState(Task* task) {
  SoundState* s = task->sound;
  if (!s) return;
  // The timer goes first, so that no sample end fires for a task whose state is being taken down.
  platform::Handle first = FirstWindow(task);
  if (first) platform::KillTimer(first, kSoundTimer);
  // Every MCI device goes, as the task's end always closed them all.
  platform::MediaParams all;
  platform::SendMediaCommand(platform::kMediaAllDevices, platform::kMciClose, platform::kMciWait, all);
  // The devices were closed all together above; zeroing the numbers keeps them from being used
  // again.
  s->sampleDevice = s->songDevice = 0;
  SwitchOff(*s);
  PlayerRelease();
  // Written back after the MCI devices and the buffers are gone, so none of them is heard at the
  // restored level.
  for (int i = 0; i < s->savedCount; ++i) platform::SetWaveOutVolume(i, s->savedVolumes[i]);
  delete s;
  task->sound = nullptr;
}

std::vector<MediaEvent> PollMedia(Task* task) {
  std::vector<MediaEvent> ended;
  SoundState& s = State(task);
  // Without a position the variable is left alone, so the -1 written when a sample ends is not
  // overwritten by later polls.
  if (int32_t ms = MciPositionMs(s.sampleDevice); ms >= 0) SetSampleTime(task, ms);
  if (int32_t ms = MciPositionMs(s.songDevice); ms >= 0) SetSongTime(task, ms);
  // Without a sound system there are no buffers to watch; the other route reports its ends by
  // timer or notification.
  if (!s.system) return ended;
  // Started without the playing status means that the sound ran out. A pause or stop clears
  // started itself and so raises no event.
  if (s.sample && s.sample->buffer && s.sample->started &&
      !(SoundBufferStatus(*s.sample) & platform::kStatusPlaying)) {
    s.sample->started = 0;
    EmptySoundBuffer(*s.sample);
    ended.push_back({kEvSound, 0});
  }
  for (int n = 0; n < kSampleSlots; ++n) {
    SoundBufferObject* slot = s.slots[n];
    if (slot && slot->started && !(SoundBufferStatus(*slot) & platform::kStatusPlaying)) {
      // Unlike the SAMPLE buffer, a slot keeps its sound, so XSAMPLE PLAY can start it again
      // without a new load. Clearing the flag makes the event come once per play.
      slot->started = 0;
      ended.push_back({kEvXSample, n});
    }
  }
  return ended;
}

bool HandleMciNotify(Task* task, platform::Handle window, uint32_t device, uint32_t code) {
  SoundState& s = State(task);
  // Other codes, such as those for an aborted or superseded play, leave the device open and the
  // variables unchanged.
  if (!device || code != platform::kMciNotifySuccessful) return false;
  if (device == s.sampleDevice) {
    SetSampleTime(task, -1);
    CloseMciDevice(device);
    // Zeroed so that the next poll does not ask a closed device for its position and a SAMPLE with
    // flag 2 is not held back by it.
    s.sampleDevice = 0;
    platform::PostMessage(window, platform::kKavrelMsgPost, kEvSound, 0);
    return true;
  }
  if (device == s.songDevice) {
    SetSongTime(task, -1);
    CloseMciDevice(device);
    s.songDevice = 0;
    platform::PostMessage(window, platform::kKavrelMsgPost, kEvSong, 0);
    return true;
  }
  return false;
}

// ---- commands -------------------------------------------------------------------

void CmdSample(ParFile& par) {
  Task* task = par.task();
  SoundState& s = State(task);
  // The timer of the previous sample goes before anything else, or its EV_SOUND would arrive in
  // the middle of the new one.
  if (platform::Handle first = FirstWindow(task)) platform::KillTimer(first, kSoundTimer);
  char name[kernel::kStringBuffer] = {};
  if (par.MoreArguments()) par.StringArgument(name);
  // SAMPLE without a name, or with an empty one, stops the sound. SAMPLETIME becomes -1, the same
  // value as after a natural end.
  if (!name[0]) {
    SetSampleTime(task, -1);
    if (s.system) {
      if (s.sample) StopSoundBuffer(*s.sample);
    } else {
      CloseMciDevice(s.sampleDevice);
      s.sampleDevice = 0;
      PlayerStop();
    }
    return;
  }
  if (task->warnSound && !platform::FileReadable(platform::ResolvePath(name)))
    base::report_error(base::kFatal, "%s: File not found", name);
  par.ExpectComma();
  const int32_t flags = par.IntArgument();
  if (s.system) SampleThroughSystem(task, s, name, flags);
  else SampleThroughPlayer(task, s, name, flags);
}

void CmdSong(ParFile& par) {
  Task* task = par.task();
  SoundState& s = State(task);
  char name[kernel::kStringBuffer] = {};
  if (par.MoreArguments()) par.StringArgument(name);
  if (!name[0]) {
    SetSongTime(task, -1);
    CloseMciDevice(s.songDevice);
    s.songDevice = 0;
    return;
  }
  if (task->warnSound && !platform::FileReadable(platform::ResolvePath(name)))
    base::report_error(base::kFatal, "%s: File not found", name);
  par.ExpectComma();
  const int32_t flags = par.IntArgument();
  // Flag 2 keeps the current song. It is tested after the arguments are read, so the command is
  // parsed to its end either way.
  if ((flags & 2) && s.songDevice) return;
  CloseMciDevice(s.songDevice);
  // A song that cannot be played leaves 0 here, which later calls treat as no song.
  s.songDevice = PlayMidiFile(PageWindow(task), name);
  SetSongTime(task, 0);
}

void CmdVolume(ParFile& par) {
  Task* task = par.task();
  SoundState& s = State(task);
  if (par.AcceptArrow()) {
    // Until VOLUME has set a level, the value reported is that of the variable WAVEVOL.
    int32_t v = s.waveVolume >= 0 ? s.waveVolume : task->vars->GetVal("WAVEVOL");
    kernel::StoreInt(par.IntOrCharRef(), v);
    return;
  }
  int32_t v = par.IntArgument();
  // Kept within 16 bits, as ApplyWaveVolume packs the value twice into 32: 70000 becomes 65535 and
  // -5 becomes 0.
  s.waveVolume = v < 0 ? 0 : std::min(v, 65535);
  ApplyWaveVolume(s);
}

void CmdXSampleOn(ParFile& par) {
  Task* task = par.task();
  SoundState& s = State(task);
  par.AcceptArrow();
  kernel::NumRef target = par.IntOrCharRef();
  // A second XSAMPLE ON answers -1 and leaves the loaded slots as they are.
  if (s.system) {
    kernel::StoreInt(target, -1);
    return;
  }
  PlayerStop();
  CloseTaskVideo(task);
  s.system = std::make_unique<platform::SoundSystem>();
  // Every slot gets an empty object now, so later a slot is tested by its buffer member to see
  // whether it holds a sound.
  for (SoundBufferObject*& slot : s.slots) slot = CreateSoundBuffer(s.system.get(), nullptr);
  s.sample = CreateSoundBuffer(s.system.get(), nullptr);
  kernel::StoreInt(target, 1);
}

void CmdXSampleOff(ParFile& par) {
  SoundState& s = State(par.task());
  if (s.system) SwitchOff(s);
}

void CmdXSampleLoad(ParFile& par) {
  Task* task = par.task();
  int32_t n = par.IntArgument();
  par.ExpectComma();
  char name[kernel::kStringBuffer] = {};
  par.StringArgument(name);
  int32_t volume = 0;
  if (par.AcceptComma()) volume = par.IntArgument();
  // Looked up after the arguments are read, so a bad number or a missing XSAMPLE ON still consumes
  // the whole command and ends in a result of 0.
  SoundBufferObject* slot = Slot(task, n);
  bool ok = slot && LoadSoundBuffer(*slot, State(task).system.get(), name);
  // A volume of 0, or none given, leaves the new buffer at the level it was created with.
  if (ok && volume > 0) SetSoundBufferVolume(*slot, ScriptVolumeToDecibels(volume));
  kernel::StoreResultIfAsked(par, ok ? 1 : 0);
}

void CmdXSamplePlay(ParFile& par) {
  int32_t n = par.IntArgument();
  int32_t loop = par.AcceptComma() ? par.IntArgument() : 0;
  // A paused slot goes on from where it stopped; a stopped one starts from the beginning.
  if (SoundBufferObject* slot = Slot(par.task(), n); slot && slot->buffer) PlaySoundBuffer(*slot, loop != 0);
}

void CmdXSamplePause(ParFile& par) {
  int32_t n = par.IntArgument();
  if (SoundBufferObject* slot = Slot(par.task(), n); slot && slot->buffer) PauseSoundBuffer(*slot);
}

void CmdXSampleStop(ParFile& par) {
  Task* task = par.task();
  if (par.MoreArguments()) {
    int32_t n = par.IntArgument();
    if (SoundBufferObject* slot = Slot(task, n); slot && slot->buffer) StopSoundBuffer(*slot);
    return;
  }
  // Without a number all the slots are stopped; Slot gives null throughout when the system is off,
  // so the loop then does nothing.
  for (int n = 0; n < kSampleSlots; ++n)
    if (SoundBufferObject* slot = Slot(task, n); slot && slot->buffer) StopSoundBuffer(*slot);
}

void CmdXSampleKill(ParFile& par) {
  int32_t n = par.IntArgument();
  // The sound is released but the slot's object stays, ready for another XSAMPLE LOAD.
  if (SoundBufferObject* slot = Slot(par.task(), n); slot && slot->buffer) EmptySoundBuffer(*slot);
}

void CmdXSampleVolume(ParFile& par) {
  int32_t n = par.IntArgument();
  par.ExpectComma();
  // Here 0 silences the slot, whereas XSAMPLE LOAD takes 0 as no volume given.
  int32_t volume = par.IntArgument();
  if (SoundBufferObject* slot = Slot(par.task(), n); slot && slot->buffer)
    SetSoundBufferVolume(*slot, ScriptVolumeToDecibels(volume));
}

}  // namespace kavrel::media
