// The settings folder on POSIX (under XDG_CONFIG_HOME), the profile files
// named without a folder that live in it, and the runtime's own system
// profile with its defaults.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "platform/posix/resolver_cache.h"

namespace kavrel::platform {

namespace {

// Written out only when no win.ini entry exists yet, so a change here does not reach a profile
// that is already there.
constexpr const char kDefaultSystemProfile[] =
    "[windows]\r\n"
    "Beep=yes\r\n"
    "DoubleClickSpeed=500\r\n"
    "KeyboardDelay=1\r\n"
    "KeyboardSpeed=31\r\n"
    "CursorBlinkRate=530\r\n"
    "BorderWidth=1\r\n"
    "ScreenSaveActive=0\r\n"
    "device=\r\n"
    "\r\n"
    "[Desktop]\r\n"
    "Wallpaper=(None)\r\n"
    "TileWallpaper=0\r\n"
    "WallpaperStyle=0\r\n"
    "\r\n"
    "[intl]\r\n"
    "iCountry=1\r\n"
    "sCountry=United States\r\n"
    "sLanguage=enu\r\n"
    "sList=,\r\n"
    "iMeasure=1\r\n"
    "sDecimal=.\r\n"
    "sThousand=,\r\n"
    "iDigits=2\r\n"
    "iLZero=1\r\n"
    "iCurrency=0\r\n"
    "iCurrDigits=2\r\n"
    "iNegCurr=0\r\n"
    "sCurrency=$\r\n"
    "iDate=0\r\n"
    "sDate=/\r\n"
    "sShortDate=M/d/yyyy\r\n"
    "sLongDate=dddd, MMMM dd, yyyy\r\n"
    "iTime=0\r\n"
    "sTime=:\r\n"
    "iTLZero=0\r\n"
    "s1159=AM\r\n"
    "s2359=PM\r\n"
    "\r\n"
    "[fonts]\r\n"
    "\r\n"
    "[devices]\r\n"
    "\r\n"
    "[ports]\r\n";

// Makes each leading part of path in turn, parents first: "/a/b" gives "/a", then "/a/b". Counting
// from 1 keeps the leading slash from yielding an empty part. An empty path makes nothing and
// fails at the stat.
bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    // A part that is already there is no failure, so repeated calls succeed.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    ForgetListings(part);
  }
  struct stat st{};
  // EEXIST is also reported for a plain file, so the end result is checked; stat follows links, so
  // a link to a folder counts.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string SettingsFolder() {
  std::string base;
  // A variable set to an empty text counts as unset. With neither variable the folder is
  // "./.config/kavrel", relative to the current directory.
  if (!GetEnvironment("XDG_CONFIG_HOME", base) || base.empty()) {
    std::string home;
    if (!GetEnvironment("HOME", home) || home.empty()) home = ".";
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/kavrel";
}

bool MakeSettingsFolder() { return MakeFolders(SettingsFolder()); }

// Only builds the path and does not create the settings folder; null gives an empty text.
std::string ProfileFilePath(const char* name) {
  if (!name) return {};
  std::string text(name);
  if (text.find_first_of("\\/") != std::string::npos) return ResolvePath(name);
  // A drive without a folder ("c:GAME.INI") still names the Windows folder.
  if (text.size() >= 2 && text[1] == ':') text.erase(0, 2);
  return ResolvePath((SettingsFolder() + "/" + text).c_str());
}

// The path is returned even when the defaults could not be written, so the file may not exist.
std::string SystemProfilePath() {
  std::string path = ResolvePath((SettingsFolder() + "/win.ini").c_str());
  if (!EntryExists(path) && MakeSettingsFolder()) {
    FileReplacement file(path);
    // The size less one leaves out the literal's closing NUL; Commit runs only after a successful
    // Write.
    if (file.Write(kDefaultSystemProfile, sizeof kDefaultSystemProfile - 1)) file.Commit();
  }
  return path;
}

}  // namespace kavrel::platform
