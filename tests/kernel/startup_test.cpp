// Start-up scenarios: an application folder with its profile, declarations,
// library, global, main and init files; the order they are built in, the
// profile keys, "/STRICT", and how script errors in the started application
// are shown (location details, Retry, Ignore, Abort, print-errors mode).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "tests/kernel/app_folder.h"
#include "tests/kernel/script_support.h"
#include "vars/var_table.h"

namespace kavrel::testing {
namespace {

using platform::MessageBoxesShown;

// Builds an application folder on disk, starts it and compares the task's fields, the debug output
// and the recorded message boxes with what the files ask for. Tests overwrite single files of the
// common application before Start, as start-up reads them, and then run the main file with
// RunMain. Answers to boxes are queued ahead of the call that will show them. Tests that start
// several applications in a loop delete each task and clear the pointer before the next round.
constexpr unsigned kErrorBox = platform::kMbAbortRetryIgnore | platform::kMbIconWarning | platform::kMbTaskModal;

class Startup : public AppFolder {
 protected:
  // The complete application: every start-up file prints its name when it
  // runs; subroutines in the global and library parts are reached from the
  // main file and from a file it CALLs.
  void WriteApplication() {
    // The strict key counts only while diagnostics are on, so tests that leave them off run
    // without strict checking despite it.
    Write("APP.INI",
          "[startup]\r\nappname=Scenario\r\n[warnings]\r\nstrict=1\r\n");
    Write("DATA/VAR.INF", "COUNT\r\nNAME$, 20\r\n");
    Write("lib/library.par",
          "RETURN 0\r\n"   // 1
          ":LIBSUB\r\n"    // 2
          "BOGUS\r\n"      // 3
          "RETURN 0\r\n");  // 4
    // The script sees a doubled backslash inside its string, which stands for one, so messages
    // name the file PAR\SUB.PAR.
    Write("PAR/GLOBAL.PAR",
          "RETURN 0\r\n"                    // 1
          ":GSUB\r\n"                       // 2
          "CALL \"PAR\\\\SUB.PAR:START\"\r\n"  // 3
          "RETURN 0\r\n");                   // 4
    Write("PAR/MAIN.PAR",
          "CPRINT \"main\"\r\n"  // 1
          "# GSUB\r\n"           // 2
          "RETURN 0\r\n");        // 3
    Write("PAR/SUB.PAR",
          "RETURN 0\r\n"  // 1
          ":START\r\n"    // 2
          "# LIBSUB\r\n"  // 3
          "EXIT\r\n");     // 4
    Write("PAR/INIT.PAR",
          "CPRINT \"init %d %d [%s]\", ARGC, FILTER, MYPATH$\r\n"
          "SET COUNT, 5\r\nSSET NAME$, \"from init\"\r\n");
  }
};

TEST_F(Startup, FilesAreBuiltInOrderAndInitRunsLast) {
  WriteApplication();
  ASSERT_TRUE(Start());
  kernel::Task* t = task();
  EXPECT_STREQ(t->appName, "Scenario");
  EXPECT_EQ(std::string(t->profilePath), dir_ + "/APP.ini");  // found as APP.INI

  // The load hook saw the files newest first: init after main, global and
  // the library.
  std::vector<std::string> loaded;
  // The list is linked newest first, so the order of loading is read from the end: library,
  // global, main, init.
  for (kernel::LoadedParName* n = t->loadedParNames; n; n = n->next) loaded.push_back(n->name);
  EXPECT_EQ(loaded, (std::vector<std::string>{"PAR\\INIT.PAR", "PAR\\MAIN.PAR", "PAR\\GLOBAL.PAR", LibraryParPath()}));

  // Appending: main = 3 own lines + return + global (4 + return + library 4).
  EXPECT_EQ(t->libraryPar->lineCount(), 4);
  EXPECT_EQ(t->globalPar->lineCount(), 9);
  EXPECT_EQ(t->currentPar->lineCount(), 13);
  EXPECT_EQ(t->currentPar->globalStart(), 4);
  // Main's 3 own lines put the first inserted return at 4. The global file's own lines are 5 to 8,
  // which puts the second return at 9 and the library at 10 to 13.
  EXPECT_EQ(t->currentPar->libraryStart(), 9);

  // The init file ran after the system variables and the declarations were
  // in place; MYNAME$ names the library module.
  std::string cwd = dir_ + "\\";
  // 92 is the code of the backslash, the default filter character. The main file has not run yet,
  // so its "main" is absent.
  EXPECT_EQ(debug_, "init 1 92 [" + cwd + "]\n");
  EXPECT_EQ(KavrelGetVal(task_, "COUNT"), 5);
  char name[64];
  EXPECT_STREQ(KavrelGetString(task_, "NAME$", name), "from init");
  EXPECT_EQ(std::string(t->modulePath), dir_ + "/lib/libkvrlkern.so");
  const char* myName = static_cast<const char*>(KavrelFindVarNoErr(task_, "MYNAME$"));
  ASSERT_NE(myName, nullptr);
  // The module path may be longer than the variable can hold, so only as much as its capacity is
  // compared.
  EXPECT_EQ(std::string(myName), std::string(t->modulePath).substr(0, vars::StringCapacity(myName)));
  EXPECT_EQ(KavrelGetVal(task_, "VFW"), 1);
  EXPECT_TRUE(MessageBoxesShown().empty());
}

TEST_F(Startup, ErrorTextsMapAppendedLinesAndNameTheCallers) {
  WriteApplication();
  Diagnostics(true);
  ASSERT_TRUE(Start());
  platform::QueueMessageBoxAnswer(platform::kIdIgnore);
  EXPECT_EQ(RunMain(), 0);
  auto boxes = MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Interpreter: Unknown command 'BOGUS' in file " + LibraryParPath() +
                ",line 3\nMain PAR file: PAR\\SUB.PAR\nCurrent line=BOGUS\n"
                "\ncalled from PAR\\MAIN.PAR, line 7(PAR\\GLOBAL.PAR, line 3)");
  EXPECT_EQ(boxes[0].caption, "Scenario");
  EXPECT_EQ(boxes[0].style, kErrorBox);
  // After Ignore the subroutine returned, EXIT went back to the main file.
  EXPECT_EQ(debug_.substr(debug_.find('\n') + 1), "main\n");
  // Showing a script error leaves this at -1; the strict-mode test below checks that an error not
  // shown leaves it alone.
  EXPECT_EQ(task()->loadedParBytes, -1);
  EXPECT_EQ(task()->eventLock, 0);
}

TEST_F(Startup, WithoutDiagnosticsOnlyTheFirstLineIsShown) {
  WriteApplication();
  ASSERT_TRUE(Start());
  platform::QueueMessageBoxAnswer(platform::kIdIgnore);
  RunMain();
  auto boxes = MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 1u);
  // The unknown command is reported although diagnostics are off, but the main file, the current
  // line and the callers are left out.
  EXPECT_EQ(boxes[0].text, "Interpreter: Unknown command 'BOGUS' in file " + LibraryParPath() + ",line 3");
}

