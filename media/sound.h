// Whole sounds: reading a wave or AIFF sound, whichever the data holds, from
// a file, a module's resource or memory.  The C exports WaveLoadFile,
// WaveLoadResource and WaveLoadFromMemory (kavrel.h) are thin wrappers on
// these in exports/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kavrel.h"
#include "media/sound_record.h"

namespace kavrel::media {

// Reads the sound the file holds from its start: "RIFF" files through the
// wave readers, "FORM" files through the AIFF reader, anything else 57601.
// No block larger than the file is ever allocated; on failure sound is left
// empty.
int32_t ReadSound(platform::RiffFile& file, Sound& sound);
// The same over size bytes of memory.
int32_t ReadSoundFromBytes(const void* data, size_t size, Sound& sound);

// The whole sound of a file, a resource or a memory image (which is as long
// as its header says).  On success *format and *data are new Malloc blocks,
// *size the bytes of samples and *frames (AIFF only) the sample frames;
// after a failure *format and *data are null.
int32_t LoadSound(const char* name, uint32_t* size, uint32_t* frames, KavrelWaveFormat** format, uint8_t** data);
int32_t LoadSoundResource(void* module, const char* name, const char* type, uint32_t* size, uint32_t* frames,
                          KavrelWaveFormat** format, uint8_t** data);
int32_t LoadSoundFromMemory(const void* image, uint32_t* size, uint32_t* frames, KavrelWaveFormat** format,
                            uint8_t** data);

}  // namespace kavrel::media
