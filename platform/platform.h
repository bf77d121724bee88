// The platform interface: the one door from the core to the operating system.
//
// The core (kernel, vars, present, imaging, media, system) includes no system
// header; whatever it needs from the machine it asks through these functions.
// Each backend (platform/posix with platform/headless today; sdl and win32 to
// come) implements them.  Every function may be called from any thread unless
// it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavrel::platform {

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

// Milliseconds since an arbitrary fixed start (the system start on Windows),
// wrapping at 2^32.  Monotonic.  Reads the installed clock source, if any.
uint32_t TickCount();
// Waits without processing messages.  On a virtual clock it moves the clock.
void Sleep(uint32_t milliseconds);

// A clock other than the system's: the headless window system installs its
// virtual clock here while it is active (null: the system clock again).  The
// source must outlive its installation.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint64_t Milliseconds() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};
void SetClockSource(ClockSource* clock);
// The installed clock source, null for the system clock.
ClockSource* InstalledClockSource();

// The local date and time of the wall clock (not the virtual one: a headless
// run shows the real date unless a test fixes it).
struct LocalDateTime {
  int year, month, day;       // month 1..12, day 1..31
  int hour, minute, second;
  int weekday;                // 0 Sunday .. 6 Saturday
};
LocalDateTime LocalTime();
// Tests: LocalTime returns *fixed from now on (null: the clock again).
void FixLocalTime(const LocalDateTime* fixed);
// The date in the user's long date format.  POSIX: the English form
// "Thursday, December 24, 1998".
std::string LongDateText(const LocalDateTime& date);

// ---------------------------------------------------------------------------
// Memory below 4 GiB
// ---------------------------------------------------------------------------

// Reserves size bytes of zeroed, readable and writable address space that
// lies entirely below 4 GiB, so that any address inside it converts to a
// 32-bit value and back without loss.  Pages are committed by the system as
// they are touched.  Returns null when no such space is left.
void* ReserveLow(size_t size);
// Gives back a region obtained from ReserveLow (the same base and size).
void ReleaseLow(void* base, size_t size);

// ---------------------------------------------------------------------------
// Process facts
// ---------------------------------------------------------------------------

// The argument vector scripts see (entry 0 is the program path).  Until
// SetArguments is called it is the process's own.
const std::vector<std::string>& Arguments();
void SetArguments(std::vector<std::string> args);

// Full path of the running executable.
std::string ExecutablePath();
// Full path of the file that holds this library (the shared object; the
// executable itself when the core is linked into it, as in the tests).
std::string LibraryPath();
// Tests that link the core into their own program name where "the library"
// lives instead (library.par is looked for beside it).  Empty: the real one.
void OverrideLibraryPath(std::string path);

// The host module: the program file the application belongs to, whose
// profile sits beside it.  A POSIX host names it with SetHostModulePath (the
// runner names the application's program, so that APP.INI beside APP.EXE is
// the profile); until then it is the running executable.
void SetHostModulePath(std::string path);
std::string HostModulePath();
// The path of a module as the module-file-name query gives it: a handle from
// OpenResourceModule gives its file, null or an unknown handle the host
// module.
std::string ModuleFileName(void* module);
// The current directory, in the native form.
std::string CurrentDirectory();
// An environment variable, or nullptr-equivalent: found = false.
bool GetEnvironment(const char* name, std::string& value);

// Whether a file of that (already resolved) name exists and can be read.
bool FileReadable(const std::string& path);

// Maps a file name as applications write it (Windows form: backslashes, any
// letter case, optional drive letter, '.' and '..' parts, a trailing
// backslash) to a native path.  Relative names stay relative to the current
// directory.  '.' and '..' are taken out by their text first (a '..' above
// the root stays at the root) and a trailing separator is dropped; then
// each folder and the final name are matched without regard to case
// against what exists on disk, an exact match first; a part that does not
// exist is kept as written, so the result can be used to create a file.
// Native paths pass through the same way.
//
// Drive letters: "X:" stands for the folder in the environment variable
// KAVREL_DRIVE_X when it is set; the CD drive (CdDriveLetter) for the
// folder in KAVREL_CDROM; every other drive for the file system root.
//
// The look-ups go through a cache of folder listings and of names resolved
// before, each hit confirmed by a stat, so a warm look-up costs about one
// stat.  The cache stays correct for everything created,
// renamed or deleted through the functions below (and FileReplacement),
// and a listing is read again when its folder's modification time moved.
std::string ResolvePath(const char* name);
// The first step of ResolvePath alone: separators, the drive letter, '.'
// and '..' taken out, without looking at the disk.  Empty for null or "".
std::string NativeName(const char* name);
// The letter of the CD drive: KAVREL_CDROM_DRIVE (default D) when
// KAVREL_CDROM names the CD's folder, else 0 (no CD drive).
char CdDriveLetter();

