// The system-variable set-up: fills in the values of the template's
// variables that depend on the machine, once per task, before any PAR file
// runs.  Values that the original Windows build took from Windows itself get
// the nearest meaning this platform has, each explained where it is set.
#include "vars/system_setup.h"

#include <algorithm>

#include "platform/platform.h"
#include "vars/var_table.h"

namespace kavrel::vars {

int32_t ScreenClass(int width, int height) {
  if (width >= 1280) return 1280;
  if (width >= 1024) return 1024;
  if (width >= 800) return 800;
  if (width >= 640) return height >= 480 ? 640 : 639;
  if (width >= 512) return 512;
  return 320;
}

int32_t ColorClass(int bitsPerPixel) {
  if (bitsPerPixel >= 24) return 1024;
  if (bitsPerPixel >= 16) return 1016;
  if (bitsPerPixel == 15) return 1015;
  if (bitsPerPixel >= 8) return 256;
  if (bitsPerPixel >= 6) return 64;
  if (bitsPerPixel >= 4) return 16;
  return 2;
}

int32_t MemoryFigure(uint64_t bytes) { return static_cast<int32_t>(std::min<uint64_t>(bytes, 2147483647u)); }

std::string DirectoryValue(std::string path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  path += '\\';
  return path;
}

namespace {
bool NonEmptyEnvironment(const char* name, std::string& value) {
  return platform::GetEnvironment(name, value) && !value.empty();
}
}  // namespace

std::string TempDirectoryValue() {
  // TEMP and TMP as on Windows, then TMPDIR, the POSIX name; "/tmp" is the
  // POSIX default where Windows fell back to "C:\".
  std::string value;
  for (const char* name : {"TEMP", "TMP", "TMPDIR"})
    if (NonEmptyEnvironment(name, value)) return DirectoryValue(value);
  return DirectoryValue("/tmp");
}

std::string CdPathValue() {
  // Windows searched the drive letters for a CD-ROM drive; here the user
  // names one, and without that there is none.
  std::string value;
  return NonEmptyEnvironment("KAVREL_CDROM", value) ? DirectoryValue(value) : std::string();
}

void SetupSystemVariables(VarTable& vars) {
  vars.SetFloat("EPSILON@", 2.220446049250313e-16);  // 2 to the power -52
  vars.SetFloat("E@", 2.718281828459045);
  vars.SetFloat("PI@", 3.141592653589793);
  for (const char* name : {"TONAL_RED@", "TONAL_BLUE@", "TONAL_GREEN@", "GAMMA_RED@", "GAMMA_BLUE@", "GAMMA_GREEN@"})
    vars.SetFloat(name, 1.0);

  vars.SetVal("VIDEOLEN", -1);
  vars.SetVal("VIDEOSPEED", 100);
  vars.SetVal("VIDEOFRAME", -1);

  // Scripts test these to tell the Windows families apart.  We answer as
  // Windows NT 6.2 without a service pack: the version Windows reports to a
  // program without a compatibility manifest, which is what the old
  // applications were.
  vars.SetVal("VERSION", 0x0602);
  vars.SetVal("MYSYSTEM", 15);
  vars.SetString("MYSYSTEM$", "");

  platform::MemoryInfo memory = platform::Memory();
  vars.SetVal("PHYSMEM", MemoryFigure(memory.physicalAvailable));
  vars.SetVal("PAGEMEM", MemoryFigure(memory.pagingAvailable));
  vars.SetVal("PHYSTOTAL", MemoryFigure(memory.physicalTotal));
  vars.SetVal("PAGETOTAL", MemoryFigure(memory.pagingTotal));

  platform::ScreenInfo screen = platform::Screen();
  vars.SetVal("SCREENCX", screen.width);
  vars.SetVal("SCREENCY", screen.height);
  vars.SetVal("SCREEN", ScreenClass(screen.width, screen.height));
  vars.SetVal("COLORS", ColorClass(screen.bitsPerPixel));

  vars.SetVal("MEMFREE", 10485760);

  // FIXME: the platform has no audio devices yet.  MIDI and WAVE count them
  // (none), and WAVECAPS, WAVEVOL and MIDIVOL keep their template 0, as for
  // a device whose capabilities cannot be read.
  vars.SetVal("MIDI", 0);
  vars.SetVal("WAVE", 0);

  vars.SetVal("SKIP_FRAMES", 1);
  vars.SetVal("ZOOM_BY2", 0);
  vars.SetVal("FULLSCREEN", 0);

  vars.SetString("CDPATH$", CdPathValue().c_str());
  // Applications build Windows paths from it; the resolver maps the drive
  // root, and nothing there is expected to exist.
  vars.SetString("WINDIR$", "C:\\WINDOWS\\");
  vars.SetString("TEMPDIR$", TempDirectoryValue().c_str());
}

}  // namespace kavrel::vars