// The init file sets COUNT to 5 and ADD makes it 6. The SET line fails three times because NOPE
// does not exist, and stores nothing. Had Retry gone back further than the failing line, ADD would
// have run again and the output would be higher than 6.
TEST_F(Startup, RetryRunsTheLineAgainAndIgnoreGoesOn) {
  WriteApplication();
  Write("PAR/MAIN.PAR", "ADD COUNT, 1\r\nSET COUNT, COUNT * 10 + NOPE\r\nCPRINT \"after %d\", COUNT\r\n");
  ASSERT_TRUE(Start());
  debug_.clear();
  for (int answer : {platform::kIdRetry, platform::kIdRetry, platform::kIdIgnore})
    platform::QueueMessageBoxAnswer(answer);
  RunMain();
  auto boxes = MessageBoxesShown();
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& b : boxes) EXPECT_EQ(b.text, boxes[0].text);
  EXPECT_NE(boxes[0].text.find("in file PAR\\MAIN.PAR,line 2"), std::string::npos) << boxes[0].text;
  // The line before ran once; the failing line three times without effect.
  EXPECT_EQ(debug_, "after 6\n");
}

TEST_F(Startup, AbortEndsTheTask) {
  WriteApplication();
  Write("PAR/MAIN.PAR", "BOGUS\r\nCPRINT \"not reached\"\r\n");
  ASSERT_TRUE(Start());
  debug_.clear();
  // With Abort the next line does not run, the event lock is released and the task counts as ended
  // with code 3.
  platform::QueueMessageBoxAnswer(platform::kIdAbort);
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(debug_, "");
  EXPECT_EQ(task()->eventLock, 0);
  int32_t code = -1;
  EXPECT_EQ(KavrelTaskEnded(reinterpret_cast<KavrelTask*>(task()), &code), 1);
  EXPECT_EQ(code, 3);
}

