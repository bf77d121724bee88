// Reading a cursor file (.CUR): the first image of its directory as the two
// masks of a monochrome cursor with the directory's hot spot.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/window_system.h"

namespace kavrel::present {

// The file's bytes: a 6-byte header (reserved 0, type 2), the first 16-byte
// directory entry (hot spot at bytes 4 and 6, data size and offset at 8 and
// 12) and at that offset a device-independent header (40 bytes or more,
// height doubled), the colour table, the colour mask and the transparency
// mask, rows bottom-up padded to 4 bytes.  Colour masks of 1, 4, 8, 24 or 32
// bits a pixel are taken (a colour counts as white when the sum of its red,
// green and blue is above 384).  Sizes up to 64 by 64.  Nothing when any
// part is missing, out of the file or inconsistent.
std::optional<platform::CursorMasks> ReadCursorFile(std::span<const uint8_t> bytes);

}  // namespace kavrel::present
