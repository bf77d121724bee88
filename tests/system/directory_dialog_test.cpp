// DIRDIALOG and the ChooseDirectory export: the path that comes back (with
// its closing backslash, cut to fit), cancelling, the size check of the
// parameter block, and the request the window system's dialog gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kavrel.h"
#include "platform/dialogs.h"
#include "platform/window_backend.h"
#include "system_folder.h"

namespace kavrel::testing {
namespace {

// Runs DIRDIALOG in scripts against the scratch folder, seen as drive T:, with answers queued
// beforehand in place of a user. The queued answers and the record of dialogs are kept by the
// platform layer, not by this fixture, so both ends of a test reset them.
class DirectoryDialog : public SystemFolder {
 protected:
  void SetUp() override {
    SystemFolder::SetUp();
    platform::ResetFileDialogs();
    std::filesystem::create_directories(Path("Games/Saves"));
  }
  void TearDown() override {
    platform::ResetFileDialogs();
    SystemFolder::TearDown();
  }
  // Gives one line for each recorded dialog: kind, quoted title, outcome. A refused answer has a
  // line of its own, so there can be more lines than DIRDIALOG commands.
  static std::vector<std::string> Outcomes() {
    std::vector<std::string> out;
    for (const auto& r : platform::FileDialogsShown())
      out.push_back(std::string(platform::FileDialogKindName(r.kind)) + " \"" + r.title + "\" " + r.outcome);
    return out;
  }
};

TEST_F(DirectoryDialog, TheChosenFolderComesBackAsGivenEndingInABackslash) {
  platform::QueueFileDialogAnswer("t:\\GAMES\\saves");
  platform::QueueFileDialogAnswer("T:\\games\\");
  platform::QueueFileDialogAnswer("games/saves/");
  // The dialogs use up the answers in the order they were queued. The first gains a closing
  // backslash; the other two already end in a separator and come back unchanged, even with the
  // forward slash of the third.
  EXPECT_EQ(Run(R"(VAR p$
VAR r
DIRDIALOG "t:\\games" -> p$, r
CPRINT "%d [%s] ", r, p$
DIRDIALOG "t:\\games", "Where?" -> p$, r
CPRINT "%d [%s] ", r, p$
DIRDIALOG "", "Where?", "Take", "Leave" -> p$, r
CPRINT "%d [%s]\n", r, p$
)"),
            "1 [t:\\GAMES\\saves\\] 1 [T:\\games\\] 1 [games/saves/]\n");
  // The record names the folder found on disk in its own spelling, while the script gets the
  // spelling of the answer: t:\GAMES\saves is recorded as Games/Saves in the scratch folder. A
  // relative answer stays relative.
  std::vector<std::string> expected = {
      "directory \"Verzeichnis ausw\xE4hlen\" chosen " + Path("Games/Saves"),
      "directory \"Where?\" chosen " + Path("Games"),
      "directory \"Where?\" chosen Games/Saves",
  };
  EXPECT_EQ(Outcomes(), expected);
}

TEST_F(DirectoryDialog, CancellingLeavesTheInitialDirectoryAndGivesZero) {
  platform::QueueFileDialogAnswer("", true);
  platform::QueueFileDialogAnswer("t:\\games\\nothing");  // refused: no such folder
  platform::QueueFileDialogAnswer("", true);
  platform::QueueFileDialogAnswer("t:\\games\\saves");
  // The second command uses two answers, the refused one and then the cancel. q$ holds 6
  // characters, so the choice t:\games\saves is cut to t:\gam with no room kept for a closing
  // backslash, and the cancelled c:\start to c:\sta.
  EXPECT_EQ(Run(R"(VAR p$
VAR r
DIRDIALOG "t:\\games" -> p$, r
CPRINT "%d [%s] ", r, p$
DIRDIALOG "t:\\games" -> p$, r
CPRINT "%d [%s] ", r, p$
VAR q$, 6, ""
DIRDIALOG "c:\\start" -> q$, r
CPRINT "%d [%s] ", r, q$
DIRDIALOG "c:\\start" -> q$, r
CPRINT "%d [%s]\n", r, q$
)"),
            // The last dialog has no answer left: cancelled, never waiting.
            "0 [t:\\games] 0 [t:\\games] 1 [t:\\gam] 0 [c:\\sta]\n");
  // Four commands leave five records: cancel, refusal, cancel, choice, and the cancel for want of
  // an answer. The check is fatal because the next line indexes the list.
  ASSERT_EQ(Outcomes().size(), 5u);
  EXPECT_EQ(Outcomes()[1], "directory \"Verzeichnis ausw\xE4hlen\" refused t:\\games\\nothing: no such folder");
}

TEST_F(DirectoryDialog, TheCommandWantsBothTargets) {
  // Parsing fails where a comma and the second target should follow p$, so no dialog is reached.
  // The script gets a file name here because the message quotes it.
  ScriptResult r = RunScript("VAR p$\nDIRDIALOG \"t:\\\\games\" -> p$\n", "dird.par");
  EXPECT_EQ(r.output, "Interpreter: ',' expected in file dird.par,line 2\n");
  EXPECT_TRUE(platform::FileDialogsShown().empty());
}

// A window system that answers dialogs from a list and keeps the requests.
class AnsweringBackend : public platform::WindowBackend {
 public:
  uint64_t Now() override { return 0; }
  void Pump() override {}
  bool Wait(uint64_t) override { return false; }
  int ScreenWidth() override { return 640; }
  int ScreenHeight() override { return 480; }
  bool HasCapability(platform::Capability) override { return false; }
  bool DialogAnswer(const platform::FileDialogRequest& request, std::string& answer, bool& cancel) override {
    // Kept before an answer is looked for, so a request is recorded even when the list has run
    // out.
    requests.push_back(request);
    if (answers.empty()) return false;
    answer = answers.front();
    cancel = answer.empty();
    answers.erase(answers.begin());
    return true;
  }
  std::vector<std::string> answers;  // "" stands for Cancel
  std::vector<platform::FileDialogRequest> requests;
};

class ChooseDirectoryExport : public DirectoryDialog {
 protected:
  void SetUp() override {
    DirectoryDialog::SetUp();
    platform::InstallWindowBackend(&backend_);
  }
  void TearDown() override {
    // The backend is a member of this fixture, so its pointer is withdrawn before the object is
    // destroyed.
    platform::InstallWindowBackend(nullptr);
    for (char* text : texts_) Free(text);
    DirectoryDialog::TearDown();
  }
  // Gives a copy of the text as the 32-bit number the block's text fields take. The cast keeps
  // only the low 32 bits, so Strdup must return memory below 4 GB. The block does not own the
  // copy; texts_ keeps it until TearDown.
  uint32_t Text(const char* text) {
    texts_.push_back(Strdup(text));
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(texts_.back()));
  }
  // A block of the one accepted size, 280, with all else zero, so a test sets only the fields it
  // is about.
  static KavrelChooseDirectory Block(const char* initial) {
    KavrelChooseDirectory block{};
    block.size = 280;
    std::snprintf(block.path, sizeof block.path, "%s", initial);
    return block;
  }
  AnsweringBackend backend_;
  std::vector<char*> texts_;
};

TEST_F(ChooseDirectoryExport, ABlockOfAnotherSizeOrNoneShowsNoDialog) {
  EXPECT_EQ(ChooseDirectory(nullptr), -1);
  // Sizes just below and just above 280 are refused like the distant ones, so the check is for
  // equality, not for a minimum.
  for (uint32_t size : {0u, 279u, 281u, 296u}) {
    KavrelChooseDirectory block = Block("t:\\games");
    block.size = size;
    EXPECT_EQ(ChooseDirectory(&block), -1) << size;
    EXPECT_STREQ(block.path, "t:\\games");
  }
  EXPECT_TRUE(backend_.requests.empty());
}

TEST_F(ChooseDirectoryExport, TheRequestCarriesTheBlocksTextsOrTheDialogsOwn) {
  backend_.answers = {"t:\\games\\saves", ""};
  KavrelChooseDirectory block = Block("t:\\games");
  block.owner = 7;
  block.caption = Text("Install to");
  block.cancelText = Text("Not now");
  EXPECT_EQ(ChooseDirectory(&block), 1);
  EXPECT_STREQ(block.path, "t:\\games\\saves\\");
  // With caption and cancelText left at zero the dialog falls back on its own texts, checked in
  // the second request below. The empty answer cancels, which gives 0 and leaves the path without
  // a closing backslash.
  KavrelChooseDirectory plain = Block("t:\\games");
  EXPECT_EQ(ChooseDirectory(&plain), 0);
  EXPECT_STREQ(plain.path, "t:\\games");

  ASSERT_EQ(backend_.requests.size(), 2u);
  const platform::FileDialogRequest& r = backend_.requests[0];
  EXPECT_EQ(r.kind, platform::FileDialogKind::kDirectory);
  EXPECT_EQ(r.owner, 7u);
  EXPECT_EQ(r.title, "Install to");
  EXPECT_EQ(r.okText, "OK");
  EXPECT_EQ(r.cancelText, "Not now");
  EXPECT_EQ(r.initial, "t:\\games");
  EXPECT_EQ(backend_.requests[1].title, "Verzeichnis ausw\xE4hlen");
  EXPECT_EQ(backend_.requests[1].cancelText, "Abbruch");
}

TEST_F(ChooseDirectoryExport, ALongChoiceIsCutToFitWithItsBackslash) {
  // Three folders of 100 characters: far more than the path field holds.
  std::string deep = Path(std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c'));
  // The length is spread over three nested names because common file systems limit a single name
  // to 255 bytes.
  std::filesystem::create_directories(deep);
  backend_.answers = {deep};
  KavrelChooseDirectory block = Block("");
  // A marker that must survive the call: writing the long path may not spill into this field.
  block.flags = 0x5A5A5A5A;
  // An initial path without its end: only the field's 255 characters are read.
  std::memset(block.path, 'x', sizeof block.path);
  EXPECT_EQ(ChooseDirectory(&block), 1);
  // 254 characters of the choice and the backslash make 255, which leaves one byte for the
  // terminating zero. Unlike the script's q$, the cut keeps the backslash.
  EXPECT_EQ(std::string(block.path), deep.substr(0, 254) + "\\");
  EXPECT_EQ(block.flags, 0x5A5A5A5Au);
  ASSERT_EQ(backend_.requests.size(), 1u);
  EXPECT_EQ(backend_.requests[0].initial, std::string(255, 'x'));
}

}  // namespace
}  // namespace kavrel::testing
