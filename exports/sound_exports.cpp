// The wave and AIFF exports: WaveOpenFile ... WaveSaveFile and AiffSaveFile,
// each a wrapper on the media function of the same meaning.  Records and
// samples come from Malloc, which reports a lack of memory through the
// library's messages; their error handler may end the thread's newest task
// by its end signal.  The export catches it, marks the task as ended and
// returns 57600 (a reading function) or 57604 (a writing one); whatever it
// had opened is closed again.
#include <cstdint>

#include "exports/boundary.h"
#include "kavrel.h"
#include "media/aiff.h"
#include "media/sound.h"
#include "media/wave.h"

namespace media = kavrel::media;
using kavrel::exports::Guarded;
using kavrel::exports::NewestTask;

namespace {

// Runs a reading body for the newest task and passes its result through unchanged. Only when the
// end signal cuts the body short does the caller get kWaveCannotOpen instead, so this code can
// also mean an ended task; KavrelTaskEnded tells a host which it was.
template <class Body>
int32_t GuardedRead(Body&& body) {
  return Guarded(NewestTask(), media::kWaveCannotOpen, body);
}

// The counterpart for writing bodies. An export must pick the wrapper of its own family, since the
// wrapper alone decides which code an ended task gives.
template <class Body>
int32_t GuardedWrite(Body&& body) {
  return Guarded(NewestTask(), media::kWaveCannotWrite, body);
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// WaveOpenFile ... WaveCloseReadFile: reading step by step
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL WaveOpenFile(const char* name, KavrelRiffFile** file, KavrelWaveFormat** format,
                                            KavrelChunkInfo* riffChunk) {
  // First step of reading. The file, format and RIFF chunk filled in here are what the later steps
  // take: WaveStartDataRead next, then WaveReadFile as often as needed, and WaveCloseReadFile at
  // the end.
  return GuardedRead([&] { return media::WaveOpen(name, file, format, riffChunk); });
}

// Takes the RIFF chunk from WaveOpenFile and fills the data chunk that WaveReadFile needs, so it
// has to run between the two.
KAVREL_API int32_t KAVREL_CALL WaveStartDataRead(KavrelRiffFile** file, KavrelChunkInfo* dataChunk,
                                                 KavrelChunkInfo* riffChunk) {
  return GuardedRead([&] { return media::WaveStartRead(file, dataChunk, riffChunk); });
}

// Takes the file itself and not its address, unlike the steps around it, so it cannot change the
// host's file pointer. The number of bytes read comes back through the last argument; the return
// value is a status code.
KAVREL_API int32_t KAVREL_CALL WaveReadFile(KavrelRiffFile* file, uint32_t size, uint8_t* buffer,
                                            KavrelChunkInfo* dataChunk, uint32_t* read) {
  return GuardedRead([&] { return media::WaveRead(file, size, buffer, dataChunk, read); });
}

// Takes the addresses of both pointers that WaveOpenFile gave out, the file and the format. It
// needs no guard because it asks for no memory and so cannot raise the end signal.
KAVREL_API int32_t KAVREL_CALL WaveCloseReadFile(KavrelRiffFile** file, KavrelWaveFormat** format) {
  return media::WaveCloseRead(file, format);  // releases only
}

// ---------------------------------------------------------------------------
// WaveCreateFile ... WaveCloseWriteFile: writing step by step
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL WaveCreateFile(const char* name, KavrelRiffFile** file, const KavrelWaveFormat* format,
                                              KavrelChunkInfo* chunk, KavrelChunkInfo* riffChunk) {
  // First step of writing. WaveStartDataWrite, any number of WaveWriteFile calls and
  // WaveCloseWriteFile follow, all on the same file, chunk and buffer records.
  return GuardedWrite([&] { return media::WaveCreate(name, file, format, chunk, riffChunk); });
}

// Sets up the buffer record that WaveWriteFile and WaveCloseWriteFile go on using, so the host
// must keep it unchanged and alive until the file is closed.
KAVREL_API int32_t KAVREL_CALL WaveStartDataWrite(KavrelRiffFile** file, KavrelChunkInfo* dataChunk,
                                                  KavrelRiffBufferInfo* info) {
  return GuardedWrite([&] { return media::WaveStartWrite(file, dataChunk, info); });
}

// The count written comes back through its own argument, apart from the status code, as in
// WaveReadFile.
KAVREL_API int32_t KAVREL_CALL WaveWriteFile(KavrelRiffFile* file, uint32_t size, const uint8_t* data,
                                             KavrelChunkInfo* dataChunk, uint32_t* written,
                                             KavrelRiffBufferInfo* info) {
  return GuardedWrite([&] { return media::WaveWrite(file, size, data, dataChunk, written, info); });
}

// Closing is guarded here, unlike in WaveCloseReadFile, so an end signal on the way gives 57604.
// The host hands over the sample count at this point, when the whole length is known.
KAVREL_API int32_t KAVREL_CALL WaveCloseWriteFile(KavrelRiffFile** file, KavrelChunkInfo* dataChunk,
                                                  KavrelChunkInfo* riffChunk, KavrelRiffBufferInfo* info,
                                                  uint32_t samples) {
  return GuardedWrite([&] { return media::WaveCloseWrite(file, dataChunk, riffChunk, info, samples); });
}

// ---------------------------------------------------------------------------
// WaveLoadFile, WaveLoadResource, WaveLoadFromMemory: whole sounds
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL WaveLoadFile(const char* name, uint32_t* size, uint32_t* frames,
                                            KavrelWaveFormat** format, uint8_t** data) {
  // The format and the data are handed out through the last two pointers. If the end signal cuts
  // the loading short, this wrapper sets none of the outputs itself, so a host must look at the
  // result before using them.
  return GuardedRead([&] { return media::LoadSound(name, size, frames, format, data); });
}

// Same outputs in the same order as WaveLoadFile; only the source differs, named by module, name
// and type.
KAVREL_API int32_t KAVREL_CALL WaveLoadResource(void* module, const char* name, const char* type, uint32_t* size,
                                                uint32_t* frames, KavrelWaveFormat** format, uint8_t** data) {
  return GuardedRead([&] { return media::LoadSoundResource(module, name, type, size, frames, format, data); });
}

// The image comes without a length, so its extent can only be taken from its own contents: it must
// be a complete sound.
KAVREL_API int32_t KAVREL_CALL WaveLoadFromMemory(const void* image, uint32_t* size, uint32_t* frames,
                                                  KavrelWaveFormat** format, uint8_t** data) {
  return GuardedRead([&] { return media::LoadSoundFromMemory(image, size, frames, format, data); });
}

// ---------------------------------------------------------------------------
// WaveSaveFile, AiffSaveFile: whole files
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL WaveSaveFile(const char* name, uint32_t size, uint32_t samples,
                                            const KavrelWaveFormat* format, const uint8_t* data) {
  // Writes in one call what the steps from WaveCreateFile to WaveCloseWriteFile write piece by
  // piece. The format and data are only read and stay the host's.
  return GuardedWrite([&] { return media::WaveSave(name, size, samples, format, data); });
}

// Takes the same arguments as WaveSaveFile, the wave format record included, so a host can save
// one sound either way.
KAVREL_API int32_t KAVREL_CALL AiffSaveFile(const char* name, uint32_t size, uint32_t frames,
                                            const KavrelWaveFormat* format, const uint8_t* data) {
  return GuardedWrite([&] { return media::AiffSave(name, size, frames, format, data); });
}

}  // extern "C"
