// The settings commands: INI IGET, SGET, ISET and SSET on profile files or,
// in the task's registry mode for a file named without a folder, on the
// registry; WIN IGET and SGET on the system profile.  Nothing is raised:
// missing settings read as -1 or "", failed writes are silent.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/command_support.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "system/system_commands.h"

namespace kavrel::system {

namespace {

using kernel::kStringBuffer;

// The longest string a registry query takes: 256 bytes with the NUL.
constexpr size_t kRegistryQueryBytes = 256;

struct Triple {
  char file[kStringBuffer];
  char section[kStringBuffer];
  char key[kStringBuffer];
};

Triple ReadTriple(ParFile& par) {
  Triple t;
  par.StringArgument(t.file);
  par.ExpectComma();
  par.StringArgument(t.section);
  par.ExpectComma();
  par.StringArgument(t.key);
  return t;
}

// The registry takes the triple when the task's registry mode is on and
// the file name has no folder part.
bool UsesRegistry(ParFile& par, const Triple& t) {
  return par.task() && par.task()->useRegistry && !std::strpbrk(t.file, "\\/");
}

}  // namespace

void CmdIniIGet(ParFile& par) {
  Triple t = ReadTriple(par);
  par.ExpectArrow();
  kernel::NumRef target = par.IntOrCharRef();
  platform::RegistryValue v;
  int32_t result;
  if (UsesRegistry(par, t) && platform::QueryRegistryValue(t.file, t.section, t.key, v))
    result = v.type == platform::RegistryValue::kDword ? static_cast<int32_t>(v.number) : -1;
  else
    result = platform::ProfileInt(t.section, t.key, -1, platform::ProfileFilePath(t.file));
  kernel::StoreInt(target, result);
}

void CmdIniSGet(ParFile& par) {
  Triple t = ReadTriple(par);
  par.ExpectArrow();
  char* target = par.StringRef();
  target[0] = 0;
  platform::RegistryValue v;
  if (UsesRegistry(par, t) && platform::QueryRegistryValue(t.file, t.section, t.key, v)) {
    if (v.type == platform::RegistryValue::kString && v.text.size() < kRegistryQueryBytes)
      kernel::StoreText(target, v.text.c_str());
    return;
  }
  kernel::StoreText(target, platform::ProfileString(t.section, t.key, "", platform::ProfileFilePath(t.file)).c_str());
}

void CmdIniISet(ParFile& par) {
  Triple t = ReadTriple(par);
  par.ExpectComma();
  int32_t value = par.IntArgument();
  if (UsesRegistry(par, t)) {
    platform::SetRegistryDword(t.file, t.section, t.key, static_cast<uint32_t>(value));
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  if (!std::strpbrk(t.file, "\\/")) platform::MakeSettingsFolder();
  platform::WriteProfileString(t.section, t.key, text, platform::ProfileFilePath(t.file));
}

void CmdIniSSet(ParFile& par) {
  Triple t = ReadTriple(par);
  par.ExpectComma();
  char text[kStringBuffer];
  par.FormattedText(text, sizeof text);
  if (UsesRegistry(par, t)) {
    platform::SetRegistryString(t.file, t.section, t.key, text);
    return;
  }
  if (!std::strpbrk(t.file, "\\/")) platform::MakeSettingsFolder();
  platform::WriteProfileString(t.section, t.key, text, platform::ProfileFilePath(t.file));
}

void CmdWinIGet(ParFile& par) {
  char section[kStringBuffer], key[kStringBuffer];
  par.StringArgument(section);
  par.ExpectComma();
  par.StringArgument(key);
  par.ExpectArrow();
  kernel::NumRef target = par.IntOrCharRef();
  kernel::StoreInt(target, platform::ProfileInt(section, key, -1, platform::SystemProfilePath()));
}

void CmdWinSGet(ParFile& par) {
  char section[kStringBuffer], key[kStringBuffer];
  par.StringArgument(section);
  par.ExpectComma();
  par.StringArgument(key);
  par.ExpectArrow();
  char* target = par.StringRef();
  kernel::StoreText(target, platform::ProfileString(section, key, "", platform::SystemProfilePath()).c_str());
}

}  // namespace kavrel::system
