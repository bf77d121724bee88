// Whole sounds: the reader that hands RIFF data to the wave reader and FORM
// data to the AIFF reader, and the loaders built on it.
#include "media/sound.h"

#include <cstring>

#include "base/datafile.h"
#include "media/aiff.h"
#include "media/wave.h"
#include "platform/platform.h"
#include "platform/riff.h"

namespace kavrel::media {

namespace {

using platform::RiffFile;

uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The bytes of a resource of the module, as a Malloc block the caller frees.
// The resource's bytes as they are stored (sounds are never packed); the
// data-file loader finds them in the module's resources.
bool ReadResourceBytes(void* module, const char* name, const char* type, Block<uint8_t>& bytes, size_t& size) {
  base::DataFile file =
      base::LoadResourceFile(module, name, type, base::kLoadNoUnpack | base::kLoadNoDescramble);
  size = file.length;
  bytes.reset(file.data.release());
  return bytes != nullptr;
}

// Clears the caller's result pointers so that they are null after a failure.
void ClearResults(KavrelWaveFormat** format, uint8_t** data) {
  if (format) *format = nullptr;
  if (data) *data = nullptr;
}

void HandOver(Sound& sound, uint32_t* size, uint32_t* frames, KavrelWaveFormat** format, uint8_t** data) {
  if (size) *size = sound.sampleBytes;
  if (frames && sound.hasFrames) *frames = sound.frames;
  *format = sound.format.release();
  *data = sound.samples.release();
}

}  // namespace

int32_t ReadSound(RiffFile& file, Sound& sound) {
  uint8_t tag[4];
  if (file.Read(tag, 4) != 4 || file.Seek(0) != 0) return kWaveNotWave;
  if (std::memcmp(tag, "FORM", 4) == 0) return ReadAiff(file, sound);
  if (std::memcmp(tag, "RIFF", 4) == 0) return ReadRiffWave(file, sound);
  return kWaveNotWave;
}

int32_t ReadSoundFromBytes(const void* data, size_t size, Sound& sound) {
  auto file = RiffFile::OpenMemory(data, size);
  return ReadSound(*file, sound);
}

int32_t LoadSound(const char* name, uint32_t* size, uint32_t* frames, KavrelWaveFormat** format, uint8_t** data) {
  ClearResults(format, data);
  if (!name || !format || !data) return kWaveCannotOpen;
  int32_t error = 0;
  auto file = RiffFile::Open(platform::ResolvePath(name), platform::kRiffRead, error);
  if (!file) return kWaveCannotOpen;
  Sound sound;
  if (int32_t r = ReadSound(*file, sound); r != kWaveOk) return r;
  file->Close();
  HandOver(sound, size, frames, format, data);
  return kWaveOk;
}

int32_t LoadSoundResource(void* module, const char* name, const char* type, uint32_t* size, uint32_t* frames,
                          KavrelWaveFormat** format, uint8_t** data) {
  ClearResults(format, data);
  if (!name || !type || !format || !data) return kWaveCannotOpen;
  Block<uint8_t> bytes;
  size_t length = 0;
  if (!ReadResourceBytes(module, name, type, bytes, length)) return kWaveCannotOpen;
  Sound sound;
  if (int32_t r = ReadSoundFromBytes(bytes.get(), length, sound); r != kWaveOk) return r;
  HandOver(sound, size, frames, format, data);
  return kWaveOk;
}

int32_t LoadSoundFromMemory(const void* image, uint32_t* size, uint32_t* frames, KavrelWaveFormat** format,
                            uint8_t** data) {
  ClearResults(format, data);
  if (!image || !format || !data) return kWaveCannotOpen;
  // The image is as long as its header says; the tag is looked at first so
  // that nothing past four bytes is touched in an image of another kind.
  const auto* bytes = static_cast<const uint8_t*>(image);
  size_t length;
  if (std::memcmp(bytes, "RIFF", 4) == 0)
    length = size_t{GetLe32(bytes + 4)} + 8;
  else if (std::memcmp(bytes, "FORM", 4) == 0)
    length = (size_t{bytes[4]} << 24 | size_t{bytes[5]} << 16 | size_t{bytes[6]} << 8 | bytes[7]) + 8;
  else
    return kWaveNotWave;
  Sound sound;
  if (int32_t r = ReadSoundFromBytes(image, length, sound); r != kWaveOk) return r;
  HandOver(sound, size, frames, format, data);
  return kWaveOk;
}

}  // namespace kavrel::media
