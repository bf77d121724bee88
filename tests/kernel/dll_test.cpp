// DLL: a small library built with the tests, loaded by its Windows-style
// name from the application folder; calls of 0, 2 and 20 parameters, string
// arguments, the errors, a fault inside the call, and the built-in Windows
// functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kernel/dll.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "tests/kernel/app_folder.h"

namespace kavrel::testing {
namespace {

// Runs scripts that call native functions by library and function name, and checks the results
// they print and the error boxes they raise. SetUp puts the helper library into the temporary
// application folder. Run writes the start-up files, queues the Ignore answers, starts the task
// and runs the main file, then returns the captured debug output. BoxTexts afterwards gives the
// errors in the order shown, so it must be called after Run.
class Dll : public AppFolder {
 protected:
  void SetUp() override {
    // The base class goes first because it creates the folder and sets dir_, which the copy below
    // needs.
    AppFolder::SetUp();
    // The scripts reach this one file as KVHELP.DLL, kvhelp.dll and plain kvhelp, so the lookup
    // has to cope with letter case, the extension and the lib prefix.
    std::filesystem::copy_file(KAVREL_DLL_HELPER, dir_ + "/libkvhelp.so");
  }
  // Runs the lines as the main file; Ignore answers every error box.
  std::string Run(const std::string& lines, int ignores = 0) {
    Write("APP.INI", "[startup]\r\nvar.inf=(NONE)\r\n");
    Write("PAR/MAIN.PAR", lines);
    Write("PAR/GLOBAL.PAR", "return 0\r\n");
    // Each expected error box uses up one answer, so ignores must equal the number of failing
    // lines in the script.
    for (int i = 0; i < ignores; ++i) platform::QueueMessageBoxAnswer(platform::kIdIgnore);
    if (!Start()) {
      // ADD_FAILURE is used because the ASSERT macros need a function returning void. The early
      // return keeps RunMain from using a task that is null.
      ADD_FAILURE() << "the task did not start";
      return {};
    }
    RunMain();
    return debug_;
  }
  std::string BoxTexts() {
    std::string out;
    for (const auto& b : platform::MessageBoxesShown()) {
      // Cuts off the file and line. When " in file" does not occur, find gives npos and substr
      // keeps the whole text.
      std::string text = b.text.substr(0, b.text.find(" in file"));
      if (text.rfind("Error: ", 0) == 0) text = text.substr(7);
      out += text + "\n";
    }
    return out;
  }
};

// Twenty ones give 1 + 2 + ... + 20 = 210. With a 21st argument the rest of the line, including ->
// r, is not read, so r keeps the 7 set before it. The last call gives 20 * -1 = -20, which shows
// that the twentieth argument arrives in its place.
TEST_F(Dll, CallsWithNoneTwoAndTwentyArgumentsAndTheTwentyFirstIgnored) {
  std::string out = Run(
      "var r\r\nvar h\r\n"
      "dll \"KVHELP.DLL\", \"Answer\" -> r\r\ncprint \"%i\", r\r\n"
      "dll \"kvhelp.dll\", \"Subtract\", 50, 8 -> r\r\ncprint \"%i\", r\r\n"
      "dll \"KVHELP.DLL\" -> h\r\n"
      "dll h, \"Weighted\", 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1 -> r\r\ncprint \"%i\", r\r\n"
      "set r, 7\r\n"
      // A 21st argument is not read, nor the rest of the line.
      "dll h, \"Weighted\", 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1, 99 -> r\r\ncprint \"%i\", r\r\n"
      "dll h, \"Weighted\", 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-1 -> r\r\ncprint \"%i\", r\r\n"
      "return 0\r\n");
  EXPECT_EQ(out, "42\n42\n210\n7\n-20\n");
  EXPECT_EQ(BoxTexts(), "");
}

// Fill and Shout write through the pointer they get, so the script's variables change: 9 is the
// length of "filled in" and 5 that of "QUIET". Shout also writes into the text passed for the
// literal "loud" and returns 4.
TEST_F(Dll, AStringVariableIsFilledAndALiteralIsAPrivateCopy) {
  std::string out = Run(
      "var r\r\nvar s$, 20\r\nvar t$, 20, \"quiet\"\r\n"
      "dll \"kvhelp\", \"Fill\", s$ -> r\r\ncprint \"%i [%s]\", r, s$\r\n"
      "dll \"kvhelp\", \"Shout\", t$ -> r\r\ncprint \"%i [%s]\", r, t$\r\n"
      "dll \"kvhelp\", \"Shout\", \"loud\" -> r\r\ncprint \"%i\", r\r\n"
      "return 0\r\n");
  EXPECT_EQ(out, "9 [filled in]\n5 [QUIET]\n4\n");
}

// Asking only for the library's handle sets h from 5 to 0 without a box. The four calls that name
// a function each raise one, hence four Ignore answers.
TEST_F(Dll, MissingLibrariesAndFunctionsAreErrorsButTheFirstFormGivesZero) {
  std::string longName(10000, 'f');
  std::string out = Run("var h, 5\r\nvar r\r\n"
                        "dll \"NOWHERE.DLL\" -> h\r\ncprint \"%i\", h\r\n"
                        "dll \"NOWHERE.DLL\", \"Answer\" -> r\r\n"
                        "dll \"KVHELP.DLL\", \"Nothing\" -> r\r\n"
                        "dll \"KVHELP.DLL\", \"" + longName + "\" -> r\r\n"
                        "dll \"USER32.DLL\", \"NoSuchThing\"\r\n"
                        "cprint \"went on\"\r\nreturn 0\r\n",
                        4);
  EXPECT_EQ(out, "0\nwent on\n");
  // The long name shows both cuts: "Function '" takes 10 characters, which leaves room for 245 of
  // the 255 f's.
  EXPECT_EQ(BoxTexts(), std::string("NOWHERE.DLL: Unable to open DLL\n"
                                    "Function 'Nothing' not found in DLL 'KVHELP.DLL'\n") +
                        // The name is cut to a string argument's 255 characters,
                        // the message to an error's 255.
                        (std::string("Function '") + std::string(255, 'f') + "' not found").substr(0, 255) + "\n"
                        "Function 'NoSuchThing' not found in DLL 'USER32.DLL'\n");
}

// Crash reads from address 16. The fault must end as a script error, and after Ignore r still
// holds 3 because the call gave no result.
TEST_F(Dll, AFaultInsideTheCallIsAnErrorAndIgnoreGoesOn) {
  std::string out = Run("var r, 3\r\ndll \"KVHELP.DLL\", \"Crash\" -> r\r\ncprint \"after %i\", r\r\nreturn 0\r\n", 1);
  EXPECT_EQ(out, "after 3\n");
  EXPECT_EQ(BoxTexts(), "Access violation in function 'Crash' of DLL 'KVHELP.DLL'\n");
}

TEST_F(Dll, LoadedLibrariesStayInTheTasksListUntilShutdown) {
  Run("var h\r\nvar g\r\ndll \"KVHELP.DLL\" -> h\r\ndll \"kvhelp.dll\" -> g\r\ndll \"USER32\" -> g\r\n"
      "cprint \"%i\", h <> 0\r\nreturn 0\r\n");
  int count = 0;
  for (kernel::LoadedLibrary* l = task()->libraries; l; l = l->next) ++count;
  // The same name (letter case aside) is the same entry; USER32 is another.
  EXPECT_EQ(count, 2);
  // Deletes the task while the libraries are still listed; task_ is then cleared so that TearDown
  // does not delete it a second time.
  KavrelDeleteTaskEx(task_, 0);
  task_ = nullptr;
}

TEST_F(Dll, TheBuiltInWindowsFunctionsAnswer) {
  Write("SCORES.INI", "[best]\r\nname=Ada\r\nscore=77\r\n");
  // Must be queued before Run, since the script's MessageBoxA takes this answer and returns it as
  // 7.
  platform::QueueMessageBoxAnswer(platform::kIdNo);
  std::string out = Run(
      "var r\r\nvar s$, 40\r\n"
      "dll \"USER32.DLL\", \"MessageBoxA\", 0, \"Quit?\", \"Game\", MB_YESNO -> r\r\ncprint \"box %i\", r\r\n"
      "dll \"user32\", \"GetSystemMetrics\", 0 -> r\r\ncprint \"width %i\", r\r\n"
      "dll \"KERNEL32.DLL\", \"GetPrivateProfileStringA\", \"best\", \"name\", \"none\", s$, 40, \"SCORES.INI\" -> r\r\n"
      "cprint \"%i [%s]\", r, s$\r\n"
      "dll \"KERNEL32.DLL\", \"GetPrivateProfileStringA\", \"best\", \"nobody\", \"none\", s$, 3, \"SCORES.INI\" -> r\r\n"
      "cprint \"%i [%s]\", r, s$\r\n"
      "dll \"KERNEL32.DLL\", \"GetPrivateProfileIntA\", \"best\", \"score\", 0, \"SCORES.INI\" -> r\r\ncprint \"%i\", r\r\n"
      "dll \"KERNEL32.DLL\", \"WritePrivateProfileStringA\", \"best\", \"score\", \"90\", \"SCORES.INI\" -> r\r\n"
      "dll \"KERNEL32.DLL\", \"GetPrivateProfileIntA\", \"best\", \"score\", 0, \"SCORES.INI\" -> r\r\ncprint \"%i\", r\r\n"
      "dll \"WINMM.DLL\", \"mciSendStringA\", \"play x\", s$, 40, 0 -> r\r\ncprint \"mci %i [%s]\", r, s$\r\n"
      "return 0\r\n");
  // The profile calls return the characters copied without the terminator: 3 for "Ada", and 2 for
  // "none" cut to fit a buffer of 3. The 90 after 77 shows that the written score is read back,
  // and the empty brackets that the mci call cleared the "no" left in s$.
  EXPECT_EQ(out, "box 7\nwidth " + std::to_string(platform::Screen().width) + "\n3 [Ada]\n2 [no]\n77\n90\nmci 261 []\n");
  auto boxes = platform::MessageBoxesShown();
  // A single box also proves that none of the calls raised an error box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Quit?");
  EXPECT_EQ(boxes[0].caption, "Game");
}

}  // namespace
}  // namespace kavrel::testing
