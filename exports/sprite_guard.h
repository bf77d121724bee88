// The fault guard of the sprite exports: they are handed a sprite as a bare
// pointer without its length, so a truncated or malformed one is read up
// to wherever readable memory ends.  The decoding runs guarded, and an
// access fault on the way ends the export with 0; pixels already written
// stay.  Callers that know the length use the bounded imaging routines
// instead and need no guard.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kavrel::exports {

// body() -> int32_t runs guarded (see platform::RunGuarded for what it may
// do: the sprite routines allocate, lock and throw nothing); its result,
// or 0 after a fault.
template <class Body>
int32_t GuardedSpriteCall(Body&& body) {
  int32_t result = 0;
  if (!platform::Guarded([&] { result = body(); })) return 0;
  return result;
}

}  // namespace kavrel::exports
