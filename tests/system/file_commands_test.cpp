// The file and folder commands, run as scripts against a temporary folder
// that is drive T: (mixed letter case on disk, wildcard sets, trees,
// overwrite flags, read-only files, bad names).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "system_folder.h"

namespace kavrel::testing {
namespace {

using FileCommands = SystemFolder;

// EXIST accepts a folder, even with a closing backslash, but FLEN gives -1 for one, just as for a
// missing file. The name with angle brackets is simply reported as not there.
TEST_F(FileCommands, ExistAndLengthFindNamesInAnyCase) {
  Write("Game/Save Files/Slot1.DAT", "12345");
  std::filesystem::create_directories(Path("Game/Empty"));
  EXPECT_EQ(Run(R"(VAR n
EXIST "t:\\GAME\\save files\\SLOT1.dat" -> n
CPRINT "%d ", n
EXIST "game\\empty\\" -> n
CPRINT "%d ", n
EXIST "game\\nothing" -> n
CPRINT "%d ", n
EXIST "game\\slot<1>.dat" -> n
CPRINT "%d ", n
FLEN "GAME\\SAVE FILES\\slot1.dat" -> n
CPRINT "%d ", n
FLEN "game\\missing.dat" -> n
CPRINT "%d ", n
FLEN "game\\empty" -> n
CPRINT "%d\n", n
)"),
            "1 1 0 0 5 -1 -1\n");
}

TEST_F(FileCommands, NamesTooLongOrForbiddenTouchNothing) {
  Write("keep/a.txt", "a");
  // Four backslashes here are two in the script, which reads them as one. The 260 letters alone
  // make the name too long, whatever the folder adds.
  std::string longName = "keep\\\\" + std::string(260, 'x');
  EXPECT_EQ(Run("VAR n\nFLEN \"" + longName + "\" -> n\nCPRINT \"%d \", n\n"
                "FCOPY \"keep\\\\b|c.txt\", \"keep\\\\a.txt\", 1 -> n\nCPRINT \"%d \", n\n"
                "MKDIR \"keep\\\\a*b\" -> n\nCPRINT \"%d\\n\", n\nDEL \"keep\\\\a.txt|\"\n"),
            "-1 0 0\n");
  EXPECT_EQ(Read("keep/a.txt"), "a");
  // A file system on Linux would accept this name, so its absence shows that the command itself
  // turned it down.
  EXPECT_FALSE(Exists("keep/b|c.txt"));
}

TEST_F(FileCommands, SingleCopiesReplaceOnlyWhenAsked) {
  Write("src/One.txt", "new");
  Write("dst/one.TXT", "old");
  MakeReadOnly("src/One.txt");
  // FCOPY takes the destination first, then the source, then the overwrite flag. In order: refused
  // because the target exists, replaced with the flag, copied to a new name, no such source, and a
  // file onto itself, which fails even with the flag.
  EXPECT_EQ(Run(R"(VAR n
FCOPY "dst\\ONE.txt", "SRC\\one.txt" -> n
CPRINT "%d ", n
FCOPY "dst\\ONE.txt", "SRC\\one.txt", 1 -> n
CPRINT "%d ", n
FCOPY "dst\\fresh.txt", "src\\ONE.TXT" -> n
CPRINT "%d ", n
FCOPY "dst\\other.txt", "src\\none.txt" -> n
CPRINT "%d ", n
FCOPY "src\\one.txt", "src\\one.txt", 1 -> n
CPRINT "%d\n", n
)"),
            "0 1 1 0 0\n");
  EXPECT_EQ(Read("dst/one.TXT"), "new");  // the existing spelling is kept
  // The source is read-only, but neither the replaced file nor the new one takes that over.
  EXPECT_FALSE(ReadOnly("dst/one.TXT"));
  EXPECT_EQ(Read("dst/fresh.txt"), "new");
  EXPECT_FALSE(ReadOnly("dst/fresh.txt"));
  EXPECT_TRUE(ReadOnly("src/One.txt"));
}

TEST_F(FileCommands, PatternCopiesCountEveryFile) {
  Write("SRC/A.TXT", "a");
  Write("SRC/b.txt", "b");
  Write("SRC/c.dat", "c");
  std::filesystem::create_directories(Path("SRC/dir.txt"));
  std::filesystem::create_directories(Path("DEST"));
  // The result is 1 or 0 and not a number of files: two files match, yet the first copy gives 1.
  // The second gives 0 because both targets exist and the flag is absent. A pattern that finds
  // nothing, even in a missing folder, still gives 1.
  EXPECT_EQ(Run(R"(VAR n
FCOPY "T:\\DEST", "T:\\SRC\\*.TXT" -> n
CPRINT "%d ", n
FCOPY "T:\\DEST", "T:\\SRC\\*.TXT" -> n
CPRINT "%d ", n
FCOPY "T:\\DEST\\", "T:\\SRC\\*.TXT", 1 -> n
CPRINT "%d ", n
FCOPY "T:\\DEST", "T:\\NOWHERE\\*.*" -> n
CPRINT "%d\n", n
)"),
            "1 0 1 1\n");
  EXPECT_EQ(Read("DEST/A.TXT"), "a");
  EXPECT_EQ(Read("DEST/b.txt"), "b");
  EXPECT_FALSE(Exists("DEST/c.dat"));
  // The folder dir.txt fits the pattern too, but a pattern copy takes files only.
  EXPECT_FALSE(Exists("DEST/dir.txt"));
}

TEST_F(FileCommands, TreeCopiesIntoNewAndExistingFolders) {
  Write("Tree/top.txt", "t");
  Write("Tree/Sub/deep.txt", "d");
  MakeReadOnly("Tree/Sub/deep.txt");
  std::filesystem::create_directories(Path("Have"));
  Write("Have/keep.txt", "k");
  // The leading 1 asks for a tree copy. The fourth command would copy the tree into its own
  // subfolder, which could go on without end, so it must give 0 and create nothing. The last has
  // no source.
  EXPECT_EQ(Run(R"(VAR n
FCOPY 1, "new\\", "tree\\" -> n
CPRINT "%d ", n
FCOPY 1, "HAVE", "TREE" -> n
CPRINT "%d ", n
FCOPY 1, "flat", "tree\\*.*" -> n
CPRINT "%d ", n
FCOPY 1, "tree\\sub\\inner", "tree" -> n
CPRINT "%d ", n
FCOPY 1, "x", "nothing" -> n
CPRINT "%d\n", n
)"),
            "1 1 1 0 0\n");
  EXPECT_EQ(Read("new/top.txt"), "t");  // a new folder becomes the copy
  EXPECT_EQ(Read("new/Sub/deep.txt"), "d");
  EXPECT_FALSE(ReadOnly("new/Sub/deep.txt"));
  EXPECT_EQ(Read("Have/Tree/Sub/deep.txt"), "d");  // an existing one receives it
  EXPECT_EQ(Read("Have/keep.txt"), "k");
  // With a pattern as source the contents go straight into flat, subfolders included, without a
  // Tree folder between.
  EXPECT_EQ(Read("flat/Sub/deep.txt"), "d");
  EXPECT_FALSE(Exists("Tree/Sub/inner"));
  EXPECT_TRUE(ReadOnly("Tree/Sub/deep.txt"));
}

TEST_F(FileCommands, TreeCopiesCopyLinkLoopsAsLinks) {
  Write("linked/file.txt", "f");
  // The target is relative to the link's own folder, so linked/up leads back to the scratch
  // folder, which contains linked again. A copy that followed it would never reach the bottom.
  std::filesystem::create_symlink("..", Path("linked/up"));
  EXPECT_EQ(Run("VAR n\nFCOPY 1, \"copy\", \"linked\" -> n\nCPRINT \"%d\\n\", n\n"), "1\n");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("copy/up")));
  EXPECT_EQ(Read("copy/file.txt"), "f");
}