// ---------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------

// These take native paths, as ResolvePath gives them, and act at once (the
// change is visible to every later call on any thread when they return).
// None of them follows a name into a loop of symbolic links or crashes on
// a name it cannot use: they fail.

// Attribute bits with the classic values.  On POSIX read-only is a file
// without write permission for its owner; hidden, system and archive are
// kept in the extended attribute user.kavrel.attributes (and a name
// starting with '.' counts as hidden); a symbolic link is a reparse point.
inline constexpr uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr uint32_t kFileAttributeHidden = 0x2;
inline constexpr uint32_t kFileAttributeSystem = 0x4;
inline constexpr uint32_t kFileAttributeArchive = 0x20;
inline constexpr uint32_t kFileAttributeReparsePoint = 0x400;

// Whether a file or folder of that name exists.
bool EntryExists(const std::string& path);
// The length of a file that can be opened for reading; -1 otherwise
// (missing, unreadable, a folder).
int64_t FileLength(const std::string& path);
// Copies a file.  An existing target is replaced only when replace is true
// and only when it is a file that is not read-only (force: read-only too);
// the target is written beside and renamed over, so it is never left half
// written, and it gets the source's permissions.  False when the source is
// no readable file, the target is the source, or anything fails.
bool CopyFileTo(const std::string& from, const std::string& to, bool replace, bool force = false);
// Renames or moves a file or folder.  False when an entry of the target's
// name exists already (without regard to case; a change of letter case
// alone of the same entry is allowed).  Files move across file systems by
// copying; folders do not.
bool MoveEntry(const std::string& from, const std::string& to);
// Deletes a file.  False for folders and for read-only files, as on Windows.
bool RemoveFile(const std::string& path);
// Creates one folder (its parent must exist); false when it exists.
bool MakeFolder(const std::string& path);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);
// Makes the folder the process's current directory.
bool SetCurrentFolder(const std::string& path);
// The bytes free for this user on the file system that holds path.
bool FreeDiskBytes(const std::string& path, uint64_t& bytes);
// The kFileAttribute... bits of an entry (kFileAttributeDirectory for a
// folder); false when it does not exist.
bool ReadAttributes(const std::string& path, uint32_t& attributes);
// Sets the read-only, hidden, system and archive bits of an entry to those
// of attributes (the others are ignored).  False when it does not exist or
// a bit cannot be kept (no extended attributes on its file system).
bool WriteAttributes(const std::string& path, uint32_t attributes);
// The shell's tree copy, without questions: from is a file, a folder or a
// folder with a pattern as its last part (matched as FindFiles does).  A
// file or folder goes into to when to is an existing folder, else it
// becomes to; a pattern's matches (files and folders) go into to, which is
// created when missing.  Folders are copied with everything below them;
// existing files are replaced, read-only ones too; symbolic links are
// copied as links, so a loop of them is copied as it stands.  A folder is
// never copied into itself.  Copies what it can; false when the source
// does not exist or anything failed.
bool CopyTree(const std::string& from, const std::string& to);

// ---------------------------------------------------------------------------
// Directory listings
// ---------------------------------------------------------------------------

// Attribute bits of a listed entry, with the classic values.
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeTemporary = 0x100;

struct FoundFile {
  std::string name;     // the entry's own name, as on disk
  uint32_t attributes;  // kFileAttribute... bits (as ReadAttributes gives them)
};

// The entries of a folder that match a file pattern as applications write
// it ("PAR\*.PAR", "c:\data\A?.TXT"): the folder part is resolved like
// ResolvePath, the last part is matched with the rules of
// MatchesWindowsPattern (platform/windows_names.h): without regard to case,
// "*.*" matching every name, "*." the names without a dot.  "." and ".." are not listed.  The order is
// the order in which the file system returns the names.  Empty when the
// folder does not exist or nothing matches.
std::vector<FoundFile> FindFiles(const char* pattern);

