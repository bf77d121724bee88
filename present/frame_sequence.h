// Frame sequences: the little language FRAME ANI and the page animations
// use to list frames.  Read left to right; each item may be preceded by a
// decimal repeat count r (default 1):
//   letter or '@'   r times base + its position (A = 1 .. Z = 26, '@' = 0)
//   '#' n           r times base + n          '=' n   r times n (no base)
//   '.'             r times the current value
//   '+' n / '-' n   r values stepping from the current value by n
//   '>' h / '<' h   r values counting up / down, each repeated h times
//   '$' n           a sound cue, -n (n 1 to 10), once
//   '&'             the next entry carries kDissolveFlag
// Anything else is passed over.  The current value starts at the base and
// becomes the last value an item emitted.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavrel::present {

// Marks an entry to be shown with the tile dissolve.
inline constexpr int32_t kDissolveFlag = 0x40000000;
// The longest list a sequence may produce: repeat counts are the script's,
// and a list longer than this is a mistake, not an animation.
inline constexpr size_t kMaxSequenceLength = 1u << 16;

// The list, or nothing when it would exceed kMaxSequenceLength.
std::optional<std::vector<int32_t>> BuildFrameSequence(std::string_view text, int32_t base);

}  // namespace kavrel::present
