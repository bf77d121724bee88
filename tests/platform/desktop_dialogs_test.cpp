// The desktop choosers without a desktop: the argument vectors built for
// zenity and kdialog, the reading of their answers, which chooser is
// found, and whole dialogs answered by stand-in choosers on PATH.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/platform.h"

namespace kavrel::platform {
namespace {

// A temporary folder that is drive T:, the current directory and the only
// entry of PATH; the environment the choosers read is restored afterwards.
class DesktopChoosers : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kavrel_chooser_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      // The value is copied before unsetenv can invalidate the pointer. An unset variable is kept
      // as nullopt, apart from one set to the empty string, and entry i belongs to kVariables[i].
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    setenv("PATH", (dir_ + "/bin").c_str(), 1);
    setenv("KAVREL_DRIVE_T", dir_.c_str(), 1);
    std::filesystem::create_directories(dir_ + "/bin");
    std::filesystem::create_directories(dir_ + "/Games/Saves");
    ResetMessageBoxes();
  }
  void TearDown() override {
    // The current directory is moved out of the temporary folder before that is deleted.
    std::filesystem::current_path(previousDir_);
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved_[i]) setenv(kVariables[i], saved_[i]->c_str(), 1);
      else unsetenv(kVariables[i]);
    }
    std::filesystem::remove_all(dir_);
    ResetMessageBoxes();
  }

  // A stand-in chooser: writes its arguments, one a line, to NAME.args,
  // prints the output and exits with the status.
  void StandIn(const std::string& name, const std::string& output, int status) {
    std::string path = dir_ + "/bin/" + name;
    // The output is placed inside printf's quoted format, so a backslash and n in it print a
    // newline, and a quote or percent sign would not come out as written. The stream is a
    // temporary, closed at the end of the statement, so the script is complete before it can be
    // run. A second call with the same name replaces the first script.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << dir_ << "/" << name
                        << ".args\nprintf '" << output << "'\nexit " << status << "\n";
    chmod(path.c_str(), 0755);
  }
  std::string Read(const std::string& relative) {
    // A file that does not exist reads as an empty string.
    std::ifstream in(dir_ + "/" + relative);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // SetUp saves and clears each of these and TearDown restores them; a variable that a test sets
  // must be listed here or it leaks into later tests.
  static constexpr const char* kVariables[] = {"PATH", "KAVREL_FILE_CHOOSER", "XDG_CURRENT_DESKTOP",
                                               "KAVREL_DRIVE_T", "KAVREL_DRIVE_U", "KAVREL_CDROM"};
  std::string dir_;
  std::filesystem::path previousDir_;
  std::vector<std::optional<std::string>> saved_;
};

FileDialogRequest OpenRequest() {
  FileDialogRequest r;
  r.kind = FileDialogKind::kOpen;
  r.title = "Load";
  r.initial = "t:\\games\\";
  r.filters = {{"Pictures", "*.BMP;*.gif"}, {"All", "*.*"}};
  // Counts from 1: with 2 the All filter is moved to the front of the expected arguments, while
  // the 0 in the save request leaves the order as given.
  r.filterIndex = 2;
  return r;
}

