// The descrambler: turns a scrambled block back into its plain data, in
// place.  The C export decrypt (kavrel.h) is a thin wrapper on Descramble
// in exports/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavrel::base {

enum class ScrambleKind {
  kPlain,      // no signature: not a scrambled block
  kScrambled,  // a well-formed scrambled block
  kMalformed,  // the signature, but a key length of 0 or above 128, or a
               // block too short to hold its key
};

// What the buffer holds; keyLength, when not null, receives K for a
// well-formed block.
ScrambleKind CheckScrambled(const uint8_t* buffer, size_t size, size_t* keyLength = nullptr);

// Descrambles a well-formed block in place (the plain data moves to offset
// 0) and returns the data length.  Any other buffer is left alone and its
// size returned.
size_t Descramble(uint8_t* buffer, size_t size);

}  // namespace kavrel::base
