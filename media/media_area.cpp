// The media area's registration: the table of its command handlers by the
// names the command table spells, and the hooks that make and release each
// task's sound and video state.
#include "media/media_area.h"

#include <cassert>

#include "kernel/commands.h"
#include "kernel/hooks.h"
#include "media/sound_commands.h"
#include "media/video_commands.h"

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
}

}  // namespace kavrel::media
