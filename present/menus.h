// Window 1's menu as the task leaves it: the bar is taken off the window
// and destroyed with its popups when the task ends.
#pragma once

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

void ReleaseMenus(kernel::Task* task);

}  // namespace kavrel::present
