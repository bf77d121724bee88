// Data files and resources: LoadFile over every stored form and flag
// combination, its reports for missing and corrupt files, Windows-style
// names, and LoadResourceData / GetResourcePointer on a resource folder.
#include "base/datafile.h"

#include <gtest/gtest.h>

#include "tests/support/library_test.h"
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/datafile_format.h"
#include "kavrel.h"
#include "platform/platform.h"
#include "tools/kvpack/lh5_encoder.h"
#include "tools/kvpack/packed_file.h"

namespace kavrel::base {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Builds files with the packing tool's own encoders, writes them to the test's folder and compares
// what the loaders return byte for byte. Most cases sit in tables that are run in a loop, each
// with a text that names the failing row. The messages the library reports are collected by the
// fixture, so the tests check silence as well as wording. The resource tests do the same on a
// folder tree that stands in for a module's resources.
Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fresh folder per test, and the messages the library reports meanwhile.
class DataFileTest : public kavrel::testing::LibraryTest {
 protected:
  // What LoadFile hands out, checked for its carriage return and zero.
  static Bytes Contents(void* buffer, uint32_t length) {
    // The reported length leaves out the two added bytes: for a file of 5 bytes, b[5] is 13 and
    // b[6] is 0.
    auto* b = static_cast<uint8_t*>(buffer);
    EXPECT_EQ(b[length], 13);
    EXPECT_EQ(b[length + 1], 0);
    return Bytes(b, b + length);
  }
};

TEST_F(DataFileTest, EmptyFileGivesOnlyTheCarriageReturn) {
  std::string path = Write("empty.dat", Bytes{});
  // Starts at 99 so that a length left unwritten would be noticed.
  uint32_t length = 99;
  void* b = LoadFile(path.c_str(), 0, &length);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(Contents(b, length), Bytes{});
  Free(b);
}

// Flag 4 turns descrambling off, 16 turns unpacking off, and 20 does both. A stage that is on must
// also leave alone data that does not carry its form, as the plain rows show.
TEST_F(DataFileTest, StoredFormsAndFlags) {
  Bytes plain = ToBytes("SET A = 1\r\nSET B = A + 1\r\nSET C = A + B\r\nPRINT C\r\n");
  Bytes key = ToBytes("key of nine");
  Bytes packed = kvpack::MakePackedFile(plain);
  Bytes scrambled = kvpack::MakeScrambledFile(plain, key);
  Bytes both = kvpack::MakePackedFile(scrambled);  // unpacked first, then descrambled
  struct Case {
    const char* what;
    const Bytes& stored;
    int32_t flags;
    const Bytes& expected;
  };
  // With both layers the packed one is outermost. Flag 4 therefore yields the scrambled file,
  // while 16 yields the stored bytes, because the scrambled layer is still hidden inside the
  // packing.
  const Case cases[] = {
      {"plain", plain, 0, plain},
      {"plain, flags 20", plain, 20, plain},
      {"packed", packed, 0, plain},
      {"packed, no descrambling", packed, 4, plain},
      {"packed, no unpacking", packed, 16, packed},
      {"packed, neither", packed, 20, packed},
      {"scrambled", scrambled, 0, plain},
      {"scrambled, no descrambling", scrambled, 4, scrambled},
      {"scrambled, no unpacking", scrambled, 16, plain},
      {"both", both, 0, plain},
      {"both, no descrambling", both, 4, scrambled},
      {"both, no unpacking", both, 16, both},
      {"both, report bits", both, 3, plain},
  };
  for (const Case& c : cases) {
    std::string path = Write("file.dat", c.stored);
    uint32_t length = 0;
    void* b = LoadFile(path.c_str(), c.flags, &length);
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_EQ(Contents(b, length), c.expected) << c.what;
    Free(b);
  }
  // No load that succeeds may report anything, whatever its report bits.
  EXPECT_TRUE(messages().empty());
}

TEST_F(DataFileTest, OnlyTheTagXxxxxIsUnpacked) {
  Bytes plain = ToBytes("a picture would be here");
  Bytes five = kvpack::MakePackedFile(plain, '5');
  std::string path = Write("pic.dat", five);
  uint32_t length = 0;
  void* b = LoadFile(path.c_str(), 0, &length);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Contents(b, length), five);
  Free(b);
  uint32_t n = 0;
  // Unpack called directly does undo this form; it is the loader that passes over it.
  void* u = Unpack(five.data(), static_cast<uint32_t>(five.size()), &n);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(u), static_cast<uint8_t*>(u) + n), plain);
  Free(u);
}