TEST_F(FileCommands, RenameMovesRespellsAndNeverOverwrites) {
  Write("r/Old.txt", "o");
  Write("r/taken.txt", "t");
  Write("r/x.log", "x");
  Write("r/y.LOG", "y");
  Write("r/z.txt", "z");
  // RENAME takes the new name first. The second command must leave z.txt alone because taken.txt
  // exists, and the third depends on that, as it respells the same z.txt. With an existing folder
  // as the new name, every match of the pattern is moved into it.
  EXPECT_EQ(Run(R"(RENAME "r\\new.txt", "R\\OLD.TXT"
RENAME "r\\TAKEN.TXT", "r\\z.txt"
RENAME "r\\Z.TXT", "r\\z.txt"
MKDIR "r\\logs"
RENAME "r\\logs", "r\\*.log"
RENAME "r\\logs", "r\\none*.*"
)"),
            "");
  EXPECT_EQ(Read("r/new.txt"), "o");
  EXPECT_FALSE(Exists("r/Old.txt"));
  EXPECT_EQ(Read("r/taken.txt"), "t");
  EXPECT_EQ(Read("r/Z.TXT"), "z");  // the same file, respelt
  EXPECT_FALSE(Exists("r/z.txt"));
  EXPECT_EQ(Read("r/logs/x.log"), "x");
  EXPECT_EQ(Read("r/logs/y.LOG"), "y");
}

TEST_F(FileCommands, DeleteTakesFilesButNotFoldersOrReadOnlyFiles) {
  Write("TMP/a.txt", "a");
  Write("TMP/B.DAT", "b");
  Write("TMP/locked.txt", "l");
  Write("TMP/sub/inner.txt", "i");
  MakeReadOnly("TMP/locked.txt");
  Write("other/one.txt", "1");
  Write("other/two.dat", "2");
  // A path that ends in a backslash stands for all files directly in that folder. These commands
  // give no result, so what they did shows only on disk; locked.txt and the subfolder do not stop
  // the others from being deleted.
  EXPECT_EQ(Run(R"(DEL "t:\\tmp\\"
DEL "other\\*.TXT"
DEL "nowhere\\*.*"
)"),
            "");
  EXPECT_FALSE(Exists("TMP/a.txt"));
  EXPECT_FALSE(Exists("TMP/B.DAT"));
  EXPECT_TRUE(Exists("TMP/locked.txt"));
  EXPECT_TRUE(Exists("TMP/sub/inner.txt"));
  EXPECT_FALSE(Exists("other/one.txt"));
  EXPECT_TRUE(Exists("other/two.dat"));
}

