// The VIDEO commands, the task's one current video they share, and the
// video's part in the media poll and the end notification.
#pragma once

#include <cstdint>

#include "kernel/parfile.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::media {

struct Movie;

struct VideoState {
  Movie* current = nullptr;  // owned: closed with the state
  int32_t openMode = 0;      // VIDEO OPEN's full-screen flag
  int32_t playMode = 1;      // VIDEO PLAY's mode
};

// Closes the current video and forgets it (nothing without one).
void CloseTaskVideo(kernel::Task* task);
// Whether the task has a current video, and whether it was opened full screen.
bool TaskVideoOpen(const kernel::Task* task);
bool TaskVideoFullScreen(const kernel::Task* task);
// The media poll's part: VIDEOFRAME follows the current video's position.
void PollVideo(kernel::Task* task);
// An MCI notification (device, code) meant for the video: true when it
// ends the video for the scripts (EV_VIDEO is to be posted).  In play mode
// other than 0 the movie decides and is closed at its end (VIDEOFRAME and
// VIDEOLEN become -1); in play mode 0 a success from its own device is the
// end and the video stays open.
bool VideoNotification(kernel::Task* task, uint32_t device, uint32_t code);
// Frees the state at the task's end (closing the video).
void ReleaseVideoState(kernel::Task* task);

void CmdVideoOpen(kernel::ParFile& par);
void CmdVideoPlay(kernel::ParFile& par);
void CmdVideoPause(kernel::ParFile& par);
void CmdVideoResume(kernel::ParFile& par);
void CmdVideoClose(kernel::ParFile& par);
void CmdVideoCenter(kernel::ParFile& par);
void CmdVideoZoom(kernel::ParFile& par);
void CmdVideoSpeed(kernel::ParFile& par);
void CmdVideoSize(kernel::ParFile& par);
void CmdVideoCopy(kernel::ParFile& par);

}  // namespace kavrel::media