// With no global file the library takes its place, and the library's own role goes to the empty
// NULLPAR. Main can still reach LIBSUB because the file in the global role is the one appended to
// it.
TEST_F(Startup, GlobalNoneLeavesTheLibraryInTheGlobalRole) {
  WriteApplication();
  Write("APP.INI", "[startup]\r\nglobal.par=(none)\r\n");
  Write("PAR/MAIN.PAR", "# LIBSUB\r\nRETURN 0\r\n");
  Write("lib/library.par", "CPRINT \"library first\"\r\nRETURN 0\r\n:LIBSUB\r\nCPRINT \"libsub\"\r\nRETURN 0\r\n");
  ASSERT_TRUE(Start());
  kernel::Task* t = task();
  EXPECT_STREQ(t->globalPar->name(), LibraryParPath().c_str());
  EXPECT_STREQ(t->libraryPar->name(), "NULLPAR");
  debug_.clear();
  RunMain();
  EXPECT_EQ(debug_, "libsub\n");
  debug_.clear();
  KavrelInterpreter(reinterpret_cast<KavrelParFile*>(t->globalPar), 1);
  EXPECT_EQ(debug_, "library first\n");
}

// "(NONE)" is accepted in any of the spellings used here. The files switched off need not exist,
// and NULLPAR still has one line, so running it ends normally.
TEST_F(Startup, MainNoneAndNoLibraryGiveEmptyFiles) {
  Write("APP.INI", "[startup]\r\nmain.par=(NONE)\r\nglobal.par=(NONE)\r\ninit.par=(NONE)\r\nvar.inf=(None)\r\n");
  ASSERT_TRUE(Start());
  EXPECT_STREQ(task()->currentPar->name(), "NULLPAR");
  EXPECT_EQ(task()->currentPar->lineCount(), 1);
  EXPECT_STREQ(task()->globalPar->name(), "NULLPAR");
  EXPECT_EQ(RunMain(), 0);
}

TEST_F(Startup, WithoutAProfileTheDefaultsApply) {
  Write("PAR/GLOBAL.PAR", "RETURN 0\r\n");
  Write("PAR/MAIN.PAR", "RETURN 0\r\n");
  // The declarations file may be empty but must exist. No init file is written here, and start-up
  // succeeds without one.
  Write("DATA/VAR.INF", "");
  ASSERT_TRUE(Start());
  kernel::Task* t = task();
  EXPECT_STREQ(t->appName, "Kavrel-Application");
  EXPECT_EQ(t->fullscreen, 0);
  EXPECT_EQ(t->staticColors, 0);
  EXPECT_EQ(t->strict, 0);  // diagnostics off
  EXPECT_EQ(t->useRegistry, 1);
  EXPECT_EQ(t->filterChar, '\\');
  EXPECT_EQ(t->exitLogo, -1);
  EXPECT_STREQ(t->currentPar->name(), "PAR\\MAIN.PAR");
  EXPECT_STREQ(base::ErrorAppName(), "Kavrel-Application");
}