// A header with the tag "xxxxx" and the given sizes, then `coded`.
Bytes TaggedFile(uint32_t packedSize, uint32_t unpackedSize, const Bytes& coded) {
  // Parentheses matter here: they make a header of that many zero bytes, where braces would make a
  // vector of one element.
  Bytes f(packed::kMinHeaderSize);
  f[packed::kHeaderLengthOffset] = packed::kMinHeaderLength;
  std::memcpy(&f[packed::kTagOffset], packed::kTag, packed::kTagLength);
  for (int i = 0; i < 4; ++i) {
    // Sizes are stored with the low byte first, so 0x01020304 is written as 04 03 02 01.
    f[packed::kPackedSizeOffset + i] = static_cast<uint8_t>(packedSize >> (8 * i));
    f[packed::kUnpackedSizeOffset + i] = static_cast<uint8_t>(unpackedSize >> (8 * i));
  }
  f.insert(f.end(), coded.begin(), coded.end());
  return f;
}

// A file that merely looks packed must load unchanged and without a report, so the header's sizes
// are tested against what the file can hold. The last case shows that the limit does not turn away
// a genuine file at the very edge.
TEST_F(DataFileTest, TaggedFilesWhoseSizesCannotFitLoadAsTheyStand) {
  // One block of 65536 matches of 256 bytes, from 52 bits: the most one
  // block can give, and a packed file all the same.
  kvpack::BitWriter w;
  // A code with a single symbol spends no bits on each use, which is why 65536 matches need
  // nothing beyond these 52 bits of tables. Symbol 509 is the match length 509 - 253 = 256.
  w.Put(16, 0);                       // 65536 symbols
  w.Put(5, 0), w.Put(5, 0);           // code-length code: one symbol, unused
  w.Put(9, 0), w.Put(9, 256 + 253);   // literal/length code: the match of 256
  w.Put(4, 0), w.Put(4, 0);           // distance code: distance 0
  Bytes block = w.Finish();
  // 65536 times 256 is 16777216 bytes, or 16 MiB.
  const uint32_t blockBytes = 65536u * 256u;
  Bytes longest = TaggedFile(static_cast<uint32_t>(block.size()), blockBytes, block);
  Bytes packedText = kvpack::MakePackedFile(ToBytes("a packed line of text, a packed line of text\r\n"));
  Bytes cut(packedText.begin(), packedText.end() - 1);

  // The header length byte reads as 0x78, or 120, which fits in the line's 302 bytes, so it is the
  // sizes that must rule this file out.
  Bytes xLine(300, 'x');  // a text line: its 'x' bytes read as sizes of 0x78787878
  xLine.push_back('\r'), xLine.push_back('\n');
  // The header claims 9 coded bytes where 8 follow.
  Bytes longerThanCoded = TaggedFile(9, 0, Bytes(8, 0));
  Bytes moreThanItCanGive = TaggedFile(static_cast<uint32_t>(block.size()),
                                       static_cast<uint32_t>(MaxUnpackedSize(block.size()) + 1), block);
  Bytes shortHeader = TaggedFile(0, 0, {});
  shortHeader[packed::kHeaderLengthOffset] = packed::kMinHeaderLength - 1;
  struct Case {
    const char* what;
    const Bytes& stored;
    bool unpacked;
  };
  // The temporaries made by ToBytes live as long as this array, because binding them to reference
  // members in a braced aggregate extends their life.
  const Case cases[] = {
      {"a line of 300 'x'", xLine, false},
      {"the tag in a file of 7 bytes", ToBytes("\r\nxxxxx"), false},
      {"the tag in a file shorter than its header length", ToBytes("xxxxxxxxxxxxxxxxxxxxxxx"), false},
      {"a header length below 13", shortHeader, false},
      {"a coded size past the end of the file", longerThanCoded, false},
      {"a packed file cut short of its coded size", cut, false},
      {"an unpacked size beyond what the coded bytes can give", moreThanItCanGive, false},
      {"the most one block gives", longest, true},
  };
  for (const Case& c : cases) {
    messages().clear();
    // Reporting is switched on so that a wrongly detected corruption would show up as a message.
    // Descrambling is off to test unpacking alone.
    DataFile f = LoadDataFile(Write("tagged.dat", c.stored).c_str(), kLoadReportError | kLoadNoDescramble);
    ASSERT_TRUE(f) << c.what;
    EXPECT_TRUE(messages().empty()) << c.what;
    if (c.unpacked) {
      ASSERT_EQ(f.length, blockBytes) << c.what;
      // The first match has nothing before it to copy, and the window is expected to read as zeros
      // there; the matches then carry those zeros to the end.
      EXPECT_EQ(f.data[0], 0) << c.what;
      EXPECT_EQ(f.data[blockBytes - 1], 0) << c.what;
    } else {
      EXPECT_EQ(Contents(f.data.get(), f.length), c.stored) << c.what;
    }
  }
  // The bound counts every block that can start inside the coded bytes.
  EXPECT_EQ(MaxUnpackedSize(0), 0u);
  // Even one byte can begin a block, so it already counts for a whole block's output.
  EXPECT_EQ(MaxUnpackedSize(1), uint64_t{blockBytes});
  EXPECT_EQ(MaxUnpackedSize(5), uint64_t{2} * blockBytes);  // 40 bits: a second block may start at bit 34
}

