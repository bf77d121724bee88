// The file services behind the file commands and their exports: Windows
// names resolved for the commands, the CD-safe name stem and the
// attribute changes over a wildcard set of files.
#pragma once

#include <cstdint>
#include <string>

namespace kavrel::system {

// A Windows name resolved for a command: the native path of an existing
// entry (found without regard to case) or of the one to create.  ok is
// false for a name Windows would refuse (too long, a forbidden character,
// wildcards where none may be): the command then fails without touching
// anything.  pattern: wildcards may stand in the last part, which is then
// kept as written after the resolved folder.
struct Resolved {
  std::string path;
  bool ok;
};
Resolved ResolveName(const char* name, bool pattern = false);
// Like ResolveName, but the last part is kept as written even when an
// entry of that name exists in another spelling: the target of a rename,
// which may respell a name (MoveEntry refuses other existing entries).
Resolved ResolveTarget(const char* name);

// The folder part of a Windows pattern as written, with its separator
// ("C:\SRC\" of "C:\SRC\*.TXT", "C:" of "C:*.*", "" of "*.*").
std::string FolderPart(const std::string& pattern);

// Cuts name after 8 characters and maps each to a CD-safe one (digits and
// upper-case letters stay, accented Latin-1 letters lose their accents,
// everything else becomes '_').  Returns the last character written (0 for
// an empty name).
char MakeCdFileName(char* name);

// Sets the attributes of every file matching pattern to (current AND
// andMask) OR orMask; folders are entered (with the same last part) and
// then changed themselves when recursive, else skipped.  A pattern ending
// in a separator means "*.*" in that folder.  Returns 1 when the pattern's
// folder could be searched and something matched, else 0.
int32_t SetFileAttr(const char* pattern, uint32_t andMask, uint32_t orMask, bool recursive);

}  // namespace kavrel::system
