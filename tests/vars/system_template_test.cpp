// The system-variable template, read back as the store reads it: 119 packed
// records in a fixed order, 3407 bytes, with their initial values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/vars/store_test_support.h"
#include "vars/var_table.h"

namespace kavrel::vars {
namespace {

// The packed template is walked by the length byte that opens each record, and the names, sizes
// and end offset found are compared with this list. Further tests build a VarTable without
// declarations and check that it starts with the same bytes and initial values. WalkTemplate feeds
// both the order test and the comparison with the store, so an error in a length byte shows up in
// both. The order here is that of the records in memory, not the sorted order of the store's
// index.
const char* const kExpectedOrder[] = {
    "WINDIR$", "TEMPDIR$", "PROGDIR$", "CALLER$", "SERVICE$", "PAR$", "MYPATH$", "MYNAME$", "CMDLINE$", "CDPATH$",
    "EVENT", "TIMER", "VALID", "MOUSE_X", "MOUSE_Y", "KEY", "BUTTON", "WINDOW", "COMMAND", "CURCOLOR",
    "SONGTIME", "SAMPLETIME", "VIDEOFRAME", "VIDEOSPEED", "VIDEOLEN", "WAVECAPS", "MIDI", "WAVE", "PAGE", "ARGC",
    "HOT", "VFW", "OLDHOT", "MYSYSTEM", "SCREENCX", "SCREENCY", "SCREEN", "COLORS", "CENTER", "MEMFREE", "ANI",
    "ANIFRAME1", "ANIFRAME2", "ANIFRAME3", "ANIFRAME4", "ANIFRAME5",
    "EV_INIT", "EV_LBUTDN", "EV_RBUTDN", "EV_MBUTDN", "EV_KEYDN", "EV_TIMER", "EV_COMMAND", "EV_LBUTUP",
    "EV_RBUTUP", "EV_MBUTUP", "EV_MMOVE", "EV_CLOSE", "EV_SOUND", "EV_SAMPLE", "EV_SONG", "EV_VIDEO", "EV_ANI",
    "EV_KEYUP", "EV_XSAMPLE",
    "TONAL_RED@", "TONAL_BLUE@", "TONAL_GREEN@", "GAMMA_RED@", "GAMMA_BLUE@", "GAMMA_GREEN@",
    "BRIGHT_RED", "BRIGHT_BLUE", "BRIGHT_GREEN", "PI@", "E@", "EPSILON@", "FULLSCREEN", "SKIP_FRAMES", "ZOOM_BY2",
    "MB_OK", "MB_OKCANCEL", "MB_ABORTRETRYIGNORE", "MB_YESNOCANCEL", "MB_YESNO", "MB_RETRYCANCEL", "MB_ICONSTOP",
    "MB_ICONQUESTION", "MB_ICONEXCLAMATION", "MB_ICONINFORMATION", "MB_DEFBUTTON1", "MB_DEFBUTTON2",
    "MB_DEFBUTTON3", "IDOK", "IDCANCEL", "IDABORT", "IDRETRY", "IDIGNORE", "IDYES", "IDNO", "MYSYSTEM$",
    "VERSION", "WAITEVENT", "FRAMEEVENT", "FRAME_X", "FRAME_Y", "FRAME_START", "FRAME_BREAK", "FRAME_END",
    "FRAMESYNC", "PHYSMEM", "PAGEMEM", "PHYSTOTAL", "PAGETOTAL", "FILTER", "WAVEVOL", "MIDIVOL", "XSAMPLE", "-",
};

struct TemplateRecord {
  size_t offset;
  std::string name;
  // Points into the template itself, at the record's total-length byte. The name is a copy.
  const uint8_t* bytes;
};

// Walks the template by its length bytes, checking each record's shape.
std::vector<TemplateRecord> WalkTemplate() {
  std::vector<TemplateRecord> records;
  size_t at = 0;
  while (at < kSystemTemplateSize) {
    const uint8_t* r = kSystemTemplate + at;
    // The name follows the two length bytes and ends at its own NUL.
    std::string name(reinterpret_cast<const char*>(r + 2));
    size_t n = name.size();
    EXPECT_GT(n, 0u) << "at " << at;
    // The last character of the name gives the type. The test for an empty name is needed because
    // back() on an empty string is undefined.
    char type = name.empty() ? 0 : name.back();
    if (type == '$') {
      // Two length bytes, the name, its NUL and the capacity byte make n + 4. WINDIR$ has n = 7
      // and capacity 160, so its header is 11 and its total 7 + 160 + 5 = 172.
      EXPECT_EQ(r[1], n + 4) << name;
      EXPECT_EQ(r[0], n + r[n + 3] + 5) << name;
      // Keeps the total at 254 or less, so that 255 stays free to mark the end of the chain.
      EXPECT_LE(n + r[n + 3], 249u) << name;
    } else {
      EXPECT_EQ(r[1], n + 3) << name;
      // After the n + 3 header come 8 bytes for a float or 4 for an integer: PI@ takes 14 bytes,
      // PAGE 11.
      EXPECT_EQ(r[0], n + (type == '@' ? 11 : 7)) << name;
    }
    records.push_back({at, name, r});
    // A zero length would never advance and the loop would not end.
    if (r[0] == 0) break;
    at += r[0];
  }
  EXPECT_EQ(at, kSystemTemplateSize) << "the records do not end at the template's end";
  return records;
}

TEST(SystemTemplate, HoldsTheRecordsInOrderAndIs3407Bytes) {
  std::vector<TemplateRecord> records = WalkTemplate();
  // An assertion, because the loop below indexes the expected names by record number.
  ASSERT_EQ(records.size(), std::size(kExpectedOrder));
  ASSERT_EQ(records.size(), 119u);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].name, kExpectedOrder[i]) << "record " << i;
  EXPECT_EQ(records.back().offset + records.back().bytes[0], 3407u);
}

