// Programs and groups: EXEC of programs through the program map and as
// files of their own, its error, the program-manager command strings and
// the desktop entries they leave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kavrel.h"
#include "platform/platform.h"
#include "system_folder.h"

namespace kavrel::testing {
namespace {

// Runs EXEC and GROUP scripts and the matching exports against a temporary folder, then checks
// what the started programs received and what was left on disk. WriteRecorder makes a shell script
// that saves its arguments, a test starts it through EXEC, and WaitFor polls for the saved file
// because EXEC does not wait. Program-manager commands are kept as a list in the platform, which
// outlives a test, so it is reset before and after each one.
class Programs : public SystemFolder {
 protected:
  void SetUp() override {
    SystemFolder::SetUp();
    platform::ResetProgramManager();
  }
  void TearDown() override {
    platform::ResetProgramManager();
    SystemFolder::TearDown();
  }
  // A program that writes its arguments, one a line, to the file out.
  void WriteRecorder(const std::string& relative, const std::string& out) {
    // The arguments go to a .part file that is renamed when complete, so WaitFor never finds the
    // final name with half its contents.
    Write(relative, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + Path(out) + ".part && mv " + Path(out) + ".part " +
                        Path(out) + "\n");
    // Without the execute bit the script could not be started as a program.
    chmod(Path(relative).c_str(), 0755);
  }
  // The file a started program writes, waited for (programs run on their own).
  std::string WaitFor(const std::string& relative) {
    // Waits at most 500 * 10 ms, about five seconds, and then reads whatever is there.
    for (int i = 0; i < 500 && !Exists(relative); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Read(relative);
  }
};

TEST_F(Programs, ExecStartsMappedProgramsWithTheirParameters) {
  WriteRecorder("bin/recorder", "mapped.out");
  // The mapped command puts the parameters where %* stands, between its own two options.
  Write("config/kavrel/programs.ini", "[programs]\nnotepad.exe=" + Path("bin/recorder") + " --open %* --end\n");
  // The file's real spelling is what the program must receive: readme.txt arrives as ReadMe.TXT,
  // while missing.txt, which has no file, arrives unchanged.
  Write("ReadMe.TXT", "r");
  EXPECT_EQ(Run("EXEC \"notepad.exe\", \"readme.txt %s\", \"missing.txt\"\nCPRINT \"on\\n\"\n"), "on\n");
  EXPECT_EQ(WaitFor("mapped.out"), "--open\nReadMe.TXT\nmissing.txt\n--end\n");
}

TEST_F(Programs, ExecStartsAProgramFileOfItsOwn) {
  WriteRecorder("Tools/Helper.exe", "own.out");
  // The path matches without regard to case, and the quoted part stays one argument with its
  // blank.
  EXPECT_EQ(Run("EXEC \"t:\\\\tools\\\\HELPER.EXE\", \"a \\\"b c\\\"\"\n"), "");
  EXPECT_EQ(WaitFor("own.out"), "a\nb c\n");
}

TEST_F(Programs, ExecOfAProgramThatCannotStartIsAnError) {
  // The message shows the formatted parameters, Some 7, and the script ends before its second
  // line.
  ScriptResult r = RunScript("EXEC \"nosuch.exe\", \"Some %d\", 7\nCPRINT \"not reached\"\n", "exec_error.par");
  EXPECT_EQ(r.output,
            "Error: 'The system cannot find the file specified.' executing NOSUCH.EXE Some 7 in file exec_error.par,"
            "line 1\n");
  EXPECT_EQ(r.completed, 0);
}

TEST_F(Programs, GroupCommandsSendExactStringsAndMakeDesktopEntries) {
  EXPECT_EQ(Run(R"(GROUP CREATE "Kavrel Games"
GROUP CREATE "Kavrel Games", "kv.grp"
GROUP ADD "T:\\GAME\\PLAY.EXE /fast 100%", "Play It"
GROUP ADD "notepad.exe readme.txt", "Read me", "icon.ico", 65537
GROUP SHOW "Kavrel Games"
GROUP RELOAD "Kavrel Games"
)"),
            "");
  // SHOW sends two commands, 2 and then 1. The icon number 65537 is 0x10001, of which the low 16
  // bits, 1, are sent.
  const std::vector<std::string> expected = {
      "[CreateGroup(Kavrel Games)]",
      "[CreateGroup(Kavrel Games,kv.grp)]",
      "[AddItem(T:\\GAME\\PLAY.EXE /fast 100%,Play It)]",
      "[AddItem(notepad.exe readme.txt,Read me,icon.ico,1)]",
      "[ShowGroup(Kavrel Games,2)]",
      "[ShowGroup(Kavrel Games,1)]",
      "[ReloadGroup(Kavrel Games)]",
  };
  EXPECT_EQ(platform::ProgramManagerCommands(), expected);
  const std::string folder = "data/applications/kavrel-Kavrel_Games/";
  std::string play = Read(folder + "Play_It.desktop");
  EXPECT_NE(play.find("Name=Play It\n"), std::string::npos) << play;
  // A percent sign starts a field code in a desktop entry's Exec line, so a literal one is
  // doubled.
  EXPECT_NE(play.find("Exec=" + Path("GAME/PLAY.EXE") + " /fast 100%%\n"), std::string::npos) << play;
  EXPECT_NE(Read(folder + "Read_me.desktop").find("Exec=xdg-open readme.txt\n"), std::string::npos);
  // The validator is used where it is installed; elsewhere the test passes without it.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    for (const char* item : {"Play_It", "Read_me"}) {
      std::string command = "desktop-file-validate '" + Path(folder + item + ".desktop") + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << item;
    }
  }
  // The item is named without its group, and its neighbour must survive.
  EXPECT_EQ(Run("GROUP DELETE \"Play It\"\n"), "");
  EXPECT_FALSE(Exists(folder + "Play_It.desktop"));
  EXPECT_TRUE(Exists(folder + "Read_me.desktop"));
  EXPECT_EQ(Run("GROUP KILL \"Kavrel Games\"\n"), "");
  EXPECT_FALSE(Exists(folder));
}

TEST_F(Programs, PmExportsRefuseEmptyNamesAndLongCommands) {
  EXPECT_EQ(pmCreateGroup("G", ""), 1);
  EXPECT_EQ(pmCreateGroup("G", nullptr), 1);
  EXPECT_EQ(pmCreateGroup("G", "g.grp"), 1);
  EXPECT_EQ(pmShowGroup("G", 0x10002), 1);
  EXPECT_EQ(pmAddItem("prog.exe", "Item", nullptr, 5), 1);
  EXPECT_EQ(pmReplaceItem("Item"), 1);
  EXPECT_EQ(pmDeleteGroup("G"), 1);
  // Refused calls answer 0 and add nothing to the command list compared at the end.
  for (int32_t r : {pmCreateGroup(nullptr, "x"), pmCreateGroup("", "x"), pmDeleteGroup(""), pmShowGroup(nullptr, 1),
                    pmDeleteItem(""), pmReplaceItem(nullptr), pmReload(""), pmAddItem("", "x", nullptr, 0)})
    EXPECT_EQ(r, 0);
  std::string longName(241, 'n');  // "[DeleteGroup(" + 241 + ")]" is 256 characters
  EXPECT_EQ(pmDeleteGroup(longName.c_str()), 0);
  // One character fewer makes 255, the longest command accepted.
  EXPECT_EQ(pmDeleteGroup(longName.substr(1).c_str()), 1);
  const std::vector<std::string> expected = {
      "[CreateGroup(G)]", "[CreateGroup(G)]",    "[CreateGroup(G,g.grp)]", "[ShowGroup(G,2)]",
      "[AddItem(prog.exe,Item)]", "[ReplaceItem(Item)]", "[DeleteGroup(G)]", "[DeleteGroup(" + longName.substr(1) + ")]",
  };
  EXPECT_EQ(platform::ProgramManagerCommands(), expected);
}

TEST_F(Programs, FileExportsReturnWhatTheyDid) {
  // The name is rewritten in place, so it has to be an array and not a literal. Accents go, the
  // blank becomes an underscore and the result is cut to eight characters.
  char name[] = "r\xE9sum\xE9 long";
  EXPECT_EQ(MakeCDFileName(name), 'L');
  EXPECT_STREQ(name, "RESUME_L");
  char empty[] = "";
  EXPECT_EQ(MakeCDFileName(empty), 0);
  Write("attr/a.txt", "a");
  EXPECT_EQ(SetFileAttr("T:\\ATTR\\*.TXT", ~0u, 1, 0), 1);
  EXPECT_TRUE(ReadOnly("attr/a.txt"));
  // A pattern that matches no file gives 0.
  EXPECT_EQ(SetFileAttr("T:\\ATTR\\*.DAT", ~0u, 1, 0), 0);
}

}  // namespace
}  // namespace kavrel::testing
