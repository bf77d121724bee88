// The MCI exports: the wave and MIDI helpers and the CD object, each a
// wrapper on its media function; a CD handle is checked against the live
// objects before use.
#include <cstdint>

#include "kavrel.h"
#include "media/mci.h"

namespace media = kavrel::media;

namespace {
// The exports below pass the result on without testing it, so the outcome for a handle that is not
// live is decided in the media functions.
media::CdAudio* Cd(KavrelCdAudio* cd) { return media::CdFromHandle(cd); }
}  // namespace

extern "C" {

// A null file gives 275 without reaching the media function. The next two functions give 0 in that
// case, so their results cannot be tested in the same way.
KAVREL_API uint32_t KAVREL_CALL PlayWaveWait(const char* file) { return file ? media::PlayWaveWait(file) : 275; }

KAVREL_API uint32_t KAVREL_CALL PlayWaveFile(uint32_t window, const char* file, uint32_t bufferSeconds) {
  return file ? media::PlayWaveFile(window, file, bufferSeconds) : 0;
}

KAVREL_API uint32_t KAVREL_CALL PlayMIDIFile(uint32_t window, const char* file) {
  return file ? media::PlayMidiFile(window, file) : 0;
}

// The handle is the object's address under another type. Cd turns it back in each call that takes
// one, and cdClose ends its use.
KAVREL_API KavrelCdAudio* KAVREL_CALL cdOpen(void) { return reinterpret_cast<KavrelCdAudio*>(media::CdOpen()); }
KAVREL_API void KAVREL_CALL cdClose(KavrelCdAudio* cd) { media::CdClose(Cd(cd)); }
KAVREL_API int32_t KAVREL_CALL cdIsCDPresent(KavrelCdAudio* cd) { return media::CdIsPresent(Cd(cd)); }
KAVREL_API int32_t KAVREL_CALL cdGetTrackCount(KavrelCdAudio* cd) { return media::CdTrackCount(Cd(cd)); }
KAVREL_API uint32_t KAVREL_CALL cdPlay(KavrelCdAudio* cd, uint32_t window, int32_t track, int32_t repeat) {
  return media::CdPlay(Cd(cd), window, track, repeat);
}
KAVREL_API uint32_t KAVREL_CALL cdStop(KavrelCdAudio* cd) { return media::CdStop(Cd(cd)); }
KAVREL_API uint32_t KAVREL_CALL cdRewind(KavrelCdAudio* cd) { return media::CdRewind(Cd(cd)); }
// code and device go on unread; only the handle is resolved here.
KAVREL_API uint32_t KAVREL_CALL cdNotify(KavrelCdAudio* cd, uint32_t code, uint32_t device) {
  return media::CdNotify(Cd(cd), code, device);
}
KAVREL_API int32_t KAVREL_CALL cdReset(KavrelCdAudio* cd) { return media::CdReset(Cd(cd)); }
// Reading and setting the volume take no CD handle, so neither is tied to an object from cdOpen.
KAVREL_API uint32_t KAVREL_CALL cdGetVolume(void) { return media::CdGetVolume(); }
KAVREL_API uint32_t KAVREL_CALL cdSetVolume(uint32_t volume) { return media::CdSetVolume(volume); }

}  // extern "C"