// ---------------------------------------------------------------------------
// Profile files (the classic private-profile semantics)
// ---------------------------------------------------------------------------

// A profile file is text: "[section]" lines, each followed by "key=value"
// lines.  Lines end in CR LF, LF or CR (the last one may have none); lines
// starting with ';' are comments; a '[' line without its ']' is no header
// and belongs to the section before it; a line without '=' holds no key.
// Section and key names match without regard to case, and only the first
// section of a name counts (a repeated header adds nothing), as does the
// first key of a name in it.  path is resolved with ResolvePath, so
// "APP.INI" is found for "APP.ini".  Reads use an index of the file's
// sections and keys that every call checks against the file (its identity,
// size and modification time) and rebuilds when it changed; every write
// replaces the file by a new one, so writes are seen at once.

// The value of key in [section], trimmed of surrounding blanks; a value in
// matching double or single quotes loses them.  def (null: "") when the
// file, the section or the key is missing.
std::string ProfileString(const char* section, const char* key, const char* def, const std::string& path);
// Every key of [section] with its value (trimmed and unquoted as
// ProfileString gives it), in file order; a repeated key counts once.
// Empty when the file or the section is missing.
std::vector<std::pair<std::string, std::string>> ProfileSection(const char* section, const std::string& path);
// The value read as the profile-integer function reads it: def when the
// key is missing or its value is empty; otherwise an optional sign, then
// "0x" hexadecimal, "0o" octal, "0b" binary or decimal digits up to the
// first other character (none: 0), wrapping at 32 bits.
int ProfileInt(const char* section, const char* key, int def, const std::string& path);
// Writes key=value into [section], keeping every other line of the file as
// it was: an existing key line is replaced (the key keeps its spelling), a
// new key goes after the last non-blank line of its section, a new section
// at the end of the file, and a missing file is created.  value null
// removes the key line; key null removes the whole section.  New lines end
// like the file's first line (CR LF for a new file).  False when section is
// null or the file cannot be written.
bool WriteProfileString(const char* section, const char* key, const char* value, const std::string& path);

// Whether the file has a [section] of that name.
bool ProfileSectionExists(const char* section, const std::string& path);

// ---------------------------------------------------------------------------
// Settings folder, system profile and registry
// ---------------------------------------------------------------------------

// The runtime's own folder of settings: $XDG_CONFIG_HOME/kavrel, or
// $HOME/.config/kavrel when XDG_CONFIG_HOME is unset or empty.  It stands
// for the Windows folder: profile files named without a folder, the
// system profile and the registry live there.  Not created by asking.
std::string SettingsFolder();
// Creates the settings folder (and its parents) when missing.
bool MakeSettingsFolder();
// The path of a profile file as the profile functions find it: a name with
// a folder part (a '\' or '/') is resolved with ResolvePath; a bare name
// ("GAME.INI", "c:GAME.INI") is the file of that name, in any letter case,
// in the settings folder.
std::string ProfileFilePath(const char* name);
// The system profile (win.ini) in the settings folder.  When it is missing
// it is first written with the runtime's defaults:
//   [windows]  Beep=yes, DoubleClickSpeed=500, KeyboardDelay=1,
//              KeyboardSpeed=31, CursorBlinkRate=530, BorderWidth=1,
//              ScreenSaveActive=0, device= (no printer)
//   [Desktop]  Wallpaper=(None), TileWallpaper=0, WallpaperStyle=0
//   [intl]     the United States settings: iCountry=1,
//              sCountry=United States, sLanguage=enu, sList=",",
//              iMeasure=1, sDecimal=".", sThousand=",", iDigits=2,
//              iLZero=1, iCurrency=0, iCurrDigits=2, iNegCurr=0,
//              sCurrency=$, iDate=0, sDate=/, sShortDate=M/d/yyyy,
//              sLongDate="dddd, MMMM dd, yyyy", iTime=0, sTime=":",
//              iTLZero=0, s1159=AM, s2359=PM
//   [fonts], [devices], [ports]: empty
// A user may edit the file; it is read afresh on every call.
std::string SystemProfilePath();

