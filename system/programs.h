// Programs and program-manager groups: EXEC's program branch and the
// command strings of the program manager, built exactly and carried out by
// the platform's program manager.
#pragma once

#include <cstdint>

#include "kernel/parfile.h"

namespace kavrel::system {

// The pm functions: 1 when the command could be sent, 0 otherwise (a null
// or empty name where one is needed, a command longer than 255
// characters, a program manager that refuses it).
int32_t PmCreateGroup(const char* group, const char* groupFile);
int32_t PmDeleteGroup(const char* group);
int32_t PmShowGroup(const char* group, int32_t show);
int32_t PmAddItem(const char* commandLine, const char* item, const char* iconFile, int32_t iconIndex);
int32_t PmDeleteItem(const char* item);
int32_t PmReplaceItem(const char* item);
int32_t PmReload(const char* group);

// EXEC of a program (installed as the kernel's program hook): reads the
// formatted parameters after a ',', builds "NAME PARAMETERS" and starts it;
// raises "'%s' executing %s" when it cannot start.
void StartProgram(kernel::ParFile& par, const char* name);

}  // namespace kavrel::system
