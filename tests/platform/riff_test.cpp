// RIFF chunk I/O: chunk sizes filled in on ascending, descending with and
// without a parent, direct buffer access across buffer boundaries, memory
// files, and damaged headers.
#include "platform/riff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kavrel::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Each test works in a temporary folder named after itself, so tests in this fixture do not touch
// each other's files. SetUp deletes the folder before creating it, because a run that was aborted
// never reached TearDown.
class RiffFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kavrel_riff_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // A file that cannot be opened gives an empty result, which then fails the comparison with the
  // expected bytes.
  static Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

// Low byte first, as RIFF stores its sizes: 38 becomes 26 00 00 00 in hex.
Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
// The array reference accepts only literals of four characters plus the terminator, and the
// terminator is not copied.
void Append(Bytes& out, const char (&fourcc)[5]) { out.insert(out.end(), fourcc, fourcc + 4); }
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

TEST_F(RiffFileTest, CreatedChunksGetTheirSizesAndPadBytesWhenAscending) {
  // Starts at a value other than success, so the check below shows that Open sets it.
  int32_t error = -1;
  auto file = RiffFile::Open(Path("a.riff"), kRiffCreate | kRiffReadWrite, error, 1024);
  ASSERT_TRUE(file);
  EXPECT_EQ(error, kRiffOk);
  RiffChunk riff, odd, list, inner;
  riff.formType = MakeFourCC("TEST");
  ASSERT_EQ(file->CreateChunk(riff, kRiffCreateRiff), kRiffOk);
  EXPECT_EQ(riff.id, kRiffId);
  // The data begins right after the id and size, so the form type counts as part of it.
  EXPECT_EQ(riff.dataOffset, 8u);
  odd.id = MakeFourCC("odd ");
  ASSERT_EQ(file->CreateChunk(odd, 0), kRiffOk);
  ASSERT_EQ(file->Write("abc", 3), 3);
  ASSERT_EQ(file->Ascend(odd), kRiffOk);
  EXPECT_EQ(odd.size, 3u);
  EXPECT_EQ(file->Tell(), 12 + 8 + 4);  // past the pad byte
  list.formType = MakeFourCC("lst ");
  ASSERT_EQ(file->CreateChunk(list, kRiffCreateList), kRiffOk);
  inner.id = MakeFourCC("in  ");
  inner.size = 2;  // right already: left as it is
  ASSERT_EQ(file->CreateChunk(inner, 0), kRiffOk);
  ASSERT_EQ(file->Write("xy", 2), 2);
  ASSERT_EQ(file->Ascend(inner), kRiffOk);
  // Chunks are closed from the inside out, so that the sizes of the list and then of the RIFF
  // chunk take in everything written within them.
  ASSERT_EQ(file->Ascend(list), kRiffOk);
  ASSERT_EQ(file->Ascend(riff), kRiffOk);
  ASSERT_EQ(file->Close(), kRiffOk);

  Bytes expected;
  Append(expected, "RIFF");
  // The form type, then "odd " with 8 bytes of header, 3 of data and 1 of padding, then the list
  // with 8 of header and 14 of data: 38. The pad byte counts in the parent's size but not in the
  // chunk's own 3.
  Append(expected, Le32(4 + 12 + 22));
  Append(expected, "TEST");
  Append(expected, "odd ");
  Append(expected, Le32(3));
  Append(expected, Bytes{'a', 'b', 'c', 0});
  Append(expected, "LIST");
  Append(expected, Le32(4 + 10));
  Append(expected, "lst ");
  Append(expected, "in  ");
  Append(expected, Le32(2));
  Append(expected, Bytes{'x', 'y'});
  EXPECT_EQ(ReadAll(Path("a.riff")), expected);
}

// RIFF "TEST" { "aaaa"(2) LIST "sub " { "bbbb"(1) } } "cccc"(0) outside it.
Bytes NestedImage() {
  // Offsets the tests rely on: RIFF at 0, "aaaa" at 12, LIST at 22, "bbbb" at 34, "cccc" at 44,
  // and the end at 52.
  Bytes b;
  Append(b, "RIFF");
  Append(b, Le32(4 + 10 + 22));
  Append(b, "TEST");
  Append(b, "aaaa");
  Append(b, Le32(2));
  Append(b, Bytes{1, 2});
  Append(b, "LIST");
  Append(b, Le32(4 + 10));
  Append(b, "sub ");
  Append(b, "bbbb");
  Append(b, Le32(1));
  Append(b, Bytes{7, 0});
  Append(b, "cccc");
  Append(b, Le32(0));
  return b;
}

