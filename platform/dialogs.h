// Dialogs of the platform: the file-open and file-save dialogs and the
// directory chooser, and the clipboard text that edit fields share.  Message
// boxes are in platform.h.
//
// Contract: call on the task's thread, while the task's event lock is set
// (no message loop of the task runs while a dialog is up; the call returns
// when the dialog is closed).  Who answers: the window-system backend first
// (headless: the scripted input's "choose" items, see input_script.h), then
// the queue of QueueFileDialogAnswer, and when neither has an answer the
// dialog is cancelled, so an unattended run never waits for a person.
// Every answer goes through the checks a person meets in the dialog:
//   open       the file must exist and be readable;
//   directory  the folder must exist;
//   save       a name without an extension gets the default extension; a
//              file that exists already is only taken after a Yes to the
//              message box "NAME already exists.\nDo you want to replace
//              it?" (captioned with the dialog's title).
// An answer that fails its check is refused (recorded as such) and the next
// answer is asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/window_types.h"

namespace kavrel::platform {

enum class FileDialogKind { kOpen, kSave, kDirectory };

// One entry of the dialog's list of file types.
struct FileFilter {
  std::string description;  // "Pictures"
  std::string pattern;      // "*.BMP" (several separated by ';')
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::kOpen;
  Handle owner = kNoWindow;
  std::string title;             // empty: the system's ("Open", "Save As", "Choose a folder")
  std::string initial;           // the file name (or folder) the dialog starts with
  std::vector<FileFilter> filters;
  int filterIndex = 0;           // 1-based entry of filters shown first; 0: the first
  std::string defaultExtension;  // without the dot; empty: none
  std::string okText;            // the OK button's text; empty: the dialog's own
  std::string cancelText;        // the Cancel button's text; empty: the dialog's own
};

struct FileDialogResult {
  bool chosen = false;  // false: cancelled
  std::string path;     // the chosen path in native form (empty when cancelled)
  std::string name;     // the same choice as the application would write it:
                        // the answer as given (with a save dialog's default
                        // extension added); empty when cancelled
};

// Shows the dialog and returns the choice.
FileDialogResult ShowFileDialog(const FileDialogRequest& request);

// Headless and tests: the next dialog without an answer of the backend gets
// this one (a file name as applications write it); answers queue up in
// order, one per dialog.  cancel = true queues a cancel.
void QueueFileDialogAnswer(const std::string& answer, bool cancel = false);
// One dialog that was shown, with its outcome: "chosen PATH", "cancelled"
// or "refused ANSWER: why" (a refused answer is followed by the record of
// the next answer of the same dialog).
struct FileDialogRecord {
  FileDialogKind kind;
  std::string title;
  std::string outcome;
};
// The dialogs and outcomes since the last reset, oldest first (the latest
// 1000 are kept).
std::vector<FileDialogRecord> FileDialogsShown();
// Forgets the records and the queued answers.
void ResetFileDialogs();

// The name of a kind for records: "open", "save", "directory".
const char* FileDialogKindName(FileDialogKind kind);

// Whether a native path names an existing folder.
bool IsDirectory(const std::string& path);

// ---------------------------------------------------------------------------
// Desktop choosers (platform/posix/desktop_dialogs.cpp)
// ---------------------------------------------------------------------------
//
// A backend on a desktop (SDL) answers its dialogs with the desktop's own
// file chooser: an external program, zenity or kdialog, started with
// posix_spawn and an argument vector (never a shell), with standard input
// from /dev/null and standard error dropped.  The call waits, on the
// calling (the task's) thread, until the chooser ends; its exit status and
// the first line of its output are the answer.  Which program:
//   KAVREL_FILE_CHOOSER  "none": no chooser; "zenity" or "kdialog", or a
//                        path to a program of that name, that one;
//   otherwise            the first of zenity and kdialog found on PATH
//                        (kdialog first when XDG_CURRENT_DESKTOP names KDE).
// With no chooser the message box kNoChooserText (captioned with the
// dialog's title) tells the person so and the dialog is cancelled.

enum class DesktopChooserKind { kNone, kZenity, kKdialog };

struct DesktopChooser {
  DesktopChooserKind kind = DesktopChooserKind::kNone;
  std::string program;  // the program's path (empty with kNone)
};

inline constexpr const char* kNoChooserText =
    "No file chooser is installed.\nInstall zenity or kdialog to choose files and folders.";

// The chooser to use now, by the rules above.  Any thread.
DesktopChooser FindDesktopChooser();

// The argument vector (program first) that shows the request with the
// chooser.  Texts (title, button texts, filter descriptions) are passed as
// UTF-8 (8-bit text that is not UTF-8 is read as Latin-1); the initial
// name is resolved to a native path (a folder ends in '/'), relative to the
// current directory.  Filter patterns are passed in their upper- and
// lower-case spellings, "*.*" as "*", the request's filter first.
std::vector<std::string> DesktopChooserArguments(const DesktopChooser& chooser, const FileDialogRequest& request);

// Reads a chooser's outcome: exit status 0 with a name on the first line of
// output is a choice (true, answer = the name in the application's form,
// see ApplicationName); status 1, or 0 without a name, is a cancel (true,
// cancel set); any other status (the chooser failed) is false.
bool ParseDesktopChooserAnswer(int exitStatus, const std::string& output, std::string& answer, bool& cancel);

// A native path as the application would write it: inside a drive's folder
// (KAVREL_DRIVE_X, the CD's KAVREL_CDROM) "X:\..." with backslashes; any
// other path as it is.
std::string ApplicationName(const std::string& native);

// The backend hook: shows the request with the chooser and gives its answer
// as WindowBackend::DialogAnswer does (always true: a choice, or a cancel
// when the chooser was cancelled, failed or is missing).
bool DesktopDialogAnswer(const FileDialogRequest& request, std::string& answer, bool& cancel);

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

// The clipboard's text (CR LF line ends, as edit fields keep them).  The
// headless clipboard belongs to the process; a desktop backend shares the
// desktop's.  Any thread.
void SetClipboardText(const std::string& text);
std::string ClipboardText();

}  // namespace kavrel::platform
