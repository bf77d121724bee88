// The command table: every command word of the language, recognised by its
// leading letters.  A word is accepted as soon as the letters of an entry
// match, so longer spellings name the same command (ADDITION is ADD);
// entries marked exact need the whole word (MOD, but MODE is unknown).
// Entries are grouped by first letter and tried in order, so an entry that
// must win over a shorter one (ENDS before EN) comes first.  Families read a
// second word and match it against their own entries.
//
// The table holds no handlers of its own: every area registers its handlers
// by name (RegisterCommands), so the kernel knows the words and the areas
// know what they do.  The tables are constant-initialised, so registering
// from any initialiser finds them complete; the handler a line runs is read
// from the entry the line's cached Command* points to, one indirection as
// before.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/commands.h"
#include "kernel/errors.h"

namespace kavrel::kernel {

namespace {

// Declared ahead because Entry and Family point to each other.
struct Family;

// One row of a word table. The command is held by value in a table of static storage, so the
// pointer RecognizeCommand hands out stays valid while the program runs. Its handler is null until
// RegisterCommands fills it in.
struct Entry {
  const char* prefix;
  bool exact;
  Command command;
  // When this is set, the row's own command is neither returned by RecognizeCommand nor put into
  // the registration index; the family's rows take its place.
  const Family* family;  // non-null: a second word follows
};

struct Family {
  const char* name;  // as written in messages, whatever the user typed
  // Not const, although the Family objects are: registration writes the handlers through this
  // pointer.
  Entry* entries;
  size_t count;
};

// One letter is enough where the words of a family start differently, so ARRAY M is ARRAY MAKE.
// The full name in the inner braces is the key for registration and has to agree, letter for
// letter, with the name in the handler table.
constinit Entry kArrayWords[] = {
    {"C", false, {"ARRAY CLOSE"}, nullptr},
    {"F", false, {"ARRAY FLOAT"}, nullptr},
    {"I", false, {"ARRAY INIT"}, nullptr},
    {"M", false, {"ARRAY MAKE"}, nullptr},
    {"S", false, {"ARRAY STRING"}, nullptr},
};
// Prefixes have to be long enough to tell neighbours apart. CLEAR and CLOSE part at the third
// letter, so EDIT CL matches neither row and ends as an unknown command.
constinit Entry kEditWords[] = {
    {"AG", false, {"EDIT AGET"}, nullptr},
    {"AS", false, {"EDIT ASET"}, nullptr},
    {"BG", false, {"EDIT BGET"}, nullptr},
    {"BS", false, {"EDIT BSET"}, nullptr},
    {"CH", false, {"EDIT CHANGED"}, nullptr},
    {"CLE", false, {"EDIT CLEAR"}, nullptr},
    {"CLO", false, {"EDIT CLOSE"}, nullptr},
    {"CO", false, {"EDIT COPY"}, nullptr},
    {"D", false, {"EDIT DISABLE"}, nullptr},
    {"E", false, {"EDIT ENABLE"}, nullptr},
    {"H", false, {"EDIT HIDE"}, nullptr},
    {"L", false, {"EDIT LINE"}, nullptr},
    {"O", false, {"EDIT OPEN"}, nullptr},
    {"S", false, {"EDIT SHOW"}, nullptr},
};
constinit Entry kFileWords[] = {
    {"O", false, {"FILE OPEN"}, nullptr},
    {"S", false, {"FILE SAVE"}, nullptr},
};
constinit Entry kFontWords[] = {
    {"A", false, {"FONT ANTIALIAS"}, nullptr},
    {"C", false, {"FONT CREATE"}, nullptr},
    {"D", false, {"FONT DELETE"}, nullptr},
    {"F", false, {"FONT FIXED"}, nullptr},
    {"L", false, {"FONT LOAD"}, nullptr},
    {"SA", false, {"FONT SAVE"}, nullptr},
    {"SE", false, {"FONT SET"}, nullptr},
    {"SY", false, {"FONT SYSTEM"}, nullptr},
};
// LOAD and LOOP share two letters and need three, so FRAME LO is unknown while FRAME LOO is FRAME
// LOOP.
constinit Entry kFrameWords[] = {
    {"A", false, {"FRAME ANI"}, nullptr},
    {"BA", false, {"FRAME BACKGROUND"}, nullptr},
    {"BL", false, {"FRAME BLOCK"}, nullptr},
    {"CL", false, {"FRAME CLOSE"}, nullptr},
    {"CO", false, {"FRAME COPY"}, nullptr},
    {"D", false, {"FRAME DISCARD"}, nullptr},
    {"I", false, {"FRAME INIT"}, nullptr},
    {"LOA", false, {"FRAME LOAD"}, nullptr},
    {"LOO", false, {"FRAME LOOP"}, nullptr},
    {"R", false, {"FRAME RECT"}, nullptr},
    {"SH", false, {"FRAME SHOW"}, nullptr},
    {"ST", false, {"FRAME START"}, nullptr},
};
constinit Entry kGroupWords[] = {
    {"A", false, {"GROUP ADD"}, nullptr},
    {"C", false, {"GROUP CREATE"}, nullptr},
    {"D", false, {"GROUP DELETE"}, nullptr},
    {"K", false, {"GROUP KILL"}, nullptr},
    {"R", false, {"GROUP RELOAD"}, nullptr},
    {"S", false, {"GROUP SHOW"}, nullptr},
};
constinit Entry kIniWords[] = {
    {"IG", false, {"INI IGET"}, nullptr},
    {"IS", false, {"INI ISET"}, nullptr},
    {"SG", false, {"INI SGET"}, nullptr},
    {"SS", false, {"INI SSET"}, nullptr},
};
constinit Entry kMbarWords[] = {
    {"H", false, {"MBAR HIDE"}, nullptr},
    {"S", false, {"MBAR SHOW"}, nullptr},
};
constinit Entry kPageWords[] = {
    {"C", false, {"PAGE CLOSE"}, nullptr},
    {"H", false, {"PAGE HIDE"}, nullptr},
    {"MA", false, {"PAGE MAX"}, nullptr},
    {"MO", false, {"PAGE MODE"}, nullptr},
    {"N", false, {"PAGE NORM"}, nullptr},
    {"O", false, {"PAGE OPEN"}, nullptr},
    {"P", false, {"PAGE POS"}, nullptr},
    {"SE", false, {"PAGE SET"}, nullptr},
    {"SH", false, {"PAGE SHOW"}, nullptr},
    {"SI", false, {"PAGE SIZE"}, nullptr},
};
// The question mark is matched like a letter, as a second word of its own. COLOR and COPY need
// three letters, CLOSE two.
constinit Entry kPrinterWords[] = {
    {"?", false, {"PRINTER ?"}, nullptr},
    {"B", false, {"PRINTER BOX"}, nullptr},
    {"CL", false, {"PRINTER CLOSE"}, nullptr},
    {"COL", false, {"PRINTER COLOR"}, nullptr},
    {"COP", false, {"PRINTER COPY"}, nullptr},
    {"FL", false, {"PRINTER FLUSH"}, nullptr},
    {"FO", false, {"PRINTER FONT"}, nullptr},
    {"L", false, {"PRINTER LINE"}, nullptr},
    {"O", false, {"PRINTER OPEN"}, nullptr},
    {"PA", false, {"PRINTER PAGE"}, nullptr},
    {"PL", false, {"PRINTER PLOT"}, nullptr},
    {"PR", false, {"PRINTER PRINT"}, nullptr},
    {"R", false, {"PRINTER RECT"}, nullptr},
    {"S", false, {"PRINTER SIZE"}, nullptr},
    {"T", false, {"PRINTER TEXT"}, nullptr},
};
// O, R and Z match on one letter, while the words in C, P and S need two. RecognizeCommand uses
// this split: a failed second word in C, P or S is an error, and other unmatched words are
// ignored.
constinit Entry kVideoWords[] = {
    {"CE", false, {"VIDEO CENTER"}, nullptr},
    {"CL", false, {"VIDEO CLOSE"}, nullptr},
    {"CO", false, {"VIDEO COPY"}, nullptr},
    {"O", false, {"VIDEO OPEN"}, nullptr},
    {"PA", false, {"VIDEO PAUSE"}, nullptr},
    {"PL", false, {"VIDEO PLAY"}, nullptr},
    {"R", false, {"VIDEO RESUME"}, nullptr},
    {"SI", false, {"VIDEO SIZE"}, nullptr},
    {"SP", false, {"VIDEO SPEED"}, nullptr},
    {"Z", false, {"VIDEO ZOOM"}, nullptr},
};
constinit Entry kXsampleWords[] = {
    {"K", false, {"XSAMPLE KILL"}, nullptr},
    {"L", false, {"XSAMPLE LOAD"}, nullptr},
    {"OF", false, {"XSAMPLE OFF"}, nullptr},
    {"ON", false, {"XSAMPLE ON"}, nullptr},
    {"PA", false, {"XSAMPLE PAUSE"}, nullptr},
    {"PL", false, {"XSAMPLE PLAY"}, nullptr},
    {"S", false, {"XSAMPLE STOP"}, nullptr},
    {"V", false, {"XSAMPLE VOLUME"}, nullptr},
};
constinit Entry kXspriteWords[] = {
    {"D", false, {"XSPRITE DISPLAY"}, nullptr},
    {"I", false, {"XSPRITE INFO"}, nullptr},
    {"R9", false, {"XSPRITE R90"}, nullptr},
    {"RO", false, {"XSPRITE ROTATE"}, nullptr},
    {"S", false, {"XSPRITE SIZE"}, nullptr},
};
// RecognizeCommand knows this family by the address of this array, because WIN reads its second
// word differently. A copy of the rows under another name would lose that treatment.
constinit Entry kWinWords[] = {
    {"I", false, {"WIN IGET"}, nullptr},
    {"S", false, {"WIN SGET"}, nullptr},
};
// Also recognised by address: a second word that matches nothing here gives no command instead of
// an error.
constinit Entry kXxWords[] = {
    {"HO", false, {"XX HOT"}, nullptr},
};

// The counts are taken from the arrays at compile time, so adding a row to a family needs no
// change here. The name is what error messages print.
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

// Rows with the same first character must stay together, because Buckets keeps one start and one
// count for each character. Within a group the first match wins, so a longer prefix goes before a
// shorter one that it begins with. Some commands have two rows with the same name: ROL matches the
// exact row and ROLL the next one, which keeps ROLB and ROLW apart from both. DEF and DEFC share
// DEFCURSOR in the same way. Registration finds such rows by name and gives them the same handler.
constinit Entry kFirstWords[] = {
    {"#", false, {"#"}, nullptr},
    {"?", false, {"?"}, nullptr},
    {"A2", false, {"A2V"}, nullptr},
    {"AB", false, {"ABS"}, nullptr},
    {"AD", false, {"ADD"}, nullptr},
    {"AL", false, {"ALOAD"}, nullptr},
    {"AND", false, {"AND"}, nullptr},
    {"ANI", false, {"ANI"}, nullptr},
    {"ARG", false, {"ARG"}, nullptr},
    {"ARR", false, {"ARRAY"}, &kArrayFamily},
    {"AS", false, {"ASAVE"}, nullptr},
    {"BLA", false, {"BLACK"}, nullptr},
    {"BLOA", false, {"BLOAD"}, nullptr},
    {"BLOC", false, {"BLOCK"}, nullptr},
    {"BP", false, {"BPUT"}, nullptr},
    {"BR", false, {"BREAK"}, nullptr},
    {"BS", false, {"BSAVE"}, nullptr},
    {"CAL", false, {"CALL"}, nullptr},
    {"CAS", false, {"CASE"}, nullptr},
    {"CD", false, {"CDNAME"}, nullptr},
    {"CE", false, {"CENTER"}, nullptr},
    {"CH", false, {"CHDIR"}, nullptr},
    {"CL", false, {"CLIP"}, nullptr},
    {"COL", false, {"COLOR"}, nullptr},
    {"CON", false, {"CONTINUE"}, nullptr},
    {"COP", false, {"COPY"}, nullptr},
    {"CP", false, {"CPRINT"}, nullptr},
    {"CUR", false, {"CURSOR"}, nullptr},
    {"CUT", false, {"CUT"}, nullptr},
    {"DATA", false, {"DATA"}, nullptr},
    {"DATE", false, {"DATE"}, nullptr},
    {"DEC", false, {"DEC"}, nullptr},
    {"DEF", true, {"DEFCURSOR"}, nullptr},
    {"DEFC", false, {"DEFCURSOR"}, nullptr},
    {"DEFA", false, {"DEFAULT"}, nullptr},
    {"DEL", false, {"DEL"}, nullptr},
    {"DIR", true, {"DIR"}, nullptr},
    {"DIRD", false, {"DIRDIALOG"}, nullptr},
    {"DIS", false, {"DISKFREE"}, nullptr},
    {"DIV", false, {"DIV"}, nullptr},
    {"DL", false, {"DLL"}, nullptr},
    {"DO", false, {"DO"}, nullptr},
    {"ED", false, {"EDIT"}, &kEditFamily},
    {"EL", false, {"ELSE"}, nullptr},
    {"ENDS", false, {"ENDSWITCH"}, nullptr},
    {"EN", false, {"END"}, nullptr},
    {"EXC", false, {"EXCHANGE"}, nullptr},
    {"EXE", false, {"EXEC"}, nullptr},
    {"EXIS", false, {"EXIST"}, nullptr},
    {"EXIT", false, {"EXIT"}, nullptr},
    {"F2", false, {"F2S"}, nullptr},
    {"FAD", false, {"FADE"}, nullptr},
    {"FAT", false, {"FATTR"}, nullptr},
    {"FC", false, {"FCOPY"}, nullptr},
    {"FF", false, {"FFREE"}, nullptr},
    {"FILE", false, {"FILE"}, &kFileFamily},
    {"FILT", false, {"FILTER"}, nullptr},
    {"FLE", false, {"FLEN"}, nullptr},
    {"FLO", false, {"FLOAD"}, nullptr},
    {"FLU", false, {"FLUSH"}, nullptr},
    {"FON", false, {"FONT"}, &kFontFamily},
    {"FOR", false, {"FOR"}, nullptr},
    {"FPE", false, {"FPEEK"}, nullptr},
    {"FPO", false, {"FPOKE"}, nullptr},
    {"FRA", false, {"FRAME"}, &kFrameFamily},
    {"FRE", false, {"FRECT"}, nullptr},
    {"FU", false, {"FULLSCREEN"}, nullptr},
    {"GE", false, {"GE"}, nullptr},
    {"GR", false, {"GROUP"}, &kGroupFamily},
    {"HOT", true, {"HOT"}, nullptr},
    {"HOTB", false, {"HOTBLOCK"}, nullptr},
    {"HOTL", false, {"HOTLOAD"}, nullptr},
    {"HOTR", false, {"HOTRECT"}, nullptr},
    {"HOTS", false, {"HOTSAVE"}, nullptr},
    {"IF", false, {"IF"}, nullptr},
    {"INC", false, {"INC"}, nullptr},
    {"INI", false, {"INI"}, &kIniFamily},
    {"J", false, {"JUMP"}, nullptr},
    {"KI", false, {"KILLHOT"}, nullptr},
    {"L2", false, {"L2S"}, nullptr},
    {"LI", false, {"LINE"}, nullptr},
    {"LOA", false, {"LOAD"}, nullptr},
    {"LOG", false, {"LOGO"}, nullptr},
    {"LPE", false, {"LPEEK"}, nullptr},
    {"LPO", false, {"LPOKE"}, nullptr},
    {"MAL", false, {"MALLOC"}, nullptr},
    {"MAX", false, {"MAX"}, nullptr},
    {"MB", false, {"MBAR"}, &kMbarFamily},
    {"MC", false, {"MCOPY"}, nullptr},
    {"MEN", false, {"MENU"}, nullptr},
    {"MES", false, {"MESSAGE"}, nullptr},
    {"MF", false, {"MFREE"}, nullptr},
    {"MI", false, {"MIN"}, nullptr},
    {"MK", false, {"MKDIR"}, nullptr},
    {"ML", false, {"MLEN"}, nullptr},
    {"MOD", true, {"MOD"}, nullptr},
    {"MOU", false, {"MOUSE"}, nullptr},
    {"MS", false, {"MSET"}, nullptr},
    {"MU", false, {"MUL"}, nullptr},
    {"NEG", false, {"NEG"}, nullptr},
    {"NEX", false, {"NEXT"}, nullptr},
    {"NO", false, {"NOT"}, nullptr},
    {"OR", false, {"OR"}, nullptr},
    {"PAG", false, {"PAGE"}, &kPageFamily},
    {"PAI", false, {"PAINT"}, nullptr},
    {"PAS", false, {"PASTE"}, nullptr},
    {"PE", false, {"PEEK"}, nullptr},
    {"PI", false, {"PIC"}, nullptr},
    {"PL", false, {"PLOT"}, nullptr},
    {"PO", false, {"POKE"}, nullptr},
    {"PRINT", true, {"PRINT"}, nullptr},
    {"PRINTE", false, {"PRINTER"}, &kPrinterFamily},
    {"PS", false, {"PSAVE"}, nullptr},
    {"RA", false, {"RANDOM"}, nullptr},
    {"REA", false, {"READ"}, nullptr},
    {"REC", false, {"RECT"}, nullptr},
    {"REN", false, {"RENAME"}, nullptr},
    {"REP", false, {"REPEAT"}, nullptr},
    {"RES", false, {"RESTORE"}, nullptr},
    {"RET", false, {"RETURN"}, nullptr},
    {"RM", false, {"RMDIR"}, nullptr},
    {"ROL", true, {"ROL"}, nullptr},
    {"ROLL", false, {"ROL"}, nullptr},
    {"ROLB", false, {"ROLB"}, nullptr},
    {"ROLW", false, {"ROLW"}, nullptr},
    {"ROR", true, {"ROR"}, nullptr},
    {"RORL", false, {"ROR"}, nullptr},
    {"RORB", false, {"RORB"}, nullptr},
    {"RORW", false, {"RORW"}, nullptr},
    {"S2F", false, {"S2F"}, nullptr},
    {"S2L", false, {"S2L"}, nullptr},
    {"SAM", false, {"SAMPLE"}, nullptr},
    {"SAP", false, {"SAPPEND"}, nullptr},
    {"SCAL", false, {"SCALING"}, nullptr},
    {"SCAT", false, {"SCAT"}, nullptr},
    {"SCO", false, {"SCOPY"}, nullptr},
    {"SDE", false, {"SDELETE"}, nullptr},
    {"SDI", false, {"SDIM"}, nullptr},
    {"SE", false, {"SET"}, nullptr},
    {"SFIL", false, {"SFILL"}, nullptr},
    {"SFIN", false, {"SFIND"}, nullptr},
    {"SG", false, {"SGN"}, nullptr},
    {"SHL", false, {"SHL"}, nullptr},
    {"SHR", false, {"SHR"}, nullptr},
    {"SIN", false, {"SINSERT"}, nullptr},
    {"SIZ", false, {"SIZE"}, nullptr},
    {"SLE", false, {"SLEEP"}, nullptr},
    {"SLO", false, {"SLOWER"}, nullptr},
    {"SON", false, {"SONG"}, nullptr},
    {"SOR", false, {"SORT"}, nullptr},
    {"SP", false, {"SPRITE"}, nullptr},
    {"SREA", false, {"SREAD"}, nullptr},
    {"SREP", false, {"SREPLACE"}, nullptr},
    {"SS", false, {"SSET"}, nullptr},
    {"ST", false, {"STOP"}, nullptr},
    {"SUB", false, {"SUB"}, nullptr},
    {"SUP", false, {"SUPPER"}, nullptr},
    {"SWI", false, {"SWITCH"}, nullptr},
    {"SWR", false, {"SWRITE"}, nullptr},
    {"TA", false, {"TABS"}, nullptr},
    {"TE", false, {"TEXTBOX"}, nullptr},
    {"TIC", false, {"TICKER"}, nullptr},
    {"TIM", false, {"TIMER"}, nullptr},
    {"TIT", false, {"TITLE"}, nullptr},
    {"TR", false, {"TRACE"}, nullptr},
    {"UN", false, {"UNTIL"}, nullptr},
    {"V2", false, {"V2A"}, nullptr},
    {"VA", false, {"VAR"}, nullptr},
    {"VI", false, {"VIDEO"}, &kVideoFamily},
    {"VO", false, {"VOLUME"}, nullptr},
    {"WA", false, {"WAIT"}, nullptr},
    {"WE", false, {"WEND"}, nullptr},
    {"WHIL", false, {"WHILE"}, nullptr},
    {"WHIT", false, {"WHITE"}, nullptr},
    {"WI", false, {"WIN"}, &kWinFamily},
    {"WPE", false, {"WPEEK"}, nullptr},
    {"WPO", false, {"WPOKE"}, nullptr},
    {"XCS", false, {"XCSPRITE"}, nullptr},
    {"XCU", false, {"XCURSOR"}, nullptr},
    {"XH", false, {"XHOT"}, nullptr},
    {"XK", false, {"XKILLHOT"}, nullptr},
    {"XO", false, {"XOR"}, nullptr},
    {"XSA", false, {"XSAMPLE"}, &kXsampleFamily},
    {"XSP", false, {"XSPRITE"}, &kXspriteFamily},
    {"XX", false, {"XX"}, &kXxFamily},
};

// For each first character, the range of kFirstWords that starts with it.
struct Buckets {
  // An index into kFirstWords, meaningful only where count is not zero.
  uint16_t start[256];
  uint16_t count[256];
  // Counts the rows of each first character in one pass. The rows for # and ? are 0 and 1, so A
  // gets start 2 and, with its nine rows from A2 to AS, count 9; B then starts at 11. If a
  // character's rows were split, the count would still include them and the range would run into
  // rows of another character.
  Buckets() : start(), count() {
    for (size_t i = 0; i < sizeof kFirstWords / sizeof kFirstWords[0]; ++i) {
      unsigned char c = static_cast<unsigned char>(kFirstWords[i].prefix[0]);
      // Only the first row of a character sets the start; later ones just raise the count.
      if (count[c] == 0) start[c] = static_cast<uint16_t>(i);
      ++count[c];
    }
  }
};
// Filled by a constructor, so recognising words depends on this object being initialised.
// Registration does not use it and can therefore run from other initialisers.
const Buckets kBuckets;

// The comparison is case-sensitive and the prefixes are in capitals, so the word has to arrive in
// capitals too. A word shorter than the prefix fails at its terminator: AR does not match ARR, but
// ARRAY and ARRAYS do.
bool Matches(const Entry& e, const char* word) {
  if (e.exact) return std::strcmp(word, e.prefix) == 0;
  return std::strncmp(word, e.prefix, std::strlen(e.prefix)) == 0;
}

// Returns the first match in table order, which is what gives the order of the rows its meaning. A
// count of 0 gives null without touching entries.
const Entry* Find(const Entry* entries, size_t count, const char* word) {
  for (size_t i = 0; i < count; ++i)
    if (Matches(entries[i], word)) return &entries[i];
  return nullptr;
}

// Calls visit with every command of the table named name (first words and
// family words); returns how many there were.  Registration happens at
// every start of the library, so the commands are found through an index
// sorted by name, not by a walk over the tables for each handler.
template <typename Visit>
int ForEachCommandNamed(const char* name, Visit visit) {
  // Built on the first call and kept, as a function-local static, so it is ready even when that
  // call comes from an initialiser elsewhere. It stores pointers into the tables, not copies, so a
  // visitor that sets a handler changes the very row RecognizeCommand returns.
  static const std::vector<Command*> index = [] {
    std::vector<Command*> all;
    for (Entry& e : kFirstWords) {
      // The head of a family is left out in favour of its members, so a handler offered for plain
      // ARRAY finds no command, while ARRAY MAKE finds one.
      if (e.family) {
        for (size_t i = 0; i < e.family->count; ++i) all.push_back(&e.family->entries[i].command);
      } else {
        all.push_back(&e.command);
      }
    }
    // Sorting by the text of the names puts rows with equal names side by side, which the loop
    // below needs to reach them together. Their order among themselves does not matter.
    std::sort(all.begin(), all.end(), [](const Command* a, const Command* b) { return std::strcmp(a->name, b->name) < 0; });
    return all;
  }();
  // Finds the first name that is not less than the wanted one. For an unknown name this is a
  // different command or the end, so the loop stops at once and the result is 0.
  auto first = std::lower_bound(index.begin(), index.end(), name,
                                [](const Command* c, const char* n) { return std::strcmp(c->name, n) < 0; });
  int found = 0;
  // Walks the run of equal names: ROL is visited twice, once for the exact row and once for ROLL,
  // and 2 is returned.
  for (; first != index.end() && std::strcmp((*first)->name, name) == 0; ++first, ++found) visit(**first);
  return found;
}

}  // namespace

// Works in three passes: each handler is checked against the table, then the handlers are checked
// against one another, and then they are written. A command that already has a handler is refused,
// not replaced, so registering the same table a second time returns false. An empty span succeeds
// and changes nothing.
bool RegisterCommands(std::span<const CommandHandler> handlers) {
  // Everything is checked before anything is written, so a faulty table
  // leaves the command table as it was.
  std::vector<const char*> names;
  names.reserve(handlers.size());
  for (const CommandHandler& h : handlers) {
    if (!h.name || !h.handler) return false;
    bool taken = false;
    // The visitor runs while the left side of the || is evaluated, so taken is up to date when the
    // right side reads it. A count of 0 means that the table has no command of this name.
    if (ForEachCommandNamed(h.name, [&](Command& c) { taken |= c.handler != nullptr; }) == 0 || taken) return false;
    names.push_back(h.name);
  }
  // A name given twice in the same span passes the check above, since no handler has been written
  // yet. Sorting by text brings such names next to each other, where comparing neighbours finds
  // them.
  std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  for (size_t i = 1; i < names.size(); ++i)
    if (std::strcmp(names[i - 1], names[i]) == 0) return false;
  // Reached only when the checks have passed, so each name has at least one row. Rows that share a
  // name get the handler together.
  for (const CommandHandler& h : handlers) ForEachCommandNamed(h.name, [&](Command& c) { c.handler = h.handler; });
  return true;
}

// Takes the first word of a line in word and reads a second one from par when the first names a
// family. The result points into the table; null means that there is no command to run, which is
// not an error. A command without a handler is returned like the others, so recognition says
// nothing about whether one is registered.
const Command* RecognizeCommand(ParFile& par, char word[20]) {
  // Unsigned, because it indexes the 256 buckets: a character above 127 would give a negative
  // index where char is signed.
  unsigned char c = static_cast<unsigned char>(word[0]);
  // Lines that start with something that is no command word are comments.
  if (c == 0 || c == '_' || (c >= '0' && c <= '9')) return nullptr;
  // Searches just the rows that share the first character. No row starts with Q, so its count is
  // 0, Find returns null and the word is reported as unknown.
  const Entry* e = Find(kFirstWords + kBuckets.start[c], kBuckets.count[c], word);
  // The next line uses e without another test, so this relies on report_error not returning.
  if (!e) report_error(kInterpreter, "Unknown command '%s'", word);
  if (!e->family) return &e->command;

  const Family& f = *e->family;
  // Families are told apart by the address of their rows, not by name. After this branch the
  // caller's buffer holds the second word, so WIN IGET leaves IGET there, and the error message
  // shows that word without WIN.
  if (f.entries == kWinWords) {
    // WIN reads its second word into the command word itself.
    par.ReadWord(word);
    const Entry* w = Find(f.entries, f.count, word);
    if (!w) report_error(kInterpreter, "Unknown command '%s'", word);
    return &w->command;
  }
  // A buffer of its own keeps the first word in the caller's word unchanged for the other
  // families.
  char second[20];
  par.ReadWord(second);
  const Entry* s = Find(f.entries, f.count, second);
  // A match is returned before the special cases below, so those apply to unmatched second words
  // alone.
  if (s) return &s->command;
  if (f.entries == kXxWords) return nullptr;  // only XX HOT does something
  // VIDEO XYZ is passed over as no command, and so is VIDEO with an empty second word. VIDEO CX
  // goes on to the error, because its first letter is one of the three tested here.
  if (f.entries == kVideoWords && second[0] != 'C' && second[0] != 'P' && second[0] != 'S') return nullptr;
  // Prints the family's name from the table with the second word as read, so ARRAYS Q is reported
  // as ARRAY Q. No return follows, so here too report_error must not come back.
  report_error(kInterpreter, "Unknown command '%s %s'", f.name, second);
}

}  // namespace kavrel::kernel
