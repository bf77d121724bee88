// EXEC's program branch and the program-manager functions behind GROUP and
// the pm exports: the command strings are built in a 256-byte buffer as the
// program manager takes them and handed to the platform's program manager.
#include "system/programs.h"

#include <cstdio>
#include <string>

#include "kernel/errors.h"
#include "platform/platform.h"

namespace kavrel::system {

namespace {

constexpr size_t kCommandBuffer = 256;

bool Empty(const char* s) { return !s || !*s; }

// Sends the command made by format; 0 when it does not fit the buffer.
template <class... Args>
int32_t Send(const char* format, Args... args) {
  char command[kCommandBuffer];
  int n = std::snprintf(command, sizeof command, format, args...);
  if (n < 0 || static_cast<size_t>(n) >= sizeof command) return 0;
  platform::ProgramManagerExecute(command);
  return 1;  // the transaction's own outcome is not examined
}

unsigned Word(int32_t v) { return static_cast<uint16_t>(v); }

}  // namespace

int32_t PmCreateGroup(const char* group, const char* groupFile) {
  if (Empty(group)) return 0;
  if (Empty(groupFile)) return Send("[CreateGroup(%s)]", group);
  return Send("[CreateGroup(%s,%s)]", group, groupFile);
}

int32_t PmDeleteGroup(const char* group) { return Empty(group) ? 0 : Send("[DeleteGroup(%s)]", group); }

int32_t PmShowGroup(const char* group, int32_t show) {
  return Empty(group) ? 0 : Send("[ShowGroup(%s,%u)]", group, Word(show));
}

int32_t PmAddItem(const char* commandLine, const char* item, const char* iconFile, int32_t iconIndex) {
  if (Empty(commandLine) || !item) return 0;
  if (Empty(iconFile)) return Send("[AddItem(%s,%s)]", commandLine, item);
  return Send("[AddItem(%s,%s,%s,%u)]", commandLine, item, iconFile, Word(iconIndex));
}

int32_t PmDeleteItem(const char* item) { return Empty(item) ? 0 : Send("[DeleteItem(%s)]", item); }

int32_t PmReplaceItem(const char* item) { return Empty(item) ? 0 : Send("[ReplaceItem(%s)]", item); }

int32_t PmReload(const char* group) { return Empty(group) ? 0 : Send("[ReloadGroup(%s)]", group); }

void StartProgram(kernel::ParFile& par, const char* name) {
  char parameters[kernel::kStringBuffer] = "";
  if (par.AcceptComma()) par.FormattedText(parameters, sizeof parameters);
  std::string commandLine = std::string(name) + " " + parameters;
  std::string message;
  if (!platform::StartProgram(platform::ProgramCommand(commandLine), message))
    kernel::report_error(kernel::kError, "'%s' executing %s", message.c_str(), commandLine.c_str());
}

}  // namespace kavrel::system
