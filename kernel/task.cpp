// What a task's scripts hold and the task releases when it ends.
#include "kernel/task.h"

#include "vars/array.h"
#include "vars/memory_block.h"

namespace kavrel::kernel {

void ReleaseTaskData(Task* task) {
  for (void*& slot : task->arrays) {
    delete vars::Array::FromHandle(slot);
    slot = nullptr;
  }
  while (auto* entry = static_cast<vars::LoadedBlock*>(task->loadedBlocks)) {
    task->loadedBlocks = entry->next;
    vars::MemoryBlock::Release(base::FromScriptAddress(entry->handle));
    base::Deallocate(entry);
  }
  for (auto& slot : task->memorySlots) {
    base::Deallocate(slot.data);
    slot = MemorySlot{};
  }
}

}  // namespace kavrel::kernel