TEST_F(Startup, ProfileKeysAndTheirEffects) {
  // A value of 2 gives static colours without full screen and 3 the reverse. The other non-zero
  // values tried, 1 and -4, give both, and an empty value counts as 0.
  struct Case {
    const char* startup;
    int fullscreen, staticColors;
  } cases[] = {
      {"fullscreen=0", 0, 0}, {"fullscreen=2", 0, 1}, {"fullscreen=3", 1, 0},
      {"fullscreen=1", 1, 1}, {"fullscreen=-4", 1, 1}, {"fullscreen=", 0, 0},
  };
  Write("PAR/GLOBAL.PAR", "RETURN 0\r\n");
  Write("PAR/MAIN.PAR", "RETURN 0\r\n");
  Write("DATA/VAR.INF", "");
  Diagnostics(true);
  for (const Case& c : cases) {
    // The section names are in a different case than in the other tests and must still be found.
    // Of filter_char only the first character counts, and the 150 characters of appname are cut to
    // 99.
    Write("APP.INI", std::string("[STARTUP]\r\n") + c.startup +
                         "\r\nfilter_char=#x\r\nregistry=0\r\nscaling=2 1 3 1\r\n"
                         "appname=" + std::string(150, 'a') + "\r\n[Warnings]\r\nstrict=0\r\ntrace=2\r\nwarn_sound=7\r\n");
    ASSERT_TRUE(Start()) << c.startup;
    kernel::Task* t = task();
    EXPECT_EQ(t->fullscreen, c.fullscreen) << c.startup;
    EXPECT_EQ(t->staticColors, c.staticColors) << c.startup;
    EXPECT_EQ(t->filterChar, '#');
    EXPECT_EQ(KavrelGetVal(task_, "FILTER"), '#');
    EXPECT_EQ(t->useRegistry, 0);
    EXPECT_EQ(t->strict, 0);
    EXPECT_EQ(t->traceLevel, 2);
    EXPECT_EQ(t->warnSound, 7);
    // The profile has no key for this one, so 1 is its default.
    EXPECT_EQ(t->warnPalette, 1);
    EXPECT_EQ(std::strlen(t->appName), 99u);
    EXPECT_EQ(t->scaling[0], 2);
    EXPECT_EQ(t->scaling[2], 3);
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
  }
}

// With diagnostics off the profile's diagnostic switches are cleared; the
// last argument "/STRICT" turns strict checking and the warnings on anyway.
TEST_F(Startup, StrictFollowsDiagnosticsAndTheStrictSwitch) {
  struct Case {
    bool diagnostics;
    const char* strictKey;
    bool strictArgument;
    bool warningShown;
  } cases[] = {
      {false, "1", false, false}, {true, "1", false, true}, {true, "0", false, false},
      {false, "0", true, true},   {true, "0", true, true},
  };
  Write("PAR/GLOBAL.PAR", "RETURN 0\r\n");
  Write("PAR/MAIN.PAR", "RETURN 0\r\nRETURN 1\r\n");
  Write("DATA/VAR.INF", "");
  for (const Case& c : cases) {
    Diagnostics(c.diagnostics);
    // The switch works in lower case as the last argument. The other branch puts /STRICT in the
    // middle, where it must have no effect.
    if (c.strictArgument) SetArguments({"APP.EXE", "-x", "/strict"});
    else SetArguments({"APP.EXE", "/STRICT", "last"});
    Write("APP.INI", std::string("[warnings]\r\nstrict=") + c.strictKey + "\r\nwarn_video=0\r\n");
    platform::ResetMessageBoxes();
    ASSERT_TRUE(Start());
    kernel::Task* t = task();
    EXPECT_EQ(t->strict != 0, c.warningShown);
    // The profile sets this warning to 0; the switch turns it on over the profile's value.
    EXPECT_EQ(t->warnVideo, c.strictArgument ? 1 : 0);
    // A severity-3 error is shown only in strict mode, in the "Error:" form.
    kernel::ParFile& main = *t->currentPar;
    main.GoToLine(2);
    base::ErrorDescription warning{"careful", base::kWarning};
    int32_t bytesBefore = t->loadedParBytes;
    platform::QueueMessageBoxAnswer(platform::kIdIgnore);
    // The outcome is Ignore both when the box is answered so and when no box is shown, so the
    // caller goes on either way.
    EXPECT_EQ(kernel::ShowScriptError(main, warning), kernel::Outcome::kIgnore);
    auto boxes = MessageBoxesShown();
    ASSERT_EQ(boxes.size(), c.warningShown ? 1u : 0u);
    if (c.warningShown) {
      // Diagnostics add location details on further lines, which differ between rows, so only the
      // first line is compared.
      EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "Error: careful in file PAR\\MAIN.PAR,line 2");
      EXPECT_EQ(boxes[0].style, kErrorBox);
    }
    EXPECT_EQ(t->loadedParBytes, c.warningShown ? -1 : bytesBefore);
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
  }
}