TEST_F(DesktopChoosers, TheArgumentVectorsOfZenityAndKdialog) {
  FileDialogRequest save = OpenRequest();
  save.kind = FileDialogKind::kSave;
  save.initial = "games\\score.sav";
  save.filterIndex = 0;
  FileDialogRequest folder;
  folder.kind = FileDialogKind::kDirectory;
  folder.title = "Verzeichnis ausw\xE4hlen";  // Latin-1, passed as UTF-8
  folder.okText = "OK";
  folder.cancelText = "Abbruch";
  folder.initial = "T:\\GAMES\\SAVES";
  const std::string games = dir_ + "/Games/";
  struct Case {
    DesktopChooserKind kind;
    // A reference may hold the temporary from OpenRequest() here, because brace initialisation of
    // the aggregate extends its life to that of the array.
    const FileDialogRequest& request;
    std::vector<std::string> arguments;
  };
  // A pattern is passed in its given spelling followed by the other case, so *.BMP adds *.bmp, and
  // *.* becomes a plain *. Existing folders end in a slash. kdialog gets all filters in one
  // argument, a line for each, and no button labels.
  const Case cases[] = {
      {DesktopChooserKind::kZenity, OpenRequest(),
       {"Z", "--file-selection", "--title=Load", "--filename=" + games, "--file-filter=All | *",
        "--file-filter=Pictures | *.BMP *.bmp *.gif *.GIF"}},
      {DesktopChooserKind::kZenity, save,
       {"Z", "--file-selection", "--save", "--title=Load", "--filename=" + dir_ + "/Games/score.sav",
        "--file-filter=Pictures | *.BMP *.bmp *.gif *.GIF", "--file-filter=All | *"}},
      {DesktopChooserKind::kZenity, folder,
       {"Z", "--file-selection", "--directory", "--title=Verzeichnis ausw\xC3\xA4hlen",
        "--filename=" + dir_ + "/Games/Saves/", "--ok-label=OK", "--cancel-label=Abbruch"}},
      {DesktopChooserKind::kKdialog, OpenRequest(),
       {"K", "--title", "Load", "--getopenfilename", games, "All (*)\nPictures (*.BMP *.bmp *.gif *.GIF)"}},
      {DesktopChooserKind::kKdialog, save,
       {"K", "--title", "Load", "--getsavefilename", dir_ + "/Games/score.sav",
        "Pictures (*.BMP *.bmp *.gif *.GIF)\nAll (*)"}},
      {DesktopChooserKind::kKdialog, folder,
       {"K", "--title", "Verzeichnis ausw\xC3\xA4hlen", "--getexistingdirectory", dir_ + "/Games/Saves/"}},
  };
  for (const Case& c : cases) {
    // The program's name is expected back as the first argument.
    DesktopChooser chooser{c.kind, c.kind == DesktopChooserKind::kZenity ? "Z" : "K"};
    EXPECT_EQ(DesktopChooserArguments(chooser, c.request), c.arguments) << c.arguments[1] << " " << c.arguments.size();
  }
  // Without an initial name the chooser starts in the current directory.
  FileDialogRequest bare;
  bare.kind = FileDialogKind::kOpen;
  EXPECT_EQ(DesktopChooserArguments({DesktopChooserKind::kKdialog, "K"}, bare),
            (std::vector<std::string>{"K", "--getopenfilename", dir_ + "/"}));
}

TEST_F(DesktopChoosers, AnswersAreReadFromTheExitStatusAndTheFirstLine) {
  // U: lies inside T:, so a path under Games fits both drives, and the trailing slash of the
  // setting must not upset the match.
  setenv("KAVREL_DRIVE_U", (dir_ + "/Games/").c_str(), 1);
  struct Case {
    int status;
    std::string output;
    bool ok, cancel;
    std::string answer;
  };
  // Status 0 with a name is an answer, status 0 with an empty first line and status 1 are cancels,
  // and other statuses are failures, which return false without setting cancel. A path on no drive
  // comes back unchanged.
  const Case cases[] = {
      {0, dir_ + "/Games/Saves/slot1.sav\n", true, false, "U:\\Saves\\slot1.sav"},  // the closer drive wins
      {0, dir_ + "/notes.txt\r\nmore\n", true, false, "T:\\notes.txt"},
      {0, dir_, true, false, "T:\\"},
      {0, dir_ + "x/other\n", true, false, dir_ + "x/other"},  // only whole folder names
      {0, "/usr/share\n", true, false, "/usr/share"},
      {0, "\n", true, true, ""},
      {0, "", true, true, ""},
      {1, dir_ + "/ignored\n", true, true, ""},
      {5, "", false, false, ""},
      {-1, "", false, false, ""},
  };
  for (const Case& c : cases) {
    std::string answer = "old";
    // Starting from the opposite of the expected value, and with an old answer, the checks pass
    // only if the call writes both.
    bool cancel = !c.cancel;
    EXPECT_EQ(ParseDesktopChooserAnswer(c.status, c.output, answer, cancel), c.ok) << c.output;
    EXPECT_EQ(cancel, c.cancel) << c.output;
    EXPECT_EQ(answer, c.answer) << c.output;
  }
}

