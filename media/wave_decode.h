// Compressed wave data (IMA and Microsoft ADPCM, mu-law, A-law and the other
// codecs of wave files that libsndfile reads) decoded to 16-bit PCM, so that
// sound buffers play what the system's codecs played.
#pragma once

#include "media/wave.h"
#include "platform/audio.h"

namespace kavrel::media {

// The samples of sound as the mixer plays them: PCM as it is (a trailing
// partial frame dropped), anything else decoded to 16-bit PCM.  False when
// the format cannot be played: no channels or rate, more than two channels,
// sample sizes other than 8 and 16 bits, or data the decoder refuses.
bool DecodeForMixer(const Sound& sound, platform::PcmFormat& format, std::vector<uint8_t>& samples);

}  // namespace kavrel::media