TEST(RiffDescend, FindsChunksByIdAndTypeWithinTheirParent) {
  const Bytes image = NestedImage();
  auto file = RiffFile::OpenMemory(image.data(), image.size());
  RiffChunk riff;
  riff.formType = MakeFourCC("TEST");
  ASSERT_EQ(file->Descend(riff, nullptr, kRiffFindRiff), kRiffOk);
  EXPECT_EQ(riff.size, 36u);
  EXPECT_EQ(riff.dataOffset, 8u);
  // Descending into a RIFF chunk also steps over its form type, so the search for children starts
  // at the first child.
  EXPECT_EQ(file->Tell(), 12);

  RiffChunk list;
  list.formType = MakeFourCC("sub ");
  // The search passes over "aaaa", 8 bytes of header and 2 of data, from 12 to 22. The list's data
  // therefore starts at 30.
  ASSERT_EQ(file->Descend(list, &riff, kRiffFindList), kRiffOk);
  EXPECT_EQ(list.dataOffset, 30u);
  RiffChunk b;
  ASSERT_EQ(file->Descend(b, &list, 0), kRiffOk);  // whatever comes next
  EXPECT_EQ(b.id, MakeFourCC("bbbb"));
  uint8_t byte = 0;
  ASSERT_EQ(file->Read(&byte, 1), 1);
  EXPECT_EQ(byte, 7);
  ASSERT_EQ(file->Ascend(b), kRiffOk);
  EXPECT_EQ(file->Tell(), 44);  // past the pad byte

  // "cccc" lies after the RIFF chunk: not found inside it, found without a parent.
  ASSERT_EQ(file->Seek(12), 12);
  RiffChunk c;
  c.id = MakeFourCC("cccc");
  // The parent's data ends at 8 + 36 = 44, exactly where "cccc" begins, so the search must stop
  // there.
  EXPECT_EQ(file->Descend(c, &riff, kRiffFindChunk), kRiffChunkNotFound);
  ASSERT_EQ(file->Seek(0), 0);
  // Without a parent the RIFF chunk is skipped whole, from 0 to 44, rather than searched inside.
  ASSERT_EQ(file->Descend(c, nullptr, kRiffFindChunk), kRiffOk);
  EXPECT_EQ(c.dataOffset, 52u);
  EXPECT_EQ(c.size, 0u);
}

TEST(RiffDescend, DamagedHeadersAreNotFound) {
  struct Case {
    const char* what;
    Bytes image;
  };
  // The next chunk would start at 8 + 0xFFFFFFF0, far beyond these 16 bytes. The "want" right
  // after the first header must not be taken for a chunk.
  Bytes huge;
  Append(huge, "aaaa");
  Append(huge, Le32(0xFFFFFFF0u));
  Append(huge, "want");
  Append(huge, Le32(0));
  Bytes cutHeader;
  Append(cutHeader, "aaaa");
  Append(cutHeader, Le32(0));
  Append(cutHeader, Bytes{'w', 'a'});
  // The size promises a 4-byte form type, but the image ends after the header.
  Bytes cutRiff;
  Append(cutRiff, "RIFF");
  Append(cutRiff, Le32(4));
  const Case cases[] = {
      {"empty", {}},
      {"size past the end", huge},
      {"header cut short", cutHeader},
      {"RIFF without a form type", cutRiff},
  };
  for (const Case& c : cases) {
    auto file = RiffFile::OpenMemory(c.image.data(), c.image.size());
    RiffChunk want;
    want.id = MakeFourCC("want");
    EXPECT_EQ(file->Descend(want, nullptr, kRiffFindChunk), kRiffChunkNotFound) << c.what;
  }
  // Zero-length chunks are stepped over one by one.
  Bytes zeros;
  for (int i = 0; i < 100; ++i) {
    Append(zeros, "zero");
    Append(zeros, Le32(0));
  }
  Append(zeros, "want");
  Append(zeros, Le32(0));
  auto file = RiffFile::OpenMemory(zeros.data(), zeros.size());
  RiffChunk want;
  want.id = MakeFourCC("want");
  ASSERT_EQ(file->Descend(want, nullptr, kRiffFindChunk), kRiffOk);
  // 100 empty chunks of 8 bytes each, then the 8-byte header of "want".
  EXPECT_EQ(want.dataOffset, 808u);
}

