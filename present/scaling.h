// Coordinate scaling of a task ("scaling" XD XN YD YN in the profile, the
// SCALING command): between the coordinates scripts give and page pixels.
#pragma once

#include <cstdint>

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

void PageToScript(const kernel::Task* task, int32_t& x, int32_t& y);
void ScriptToPage(const kernel::Task* task, int32_t& x, int32_t& y);

}  // namespace kavrel::present