TEST_F(DesktopChoosers, TheChooserIsTheSettingsOrTheFirstOnPath) {
  EXPECT_EQ(FindDesktopChooser().kind, DesktopChooserKind::kNone);
  StandIn("kdialog", "", 1);
  EXPECT_EQ(FindDesktopChooser().kind, DesktopChooserKind::kKdialog);
  // With both present zenity is preferred, until the desktop names itself KDE.
  StandIn("zenity", "", 1);
  DesktopChooser found = FindDesktopChooser();
  EXPECT_EQ(found.kind, DesktopChooserKind::kZenity);
  EXPECT_EQ(found.program, dir_ + "/bin/zenity");
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  EXPECT_EQ(FindDesktopChooser().kind, DesktopChooserKind::kKdialog);
  struct Case {
    std::string setting;
    DesktopChooserKind kind;
  };
  const Case cases[] = {
      {"none", DesktopChooserKind::kNone},
      {"zenity", DesktopChooserKind::kZenity},
      {dir_ + "/bin/zenity", DesktopChooserKind::kZenity},
      {dir_ + "/elsewhere/zenity", DesktopChooserKind::kNone},  // not there
      {"xmessage", DesktopChooserKind::kNone},                  // not a chooser we speak to
  };
  for (const Case& c : cases) {
    setenv("KAVREL_FILE_CHOOSER", c.setting.c_str(), 1);
    EXPECT_EQ(FindDesktopChooser().kind, c.kind) << c.setting;
  }
}

TEST_F(DesktopChoosers, ADialogIsAnsweredByTheChoosersOutput) {
  // The doubled backslash leaves the newline to the script's printf.
  StandIn("zenity", dir_ + "/Games/Saves\\n", 0);
  std::string answer;
  bool cancel = true;
  FileDialogRequest folder;
  folder.kind = FileDialogKind::kDirectory;
  folder.title = "It's a \"folder\"";  // no shell sees it, so nothing needs quoting
  // True means that the dialog was dealt with, also when it was cancelled; the choice itself is in
  // answer and cancel.
  ASSERT_TRUE(DesktopDialogAnswer(folder, answer, cancel));
  EXPECT_FALSE(cancel);
  EXPECT_EQ(answer, "T:\\Games\\Saves");
  EXPECT_EQ(Read("zenity.args"), "--file-selection\n--directory\n--title=It's a \"folder\"\n--filename=" + dir_ + "/\n");
  EXPECT_TRUE(MessageBoxesShown().empty());

  // Exit status 1 is the user's own cancel, so no message box may appear, unlike the failures in
  // the next test.
  StandIn("zenity", "", 1);
  ASSERT_TRUE(DesktopDialogAnswer(folder, answer, cancel));
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(MessageBoxesShown().empty());
}

TEST_F(DesktopChoosers, AMissingOrFailingChooserIsToldAndCancels) {
  std::string answer = "x";
  bool cancel = false;
  FileDialogRequest open = OpenRequest();
  ASSERT_TRUE(DesktopDialogAnswer(open, answer, cancel));
  EXPECT_TRUE(cancel);
  EXPECT_EQ(answer, "");
  // Status 3 is neither an answer nor a cancel, so the printed text is dropped.
  StandIn("zenity", "garbage", 3);
  cancel = false;
  ASSERT_TRUE(DesktopDialogAnswer(open, answer, cancel));
  EXPECT_TRUE(cancel);
  auto boxes = MessageBoxesShown();
  // One box for each failed dialog, in order; the first is captioned with the request's title, and
  // the second names the program's full path and its status.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, kNoChooserText);
  EXPECT_EQ(boxes[0].caption, "Load");
  EXPECT_EQ(boxes[1].text, "The file chooser " + dir_ + "/bin/zenity failed (exit status 3).");
}

}  // namespace
}  // namespace kavrel::platform