TEST_F(DataFileTest, MissingAndCorruptFilesAreReportedAsTheFlagsSay) {
  std::string missing = (dir_ / "NOPE.PAR").string();
  Bytes corrupt = kvpack::MakePackedFile(ToBytes("some text to pack, some text to pack"));
  corrupt[packed::kMinHeaderSize] = 0x00;  // block count 0...
  // The five bits after the 16-bit block count hold the code-length count, and 0xFF sets them all,
  // giving 31.
  corrupt[packed::kMinHeaderSize + 2] = 0xFF;  // ...and a code-length count of 31
  std::string bad = Write("BAD.PAR", corrupt);
  struct Case {
    int32_t flags;
    bool reported;
    bool isError;
  };
  // Bit 1 reports an error and bit 2 a warning, but both together are silent, just like neither.
  // The last row shows that the other flags do not disturb the reporting.
  const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {3, false, false}, {4 | 16 | 1, true, true}};
  for (const Case& c : cases) {
    for (const std::string* name : {&missing, &bad}) {
      if (name == &bad && (c.flags & kLoadNoUnpack)) continue;  // would be read raw
      messages().clear();
      // Preset to 7, since a failed load must set the length to 0 as well as return null.
      uint32_t length = 7;
      EXPECT_EQ(LoadFile(name->c_str(), c.flags, &length), nullptr) << *name << " flags " << c.flags;
      EXPECT_EQ(length, 0u);
      ASSERT_EQ(messages().size(), c.reported ? 1u : 0u) << *name << " flags " << c.flags;
      if (!c.reported) continue;
      std::string expected = *name + (name == &missing ? ": File not found" : ": corrupted file");
      EXPECT_EQ(messages()[0].text, expected);
      EXPECT_EQ(messages()[0].isError, c.isError);
    }
  }
  // Read raw, the corrupt file is just bytes.
  uint32_t length = 0;
  void* raw = LoadFile(bad.c_str(), kLoadNoUnpack, &length);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(Contents(raw, length), corrupt);
  Free(raw);
  // LoadDataFile tells the two failures apart by its error value even when the flags ask for no
  // report.
  EXPECT_EQ(LoadDataFile(missing.c_str(), 0).error, LoadError::kNotFound);
  EXPECT_EQ(LoadDataFile(bad.c_str(), 0).error, LoadError::kCorrupt);
  EXPECT_EQ(LoadFile(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(LoadFile(dir_.string().c_str(), 0, nullptr), nullptr);  // a folder is no file
}

TEST_F(DataFileTest, MalformedScrambledBlocksAreReturnedAsStored) {
  Bytes block = kvpack::MakeScrambledFile(ToBytes("secret"), ToBytes("k"));
  // The length byte is stored XORed with the mask, so this one reads back as 200, more than this
  // short block holds. The loader then gives back the stored bytes instead of failing.
  block[4] = 200 ^ scramble::kLengthMask;
  std::string path = Write("odd.dat", block);
  uint32_t length = 0;
  void* b = LoadFile(path.c_str(), 0, &length);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Contents(b, length), block);
  Free(b);
}

