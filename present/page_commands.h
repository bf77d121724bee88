// The page commands' reusable parts: the tile dissolve of FADE and its tile
// choice.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/palette.h"
#include "platform/window_system.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

struct Window;

// The settings of the colour corrections as the system variables hold them
// now (GAMMA_*@, TONAL_*@, BRIGHT_*).
imaging::ColourCorrection ReadColourCorrection(kernel::Task* task);

// The tile a dissolve step takes in a block of across by down tiles whose
// done flags are done[row * across + column], starting from the random
// choice (column, row): that tile when it is not done, else the nearest
// undone one above in the same column, then below, then to the left in the
// same row, then to the right, then the first undone one by columns left
// to right, each top to bottom; (0, 0) when all are done.  Returns
// row * across + column.
int32_t ChooseDissolveTile(const std::vector<uint8_t>& done, int32_t across, int32_t down, int32_t column,
                           int32_t row);

struct DissolveSettings {
  int32_t tileWidth, tileHeight, across, down, milliseconds;
};

// Reveals the window's page with the tile dissolve, drawing only what is
// invalid in the window when it starts; then validates the whole window.
// Returns the number of steps made (fewer than across * down when the time
// account ran over).  0 without a screen window or a picture.
int32_t Dissolve(Window& window, const DissolveSettings& settings);

}  // namespace kavrel::present
