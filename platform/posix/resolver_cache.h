// The resolver's cache of folder listings, as the POSIX file operations see
// it: every operation that creates, renames or deletes an entry tells the
// cache, so that a look-up right after it sees the change even when the
// folder's modification time has not moved (its clock is coarse).
#pragma once

#include <string>

namespace kavrel::platform {

// Forgets what is known of the folder that holds path and, when path is a
// folder itself, of that folder.  path is native.
void ForgetListings(const std::string& path);
// Forgets the listings of relative folders (the current directory changed).
void ForgetRelativeListings();

}  // namespace kavrel::platform
