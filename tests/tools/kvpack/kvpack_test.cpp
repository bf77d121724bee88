// The kvpack program: its commands end to end, what the runtime makes of
// its output, and its refusals (unreadable or malformed input, writing over
// the input, bad options), each with a message and a non-zero status.
#include <gtest/gtest.h>

#include "tests/support/run_tool.h"
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/datafile.h"
#include "base/datafile_format.h"
#include "kavrel.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using kavrel::testing::Outcome;

// Every test gets an empty folder of its own, writes its inputs there and runs the built program
// with that folder as the place where relative names are looked up. Output is then checked in two
// ways: by running the opposite command and comparing bytes, and by loading the file through the
// runtime's LoadDataFile, which has to return the original contents. Files are read and written in
// binary mode so that these comparisons are exact. Refusals are checked by status, message and the
// absence of an output file.
class KvpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kavrel-kvpack-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an aborted run with the same process number would make the checks for absent
    // files fail.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Returns the full path; commands run through Run can use the bare name instead.
  std::string Write(const std::string& name, const std::string& data) const {
    std::ofstream(Path(name), std::ios::binary) << data;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Runs kvpack with the arguments (quoted by the caller where needed).
  Outcome Run(const std::string& args) const { return kavrel::testing::RunTool(dir_.string(), KAVREL_KVPACK, args); }

  fs::path dir_;
};

// Highly repetitive text: the number cycles through 0 to 36, so long stretches recur and packing
// has much to gain. The same text comes back on each call, which lets tests compare against a
// fresh copy.
std::string SampleText() {
  std::string s;
  for (int i = 0; i < 2000; ++i) s += "LINE " + std::to_string(i % 37) + ": PAGE OPEN 1\r\n";
  return s;
}

TEST_F(KvpackTest, PackAndUnpackRoundTrip) {
  std::string text = SampleText();
  Write("in.par", text);
  Outcome o = Run("pack in.par in.pk");
  ASSERT_EQ(o.status, 0) << o.output;
  // The bound of a quarter is loose, so it catches a packer that hardly compresses without fixing
  // an exact size.
  EXPECT_LT(Read("in.pk").size(), text.size() / 4);
  o = Run("info in.pk");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.output.find("in.pk: packed, method 'x'"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("unpacks to " + std::to_string(text.size()) + " bytes"), std::string::npos) << o.output;
  ASSERT_EQ(Run("unpack in.pk out.par").status, 0);
  EXPECT_EQ(Read("out.par"), text);
  // No work file of this name may stay beside the finished output.
  EXPECT_FALSE(fs::exists(Path("out.par.kvpack-tmp")));
}

TEST_F(KvpackTest, StoresWhatDoesNotCompressAndPipes) {
  // Noise does not get smaller: it is stored as it is and loads unchanged.
  std::string noise;
  uint32_t x = 12345;
  // The multiplication wraps at 32 bits, and the fixed seed gives the same bytes in each run. The
  // shift leaves the top nine bits and the cast keeps the lower eight of them, avoiding the low
  // bits, which repeat quickly in such a generator.
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 23);
  Write("noise.bin", noise);
  Outcome o = Run("pack noise.bin noise.pk");
  ASSERT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("'noise.bin' does not compress; stored as it is"), std::string::npos) << o.output;
  EXPECT_EQ(Read("noise.pk"), noise);
  // The runtime must accept a file stored as it is just like a packed one.
  kavrel::base::DataFile f = kavrel::base::LoadDataFile(Path("noise.pk").c_str(), 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data.get()), f.length), noise);
  // Text still packs; standard input and output stand for files.
  Write("in.par", SampleText());
  ASSERT_EQ(Run("pack in.par file.pk").status, 0);
  ASSERT_EQ(Run("pack - - < in.par > piped.pk").status, 0);
  // Equal bytes also show that no message was mixed into standard output, where the packed data
  // goes.
  EXPECT_EQ(Read("piped.pk"), Read("file.pk"));
  // After "--" a lone "-" must still mean standard input and not a file of that name.
  ASSERT_EQ(Run("unpack --  - out.par < piped.pk").status, 0);
  EXPECT_EQ(Read("out.par"), SampleText());
}

