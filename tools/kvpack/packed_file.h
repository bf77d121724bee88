// The files kvpack writes: packed files (the packed-stream header around an
// lh5 stream) and scrambled blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/kvpack/lh5_encoder.h"

namespace kavrel::kvpack {

// A packed file of data with the tag "xxx" + method + "x" (method '4', '5'
// or 'x'; LoadFile unpacks only 'x').
std::vector<uint8_t> MakePackedFile(std::span<const uint8_t> data, char method = 'x',
                                    const EncoderOptions& options = {});

// A scrambled block of data under key (1 to 128 bytes).
std::vector<uint8_t> MakeScrambledFile(std::span<const uint8_t> data, std::span<const uint8_t> key);

// The key used when none is given: 16 bytes derived from the data, so the
// same input always scrambles the same way.
std::vector<uint8_t> DefaultKey(std::span<const uint8_t> data);

}  // namespace kavrel::kvpack