TEST(SystemTemplate, InitialValues) {
  VarTable vars({}, nullptr);
  struct Int {
    const char* name;
    int32_t value;
  } ints[] = {
      {"PAGE", 1}, {"EVENT", 0}, {"ANIFRAME1", -1}, {"ANIFRAME5", -1}, {"EV_XSAMPLE", 17}, {"EV_SOUND", 12},
      {"EV_SAMPLE", 12}, {"MB_ICONEXCLAMATION", 48}, {"MB_DEFBUTTON3", 512}, {"IDNO", 7}, {"FRAMESYNC", 1},
      {"VERSION", 0}, {"-", 0},
  };
  for (const Int& c : ints) EXPECT_EQ(vars.GetVal(c.name), c.value) << c.name;
  // The template holds zero here, and SetupSystemVariables stores the real constant later.
  EXPECT_EQ(vars.GetFloat("PI@"), 0.0);
  EXPECT_EQ(vars.GetVal("EV_SAMPLE"), vars.GetVal("EV_SOUND"));

  struct Str {
    const char* name;
    int capacity;
    std::string value;
  } strings[] = {
      {"WINDIR$", 160, std::string(160, '@')},
      {"CMDLINE$", 160, std::string(160, '@')},  // read before the host sets it
      {"MYSYSTEM$", 144, std::string(144, '@')},
      {"PROGDIR$", 160, "C:\\"},
      {"CDPATH$", 3, ""},
  };
  for (const Str& c : strings) {
    SCOPED_TRACE(c.name);
    // FindVar gives the address of the value, and the capacity byte lies directly before it.
    auto* value = static_cast<const char*>(vars.FindVar(c.name));
    EXPECT_EQ(StringCapacity(value), c.capacity);
    EXPECT_EQ(std::string(value), c.value);
    // Runs up to and including the byte at the capacity, the closing NUL. For PROGDIR$ that is
    // bytes 3 to 160, for a value filled with '@' just byte 160.
    for (int i = static_cast<int>(c.value.size()); i <= c.capacity; ++i) EXPECT_EQ(value[i], 0) << i;
  }
}

TEST(SystemTemplate, StoreStartsWithExactlyTheTemplate) {
  VarTable vars({}, nullptr);
  EXPECT_EQ(vars.Count(), 119u);
  EXPECT_EQ(vars.RuntimeBytesUsed(), 0u);
  for (const TemplateRecord& r : WalkTemplate()) {
    const uint8_t* record = testing::RecordNamed(vars, r.name.c_str());
    ASSERT_NE(record, nullptr) << r.name;
    // The length is the record's own first byte, so header and value are both compared.
    EXPECT_EQ(std::memcmp(record, r.bytes, r.bytes[0]), 0) << r.name;
  }
  // The chain follows the template with its end byte.
  const uint8_t* first = testing::RecordNamed(vars, "WINDIR$");
  // WINDIR$ is the first template record, so its address is also the start of the chain.
  EXPECT_EQ(first[kSystemTemplateSize], 0xFF);
}

}  // namespace
}  // namespace kavrel::vars
