// The SDL2 audio device: SDL's audio thread asks for 44100 Hz 16-bit stereo
// and the mixer fills it.  SDL converts to whatever the hardware takes.
#include "platform/sdl/sdl_api.h"

#include "platform/audio_backend.h"

namespace kavrel::platform {

namespace {

// 512 frames: 11.6 ms a period, so a voice started between two callbacks is
// heard within two periods plus the hardware's own latency.
constexpr Uint16 kDeviceFrames = 512;

class SdlAudioDevice final : public AudioDevice {
 public:
  ~SdlAudioDevice() override {
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  const char* Name() const override { return "sdl"; }

  bool Open(std::string* error) {
    if (!sdl_api::Load()) {
      if (error) *error = sdl_api::Problem();
      return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = kDeviceFrames;
    want.callback = Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      if (error) *error = SDL_GetError();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  static void SDLCALL Callback(void*, Uint8* stream, int length) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::recursive_mutex> lock(mixer.mutex);
    mixer.Render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / (2 * kOutputChannels));
  }

  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string* error) {
  auto device = std::make_unique<SdlAudioDevice>();
  if (!device->Open(error)) return nullptr;
  return device;
}

}  // namespace kavrel::platform
