// The command table: every command word of the language, recognised by its
// leading letters.  A word is accepted as soon as the letters of an entry
// match, so longer spellings name the same command (ADDITION is ADD);
// entries marked exact need the whole word (MOD, but MODE is unknown).
// Entries are grouped by first letter and tried in order, so an entry that
// must win over a shorter one (ENDS before EN) comes first.  Families read a
// second word and match it against their own entries.
#include <cstring>

#include "kernel/commands.h"
#include "kernel/errors.h"
#include "present/events.h"
#include "present/window.h"

namespace kavrel::kernel {

namespace {

struct Family;

struct Entry {
  const char* prefix;
  bool exact;
  Command command;
  const Family* family;  // non-null: a second word follows
};

struct Family {
  const char* name;  // as written in messages, whatever the user typed
  const Entry* entries;
  size_t count;
};

constexpr Entry kArrayWords[] = {
    {"C", false, {"ARRAY CLOSE", CmdArrayClose}, nullptr},
    {"F", false, {"ARRAY FLOAT", CmdArrayFloat}, nullptr},
    {"I", false, {"ARRAY INIT", CmdArrayInit}, nullptr},
    {"M", false, {"ARRAY MAKE", CmdArrayMake}, nullptr},
    {"S", false, {"ARRAY STRING", CmdArrayString}, nullptr},
};
constexpr Entry kEditWords[] = {
    {"AG", false, {"EDIT AGET", nullptr}, nullptr},
    {"AS", false, {"EDIT ASET", nullptr}, nullptr},
    {"BG", false, {"EDIT BGET", nullptr}, nullptr},
    {"BS", false, {"EDIT BSET", nullptr}, nullptr},
    {"CH", false, {"EDIT CHANGED", nullptr}, nullptr},
    {"CLE", false, {"EDIT CLEAR", nullptr}, nullptr},
    {"CLO", false, {"EDIT CLOSE", nullptr}, nullptr},
    {"CO", false, {"EDIT COPY", nullptr}, nullptr},
    {"D", false, {"EDIT DISABLE", nullptr}, nullptr},
    {"E", false, {"EDIT ENABLE", nullptr}, nullptr},
    {"H", false, {"EDIT HIDE", nullptr}, nullptr},
    {"L", false, {"EDIT LINE", nullptr}, nullptr},
    {"O", false, {"EDIT OPEN", nullptr}, nullptr},
    {"S", false, {"EDIT SHOW", nullptr}, nullptr},
};
constexpr Entry kFileWords[] = {
    {"O", false, {"FILE OPEN", nullptr}, nullptr},
    {"S", false, {"FILE SAVE", nullptr}, nullptr},
};
constexpr Entry kFontWords[] = {
    {"A", false, {"FONT ANTIALIAS", nullptr}, nullptr},
    {"C", false, {"FONT CREATE", nullptr}, nullptr},
    {"D", false, {"FONT DELETE", nullptr}, nullptr},
    {"F", false, {"FONT FIXED", nullptr}, nullptr},
    {"L", false, {"FONT LOAD", nullptr}, nullptr},
    {"SA", false, {"FONT SAVE", nullptr}, nullptr},
    {"SE", false, {"FONT SET", nullptr}, nullptr},
    {"SY", false, {"FONT SYSTEM", nullptr}, nullptr},
};
constexpr Entry kFrameWords[] = {
    {"A", false, {"FRAME ANI", nullptr}, nullptr},
    {"BA", false, {"FRAME BACKGROUND", nullptr}, nullptr},
    {"BL", false, {"FRAME BLOCK", nullptr}, nullptr},
    {"CL", false, {"FRAME CLOSE", nullptr}, nullptr},
    {"CO", false, {"FRAME COPY", nullptr}, nullptr},
    {"D", false, {"FRAME DISCARD", nullptr}, nullptr},
    {"I", false, {"FRAME INIT", nullptr}, nullptr},
    {"LOA", false, {"FRAME LOAD", nullptr}, nullptr},
    {"LOO", false, {"FRAME LOOP", nullptr}, nullptr},
    {"R", false, {"FRAME RECT", nullptr}, nullptr},
    {"SH", false, {"FRAME SHOW", nullptr}, nullptr},
    {"ST", false, {"FRAME START", nullptr}, nullptr},
};
constexpr Entry kGroupWords[] = {
    {"A", false, {"GROUP ADD", nullptr}, nullptr},
    {"C", false, {"GROUP CREATE", nullptr}, nullptr},
    {"D", false, {"GROUP DELETE", nullptr}, nullptr},
    {"K", false, {"GROUP KILL", nullptr}, nullptr},
    {"R", false, {"GROUP RELOAD", nullptr}, nullptr},
    {"S", false, {"GROUP SHOW", nullptr}, nullptr},
};
constexpr Entry kIniWords[] = {
    {"IG", false, {"INI IGET", nullptr}, nullptr},
    {"IS", false, {"INI ISET", nullptr}, nullptr},
    {"SG", false, {"INI SGET", nullptr}, nullptr},
    {"SS", false, {"INI SSET", nullptr}, nullptr},
};
constexpr Entry kMbarWords[] = {
    {"H", false, {"MBAR HIDE", nullptr}, nullptr},
    {"S", false, {"MBAR SHOW", nullptr}, nullptr},
};
constexpr Entry kPageWords[] = {
    {"C", false, {"PAGE CLOSE", CmdPageClose}, nullptr},
    {"H", false, {"PAGE HIDE", CmdPageHide}, nullptr},
    {"MA", false, {"PAGE MAX", CmdPageMax}, nullptr},
    {"MO", false, {"PAGE MODE", CmdPageMode}, nullptr},
    {"N", false, {"PAGE NORM", CmdPageNorm}, nullptr},
    {"O", false, {"PAGE OPEN", CmdPageOpen}, nullptr},
    {"P", false, {"PAGE POS", CmdPagePos}, nullptr},
    {"SE", false, {"PAGE SET", CmdPageSet}, nullptr},
    {"SH", false, {"PAGE SHOW", CmdPageShow}, nullptr},
    {"SI", false, {"PAGE SIZE", CmdPageSize}, nullptr},
};
constexpr Entry kPrinterWords[] = {
    {"?", false, {"PRINTER ?", nullptr}, nullptr},
    {"B", false, {"PRINTER BOX", nullptr}, nullptr},
    {"CL", false, {"PRINTER CLOSE", nullptr}, nullptr},
    {"COL", false, {"PRINTER COLOR", nullptr}, nullptr},
    {"COP", false, {"PRINTER COPY", nullptr}, nullptr},
    {"FL", false, {"PRINTER FLUSH", nullptr}, nullptr},
    {"FO", false, {"PRINTER FONT", nullptr}, nullptr},
    {"L", false, {"PRINTER LINE", nullptr}, nullptr},
    {"O", false, {"PRINTER OPEN", nullptr}, nullptr},
    {"PA", false, {"PRINTER PAGE", nullptr}, nullptr},
    {"PL", false, {"PRINTER PLOT", nullptr}, nullptr},
    {"PR", false, {"PRINTER PRINT", nullptr}, nullptr},
    {"R", false, {"PRINTER RECT", nullptr}, nullptr},
    {"S", false, {"PRINTER SIZE", nullptr}, nullptr},
    {"T", false, {"PRINTER TEXT", nullptr}, nullptr},
};
constexpr Entry kVideoWords[] = {
    {"CE", false, {"VIDEO CENTER", nullptr}, nullptr},
    {"CL", false, {"VIDEO CLOSE", nullptr}, nullptr},
    {"CO", false, {"VIDEO COPY", nullptr}, nullptr},
    {"O", false, {"VIDEO OPEN", nullptr}, nullptr},
    {"PA", false, {"VIDEO PAUSE", nullptr}, nullptr},
    {"PL", false, {"VIDEO PLAY", nullptr}, nullptr},
    {"R", false, {"VIDEO RESUME", nullptr}, nullptr},
    {"SI", false, {"VIDEO SIZE", nullptr}, nullptr},
    {"SP", false, {"VIDEO SPEED", nullptr}, nullptr},
    {"Z", false, {"VIDEO ZOOM", nullptr}, nullptr},
};
constexpr Entry kXsampleWords[] = {
    {"K", false, {"XSAMPLE KILL", nullptr}, nullptr},
    {"L", false, {"XSAMPLE LOAD", nullptr}, nullptr},
    {"OF", false, {"XSAMPLE OFF", nullptr}, nullptr},
    {"ON", false, {"XSAMPLE ON", nullptr}, nullptr},
    {"PA", false, {"XSAMPLE PAUSE", nullptr}, nullptr},
    {"PL", false, {"XSAMPLE PLAY", nullptr}, nullptr},
    {"S", false, {"XSAMPLE STOP", nullptr}, nullptr},
    {"V", false, {"XSAMPLE VOLUME", nullptr}, nullptr},
};
constexpr Entry kXspriteWords[] = {
    {"D", false, {"XSPRITE DISPLAY", CmdXSpriteDisplay}, nullptr},
    {"I", false, {"XSPRITE INFO", CmdXSpriteInfo}, nullptr},
    {"R9", false, {"XSPRITE R90", CmdXSpriteR90}, nullptr},
    {"RO", false, {"XSPRITE ROTATE", CmdXSpriteRotate}, nullptr},
    {"S", false, {"XSPRITE SIZE", CmdXSpriteSize}, nullptr},
};
constexpr Entry kWinWords[] = {
    {"I", false, {"WIN IGET", nullptr}, nullptr},
    {"S", false, {"WIN SGET", nullptr}, nullptr},
};
constexpr Entry kXxWords[] = {
    {"HO", false, {"XX HOT", CmdXxHot}, nullptr},
};

constexpr Family kArrayFamily = {"ARRAY", kArrayWords, sizeof kArrayWords / sizeof kArrayWords[0]};
constexpr Family kEditFamily = {"EDIT", kEditWords, sizeof kEditWords / sizeof kEditWords[0]};
constexpr Family kFileFamily = {"FILE", kFileWords, sizeof kFileWords / sizeof kFileWords[0]};
constexpr Family kFontFamily = {"FONT", kFontWords, sizeof kFontWords / sizeof kFontWords[0]};
constexpr Family kFrameFamily = {"FRAME", kFrameWords, sizeof kFrameWords / sizeof kFrameWords[0]};
constexpr Family kGroupFamily = {"GROUP", kGroupWords, sizeof kGroupWords / sizeof kGroupWords[0]};
constexpr Family kIniFamily = {"INI", kIniWords, sizeof kIniWords / sizeof kIniWords[0]};
constexpr Family kMbarFamily = {"MBAR", kMbarWords, sizeof kMbarWords / sizeof kMbarWords[0]};
constexpr Family kPageFamily = {"PAGE", kPageWords, sizeof kPageWords / sizeof kPageWords[0]};
constexpr Family kPrinterFamily = {"PRINTER", kPrinterWords, sizeof kPrinterWords / sizeof kPrinterWords[0]};
constexpr Family kVideoFamily = {"VIDEO", kVideoWords, sizeof kVideoWords / sizeof kVideoWords[0]};
constexpr Family kXsampleFamily = {"XSAMPLE", kXsampleWords, sizeof kXsampleWords / sizeof kXsampleWords[0]};
constexpr Family kXspriteFamily = {"XSPRITE", kXspriteWords, sizeof kXspriteWords / sizeof kXspriteWords[0]};
constexpr Family kWinFamily = {"WIN", kWinWords, sizeof kWinWords / sizeof kWinWords[0]};
constexpr Family kXxFamily = {"XX", kXxWords, sizeof kXxWords / sizeof kXxWords[0]};

constexpr Entry kFirstWords[] = {
    {"#", false, {"#", CmdSubroutine}, nullptr},
    {"?", false, {"?", nullptr}, nullptr},
    {"A2", false, {"A2V", CmdA2V}, nullptr},
    {"AB", false, {"ABS", CmdAbs}, nullptr},
    {"AD", false, {"ADD", CmdAdd}, nullptr},
    {"AL", false, {"ALOAD", CmdALoad}, nullptr},
    {"AND", false, {"AND", CmdAnd}, nullptr},
    {"ANI", false, {"ANI", nullptr}, nullptr},
    {"ARG", false, {"ARG", CmdArg}, nullptr},
    {"ARR", false, {"ARRAY", nullptr}, &kArrayFamily},
    {"AS", false, {"ASAVE", CmdASave}, nullptr},
    {"BLA", false, {"BLACK", CmdBlack}, nullptr},
    {"BLOA", false, {"BLOAD", CmdBLoad}, nullptr},
    {"BLOC", false, {"BLOCK", CmdBlock}, nullptr},
    {"BP", false, {"BPUT", CmdBPut}, nullptr},
    {"BR", false, {"BREAK", CmdBreak}, nullptr},
    {"BS", false, {"BSAVE", CmdBSave}, nullptr},
    {"CAL", false, {"CALL", CmdCall}, nullptr},
    {"CAS", false, {"CASE", CmdNothing}, nullptr},
    {"CD", false, {"CDNAME", nullptr}, nullptr},
    {"CE", false, {"CENTER", CmdCenter}, nullptr},
    {"CH", false, {"CHDIR", nullptr}, nullptr},
    {"CL", false, {"CLIP", CmdClip}, nullptr},
    {"COL", false, {"COLOR", CmdColor}, nullptr},
    {"CON", false, {"CONTINUE", CmdContinue}, nullptr},
    {"COP", false, {"COPY", CmdCopy}, nullptr},
    {"CP", false, {"CPRINT", CmdCPrint}, nullptr},
    {"CUR", false, {"CURSOR", nullptr}, nullptr},
    {"CUT", false, {"CUT", CmdCut}, nullptr},
    {"DATA", false, {"DATA", CmdNothing}, nullptr},
    {"DATE", false, {"DATE", nullptr}, nullptr},
    {"DEC", false, {"DEC", CmdDec}, nullptr},
    {"DEF", true, {"DEFCURSOR", nullptr}, nullptr},
    {"DEFC", false, {"DEFCURSOR", nullptr}, nullptr},
    {"DEFA", false, {"DEFAULT", CmdNothing}, nullptr},
    {"DEL", false, {"DEL", nullptr}, nullptr},
    {"DIR", true, {"DIR", CmdDir}, nullptr},
    {"DIRD", false, {"DIRDIALOG", nullptr}, nullptr},
    {"DIS", false, {"DISKFREE", nullptr}, nullptr},
    {"DIV", false, {"DIV", CmdDiv}, nullptr},
    {"DL", false, {"DLL", nullptr}, nullptr},
    {"DO", false, {"DO", CmdDo}, nullptr},
    {"ED", false, {"EDIT", nullptr}, &kEditFamily},
    {"EL", false, {"ELSE", CmdElse}, nullptr},
    {"ENDS", false, {"ENDSWITCH", CmdEndSwitch}, nullptr},
    {"EN", false, {"END", CmdNothing}, nullptr},
    {"EXC", false, {"EXCHANGE", CmdExchange}, nullptr},
    {"EXE", false, {"EXEC", CmdExec}, nullptr},
    {"EXIS", false, {"EXIST", nullptr}, nullptr},
    {"EXIT", false, {"EXIT", CmdExit}, nullptr},
    {"F2", false, {"F2S", CmdF2S}, nullptr},
    {"FAD", false, {"FADE", CmdFade}, nullptr},
    {"FAT", false, {"FATTR", nullptr}, nullptr},
    {"FC", false, {"FCOPY", nullptr}, nullptr},
    {"FF", false, {"FFREE", CmdFFree}, nullptr},
    {"FILE", false, {"FILE", nullptr}, &kFileFamily},
    {"FILT", false, {"FILTER", CmdFilter}, nullptr},
    {"FLE", false, {"FLEN", nullptr}, nullptr},
    {"FLO", false, {"FLOAD", CmdFLoad}, nullptr},
    {"FLU", false, {"FLUSH", present::CmdFlush}, nullptr},
    {"FON", false, {"FONT", nullptr}, &kFontFamily},
    {"FOR", false, {"FOR", CmdFor}, nullptr},
    {"FPE", false, {"FPEEK", CmdFPeek}, nullptr},
    {"FPO", false, {"FPOKE", CmdFPoke}, nullptr},
    {"FRA", false, {"FRAME", nullptr}, &kFrameFamily},
    {"FRE", false, {"FRECT", CmdFRect}, nullptr},
    {"FU", false, {"FULLSCREEN", CmdFullscreen}, nullptr},
    {"GE", false, {"GE", nullptr}, nullptr},
    {"GR", false, {"GROUP", nullptr}, &kGroupFamily},
    {"HOT", true, {"HOT", CmdHot}, nullptr},
    {"HOTB", false, {"HOTBLOCK", CmdHotBlock}, nullptr},
    {"HOTL", false, {"HOTLOAD", CmdHotLoad}, nullptr},
    {"HOTR", false, {"HOTRECT", CmdHotRect}, nullptr},
    {"HOTS", false, {"HOTSAVE", CmdHotSave}, nullptr},
    {"IF", false, {"IF", CmdIf}, nullptr},
    {"INC", false, {"INC", CmdInc}, nullptr},
    {"INI", false, {"INI", nullptr}, &kIniFamily},
    {"J", false, {"JUMP", CmdJump}, nullptr},
    {"KI", false, {"KILLHOT", CmdKillHot}, nullptr},
    {"L2", false, {"L2S", CmdL2S}, nullptr},
    {"LI", false, {"LINE", CmdLine}, nullptr},
    {"LOA", false, {"LOAD", CmdLoad}, nullptr},
    {"LOG", false, {"LOGO", CmdLogo}, nullptr},
    {"LPE", false, {"LPEEK", CmdLPeek}, nullptr},
    {"LPO", false, {"LPOKE", CmdLPoke}, nullptr},
    {"MAL", false, {"MALLOC", CmdMAlloc}, nullptr},
    {"MAX", false, {"MAX", CmdMax}, nullptr},
    {"MB", false, {"MBAR", nullptr}, &kMbarFamily},
    {"MC", false, {"MCOPY", CmdMCopy}, nullptr},
    {"MEN", false, {"MENU", nullptr}, nullptr},
    {"MES", false, {"MESSAGE", nullptr}, nullptr},
    {"MF", false, {"MFREE", CmdMFree}, nullptr},
    {"MI", false, {"MIN", CmdMin}, nullptr},
    {"MK", false, {"MKDIR", nullptr}, nullptr},
    {"ML", false, {"MLEN", CmdMLen}, nullptr},
    {"MOD", true, {"MOD", CmdMod}, nullptr},
    {"MOU", false, {"MOUSE", present::CmdMouse}, nullptr},
    {"MS", false, {"MSET", CmdMSet}, nullptr},
    {"MU", false, {"MUL", CmdMul}, nullptr},
    {"NEG", false, {"NEG", CmdNeg}, nullptr},
    {"NEX", false, {"NEXT", CmdNext}, nullptr},
    {"NO", false, {"NOT", CmdNot}, nullptr},
    {"OR", false, {"OR", CmdOr}, nullptr},
    {"PAG", false, {"PAGE", nullptr}, &kPageFamily},
    {"PAI", false, {"PAINT", CmdPaint}, nullptr},
    {"PAS", false, {"PASTE", CmdPaste}, nullptr},
    {"PE", false, {"PEEK", CmdPeek}, nullptr},
    {"PI", false, {"PIC", CmdPic}, nullptr},
    {"PL", false, {"PLOT", CmdPlot}, nullptr},
    {"PO", false, {"POKE", CmdPoke}, nullptr},
    {"PRINT", true, {"PRINT", nullptr}, nullptr},
    {"PRINTE", false, {"PRINTER", nullptr}, &kPrinterFamily},
    {"PS", false, {"PSAVE", CmdPSave}, nullptr},
    {"RA", false, {"RANDOM", CmdRandom}, nullptr},
    {"REA", false, {"READ", CmdRead}, nullptr},
    {"REC", false, {"RECT", CmdRect}, nullptr},
    {"REN", false, {"RENAME", nullptr}, nullptr},
    {"REP", false, {"REPEAT", CmdRepeat}, nullptr},
    {"RES", false, {"RESTORE", CmdRestore}, nullptr},
    {"RET", false, {"RETURN", CmdReturn}, nullptr},
    {"RM", false, {"RMDIR", nullptr}, nullptr},
    {"ROL", true, {"ROL", CmdRol}, nullptr},
    {"ROLL", false, {"ROL", CmdRol}, nullptr},
    {"ROLB", false, {"ROLB", CmdRolb}, nullptr},
    {"ROLW", false, {"ROLW", CmdRolw}, nullptr},
    {"ROR", true, {"ROR", CmdRor}, nullptr},
    {"RORL", false, {"ROR", CmdRor}, nullptr},
    {"RORB", false, {"RORB", CmdRorb}, nullptr},
    {"RORW", false, {"RORW", CmdRorw}, nullptr},
    {"S2F", false, {"S2F", CmdS2F}, nullptr},
    {"S2L", false, {"S2L", CmdS2L}, nullptr},
    {"SAM", false, {"SAMPLE", nullptr}, nullptr},
    {"SAP", false, {"SAPPEND", CmdSAppend}, nullptr},
    {"SCAL", false, {"SCALING", present::CmdScaling}, nullptr},
    {"SCAT", false, {"SCAT", CmdSCat}, nullptr},
    {"SCO", false, {"SCOPY", CmdSCopy}, nullptr},
    {"SDE", false, {"SDELETE", CmdSDelete}, nullptr},
    {"SDI", false, {"SDIM", nullptr}, nullptr},
    {"SE", false, {"SET", CmdSet}, nullptr},
    {"SFIL", false, {"SFILL", CmdSFill}, nullptr},
    {"SFIN", false, {"SFIND", CmdSFind}, nullptr},
    {"SG", false, {"SGN", CmdSgn}, nullptr},
    {"SHL", false, {"SHL", CmdShl}, nullptr},
    {"SHR", false, {"SHR", CmdShr}, nullptr},
    {"SIN", false, {"SINSERT", CmdSInsert}, nullptr},
    {"SIZ", false, {"SIZE", present::CmdSize}, nullptr},
    {"SLE", false, {"SLEEP", present::CmdSleep}, nullptr},
    {"SLO", false, {"SLOWER", CmdSLower}, nullptr},
    {"SON", false, {"SONG", nullptr}, nullptr},
    {"SOR", false, {"SORT", CmdSort}, nullptr},
    {"SP", false, {"SPRITE", CmdSprite}, nullptr},
    {"SREA", false, {"SREAD", CmdSRead}, nullptr},
    {"SREP", false, {"SREPLACE", CmdSReplace}, nullptr},
    {"SS", false, {"SSET", CmdSSet}, nullptr},
    {"ST", false, {"STOP", CmdStop}, nullptr},
    {"SUB", false, {"SUB", CmdSub}, nullptr},
    {"SUP", false, {"SUPPER", CmdSUpper}, nullptr},
    {"SWI", false, {"SWITCH", CmdSwitch}, nullptr},
    {"SWR", false, {"SWRITE", CmdSWrite}, nullptr},
    {"TA", false, {"TABS", nullptr}, nullptr},
    {"TE", false, {"TEXTBOX", nullptr}, nullptr},
    {"TIC", false, {"TICKER", CmdTicker}, nullptr},
    {"TIM", false, {"TIMER", present::CmdTimer}, nullptr},
    {"TIT", false, {"TITLE", present::CmdTitle}, nullptr},
    {"TR", false, {"TRACE", CmdTrace}, nullptr},
    {"UN", false, {"UNTIL", CmdUntil}, nullptr},
    {"V2", false, {"V2A", CmdV2A}, nullptr},
    {"VA", false, {"VAR", CmdVar}, nullptr},
    {"VI", false, {"VIDEO", nullptr}, &kVideoFamily},
    {"VO", false, {"VOLUME", nullptr}, nullptr},
    {"WA", false, {"WAIT", present::CmdWait}, nullptr},
    {"WE", false, {"WEND", CmdWend}, nullptr},
    {"WHIL", false, {"WHILE", CmdWhile}, nullptr},
    {"WHIT", false, {"WHITE", CmdWhite}, nullptr},
    {"WI", false, {"WIN", nullptr}, &kWinFamily},
    {"WPE", false, {"WPEEK", CmdWPeek}, nullptr},
    {"WPO", false, {"WPOKE", CmdWPoke}, nullptr},
    {"XCS", false, {"XCSPRITE", CmdXcSprite}, nullptr},
    {"XCU", false, {"XCURSOR", nullptr}, nullptr},
    {"XH", false, {"XHOT", CmdXHot}, nullptr},
    {"XK", false, {"XKILLHOT", CmdXKillHot}, nullptr},
    {"XO", false, {"XOR", CmdXor}, nullptr},
    {"XSA", false, {"XSAMPLE", nullptr}, &kXsampleFamily},
    {"XSP", false, {"XSPRITE", nullptr}, &kXspriteFamily},
    {"XX", false, {"XX", nullptr}, &kXxFamily},
};

// For each first character, the range of kFirstWords that starts with it.
struct Buckets {
  uint16_t start[256];
  uint16_t count[256];
  Buckets() : start(), count() {
    for (size_t i = 0; i < sizeof kFirstWords / sizeof kFirstWords[0]; ++i) {
      unsigned char c = static_cast<unsigned char>(kFirstWords[i].prefix[0]);
      if (count[c] == 0) start[c] = static_cast<uint16_t>(i);
      ++count[c];
    }
  }
};
const Buckets kBuckets;

bool Matches(const Entry& e, const char* word) {
  if (e.exact) return std::strcmp(word, e.prefix) == 0;
  return std::strncmp(word, e.prefix, std::strlen(e.prefix)) == 0;
}

const Entry* Find(const Entry* entries, size_t count, const char* word) {
  for (size_t i = 0; i < count; ++i)
    if (Matches(entries[i], word)) return &entries[i];
  return nullptr;
}

}  // namespace

const Command* RecognizeCommand(ParFile& par, char word[20]) {
  unsigned char c = static_cast<unsigned char>(word[0]);
  // Lines that start with something that is no command word are comments.
  if (c == 0 || c == '_' || (c >= '0' && c <= '9')) return nullptr;
  const Entry* e = Find(kFirstWords + kBuckets.start[c], kBuckets.count[c], word);
  if (!e) report_error(kInterpreter, "Unknown command '%s'", word);
  if (!e->family) return &e->command;

  const Family& f = *e->family;
  if (f.entries == kWinWords) {
    // WIN reads its second word into the command word itself.
    par.ReadWord(word);
    const Entry* w = Find(f.entries, f.count, word);
    if (!w) report_error(kInterpreter, "Unknown command '%s'", word);
    return &w->command;
  }
  char second[20];
  par.ReadWord(second);
  const Entry* s = Find(f.entries, f.count, second);
  if (s) return &s->command;
  if (f.entries == kXxWords) return nullptr;  // only XX HOT does something
  if (f.entries == kVideoWords && second[0] != 'C' && second[0] != 'P' && second[0] != 'S') return nullptr;
  report_error(kInterpreter, "Unknown command '%s %s'", f.name, second);
}

}  // namespace kavrel::kernel