TEST_F(Startup, BadScalingIsReportedInStrictModeAndTurnsScalingOff) {
  Write("PAR/GLOBAL.PAR", "RETURN 0\r\n");
  Write("PAR/MAIN.PAR", "RETURN 0\r\n");
  Write("DATA/VAR.INF", "");
  // Two numbers are given where a valid setting, as in the test above, has four. There is no
  // strict key, so diagnostics alone decide whether the message appears.
  Write("APP.INI", "[startup]\r\nscaling=1 2\r\nappname=Scaled\r\n");
  for (bool strict : {true, false}) {
    Diagnostics(strict);
    platform::ResetMessageBoxes();
    ASSERT_TRUE(Start());
    EXPECT_EQ(task()->scaling[0], 0);
    EXPECT_EQ(task()->scaling[2], 0);
    auto boxes = MessageBoxesShown();
    ASSERT_EQ(boxes.size(), strict ? 1u : 0u);
    if (strict) {
      EXPECT_EQ(boxes[0].text, "Incorrect setting for 'scaling' in " + dir_ + "/APP.ini");
      // The caption shows that appname is already in force when scaling is checked, although it
      // comes later in the file.
      EXPECT_EQ(boxes[0].caption, "Scaled");
      EXPECT_EQ(boxes[0].style, platform::kMbOk | platform::kMbIconInformation | platform::kMbTaskModal);
    }
    KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
  }
}

// A missing start-up file is reported once and the host gets no task; the
// thread's error handler is the one it had before.
TEST_F(Startup, AMissingStartupFileEndsTheStartup) {
  struct Case {
    const char* missing;
    const char* message;
  } cases[] = {
      {"PAR/MAIN.PAR", "PAR\\MAIN.PAR: File not found"},
      {"PAR/GLOBAL.PAR", "PAR\\GLOBAL.PAR: File not found"},
      {"DATA/VAR.INF", "DATA\\VAR.INF: File not found"},
  };
  for (const Case& c : cases) {
    // All three files are written again for each row because the row before deleted one of them.
    Write("PAR/GLOBAL.PAR", "RETURN 0\r\n");
    Write("PAR/MAIN.PAR", "RETURN 0\r\n");
    Write("DATA/VAR.INF", "");
    std::filesystem::remove(std::filesystem::path(dir_) / c.missing);
    platform::ResetMessageBoxes();
    // Setting a handler returns the old one, so the current handler is read by taking it out and
    // putting it straight back.
    KavrelErrorProc before = SetErrorHandler(nullptr);
    SetErrorHandler(before);
    EXPECT_FALSE(Start()) << c.missing;
    auto boxes = MessageBoxesShown();
    ASSERT_EQ(boxes.size(), 1u) << c.missing;
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].style, platform::kMbOk | platform::kMbIconError | platform::kMbTaskModal);
    EXPECT_EQ(base::CurrentErrorHandler(), before);
  }
}

