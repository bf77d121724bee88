// Finding the file of a face: the folders an application ships fonts in,
// the face table that maps the applications' face names to installed
// families, and Fontconfig for the installed families.
#pragma once

#include <string>

namespace kavrel::platform::fonts {

// Where a face lives and what it is.
struct FaceLocation {
  std::string file;
  long index = 0;
  std::string family;
  bool bold = false, italic = false;  // the face's own style (else synthesised)
};

// The face for an application's face name in the given style.  False only
// when not even the default face can be found.
bool FindFace(const std::string& name, bool bold, bool italic, FaceLocation& out);

void AddFolder(const std::string& folder);
void MapFace(const std::string& name, const std::string& target);
void ResetFinder();

}  // namespace kavrel::platform::fonts
