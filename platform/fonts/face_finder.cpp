// The face finder: application font folders first, then the face table
// (the classic Windows faces to metric-compatible free fonts), then
// Fontconfig; a name nothing knows falls back to the default face once
// said in the debug output.
#include "platform/fonts/face_finder.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/platform.h"

namespace kavrel::platform::fonts {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The classic faces and what stands in for them.  Liberation Sans, Serif
// and Mono share the advance widths of Arial, Times New Roman and Courier
// New; the others have no metric twin and take the nearest DejaVu family.
struct TableEntry {
  const char* name;
  const char* family;
};
constexpr TableEntry kFaceTable[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"system", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"fixedsys", "Liberation Mono"},
    {"verdana", "DejaVu Sans"},
    {"tahoma", "DejaVu Sans Condensed"},
    {"comic sans ms", "DejaVu Sans"},
    {"georgia", "DejaVu Serif"},
};
constexpr const char* kDefaultFamily = "Liberation Sans";

struct ShippedFace {
  FaceLocation location;
};

struct Finder {
  std::map<std::string, std::string> table;  // lower-case name -> family or file
  std::set<std::string> folders;
  std::vector<ShippedFace> shipped;
  std::set<std::string> fellBack;
  Finder() { Reset(); }
  void Reset() {
    table.clear();
    for (const TableEntry& e : kFaceTable) table[e.name] = e.family;
    folders.clear();
    shipped.clear();
    fellBack.clear();
  }
};

Finder& TheFinder() {
  static Finder finder;
  return finder;
}

bool IsFontFile(const std::filesystem::path& p) {
  std::string ext = Lower(p.extension().string());
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".fon" || ext == ".fnt" || ext == ".bdf";
}

// Reads the faces of one shipped file; false when FreeType cannot.
bool ReadShipped(FT_Library library, const std::string& file, std::vector<ShippedFace>& out) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) return false;
  long count = face->num_faces;
  FT_Done_Face(face);
  for (long i = 0; i < count && i < 64; ++i) {
    if (FT_New_Face(library, file.c_str(), i, &face) != 0) continue;
    ShippedFace s;
    s.location.file = file;
    s.location.index = i;
    s.location.family = face->family_name ? face->family_name : "";
    s.location.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    s.location.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    FT_Done_Face(face);
    if (!s.location.family.empty()) out.push_back(s);
  }
  return true;
}

// The shipped face of a family nearest the style (exact style first).
const FaceLocation* ShippedFaceOf(const std::string& name, bool bold, bool italic) {
  const FaceLocation* best = nullptr;
  int bestScore = -1;
  for (const ShippedFace& s : TheFinder().shipped) {
    if (Lower(s.location.family) != Lower(name)) continue;
    int score = (s.location.bold == bold) * 2 + (s.location.italic == italic);
    if (score > bestScore) {
      best = &s.location;
      bestScore = score;
    }
  }
  return best;
}

// Fontconfig's match for a family; false when the best match is another
// family (Fontconfig always answers with something).
bool InstalledFace(const std::string& family, bool bold, bool italic, FaceLocation& out) {
  // Fontconfig's caches are given back at exit, so leak checks see none.
  static bool ready = [] {
    if (FcInit() != FcTrue) return false;
    std::atexit([] { FcFini(); });
    return true;
  }();
  if (!ready) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool found = false;
  FcChar8* file = nullptr;
  FcChar8* matched = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch) {
    // A family has several names (one per language): any of them counts.
    for (int n = 0; !found && FcPatternGetString(match, FC_FAMILY, n, &matched) == FcResultMatch; ++n)
      found = Lower(reinterpret_cast<const char*>(matched)) == Lower(family);
    if (found) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      FcPatternGetString(match, FC_FAMILY, 0, &matched);
      out.file = reinterpret_cast<const char*>(file);
      out.index = index;
      out.family = reinterpret_cast<const char*>(matched);
      out.bold = weight >= FC_WEIGHT_DEMIBOLD;
      out.italic = slant != FC_SLANT_ROMAN;
    }
  }
  FcPatternDestroy(match);
  return found;
}

// A table target is a family, or a font file when it names one.
bool Target(const std::string& target, bool bold, bool italic, FaceLocation& out) {
  if (IsFontFile(target) && std::filesystem::is_regular_file(target)) {
    out.file = target;
    out.index = 0;
    out.family = target;
    return true;
  }
  if (const FaceLocation* s = ShippedFaceOf(target, bold, italic)) {
    out = *s;
    return true;
  }
  return InstalledFace(target, bold, italic, out);
}

}  // namespace

bool FindFace(const std::string& requested, bool bold, bool italic, FaceLocation& out) {
  Finder& f = TheFinder();
  std::string name = requested.substr(0, 32);
  if (!name.empty()) {
    if (const FaceLocation* s = ShippedFaceOf(name, bold, italic)) {
      out = *s;
      return true;
    }
    auto entry = f.table.find(Lower(name));
    if (entry != f.table.end() && Target(entry->second, bold, italic, out)) return true;
    if (InstalledFace(name, bold, italic, out)) return true;
    if (f.fellBack.insert(Lower(name)).second) {
      std::string note = "Font '" + name + "' not found: using " + kDefaultFamily + "\n";
      DebugOutput(note.c_str());
    }
  }
  if (InstalledFace(kDefaultFamily, bold, italic, out)) return true;
  // Without the default family any installed sans face will do.
  return InstalledFace("DejaVu Sans", bold, italic, out);
}

void AddFolder(const std::string& folder) {
  Finder& f = TheFinder();
  std::error_code error;
  std::string key = std::filesystem::absolute(folder, error).lexically_normal().string();
  if (error || !f.folders.insert(key).second) return;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(key, error))
    if (e.is_regular_file(error) && IsFontFile(e.path())) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files)
    if (!ReadShipped(library, p.string(), f.shipped)) {
      std::string note = "Font file '" + p.string() + "' cannot be read: skipped\n";
      DebugOutput(note.c_str());
    }
  FT_Done_FreeType(library);
}

void MapFace(const std::string& name, const std::string& target) {
  if (!name.empty() && !target.empty()) TheFinder().table[Lower(name)] = target;
}

void ResetFinder() { TheFinder().Reset(); }

}  // namespace kavrel::platform::fonts
