// The rules by which the system-variable set-up turns machine facts into
// values: screen and colour classes, memory figures, directory names.
#pragma once

#include <cstdint>
#include <string>

namespace kavrel::vars {

// SCREEN from the screen size: 1280, 1024, 800, 640 (639 when a 640-wide
// screen is less than 480 high), 512 or 320.
int32_t ScreenClass(int width, int height);
// COLORS from bits per pixel x planes: 1024 (24 and more), 1016 (16 and
// more), 1015 (15), 256 (8 and more), 64 (6, 7), 16 (4, 5) or 2.
int32_t ColorClass(int bitsPerPixel);
// A byte count as the set-up stores it: cut to 2147483647, as 32-bit Windows
// reported at most 2 GiB - 1.
int32_t MemoryFigure(uint64_t bytes);
// A directory as the path variables hold it: one trailing '\' or '/'
// removed and one '\' appended (the file-name resolver maps it back).
std::string DirectoryValue(std::string path);
// TEMPDIR$: the first of TEMP, TMP, TMPDIR that is set and not empty, else
// "/tmp"; as a DirectoryValue.
std::string TempDirectoryValue();
// CDPATH$: empty unless the environment variable KAVREL_CDROM is set and not
// empty; then its value as a DirectoryValue.  CDPATH$ holds three
// characters, so the useful form is a drive name such as "D:" (which the
// resolver maps through KAVREL_DRIVE_D); a longer folder is cut.
std::string CdPathValue();

}  // namespace kavrel::vars
