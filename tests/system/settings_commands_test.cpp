// The settings commands as scripts: the registry store and its type rules,
// profile files named with and without a folder, the system profile, damaged
// stores and writes that fail half-way.
#include <gtest/gtest.h>

#include <string>

#include "kavrel.h"
#include "platform/file_replacement.h"
#include "platform/platform.h"
#include "system_folder.h"

namespace kavrel::testing {
namespace {

// Runs INI and WIN scripts and compares both their output and the bytes of the files they leave. A
// name without a folder goes to a registry store, one .reg file per application, and reads fall
// back to a profile file when the store has no such key; a name with a folder goes straight to
// that profile. The host module set in SetUp decides where APP.INI is found, and its registry
// entry can turn the store off. Host module and write limit are kept outside the fixture, so
// TearDown restores them.
class SettingsCommands : public SystemFolder {
 protected:
  void SetUp() override {
    SystemFolder::SetUp();
    KavrelSetHostModule(Path("APP.EXE").c_str());
  }
  void TearDown() override {
    platform::LimitReplacementBytes(-1);
    KavrelSetHostModule(nullptr);
    SystemFolder::TearDown();
  }
  // Has to come before the script that should work with profiles alone.
  void RegistryOff() { Write("APP.INI", "[startup]\r\nregistry=0\r\n"); }
};

// Types are not converted: reading a string as a number gives -1 and a number as a string gives
// nothing. The first string passes through the format, so P%d becomes P1, and c$ holds just 10 of
// the 20 letters.
TEST_F(SettingsCommands, RegistryHoldsTypedValuesPerApplication) {
  EXPECT_EQ(Run(R"(VAR n
VAR s$, 40
VAR c$, 10
INI ISET "GAME.INI", "Options", "Level", 3
INI IGET "game.ini", "OPTIONS", "level" -> n
CPRINT "%d ", n
INI SSET "GAME.INI", "Options", "Name", "P%d=x;[y] \"q\"\\ ", 1
INI SGET "GAME.INI", "Options", "Name" -> s$
CPRINT "<%s> ", s$
INI IGET "GAME.INI", "Options", "Name" -> n
CPRINT "%d ", n
INI SGET "GAME.INI", "Options", "Level" -> s$
CPRINT "<%s> ", s$
INI SSET "GAME.INI", "Options", "Long", "abcdefghijklmnopqrst"
INI SGET "GAME.INI", "Options", "Long" -> c$
CPRINT "<%s> ", c$
INI IGET "GAME.INI", "Options", "Missing" -> n
CPRINT "%d ", n
INI SSET "GAME.INI", "a=b", "k;1", "odd names"
INI SGET "GAME.INI", "A=B", "K;1" -> s$
CPRINT "<%s>\n", s$
)"),
            "3 <P1=x;[y] \"q\"\\ > -1 <> <abcdefghij> -1 <odd names>\n");
  std::string store = Read("config/kavrel/registry/GAME.INI.reg");
  // Numbers are stored as eight hexadecimal digits.
  EXPECT_NE(store.find("[Options]\r\nLevel=dword:00000003\r\n"), std::string::npos) << store;
  EXPECT_FALSE(Exists("config/kavrel/GAME.INI"));
}

TEST_F(SettingsCommands, FilesWithAFolderAndMissingKeysUseTheProfile) {
  Write("config/kavrel/OLD.INI", "[s]\r\nk=5\r\nt=text\r\n");
  std::filesystem::create_directories(Path("Game"));
  EXPECT_EQ(Run(R"(VAR n
VAR s$, 20
INI ISET "T:\\GAME\\GAME.INI", "Options", "Level", 4
INI IGET "T:\\game\\game.ini", "options", "LEVEL" -> n
CPRINT "%d ", n
INI IGET "OLD.INI", "s", "k" -> n
CPRINT "%d ", n
INI SGET "old.ini", "S", "T" -> s$
CPRINT "%s ", s$
INI ISET "OLD.INI", "s", "k", 6
INI IGET "OLD.INI", "s", "k" -> n
CPRINT "%d ", n
INI SGET "OLD.INI", "s", "t" -> s$
CPRINT "<%s>\n", s$
)"),
            "4 5 text 6 <>\n");  // once the key exists in the registry, it answers alone
  EXPECT_EQ(Read("Game/GAME.INI"), "[Options]\r\nLevel=4\r\n");
  // The write of 6 went to the registry, so the old profile keeps its 5.
  EXPECT_EQ(Read("config/kavrel/OLD.INI"), "[s]\r\nk=5\r\nt=text\r\n");
}

TEST_F(SettingsCommands, ProfileModeKeepsWhatItDoesNotOwn) {
  RegistryOff();
  // Two sections share a name apart from case, and the last line has no line end. Reads and writes
  // use the first section, and the line end is added before y is appended.
  Write("config/kavrel/Game.ini", "; scores\r\n[Top]\r\nfirst = 'Ann'\r\n[top]\r\nfirst=Bob\r\nodd line\r\n[Other]\r\nx=1");
  EXPECT_EQ(Run(R"(VAR n
VAR s$, 20
INI SGET "GAME.INI", "TOP", "First" -> s$
CPRINT "%s ", s$
INI SSET "game.ini", "top", "second", "Cy"
INI ISET "GAME.INI", "other", "y", -2
INI IGET "GAME.INI", "Other", "Y" -> n
CPRINT "%d\n", n
)"),
            "Ann -2\n");
  EXPECT_EQ(Read("config/kavrel/Game.ini"),
            "; scores\r\n[Top]\r\nfirst = 'Ann'\r\nsecond=Cy\r\n[top]\r\nfirst=Bob\r\nodd line\r\n[Other]\r\nx=1\r\ny=-2\r\n");
  EXPECT_FALSE(Exists("config/kavrel/registry"));
}

// A dword needs its eight digits, so Level with two reads as -1, while 0000000A reads as 10.
TEST_F(SettingsCommands, DamagedStoresReadAsMissingAndKeepTheirLines) {
  const std::string damaged = std::string("[Options]\r\nLevel=dword:12\r\nName=sz:\"cut\r\n\0junk\x01=\r\n", 38) +
                              "Hex=dword:0000000g\r\nOk=dword:0000000A\r\n";
  Write("config/kavrel/registry/Game.ini.reg", damaged);
  EXPECT_EQ(Run(R"(VAR n
VAR s$, 20
INI IGET "GAME.INI", "Options", "Level" -> n
CPRINT "%d ", n
INI SGET "GAME.INI", "Options", "Name" -> s$
CPRINT "<%s> ", s$
INI IGET "GAME.INI", "Options", "Hex" -> n
CPRINT "%d ", n
INI IGET "GAME.INI", "Options", "Ok" -> n
CPRINT "%d\n", n
INI ISET "GAME.INI", "Options", "New", 1
)"),
            "-1 <> -1 10\n");
  std::string after = Read("config/kavrel/registry/Game.ini.reg");
  // The old bytes must be an untouched prefix, with the new key added behind them.
  EXPECT_EQ(after.substr(0, damaged.size()), damaged);
  EXPECT_EQ(after.substr(damaged.size()), "New=dword:00000001\r\n");
}

TEST_F(SettingsCommands, ProfilesWithNulBytesAndHugeLinesReadAndWrite) {
  RegistryOff();
  // The literal contains a NUL, so its length comes from sizeof less the closing one; a plain C
  // string would end at the n.
  const std::string text = "[s]\r\nbig=" + std::string(1 << 20, 'x') + "\r\n" + std::string("n\0ul=3\r\nk=7", sizeof "n\0ul=3\r\nk=7" - 1);
  Write("config/kavrel/BAD.INI", text);
  EXPECT_EQ(Run(R"(VAR n
VAR s$, 8
INI IGET "BAD.INI", "S", "K" -> n
CPRINT "%d ", n
INI SGET "BAD.INI", "s", "big" -> s$
CPRINT "%s ", s$
INI ISET "BAD.INI", "s", "new", 1
INI IGET "BAD.INI", "s", "new" -> n
CPRINT "%d\n", n
)"),
            "7 xxxxxxxx 1\n");
  // The text had no final line end, so one is written before the new key.
  EXPECT_EQ(Read("config/kavrel/BAD.INI"), text + "\r\nnew=1\r\n");
}

TEST_F(SettingsCommands, AFullDiskLeavesTheOldFiles) {
  Write("GAME/SCORES.INI", "[Top]\r\nfirst=Ann\r\n");
  // Creates the store while writing still works, to have something that must survive.
  EXPECT_EQ(Run("INI ISET \"GAME.INI\", \"Options\", \"Level\", 1\n"), "");
  const std::string store = Read("config/kavrel/registry/GAME.INI.reg");
  // Replacement files may now take 8 bytes, too few for either write below. Both fail without any
  // output from the script.
  platform::LimitReplacementBytes(8);
  EXPECT_EQ(Run(R"(INI SSET "T:\\GAME\\SCORES.INI", "Top", "first", "a much longer name than before"
INI ISET "GAME.INI", "Options", "Level", 123456
)"),
            "");
  // Lifted again before the checks, which compare the files with their state before the limit.
  platform::LimitReplacementBytes(-1);
  EXPECT_EQ(Read("GAME/SCORES.INI"), "[Top]\r\nfirst=Ann\r\n");
  EXPECT_EQ(Read("config/kavrel/registry/GAME.INI.reg"), store);
  for (const auto& e : std::filesystem::directory_iterator(Path("GAME")))
    EXPECT_EQ(e.path().filename(), "SCORES.INI");  // no half-written file left beside
}

// With no win.ini the built-in values answer, and an unknown key gives -1 or an empty string.
TEST_F(SettingsCommands, SystemProfileHasTheRuntimesDefaults) {
  EXPECT_EQ(Run(R"(VAR n
VAR s$, 30
WIN IGET "windows", "DoubleClickSpeed" -> n
CPRINT "%d ", n
WIN SGET "INTL", "sCountry" -> s$
CPRINT "%s ", s$
WIN SGET "intl", "sShortDate" -> s$
CPRINT "%s ", s$
WIN IGET "intl", "nothing" -> n
CPRINT "%d ", n
WIN SGET "nowhere", "x" -> s$
CPRINT "<%s>\n", s$
)"),
            "500 United States M/d/yyyy -1 <>\n");
  // Once the file exists its value of 300 replaces the default 500, even with bare line feeds and
  // other letter case.
  Write("config/kavrel/win.ini", "[windows]\nDoubleClickSpeed=300\n");
  EXPECT_EQ(Run("VAR n\nWIN IGET \"Windows\", \"doubleclickspeed\" -> n\nCPRINT \"%d\\n\", n\n"), "300\n");
}

}  // namespace
}  // namespace kavrel::testing
