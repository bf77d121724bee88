// RIFF WAVE files: the step functions that read and write them chunk by
// chunk, the reader of a whole RIFF WAVE sound and the whole-file writer.
// The C exports (WaveOpenFile ... WaveSaveFile, declared and documented in
// kavrel.h) are thin wrappers on these in exports/; the functions take the
// same arguments and return the same codes.
#pragma once

#include <cstdint>

#include "kavrel.h"
#include "media/sound_record.h"

namespace kavrel::media {

// A RIFF WAVE file from its start.
int32_t ReadRiffWave(platform::RiffFile& file, Sound& sound);

// Reading step by step (WaveOpenFile ... WaveCloseReadFile).
int32_t WaveOpen(const char* name, KavrelRiffFile** file, KavrelWaveFormat** format, KavrelChunkInfo* riffChunk);
int32_t WaveStartRead(KavrelRiffFile** file, KavrelChunkInfo* dataChunk, KavrelChunkInfo* riffChunk);
int32_t WaveRead(KavrelRiffFile* file, uint32_t size, uint8_t* buffer, KavrelChunkInfo* dataChunk, uint32_t* read);
int32_t WaveCloseRead(KavrelRiffFile** file, KavrelWaveFormat** format);

// Writing step by step (WaveCreateFile ... WaveCloseWriteFile).
int32_t WaveCreate(const char* name, KavrelRiffFile** file, const KavrelWaveFormat* format, KavrelChunkInfo* chunk,
                   KavrelChunkInfo* riffChunk);
int32_t WaveStartWrite(KavrelRiffFile** file, KavrelChunkInfo* dataChunk, KavrelRiffBufferInfo* info);
int32_t WaveWrite(KavrelRiffFile* file, uint32_t size, const uint8_t* data, KavrelChunkInfo* dataChunk,
                  uint32_t* written, KavrelRiffBufferInfo* info);
int32_t WaveCloseWrite(KavrelRiffFile** file, KavrelChunkInfo* dataChunk, KavrelChunkInfo* riffChunk,
                       KavrelRiffBufferInfo* info, uint32_t samples);

// A whole sound written as a RIFF WAVE file (WaveSaveFile).
int32_t WaveSave(const char* name, uint32_t size, uint32_t samples, const KavrelWaveFormat* format,
                 const uint8_t* data);

}  // namespace kavrel::media