TEST_F(RiffFileTest, DirectBufferAccessCrossesBufferBoundaries) {
  Bytes data(5000);
  // The added i / 256 makes blocks differ: byte 0 is 0 but byte 1024 is 4. With i * 7 alone,
  // swapped or repeated 1024-byte buffers would look the same.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  int32_t error = 0;
  {
    auto file = RiffFile::Open(Path("b.bin"), kRiffCreate | kRiffWrite, error, 1024);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Write("head", 4), 4);
    RiffBufferInfo info;
    file->GetInfo(info);
    EXPECT_EQ(info.next, info.buffer + 4);
    for (uint8_t byte : data) {
      // Room is checked before each store. The dirty flag has to be set before Advance, as it
      // marks the bytes in the buffer as changed.
      if (info.next == info.endWrite) {
        info.flags |= kRiffDirty;
        ASSERT_EQ(file->Advance(info, kRiffAdvanceWrite), kRiffOk);
        ASSERT_LT(info.next, info.endWrite);
      }
      *info.next++ = byte;
      info.flags |= kRiffDirty;
    }
    // Bytes stored through the pointers are reported to the file only here; afterwards position
    // and size are 4 + 5000.
    ASSERT_EQ(file->SetInfo(info), kRiffOk);
    EXPECT_EQ(file->Tell(), 5004);
    EXPECT_EQ(file->Size(), 5004);
    ASSERT_EQ(file->Close(), kRiffOk);
  }
  Bytes expected{'h', 'e', 'a', 'd'};
  Append(expected, data);
  ASSERT_EQ(ReadAll(Path("b.bin")), expected);

  auto file = RiffFile::Open(Path("b.bin"), kRiffReadWrite, error, 1024);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Seek(4), 4);
  RiffBufferInfo info;
  file->GetInfo(info);
  Bytes back;
  for (;;) {
    if (info.next == info.endRead) {
      ASSERT_EQ(file->Advance(info, kRiffAdvanceRead), kRiffOk);
      // At the end of the file Advance still succeeds, so the lack of new bytes is what ends the
      // loop.
      if (info.next == info.endRead) break;
    }
    back.push_back(*info.next++);
  }
  ASSERT_EQ(file->SetInfo(info), kRiffOk);
  EXPECT_EQ(back, data);

  // Overwrite inside the file, then read around the change.
  ASSERT_EQ(file->Seek(2000), 2000);
  ASSERT_EQ(file->Write("XYZ", 3), 3);
  ASSERT_EQ(file->Seek(1998), 1998);
  uint8_t around[7];
  // Reads 1998 to 2004, two bytes either side of the overwritten three, and leaves the position at
  // 2005.
  ASSERT_EQ(file->Read(around, 7), 7);
  EXPECT_EQ(Bytes(around, around + 7),
            (Bytes{expected[1998], expected[1999], 'X', 'Y', 'Z', expected[2003], expected[2004]}));
  // A large read goes past the end: only what is there comes back.
  Bytes rest(10000);
  EXPECT_EQ(file->Read(rest.data(), rest.size()), 5004 - 2005);
  // At the end a read gives 0; -1 is kept for failure, as on a closed file.
  EXPECT_EQ(file->Read(rest.data(), 1), 0);
  ASSERT_EQ(file->Close(), kRiffOk);
  expected[2000] = 'X';
  expected[2001] = 'Y';
  expected[2002] = 'Z';
  EXPECT_EQ(ReadAll(Path("b.bin")), expected);
}

TEST(RiffMemoryFile, IsReadInPlaceAndCannotBeWritten) {
  const Bytes image = NestedImage();
  auto file = RiffFile::OpenMemory(image.data(), image.size());
  EXPECT_EQ(file->Size(), static_cast<int64_t>(image.size()));
  RiffBufferInfo info;
  file->GetInfo(info);
  // The file points into the caller's bytes, so they must outlive it; the image is declared first
  // and is destroyed last.
  EXPECT_EQ(info.buffer, image.data());
  EXPECT_EQ(info.endRead, image.data() + image.size());
  // An empty write range: code that stores through the pointers finds no room and has to ask
  // Advance, which refuses.
  EXPECT_EQ(info.endWrite, info.buffer);
  info.next = info.endRead;
  ASSERT_EQ(file->Advance(info, kRiffAdvanceRead), kRiffOk);
  EXPECT_EQ(info.next, info.endRead);  // nothing more to give
  EXPECT_EQ(file->Advance(info, kRiffAdvanceWrite), kRiffCannotExpand);
  EXPECT_EQ(file->Write("x", 1), -1);
  EXPECT_EQ(file->Seek(static_cast<int64_t>(image.size()) + 1), -1);
  EXPECT_EQ(file->Seek(-1), -1);
  // The refused seeks leave the position at the end, where Advance had put it.
  EXPECT_EQ(file->Tell(), static_cast<int64_t>(image.size()));
  RiffChunk chunk;
  EXPECT_EQ(file->CreateChunk(chunk, 0), kRiffCannotWrite);
}

TEST_F(RiffFileTest, OpenReportsWhyItFailed) {
  int32_t error = 0;
  EXPECT_FALSE(RiffFile::Open(Path("missing.wav"), kRiffRead, error));
  EXPECT_EQ(error, kRiffFileNotFound);
  // A folder exists, so the answer is that it cannot be opened, not that it was not found.
  EXPECT_FALSE(RiffFile::Open(dir_.string(), kRiffRead, error));
  EXPECT_EQ(error, kRiffCannotOpen);
  EXPECT_FALSE(RiffFile::Open(dir_.string(), kRiffCreate | kRiffWrite, error));
  EXPECT_EQ(error, kRiffCannotOpen);
  // Creating a file does not create the folders above it.
  EXPECT_FALSE(RiffFile::Open(Path("no/such/folder.wav"), kRiffCreate | kRiffWrite, error));
  EXPECT_EQ(error, kRiffCannotOpen);
  auto file = RiffFile::Open(Path("new.wav"), kRiffCreate | kRiffReadWrite, error);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 0);
  EXPECT_EQ(file->Close(), kRiffOk);
  // Closing twice is allowed and reports success again, while reading after it fails.
  EXPECT_EQ(file->Close(), kRiffOk);
  EXPECT_EQ(file->Read(&error, 1), -1);
}

}  // namespace
}  // namespace kavrel::platform