TEST_F(KvpackTest, ScrambleRoundTripAndWhatTheRuntimeLoads) {
  std::string text = SampleText();
  Write("in.par", text);
  // The quotes keep the space inside the key: 6 + 1 + 3 = 10 bytes, the length info reports below.
  ASSERT_EQ(Run("scramble --key 'secret key' in.par in.sc").status, 0);
  Outcome o = Run("info in.sc");
  EXPECT_NE(o.output.find("scrambled, 10-byte key"), std::string::npos) << o.output;
  // No key is given here, so unscrambling has to manage with what the file itself holds.
  ASSERT_EQ(Run("unscramble in.sc back.par").status, 0);
  EXPECT_EQ(Read("back.par"), text);

  ASSERT_EQ(Run("pack --scramble in.par both.pk").status, 0);
  o = Run("info both.pk");
  // Without --key a 16-byte key is chosen, and scrambling is reported for the contents inside the
  // packed file.
  EXPECT_NE(o.output.find("contents scrambled, 16-byte key"), std::string::npos) << o.output;
  // One file is scrambled only and the other is packed as well; loading must undo both layers
  // without being told which are present.
  for (const char* name : {"in.sc", "both.pk"}) {
    kavrel::base::DataFile f = kavrel::base::LoadDataFile(Path(name).c_str(), 1);
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data.get()), f.length), text) << name;
  }
  // The default key depends only on the contents.
  ASSERT_EQ(Run("pack --scramble in.par again.pk").status, 0);
  EXPECT_EQ(Read("again.pk"), Read("both.pk"));
}

TEST_F(KvpackTest, RefusesBadInputWithAMessage) {
  Write("plain.txt", "just text, not packed");
  std::string packed;
  {
    Write("src.txt", SampleText());
    ASSERT_EQ(Run("pack src.txt good.pk").status, 0);
    packed = Read("good.pk");
    // The bytes before this one stay valid, so the file still counts as packed and the fault is
    // met in the data after the header.
    packed[kavrel::base::packed::kMinHeaderSize + 2] = '\xFF';  // code-length count 31
    Write("corrupt.pk", packed);
  }
  {
    ASSERT_EQ(Run("scramble plain.txt sc.bin").status, 0);
    std::string s = Read("sc.bin");
    // Byte 4 holds the key length XORed with the mask, so storing 0 ^ mask declares a key of
    // length 0, which is malformed.
    s[4] = static_cast<char>(0 ^ kavrel::base::scramble::kLengthMask);
    Write("badkey.bin", s);
  }
  // A folder can exist and still not be readable as a file, so it gets a message of its own.
  fs::create_directories(Path("folder"));
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"unpack plain.txt out", 1, "'plain.txt' is not a packed file"},
      {"unpack corrupt.pk out", 1, "'corrupt.pk': the packed data is corrupt"},
      {"unpack missing.pk out", 1, "cannot read 'missing.pk'"},
      {"pack folder out", 1, "cannot read 'folder': it is a directory"},
      {"unscramble plain.txt out", 1, "'plain.txt' is not a scrambled file"},
      {"unscramble good.pk out", 1, "'good.pk' is packed; unpack it first"},
      {"unscramble badkey.bin out", 1, "malformed scrambled block"},
      {"info plain.txt corrupt.pk", 1, "'corrupt.pk': the packed data is corrupt"},
      {"pack plain.txt missing-folder/out", 1, "cannot write 'missing-folder/out': No such file or directory"},
      {"scramble --key '' plain.txt out", 2, "the key must be 1 to 128 bytes long"},
      {"pack --key abc plain.txt out", 2, "--key goes with --scramble"},
      {"pack --method 7 plain.txt out", 2, "the method is one of x, 5 and 4"},
      {"pack plain.txt", 2, "expected IN and OUT"},
      {"frobnicate a b", 2, "unknown command 'frobnicate'"},
      {"pack --fast a b", 2, "unknown option '--fast'"},
      {"", 2, "no command"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.output;
    EXPECT_NE(o.output.find(c.message), std::string::npos) << c.args << "\n" << o.output;
    // The cases share the output name "out", so checking inside the loop tells which command left
    // a file behind.
    EXPECT_FALSE(fs::exists(Path("out"))) << c.args;
  }
  // One byte more than the longest key allowed, 128.
  Outcome o = Run("scramble --key " + std::string(129, 'k') + " plain.txt out");
  EXPECT_EQ(o.status, 2) << o.output;
  // info still describes the readable files it was given.
  o = Run("info plain.txt nothing.here");
  // One unreadable file makes the status 1 even though the other was described.
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.output.find("plain.txt: plain, 21 bytes"), std::string::npos) << o.output;
}

TEST_F(KvpackTest, NeverOverwritesItsInput) {
  std::string text = SampleText();
  Write("in.par", text);
  // The same file is named in three ways, so comparing the two arguments as text would not be
  // enough.
  for (const char* args : {"pack in.par in.par", "pack in.par ./in.par", "scramble in.par ../" }) {
    std::string a = args;
    // The folder name is known only at run time, so the third case is completed here to "../", the
    // folder and "in.par", which leads back to the input.
    if (a.back() == '/') a += dir_.filename().string() + "/in.par";
    Outcome o = Run(a);
    EXPECT_EQ(o.status, 2) << a << "\n" << o.output;
    EXPECT_NE(o.output.find("refusing to overwrite the input"), std::string::npos) << o.output;
    // The refusal has to come before the output is opened, since opening it for writing would
    // already have emptied the input.
    EXPECT_EQ(Read("in.par"), text) << a;
  }
}

}  // namespace
