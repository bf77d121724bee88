// Windows file names: which names are valid, and the matching rules of the
// classic directory search for patterns, shared by every backend.
//
// Letters match without regard to case (ASCII).  '*' stands for any run of
// characters and '?' for one, with the rules the system's search applies
// to the last part of a pattern:
//   - "*.*" (and "*") match every name, with or without a dot;
//   - a '.' followed by '*', '?' or the end of the pattern also matches the
//     end of a name, so "NAME.*" matches "NAME" and "*." matches exactly
//     the names without a dot;
//   - a '?' matches one character other than '.', or nothing where the name
//     has a '.' or ends, so "FILE?.TXT" matches "FILE.TXT";
//   - a '*' followed by '.' runs at most up to the name's last dot, so a
//     "*." or "*.?" part always ends at a dot or at the end of the name.
#pragma once

#include <cstddef>
#include <string_view>

namespace kavrel::platform {

// Whether name matches pattern.  Runs in time proportional to the product
// of the two lengths, without recursion, whatever the input.
bool MatchesWindowsPattern(std::string_view pattern, std::string_view name);

// Whether text holds a '*' or a '?'.
bool HasWildcards(std::string_view text);

// The longest name a file command takes: 259 characters (the classic path
// buffer of 260 with its terminator).
inline constexpr size_t kMaxWindowsName = 259;

// Whether name is a file name Windows accepts: not empty, at most
// kMaxWindowsName characters, no control character and none of < > " |,
// a ':' only as the drive letter's, and '*' and '?' only in the last part
// and only when pattern is true.  Names POSIX would take but Windows would
// not are refused, so that a script behaves as it did there.
bool ValidWindowsName(std::string_view name, bool pattern);

}  // namespace kavrel::platform