// The registry of the current user, as a store of one file per
// application key: HKEY_CURRENT_USER\Software\Kavrel\<app>\<section> is
// [<section>] of <settings folder>/registry/<app>.reg (the application's
// name as written, found in any letter case).  Keys, sections and value
// names match without regard to case.  Values are typed:
//   name=dword:0000002a      a 32-bit integer (REG_DWORD)
//   name=sz:"text"           a string (REG_SZ), '\', '"' and control
//                            characters written as \xHH
// Names with characters that would break the line ('=', ';', '[', ']',
// '\', control characters, blanks at either end) are written with \xHH
// too.  A value in any other form (a file damaged on disk, edited by hand)
// has another type: it reads as no integer and no string, and is kept as
// it is when the file is rewritten, as is every line the store does not
// own.  Writes replace the file atomically (FileReplacement).
struct RegistryValue {
  enum Type { kMissing, kDword, kString, kOther } type = kMissing;
  uint32_t number = 0;
  std::string text;
};
// Whether the key <app>\<section> exists.
bool RegistryKeyExists(const std::string& app, const std::string& section);
// The value name of key <app>\<section>; false when the key does not
// exist (out.type is kMissing for a missing value of an existing key).
bool QueryRegistryValue(const std::string& app, const std::string& section, const std::string& name,
                        RegistryValue& out);
// Creates the key when missing and sets the value.  False when the store
// cannot be written.
bool SetRegistryDword(const std::string& app, const std::string& section, const std::string& name, uint32_t value);
bool SetRegistryString(const std::string& app, const std::string& section, const std::string& name,
                       const std::string& value);

// ---------------------------------------------------------------------------
// Programs and the program manager
// ---------------------------------------------------------------------------

// The local command for a Windows command line ("NOTEPAD.EXE readme.txt"):
// its first word is the program, the rest the parameters (words separated
// by blanks, double quotes grouping).  The program is looked up by its
// last part, without regard to case, in section [programs] of programs.ini
// in the settings folder, whose values are local command lines:
//   [programs]
//   NOTEPAD.EXE=gedit %*
// where %* stands for the parameters (appended when it is missing).
// Without an entry there the built-in map applies: NOTEPAD.EXE,
// WRITE.EXE, WORDPAD.EXE, EXPLORER.EXE and WINHELP.EXE open their
// documents with xdg-open.  Any other program is its own file, resolved
// with ResolvePath.  Parameters that name existing files are resolved too.
// Empty for an empty command line.
std::vector<std::string> ProgramCommand(const std::string& commandLine);
// Starts argv[0] (searched in PATH when it has no '/') with the arguments
// argv, with posix_spawn and never through a shell.  Does not wait: the
// program runs on its own and is reaped when it ends.  False with the
// system's message for the failure (Windows' wording for the common ones,
// "The system cannot find the file specified.") when it cannot start.
bool StartProgram(const std::vector<std::string>& argv, std::string& message);

// The program manager, carrying out its command strings as desktop entries
// in the user's applications folder ($XDG_DATA_HOME/applications, or
// ~/.local/share/applications): each group is a folder kavrel-<group>,
// each item a <item>.desktop file in it (names made file-safe; the entry
// runs ProgramCommand of the item's command line).  The commands, as the
// shell's DDE service takes them ("[CreateGroup(Games)]", arguments in
// double quotes when they hold a ',' or ')'):
//   CreateGroup(name[,file])  creates the group when missing and makes it
//                             the current one
//   ShowGroup(name,show)      makes an existing group the current one
//   DeleteGroup(name)         removes the group's entries and folder
//   AddItem(command,name[,icon,index])  writes an entry into the current
//                             group (replacing one of that name)
//   DeleteItem(name), ReplaceItem(name)  remove an entry of the current
//                             group (ReplaceItem for the AddItem to come)
//   ReloadGroup(name)         nothing to do: the folder is the group
// False when the command is malformed or cannot be carried out.  Every
// command is recorded (ProgramManagerCommands) whatever its outcome.
bool ProgramManagerExecute(const std::string& command);
// The commands sent since the last reset, oldest first (the latest 1000).
std::vector<std::string> ProgramManagerCommands();
void ResetProgramManager();
// The applications folder the groups go into.
std::string ApplicationsFolder();

// ---------------------------------------------------------------------------
// Screen and devices
// ---------------------------------------------------------------------------

struct ScreenInfo {
  int width;
  int height;
  int bitsPerPixel;  // bits per pixel x planes
};
// The screen the windows appear on: the window system's screen (24 bits)
// when one is installed (window_system.h), else 640 x 480, 8 bits.
ScreenInfo Screen();