TEST_F(FileCommands, AttributesFollowTheMasks) {
  Write("X/a.txt", "a");
  Write("X/Sub/b.txt", "b");
  Write("X/.hidden/c.txt", "c");
  EXPECT_EQ(Run("FATTR \"x\\\\*.*\", 1, 1\n"), "");
  EXPECT_TRUE(ReadOnly("X/a.txt"));
  EXPECT_TRUE(ReadOnly("X/Sub/b.txt"));
  EXPECT_TRUE(ReadOnly("X/Sub"));
  EXPECT_FALSE(ReadOnly("X/.hidden/c.txt"));  // folders starting with '.' are not entered
  // The second argument decides about subfolders: the 1 above reached Sub and b.txt, while this 0
  // stays in X, so a.txt is cleared and b.txt keeps its attribute.
  EXPECT_EQ(Run("FATTR \"x\\\\*.TXT\", 0, 0\n"), "");
  EXPECT_FALSE(ReadOnly("X/a.txt"));
  EXPECT_TRUE(ReadOnly("X/Sub/b.txt"));
  EXPECT_EQ(Run("FATTR \"x\\\\\", 1, -1\nFATTR \"x\\\\\", 1, 0, -1, -1\n"), "");
  EXPECT_FALSE(ReadOnly("X/Sub/b.txt"));
}

TEST_F(FileCommands, FoldersAndTheCurrentDirectory) {
  // The five numbers come from three MKDIR and two RMDIR commands; the result of FCOPY is not
  // printed. MKDIR gives 0 for a folder that exists in another letter case, and does not create
  // missing parents.
  EXPECT_EQ(Run(R"(VAR n
MKDIR "T:\\Made\\" -> n
CPRINT "%d ", n
MKDIR "t:\\made" -> n
CPRINT "%d ", n
MKDIR "no\\such\\parent" -> n
CPRINT "%d ", n
FCOPY "made\\f.txt", "nothing.txt" -> n
RMDIR "MADE\\" -> n
CPRINT "%d ", n
RMDIR "made" -> n
CPRINT "%d\n", n
)"),
            "1 0 0 1 0\n");
  EXPECT_FALSE(Exists("Made"));
  std::filesystem::create_directories(Path("Inner"));
  Write("Inner/here.txt", "h");
  std::string out = Run(R"(VAR n
CHDIR "INNER" -> n
CPRINT "%d ", n
EXIST "HERE.TXT" -> n
CPRINT "%d ", n
CHDIR "missing" -> n
CPRINT "%d\n", n
)");
  // CHDIR moves the whole process and its effect outlasts the script. The directory is put back
  // before the check, or the process would stay inside Inner.
  std::filesystem::current_path(dir_);
  EXPECT_EQ(out, "1 1 0\n");
}

TEST_F(FileCommands, DiskFreeAsksTheDrive) {
  uint64_t bytes = 0;
  ASSERT_TRUE(platform::FreeDiskBytes(dir_, bytes));
  std::string out = Run("VAR n\nDISKFREE \"t:\" -> n\nCPRINT \"%d\", n\n");
  int64_t reported = std::stoll(out);
  // Wrapped to 32 bits; other tests may write meanwhile, so compare loosely.
  int64_t expected = static_cast<int32_t>(static_cast<uint32_t>(bytes));
  EXPECT_NEAR(static_cast<double>(reported), static_cast<double>(expected), 64.0 * 1024 * 1024);
}

TEST_F(FileCommands, CdNamesUseTheCharacterMap) {
  // The literal is split after \xDC because the b and e that follow are hex digits and would join
  // the escape. Names become capitals of at most 8 characters, so the first is cut although s$
  // holds 20, and t$ cuts further to 3. Accented letters lose their accents; the dot and the
  // multiplication sign \xD7 become underscores.
  EXPECT_EQ(Run("VAR s$, 20\nVAR t$, 3\n"
                "CDNAME \"\xDC" "berweisung 1999\" -> s$\nCPRINT \"%s \", s$\n"
                "CDNAME \"a.b\" -> s$\nCPRINT \"%s \", s$\n"
                "CDNAME \"\xC7\xE9\xF1\xF8\xFF\xFE\xDF\xD7\" -> s$\nCPRINT \"%s \", s$\n"
                "CDNAME \"abcdef\" -> t$\nCPRINT \"%s\\n\", t$\n"),
            "UBERWEIS A_B CENOYPS_ ABC\n");
}

}  // namespace
}  // namespace kavrel::testing
