// The one-sound player over a sound system of its own.
#include "media/sound_player.h"

#include <memory>
#include <mutex>

#include "media/sound_buffer.h"
#include "platform/platform.h"

namespace kavrel::media {

namespace {

// One player serves the whole process; the mutex guards both pointers, and buffer is made from
// system, so it has to go first.
struct Player {
  std::mutex mutex;
  std::unique_ptr<platform::SoundSystem> system;
  SoundBufferObject* buffer = nullptr;
};

Player& ThePlayer() {
  static Player player;
  return player;
}

}  // namespace

bool PlayerPlay(const char* file, unsigned options) {
  Player& p = ThePlayer();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.system) p.system = std::make_unique<platform::SoundSystem>();
    if (!p.buffer) p.buffer = CreateSoundBuffer(p.system.get(), nullptr);
    // Under kPlayNoStop a nonzero status refuses the call before the running sound is touched.
    if ((options & kPlayNoStop) && SoundBufferStatus(*p.buffer)) return false;
    StopSoundBuffer(*p.buffer);
    if (!file || !LoadSoundBuffer(*p.buffer, p.system.get(), file)) return false;
    // A loop without kPlayAsync would keep the wait below from ending, so there the sound is
    // played once.
    const bool loop = (options & kPlayLoop) && (options & kPlayAsync);
    PlaySoundBuffer(*p.buffer, loop);
    // The wait runs after the lock is dropped, because PlayerPlaying takes the same non-recursive
    // mutex and PlayerStop must be able to end the sound.
    if (options & kPlayAsync) return true;
  }
  while (PlayerPlaying()) platform::Sleep(10);
  return true;
}

void PlayerStop() {
  Player& p = ThePlayer();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.buffer) StopSoundBuffer(*p.buffer);
}

void PlayerRelease() {
  Player& p = ThePlayer();
  std::lock_guard<std::mutex> lock(p.mutex);
  DeleteSoundBuffer(p.buffer);
  p.buffer = nullptr;
  p.system.reset();
}

bool PlayerPlaying() {
  Player& p = ThePlayer();
  std::lock_guard<std::mutex> lock(p.mutex);
  return p.buffer && (SoundBufferStatus(*p.buffer) & platform::kStatusPlaying);
}

}  // namespace kavrel::media
