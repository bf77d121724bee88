// The system-variable template: the packed records every store starts with,
// built at compile time from the table below, which is the one place that
// lists the system variables, their types, capacities and initial values.
#include <array>
#include <cstddef>
#include <cstdint>

#include "vars/var_table.h"

namespace kavrel::vars {

namespace {

enum class Kind { kInteger, kFloat, kString };

struct SystemVariable {
  const char* name;  // with its type character
  Kind kind;
  int32_t value;     // integers; floats all start at 0.0
  int capacity;      // strings
  const char* text;  // strings: the initial text, or null for filler
};

constexpr SystemVariable Int(const char* name, int32_t value = 0) { return {name, Kind::kInteger, value, 0, nullptr}; }
constexpr SystemVariable Float(const char* name) { return {name, Kind::kFloat, 0, 0, nullptr}; }
// A string whose value is filler: capacity '@' characters and a NUL, so that
// a value nobody has set is visible as such.
constexpr SystemVariable Filler(const char* name, int capacity) { return {name, Kind::kString, 0, capacity, nullptr}; }
constexpr SystemVariable Text(const char* name, int capacity, const char* text) {
  return {name, Kind::kString, 0, capacity, text};
}

// In template order.  The set-up fills in most of the machine values; the
// event system, the media players and the animations keep the others.
constexpr SystemVariable kSystemVariables[] = {
    Filler("WINDIR$", 160),
    Filler("TEMPDIR$", 160),
    Text("PROGDIR$", 160, "C:\\"),  // the host may set it
    Filler("CALLER$", 160),
    Filler("SERVICE$", 160),
    Filler("PAR$", 160),
    Filler("MYPATH$", 160),
    Filler("MYNAME$", 160),
    Filler("CMDLINE$", 160),  // the host may set it
    Text("CDPATH$", 3, ""),
    Int("EVENT"),
    Int("TIMER"),
    Int("VALID"),
    Int("MOUSE_X"),
    Int("MOUSE_Y"),
    Int("KEY"),
    Int("BUTTON"),
    Int("WINDOW"),
    Int("COMMAND"),
    Int("CURCOLOR"),
    Int("SONGTIME"),
    Int("SAMPLETIME"),
    Int("VIDEOFRAME"),
    Int("VIDEOSPEED"),
    Int("VIDEOLEN"),
    Int("WAVECAPS"),
    Int("MIDI"),
    Int("WAVE"),
    Int("PAGE", 1),
    Int("ARGC"),
    Int("HOT"),
    Int("VFW"),
    Int("OLDHOT"),
    Int("MYSYSTEM"),
    Int("SCREENCX"),
    Int("SCREENCY"),
    Int("SCREEN"),
    Int("COLORS"),
    Int("CENTER"),
    Int("MEMFREE"),
    Int("ANI"),
    Int("ANIFRAME1", -1),
    Int("ANIFRAME2", -1),
    Int("ANIFRAME3", -1),
    Int("ANIFRAME4", -1),
    Int("ANIFRAME5", -1),
    Int("EV_INIT", 0),
    Int("EV_LBUTDN", 1),
    Int("EV_RBUTDN", 2),
    Int("EV_MBUTDN", 3),
    Int("EV_KEYDN", 4),
    Int("EV_TIMER", 5),
    Int("EV_COMMAND", 6),
    Int("EV_LBUTUP", 7),
    Int("EV_RBUTUP", 8),
    Int("EV_MBUTUP", 9),
    Int("EV_MMOVE", 10),
    Int("EV_CLOSE", 11),
    Int("EV_SOUND", 12),
    Int("EV_SAMPLE", 12),  // the same event as EV_SOUND
    Int("EV_SONG", 13),
    Int("EV_VIDEO", 14),
    Int("EV_ANI", 15),
    Int("EV_KEYUP", 16),
    Int("EV_XSAMPLE", 17),
    Float("TONAL_RED@"),
    Float("TONAL_BLUE@"),
    Float("TONAL_GREEN@"),
    Float("GAMMA_RED@"),
    Float("GAMMA_BLUE@"),
    Float("GAMMA_GREEN@"),
    Int("BRIGHT_RED"),
    Int("BRIGHT_BLUE"),
    Int("BRIGHT_GREEN"),
    Float("PI@"),
    Float("E@"),
    Float("EPSILON@"),
    Int("FULLSCREEN"),
    Int("SKIP_FRAMES"),
    Int("ZOOM_BY2"),
    Int("MB_OK", 0),
    Int("MB_OKCANCEL", 1),
    Int("MB_ABORTRETRYIGNORE", 2),
    Int("MB_YESNOCANCEL", 3),
    Int("MB_YESNO", 4),
    Int("MB_RETRYCANCEL", 5),
    Int("MB_ICONSTOP", 16),
    Int("MB_ICONQUESTION", 32),
    Int("MB_ICONEXCLAMATION", 48),
    Int("MB_ICONINFORMATION", 64),
    Int("MB_DEFBUTTON1", 0),
    Int("MB_DEFBUTTON2", 256),
    Int("MB_DEFBUTTON3", 512),
    Int("IDOK", 1),
    Int("IDCANCEL", 2),
    Int("IDABORT", 3),
    Int("IDRETRY", 4),
    Int("IDIGNORE", 5),
    Int("IDYES", 6),
    Int("IDNO", 7),
    Filler("MYSYSTEM$", 144),
    Int("VERSION"),
    Int("WAITEVENT"),
    Int("FRAMEEVENT"),
    Int("FRAME_X"),
    Int("FRAME_Y"),
    Int("FRAME_START"),
    Int("FRAME_BREAK"),
    Int("FRAME_END"),
    Int("FRAMESYNC", 1),
    Int("PHYSMEM"),
    Int("PAGEMEM"),
    Int("PHYSTOTAL"),
    Int("PAGETOTAL"),
    Int("FILTER"),
    Int("WAVEVOL"),
    Int("MIDIVOL"),
    Int("XSAMPLE"),
    // Ends the predefined names: the declarations file is checked against
    // the records before it.  "-" is no name a script can write.
    Int("-"),
};

constexpr size_t Length(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Record length by the store's layout: integer n+7, float n+11, string
// n+capacity+5 (n = name length with its type character).
constexpr size_t RecordLength(const SystemVariable& v) {
  size_t n = Length(v.name);
  switch (v.kind) {
    case Kind::kInteger: return n + 7;
    case Kind::kFloat: return n + 11;
    case Kind::kString: return n + static_cast<size_t>(v.capacity) + 5;
  }
  return 0;
}

constexpr size_t TemplateLength() {
  size_t total = 0;
  for (const SystemVariable& v : kSystemVariables) total += RecordLength(v);
  return total;
}

constexpr bool TableIsWellFormed() {
  for (const SystemVariable& v : kSystemVariables) {
    size_t n = Length(v.name);
    char type = v.name[n - 1];
    if ((v.kind == Kind::kString) != (type == '$') || (v.kind == Kind::kFloat) != (type == '@')) return false;
    if (v.kind == Kind::kString && (n + static_cast<size_t>(v.capacity) > 249 ||
                                    (v.text && Length(v.text) > static_cast<size_t>(v.capacity))))
      return false;
  }
  return true;
}

static_assert(std::size(kSystemVariables) == 119, "118 system variables and the end marker");
static_assert(TemplateLength() == kSystemTemplateSize, "the template is 3407 bytes");
static_assert(TableIsWellFormed(), "type characters match the kinds; strings fit their capacity");

constexpr std::array<uint8_t, kSystemTemplateSize> BuildTemplate() {
  std::array<uint8_t, kSystemTemplateSize> bytes{};
  size_t at = 0;
  for (const SystemVariable& v : kSystemVariables) {
    size_t n = Length(v.name);
    size_t header = n + (v.kind == Kind::kString ? 4 : 3);
    bytes[at] = static_cast<uint8_t>(RecordLength(v));
    bytes[at + 1] = static_cast<uint8_t>(header);
    for (size_t i = 0; i < n; ++i) bytes[at + 2 + i] = static_cast<uint8_t>(v.name[i]);
    size_t value = at + header;
    switch (v.kind) {
      case Kind::kInteger:
        for (int i = 0; i < 4; ++i) bytes[value + i] = static_cast<uint8_t>(static_cast<uint32_t>(v.value) >> (8 * i));
        break;
      case Kind::kFloat:
        break;  // 0.0 is eight zero bytes
      case Kind::kString:
        bytes[at + 3 + n] = static_cast<uint8_t>(v.capacity);
        if (v.text) {
          for (size_t i = 0; v.text[i]; ++i) bytes[value + i] = static_cast<uint8_t>(v.text[i]);
        } else {
          for (int i = 0; i < v.capacity; ++i) bytes[value + i] = '@';
        }
        break;
    }
    at += RecordLength(v);
  }
  return bytes;
}

constexpr std::array<uint8_t, kSystemTemplateSize> kTemplateBytes = BuildTemplate();

}  // namespace

// The public name is a plain byte array; its initialiser spells out every
// element of the compile-time result (3 x 1000 + 4 x 100 + 7 = 3407).
#define KAVREL_B1(i) kTemplateBytes[i],
#define KAVREL_B10(i)                                                                                        \
  KAVREL_B1(i) KAVREL_B1(i + 1) KAVREL_B1(i + 2) KAVREL_B1(i + 3) KAVREL_B1(i + 4) KAVREL_B1(i + 5)        \
      KAVREL_B1(i + 6) KAVREL_B1(i + 7) KAVREL_B1(i + 8) KAVREL_B1(i + 9)
#define KAVREL_B100(i)                                                                                       \
  KAVREL_B10(i) KAVREL_B10(i + 10) KAVREL_B10(i + 20) KAVREL_B10(i + 30) KAVREL_B10(i + 40)                 \
      KAVREL_B10(i + 50) KAVREL_B10(i + 60) KAVREL_B10(i + 70) KAVREL_B10(i + 80) KAVREL_B10(i + 90)
#define KAVREL_B1000(i)                                                                                      \
  KAVREL_B100(i) KAVREL_B100(i + 100) KAVREL_B100(i + 200) KAVREL_B100(i + 300) KAVREL_B100(i + 400)        \
      KAVREL_B100(i + 500) KAVREL_B100(i + 600) KAVREL_B100(i + 700) KAVREL_B100(i + 800) KAVREL_B100(i + 900)

constinit const uint8_t kSystemTemplate[] = {
    KAVREL_B1000(0) KAVREL_B1000(1000) KAVREL_B1000(2000)
    KAVREL_B100(3000) KAVREL_B100(3100) KAVREL_B100(3200) KAVREL_B100(3300)
    KAVREL_B1(3400) KAVREL_B1(3401) KAVREL_B1(3402) KAVREL_B1(3403) KAVREL_B1(3404) KAVREL_B1(3405) KAVREL_B1(3406)
};
static_assert(sizeof(kSystemTemplate) == kSystemTemplateSize, "every byte of the template is spelled out");

#undef KAVREL_B1
#undef KAVREL_B10
#undef KAVREL_B100
#undef KAVREL_B1000

}  // namespace kavrel::vars