struct MemoryInfo {
  uint64_t physicalAvailable, physicalTotal, pagingAvailable, pagingTotal;
};
MemoryInfo Memory();

// ---------------------------------------------------------------------------
// Diagnostics and modal boxes
// ---------------------------------------------------------------------------

// Appends text to the debug output channel as it stands: no line break is
// added.  The channel is standard error unless a sink is set.
void DebugOutput(const char* text);
// Sends the debug output to sink (called with each text and context, in
// order, under a lock; from any thread) instead; null restores standard
// error.  Tests capture trace lines and CPRINT output with it.
using DebugSink = void (*)(const char* text, void* context);
void SetDebugOutputSink(DebugSink sink, void* context);

// Message-box styles and answers, as applications pass and receive them.
inline constexpr unsigned kMbOk = 0x0, kMbOkCancel = 0x1, kMbAbortRetryIgnore = 0x2,
                          kMbYesNoCancel = 0x3, kMbYesNo = 0x4, kMbRetryCancel = 0x5;
inline constexpr unsigned kMbIconError = 0x10, kMbIconQuestion = 0x20, kMbIconWarning = 0x30,
                          kMbIconInformation = 0x40, kMbTaskModal = 0x2000;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5,
                     kIdYes = 6, kIdNo = 7;

// Shows a modal message box and returns the answer.  Headless: nothing is
// shown; the box is recorded (MessageBoxesShown), echoed to standard error
// as "caption: text" unless echo is off, and answered by the window-system
// backend when it has an answer (the scripted input's), else from the queue
// of scripted answers (QueueMessageBoxAnswer), else with the default answer,
// or when none is set, the first button's (OK, Abort, Yes; Cancel for
// Retry/Cancel, so that an unattended retry loop ends).  No message loop
// runs while a box is up, so no window message arrives during the call.
int MessageBox(const char* text, const char* caption, unsigned style);
// Headless: the next box is answered with this (kIdRetry, kIdIgnore, ...);
// answers queue up in order, one per box.
void QueueMessageBoxAnswer(int answer);
// Headless: the answer when the queue is empty (0: the first button), and
// whether boxes are echoed to standard error.
void SetDefaultMessageBoxAnswer(int answer);
void SetMessageBoxEcho(bool echo);
// Headless: one box that was shown, with the answer it got.
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  unsigned style;
  int answer;
};
// The boxes shown since the last reset, oldest first (only the latest 1000
// are kept, so that long unattended runs do not grow without bound).
std::vector<MessageBoxRecord> MessageBoxesShown();
// Forgets the recorded boxes and the queued answers, and clears the default
// answer (echo stays as it is).
void ResetMessageBoxes();
// A short alert sound; silent without a display.
void MessageBeep(unsigned type);

// ---------------------------------------------------------------------------
// Processor faults
// ---------------------------------------------------------------------------

