// The media area's registration: the table of its command handlers by the
// names the command table spells, and the hooks that make and release each
// task's sound and video state.
#include "media/media_area.h"

#include <cassert>

#include "kernel/commands.h"
#include "kernel/hooks.h"
#include "media/sound_commands.h"
#include "media/sound_player.h"
#include "media/video_commands.h"
#include "present/present_commands.h"

namespace kavrel::media {

namespace {

constexpr kernel::CommandHandler kMediaCommands[] = {
    {"SAMPLE", CmdSample},
    {"VIDEO CENTER", CmdVideoCenter},
    {"VIDEO CLOSE", CmdVideoClose},
    {"VIDEO COPY", CmdVideoCopy},
    {"VIDEO OPEN", CmdVideoOpen},
    {"VIDEO PAUSE", CmdVideoPause},
    {"VIDEO PLAY", CmdVideoPlay},
    {"VIDEO RESUME", CmdVideoResume},
    {"VIDEO SIZE", CmdVideoSize},
    {"VIDEO SPEED", CmdVideoSpeed},
    {"VIDEO ZOOM", CmdVideoZoom},
    {"SONG", CmdSong},
    {"VOLUME", CmdVolume},
    {"XSAMPLE KILL", CmdXSampleKill},
    {"XSAMPLE LOAD", CmdXSampleLoad},
    {"XSAMPLE OFF", CmdXSampleOff},
    {"XSAMPLE ON", CmdXSampleOn},
    {"XSAMPLE PAUSE", CmdXSamplePause},
    {"XSAMPLE PLAY", CmdXSamplePlay},
    {"XSAMPLE STOP", CmdXSampleStop},
    {"XSAMPLE VOLUME", CmdXSampleVolume},
};

// A sound cue of FRAME ANI: the one-sound player stops what it plays and
// starts the cue's sound without waiting.  A sound that cannot be played
// leaves the animation silent, as it does SAMPLE.
void PlayFrameSoundCue(kernel::Task*, const char* name) { PlayerPlay(name, kPlayAsync | kPlayNoDefault); }

// At a task's end the video goes first: its sound plays through the mixer.
void ReleaseMedia(kernel::Task* task) {
  ReleaseVideoState(task);
  ReleaseSoundState(task);
}

}  // namespace

void RegisterMediaArea() {
  [[maybe_unused]] bool registered = kernel::RegisterCommands(kMediaCommands);
  assert(registered && "a media command name the table does not know, or one registered twice");
  kernel::SetMediaHooks({.createMedia = CreateSoundState, .releaseMedia = ReleaseMedia});
  present::SetFrameSoundCue(PlayFrameSoundCue);
}

}  // namespace kavrel::media
