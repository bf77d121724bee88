// The system exports: MakeCDFileName, SetFileAttr, ChooseDirectory and the
// pm functions of the program manager, thin wrappers over the system area.
// None of them runs script code, so none can meet the end signal.
#include <cstdint>

#include "kavrel.h"
#include "system/directory_dialog.h"
#include "system/file_services.h"
#include "system/programs.h"

namespace sys = kavrel::system;

extern "C" {

KAVREL_API char KAVREL_CALL MakeCDFileName(char* name) { return sys::MakeCdFileName(name); }

KAVREL_API int32_t KAVREL_CALL SetFileAttr(const char* pattern, uint32_t andMask, uint32_t orMask, int32_t recursive) {
  return sys::SetFileAttr(pattern, andMask, orMask, recursive != 0);
}

KAVREL_API int32_t KAVREL_CALL ChooseDirectory(KavrelChooseDirectory* block) { return sys::ChooseDirectory(block); }

KAVREL_API int32_t KAVREL_CALL pmCreateGroup(const char* group, const char* groupFile) {
  return sys::PmCreateGroup(group, groupFile);
}

KAVREL_API int32_t KAVREL_CALL pmDeleteGroup(const char* group) { return sys::PmDeleteGroup(group); }

KAVREL_API int32_t KAVREL_CALL pmShowGroup(const char* group, int32_t show) { return sys::PmShowGroup(group, show); }

KAVREL_API int32_t KAVREL_CALL pmAddItem(const char* commandLine, const char* item, const char* iconFile,
                                         int32_t iconIndex) {
  return sys::PmAddItem(commandLine, item, iconFile, iconIndex);
}

KAVREL_API int32_t KAVREL_CALL pmDeleteItem(const char* item) { return sys::PmDeleteItem(item); }

KAVREL_API int32_t KAVREL_CALL pmReplaceItem(const char* item) { return sys::PmReplaceItem(item); }

KAVREL_API int32_t KAVREL_CALL pmReload(const char* group) { return sys::PmReload(group); }

}  // extern "C"
