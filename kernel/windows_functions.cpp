// The built-in Windows libraries of DLL: USER32, KERNEL32 and WINMM
// functions that scripts call most, answered by our own code.
//
//   USER32   MessageBoxA(hwnd, text, caption, style)   the platform's box
//            MessageBeep(type)                        1
//            GetSystemMetrics(index)                  0/1: screen width/height, else 0
//            FindWindowA(class, caption)              the top-level window with that
//                                                     caption (the class is not looked at)
//            ShowWindow(hwnd, command)                whether it was visible
//   KERNEL32 GetTickCount()                           the platform's tick count
//            Sleep(ms)                                0
//            GetPrivateProfileStringA(section, key, default, buffer, size, file)
//            GetPrivateProfileIntA(section, key, default, file)
//            WritePrivateProfileStringA(section, key, value, file)
//                                                     the profile functions of the
//                                                     platform (a null section or key
//                                                     lists nothing: 0)
//   WINMM    timeGetTime()                            the tick count
//            mciSendStringA(command, buffer, size, hwnd)
//            sndPlaySoundA(name, flags), PlaySoundA(name, module, flags)
//                                                     FIXME: not answered until MCI and
//                                                     sound playing reach the kernel: the
//                                                     MCI error 261 (unrecognized
//                                                     command, empty buffer) and FALSE
#include "kernel/windows_functions.h"

#include <cstring>
#include <string>

#include "base/alloc.h"
#include "platform/platform.h"
#include "platform/window_system.h"

namespace kavrel::kernel {

namespace {

const char* Text(uint32_t address) { return static_cast<const char*>(base::FromScriptAddress(address)); }
char* Buffer(uint32_t address) { return static_cast<char*>(base::FromScriptAddress(address)); }

// Copies text into a caller's buffer of size bytes (terminated); returns the
// characters copied.
uint32_t CopyOut(const std::string& text, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<uint32_t>(n);
}

std::string ProfilePath(uint32_t file) {
  const char* name = Text(file);
  return platform::ResolvePath(name && *name ? name : "WIN.INI");
}

uint32_t MessageBoxA(const uint32_t a[20]) {
  return static_cast<uint32_t>(platform::MessageBox(Text(a[1]) ? Text(a[1]) : "", Text(a[2]), a[3]));
}
uint32_t MessageBeep(const uint32_t a[20]) {
  platform::MessageBeep(a[0]);
  return 1;
}
uint32_t GetSystemMetrics(const uint32_t a[20]) {
  platform::ScreenInfo screen = platform::Screen();
  switch (a[0]) {
    case 0: return static_cast<uint32_t>(screen.width);
    case 1: return static_cast<uint32_t>(screen.height);
    default: return 0;
  }
}
uint32_t FindWindowA(const uint32_t a[20]) { return Text(a[1]) ? platform::FindWindow(Text(a[1])) : 0; }
uint32_t ShowWindow(const uint32_t a[20]) {
  if (!platform::IsWindow(a[0])) return 0;
  return platform::ShowWindow(a[0], static_cast<int>(a[1])) ? 1 : 0;
}

uint32_t GetTickCount(const uint32_t[20]) { return platform::TickCount(); }
uint32_t Sleep(const uint32_t a[20]) {
  platform::Sleep(a[0]);
  return 0;
}
uint32_t GetPrivateProfileStringA(const uint32_t a[20]) {
  if (!Text(a[0]) || !Text(a[1])) return CopyOut("", Buffer(a[3]), a[4]);
  std::string value = platform::ProfileString(Text(a[0]), Text(a[1]), Text(a[2]), ProfilePath(a[5]));
  return CopyOut(value, Buffer(a[3]), a[4]);
}
uint32_t GetPrivateProfileIntA(const uint32_t a[20]) {
  if (!Text(a[0]) || !Text(a[1])) return a[2];
  return static_cast<uint32_t>(platform::ProfileInt(Text(a[0]), Text(a[1]), static_cast<int>(a[2]), ProfilePath(a[3])));
}
uint32_t WritePrivateProfileStringA(const uint32_t a[20]) {
  return platform::WriteProfileString(Text(a[0]), Text(a[1]), Text(a[2]), ProfilePath(a[3])) ? 1 : 0;
}

uint32_t mciSendStringA(const uint32_t a[20]) {
  CopyOut("", Buffer(a[1]), a[2]);
  return 261;
}
uint32_t NoSound(const uint32_t[20]) { return 0; }

constexpr WindowsFunction kUser32[] = {
    {"MessageBoxA", MessageBoxA},   {"MessageBeep", MessageBeep}, {"GetSystemMetrics", GetSystemMetrics},
    {"FindWindowA", FindWindowA},   {"ShowWindow", ShowWindow},
};
constexpr WindowsFunction kKernel32[] = {
    {"GetTickCount", GetTickCount},
    {"Sleep", Sleep},
    {"GetPrivateProfileStringA", GetPrivateProfileStringA},
    {"GetPrivateProfileIntA", GetPrivateProfileIntA},
    {"WritePrivateProfileStringA", WritePrivateProfileStringA},
};
constexpr WindowsFunction kWinmm[] = {
    {"timeGetTime", GetTickCount},
    {"mciSendStringA", mciSendStringA},
    {"sndPlaySoundA", NoSound},
    {"PlaySoundA", NoSound},
};

constexpr WindowsLibrary kLibraries[] = {
    {"USER32", kUser32, sizeof kUser32 / sizeof kUser32[0]},
    {"KERNEL32", kKernel32, sizeof kKernel32 / sizeof kKernel32[0]},
    {"WINMM", kWinmm, sizeof kWinmm / sizeof kWinmm[0]},
};

bool SameLetters(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const WindowsLibrary* FindWindowsLibrary(const char* name) {
  // The file name without its folder and without ".DLL".
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  size_t n = std::strlen(base);
  if (n > 4 && SameLetters(base + n - 4, ".DLL", 4)) n -= 4;
  for (const WindowsLibrary& library : kLibraries)
    if (std::strlen(library.name) == n && SameLetters(base, library.name, n)) return &library;
  return nullptr;
}

}  // namespace kavrel::kernel