TEST_F(DataFileTest, WindowsNamesAreResolved) {
  Write("Sub/Data.Txt", ToBytes("found"));
  // Both the backslashes and the letter case differ from the file on disk, so the name has to be
  // matched folder by folder.
  std::string name = dir_.string() + "\\SUB\\DATA.TXT";
  DataFile f = LoadDataFile(name.c_str(), 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(Bytes(f.data.get(), f.data.get() + f.length), ToBytes("found"));
  EXPECT_TRUE(messages().empty());
}

// The fixed file guards the format itself: encoder and decoder changing together would still pass
// the round trips above, but not this one.
TEST_F(DataFileTest, PackedScrambledFileFromTheToolLoads) {
  // Made once with: kvpack pack --scramble --key "Kavrel key" golden.txt packed_scrambled.bin
  std::string dataDir = std::string(KAVREL_TEST_DATA) + "/imaging/data/";
  std::ifstream in(dataDir + "golden.txt", std::ios::binary);
  Bytes text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A golden text that cannot be opened reads as empty and stops the test here.
  ASSERT_FALSE(text.empty());
  DataFile f = LoadDataFile((dataDir + "packed_scrambled.bin").c_str(), 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(Bytes(f.data.get(), f.data.get() + f.length), text);
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

inline const char* Number(uintptr_t n) { return reinterpret_cast<const char*>(n); }

// The folder has the module's name with the ending .res and is found despite the different letter
// case. No logo.dll is written, so the module file itself need not exist.
TEST_F(DataFileTest, ResourcesComeFromTheFolderBesideTheModule) {
  Bytes text = ToBytes("resource text");
  Bytes packedText = kvpack::MakePackedFile(text);
  Bytes scrambledText = kvpack::MakeScrambledFile(text, ToBytes("rk"));
  Write("LOGO.res/RCDATA/TEXT", text);
  Write("LOGO.res/RCDATA/PACKED", packedText);
  Write("LOGO.res/RCDATA/SCRAMBLED", scrambledText);
  Write("LOGO.res/BITMAP/#100", ToBytes("BM..."));
  Write("LOGO.res/TDSPRITE/LOGO", ToBytes("sprite"));
  Bytes broken = packedText;
  broken[packed::kMinHeaderSize + 2] = 0xFF;
  Write("LOGO.res/RCDATA/BROKEN", broken);
  void* module = platform::OpenResourceModule((dir_ / "logo.dll").string().c_str());
  ASSERT_NE(module, nullptr);
  // Opening the same module again must give the same handle, not a second copy.
  EXPECT_EQ(platform::OpenResourceModule((dir_ / "logo.dll").string().c_str()), module);

  struct Case {
    const char* what;
    const char* name;
    const char* type;
    int32_t flags;
    Bytes expected;
  };
  // Types and names may be text, a number passed as a pointer, or "#" and the number: 10 is RCDATA
  // and 2 is BITMAP. The broken entry comes back as stored, where LoadFile would return null for a
  // corrupt file.
  const Case cases[] = {
      {"plain, numbered standard type", "text", Number(10), 0, text},
      {"plain, type by name", "Text", "rcdata", 0, text},
      {"packed", "packed", Number(10), 0, text},
      {"packed, no unpacking", "packed", Number(10), 16, packedText},
      {"scrambled", "scrambled", Number(10), 0, text},
      {"scrambled, no descrambling", "scrambled", Number(10), 4, scrambledText},
      {"numbered name", Number(100), Number(2), 0, ToBytes("BM...")},
      {"numbered name as text", "#100", "#2", 0, ToBytes("BM...")},
      {"custom type", "LOGO", "TDSPRITE", 0, ToBytes("sprite")},
      {"corrupt packed: a plain copy", "broken", Number(10), 0, broken},
  };
  for (const Case& c : cases) {
    uint32_t length = 0;
    void* b = LoadResourceData(module, c.name, c.type, c.flags, &length);
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_EQ(Contents(b, length), c.expected) << c.what;
    // The caller frees the result, so it must not be the module's own memory.
    EXPECT_NE(b, GetResourcePointer(module, c.name, c.type)) << c.what << ": must be a copy";
    Free(b);
  }

  // "../RCDATA/TEXT" would reach an existing file if it were simply joined to the BITMAP folder,
  // so names with path parts must find nothing. Empty and null names must fail quietly too.
  const char* missing[][2] = {{"NOPE", "RCDATA"}, {"TEXT", "BITMAP"}, {"../RCDATA/TEXT", "BITMAP"},
                              {"..", "RCDATA"}, {"", "RCDATA"}, {"TEXT", ""}, {nullptr, "RCDATA"}};
  for (auto& m : missing) {
    EXPECT_EQ(LoadResourceData(module, m[0], m[1], 0, nullptr), nullptr) << (m[0] ? m[0] : "null");
    EXPECT_EQ(GetResourcePointer(module, m[0], m[1]), nullptr) << (m[0] ? m[0] : "null");
  }
  int stray = 0;
  // A valid address that is no opened module has to be recognised as such.
  EXPECT_EQ(GetResourcePointer(&stray, "TEXT", "RCDATA"), nullptr);
  EXPECT_TRUE(messages().empty());
}

TEST_F(DataFileTest, ResourcePointerIsTheDataInPlace) {
  Write("App.res/RCDATA/DATA", ToBytes("in place"));
  void* module = platform::OpenResourceModule((dir_ / "App.exe").string().c_str());
  auto* first = static_cast<const uint8_t*>(GetResourcePointer(module, "DATA", Number(10)));
  ASSERT_NE(first, nullptr);
  // The length is given explicitly so that no terminator after the 8 bytes is assumed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 8), "in place");
  // The module keeps what it read, as a mapped module would.
  Write("App.res/RCDATA/DATA", ToBytes("changed!"));
  // The same pointer must come back after the file has changed, because callers may hold on to it.
  EXPECT_EQ(GetResourcePointer(module, "data", "RCDATA"), first);
  auto bytes = FindResource(module, "DATA", Number(10));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 8u);
  EXPECT_EQ(platform::ModulePath(module), (dir_ / "App.exe").string());
  // A null module stands for the library itself.
  EXPECT_EQ(platform::ModulePath(nullptr), platform::LibraryPath());
}

}  // namespace
}  // namespace kavrel::base