// A fault watch: while one is active on a thread, a processor fault on that
// thread (an invalid memory access, an illegal instruction, an arithmetic
// trap) first calls report(context), inside the fault, and then takes the
// course it would have taken without the watch: the handler installed
// before (a sanitizer's, a host's) or the system's default action, which
// ends the process with that signal.  A fault is reported, never
// swallowed, and no code is unwound (except inside RunGuarded, below).
//
// POSIX: the report runs in a signal handler (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL) on an alternate stack, so it may only do async-signal-safe work:
// no allocation, no locks, no stdio; it writes with the two functions
// below.  Faults sent by another process (kill) are not reported.  Watches
// nest; the innermost one reports, once.
struct FaultWatch {
  void (*report)(void* context);
  void* context;
  FaultWatch* outer;  // set by WatchFaults
};
// Makes watch the thread's innermost one (it must stay alive until
// UnwatchFaults).  The first call in a process installs the handlers.
void WatchFaults(FaultWatch& watch);
// Takes the innermost watch (which must be this one) off.
void UnwatchFaults(FaultWatch& watch);
// For fault reports: writes length bytes to standard output (stream 1) or
// standard error (2), without stdio.
void WriteFaultText(int stream, const char* text, size_t length);
// Guarded reads: runs body(context) so that an invalid memory access on
// this thread inside it abandons body at once; the call then returns false
// (true when body ran to its end).  This is for the few routines that must
// read memory a caller hands over as a bare pointer without its length (the
// sprite exports): a malformed object ends them with their failure value
// instead of ending the host.
//
// The fault leaves body's frames without running their destructors, so body
// must be plain code: no allocation, no locks, nothing to undo, no
// exception leaving it.  What body wrote before the fault stays written.
// Only access faults are caught (SIGSEGV and SIGBUS on POSIX, and only
// those the processor raises, not ones sent by kill); every other fault,
// and every fault outside a guard, takes its course as described for
// WatchFaults.  Guards nest (the innermost catches) and take precedence
// over fault watches: a caught fault is not reported.
//
// POSIX: the handlers are those of WatchFaults, installed once and chained
// to the handlers found then, so hosts and sanitizers keep theirs outside
// guards; a host that replaces them afterwards turns the guards off.  The
// jump buffer is per thread.
// Windows (the contract for the win32 backend): body runs inside __try,
// with an __except filter that handles EXCEPTION_ACCESS_VIOLATION and
// EXCEPTION_IN_PAGE_ERROR and passes every other code on
// (EXCEPTION_CONTINUE_SEARCH); a compiler without __try (MinGW GCC) gets
// the same from a vectored exception handler and a per-thread jump buffer.
bool RunGuarded(void (*body)(void* context), void* context);
// RunGuarded for a callable (a lambda), with the same rules for its body.
template <class Body>
bool Guarded(Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  return RunGuarded([](void* c) { (*static_cast<Callable*>(c))(); }, &body);
}

// For fault reports: shows an OK box with an error icon.  Headless: written
// to standard error as "caption: text" and a line break (echo or not; the
// process is about to end, so the box is not recorded).
void ShowFaultMessageBox(const char* text, const char* caption);

// ---------------------------------------------------------------------------
// Dynamic libraries (code)
// ---------------------------------------------------------------------------

// Loads the shared library at a native path (a bare name without a slash
// is looked for on the system's library path), or takes another reference
// to it when it is loaded already.  Null when it cannot be loaded; nothing
// is reported.  Each successful call needs one FreeLibrary.
void* LoadLibrary(const std::string& path);
// The address of an exported function, null when the library has none of
// that name.
void* LibraryFunction(void* library, const char* name);
// Gives back one reference; the library goes when the last one does.
void FreeLibrary(void* library);

// ---------------------------------------------------------------------------
// Modules and their resources
// ---------------------------------------------------------------------------

// A module handle stands for a program file whose resources can be read.
// Handles are opaque; null stands for this library (LibraryPath()).
//
// Resource names and types are either texts or numbers: a pointer value
// below 0x10000 is a number (as MAKEINTRESOURCE makes them), and a text
// "#123" is the number 123.  Texts match without regard to case.
inline bool IsResourceNumber(const char* id) { return reinterpret_cast<uintptr_t>(id) < 0x10000; }

// Registers a program file for its resources only (no code is loaded), as
// loading a library as a data file does; the file itself need not exist.
// The same resolved path always gives the same handle.  Handles stay valid
// for the life of the process.  Null for a null or empty path.
void* OpenResourceModule(const char* path);
// The path of the file a handle stands for; empty for an unknown handle.
std::string ModulePath(void* module);

// A resource's bytes, in place: valid for the life of the module.
struct ResourceBytes {
  const uint8_t* data;
  size_t size;
};
// Finds resource `name` of `type` in module.  False when it is missing or
// cannot be read.
//
// POSIX form: the resources of a module live in a folder beside its file,
// named after the file up to its first '.' plus ".res" (/opt/app/LOGO.DLL
// -> /opt/app/LOGO.res/; libkvrlkern.so.0 -> libkvrlkern.res/), one file
// per resource at TYPE/NAME.  Numbers are written "#123"; the numbered
// standard types have their resource-script names (1 CURSOR, 2 BITMAP,
// 3 ICON, 4 MENU, 5 DIALOG, 6 STRING, 7 FONTDIR, 8 FONT, 9 ACCELERATOR,
// 10 RCDATA, 11 MESSAGETABLE, 12 GROUP_CURSOR, 14 GROUP_ICON, 16 VERSION,
// 23 HTML, 24 MANIFEST).  A resource is read on first use and kept.
bool FindResourceBytes(void* module, const char* name, const char* type, ResourceBytes& out);

}  // namespace kavrel::platform