// A script error that ends the init script, and STOP in it, leave no task.
TEST_F(Startup, AnInitScriptThatEndsTheTaskLeavesNoTask) {
  WriteApplication();
  for (const char* init : {"STOP\r\n", "BOGUS\r\n"}) {
    Write("PAR/INIT.PAR", init);
    platform::ResetMessageBoxes();
    // BOGUS shows a box that needs Abort to end the task; with Ignore the init script would go on.
    platform::QueueMessageBoxAnswer(platform::kIdAbort);
    EXPECT_FALSE(Start()) << init;
    EXPECT_EQ(task_, nullptr);
  }
  KavrelInitTask(nullptr, nullptr, nullptr);  // nothing happens
}

TEST_F(Startup, TheClassTableIsToldWindowOneExists) {
  WriteApplication();
  KavrelWindowClassEntry classes[10] = {};
  classes[0] = {"MAIN", 0, 1, 0};
  // The array is passed by address and read again after the call, so the values checked are those
  // left in the caller's own entries.
  KavrelInitTask(nullptr, classes, &task_);
  ASSERT_NE(task_, nullptr);
  EXPECT_EQ(classes[0].childOfFirst, 0);
  EXPECT_EQ(classes[0].create, 1);
}

TEST_F(Startup, TheHostModuleGivesTheProfile) {
  std::string expected = dir_ + "/APP.ini";
  EXPECT_EQ(std::string(KavrelGetProfile(nullptr)), expected);
  void* module = KavrelSetHostModule((dir_ + "/sub.dir/GAME").c_str());
  ASSERT_NE(module, nullptr);
  // The host name has no extension but its folder has a dot. The .ini is added to the name, and
  // the dot in sub.dir must not be taken for the start of an extension.
  EXPECT_EQ(std::string(KavrelGetProfile(nullptr)), dir_ + "/sub.dir/GAME.ini");
  EXPECT_EQ(kernel::ProfilePathFor("/a.b/c"), "/a.b/c.ini");
  // A real extension is replaced, also in a path written with backslashes.
  EXPECT_EQ(kernel::ProfilePathFor("C:\\APP\\GAME.EXE"), "C:\\APP\\GAME.ini");
  // A task given the module handle reads that module's profile.
  Write("sub.dir/GAME.INI", "[startup]\r\nappname=Game\r\nmain.par=(NONE)\r\nglobal.par=(NONE)\r\nvar.inf=(NONE)\r\n");
  // The host module is cleared first, so the name "Game" can come only from the handle passed to
  // KavrelInitTask.
  KavrelSetHostModule(nullptr);
  KavrelInitTask(module, nullptr, &task_);
  ASSERT_NE(task_, nullptr);
  EXPECT_STREQ(task()->appName, "Game");
}

// The batch entry point with print-errors set: the text, with its location
// details when diagnostics are on, goes to standard output and ends the task.
TEST_F(Startup, PrintErrorsWritesTheDetailsAndEnds) {
  Diagnostics(true);
  ScriptResult r = RunScript("CPRINT \"a\\n\"\r\n  BOGUS 1, 2\r\nCPRINT \"b\"\r\n", "pe.par");
  // The text printed before the error is kept and "b" is missing because the run ended. The
  // failing line is quoted without its leading blanks.
  EXPECT_EQ(r.output, "a\nInterpreter: Unknown command 'BOGUS' in file pe.par,line 2\nCurrent line=BOGUS 1, 2\n");
  EXPECT_EQ(r.completed, 0);
  EXPECT_TRUE(MessageBoxesShown().empty());
}

}  // namespace
}  // namespace kavrel::testing
