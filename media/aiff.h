// AIFF files: reading them into the same format record and little-endian PCM
// samples the wave readers produce, and writing the system's own AIFF
// layout.  The C export AiffSaveFile (kavrel.h) is a thin wrapper on
// AiffSave in exports/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/sound_record.h"

namespace kavrel::media {

// Reads an AIFF file from its start.  Two layouts of the SSND chunk are
// understood: the system's own (the samples fill the chunk) and the standard
// one of other programs (an offset and a block-size word first, then the
// offset's bytes, then the samples COMM announces).  The rate is decoded from
// its 80-bit extended form.  57601 for anything that is not an AIFF file with
// a usable COMM and an SSND chunk, 57603 when the samples run past the end of
// the file.
int32_t ReadAiff(platform::RiffFile& file, Sound& sound);

// The sample rate of an 80-bit extended number (big-endian, 10 bytes),
// rounded to the nearest integer; 0 when it is not a positive rate below
// 2^32 (negative, zero, infinite, not a number, too large).
uint32_t DecodeExtendedRate(const uint8_t bytes[10]);

// Converts count bytes of samples between the little-endian unsigned-8-bit
// form of wave files and the big-endian signed form of AIFF files; the
// conversion is its own inverse.  8-bit samples flip their top bit; wider
// ones (bitsPerSample rounded up to whole bytes; 0 counts as 16) reverse
// their bytes, which for 16 bits is the swap of each pair.  A partial sample
// at the end is copied as it is.  dst may equal src.
void ConvertAiffSamples(const uint8_t* src, uint8_t* dst, size_t count, unsigned bitsPerSample);

// Writes size bytes of samples (frames sample frames) as an AIFF file of the
// system's layout: COMM, then SSND holding nothing but the samples.  0, or
// 57604 when the file cannot be written.
int32_t AiffSave(const char* name, uint32_t size, uint32_t frames, const KavrelWaveFormat* format,
                 const uint8_t* data);

}  // namespace kavrel::media
