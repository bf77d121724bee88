// Parser of the scripted input stream (the format is described in
// input_script.h).  Every malformed line is an error with its line number;
// nothing in the text can make the parser read out of bounds or overflow.
#include "platform/headless/input_script.h"
#include "platform/window_system.h"

#include "platform/platform.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace kavrel::platform::headless {

namespace {

// Parses a whole script into timed items, or into one error and no items. ParseInputScript cuts
// the text into lines, has Tokenize split each one, reads the time itself and leaves the rest to
// ParseAction, which fills the item or returns a message. The time of the previous item is carried
// from line to line, both for "+N" times and to refuse times that go back. The name tables and the
// Number helper serve the argument checks. CharacterOfKey takes no part in parsing; it serves the
// delivery of key items.
constexpr uint64_t kMaxTime = uint64_t{1} << 40;  // about 35 years of virtual time

// The quoted flag outlives the quotes themselves, so later checks can tell the caption "active"
// from the word active, and an empty string from no token at all.
struct Token {
  std::string text;
  bool quoted = false;
};

std::string LowerOf(std::string_view s) {
  std::string out(s);
  // The inner cast matters: std::tolower is undefined for negative values other than EOF, which a
  // plain char above 127 could give.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into tokens; false with a message for a bad quoted string.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A comment can start only where a token could, and needs a blank or the line's end after the
    // '#'. "#16" therefore stays a token and can name a window handle.
    if (c == '#' && (i + 1 == n || line[i + 1] == ' ' || line[i + 1] == '\t' || line[i + 1] == '\r')) break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          t.text += d;
          continue;
        }
        // A backslash as the last character leaves closed false, so the line is reported as a
        // string without closing quote.
        if (i >= n) break;
        char e = line[i++];
        switch (e) {
          case '"': t.text += '"'; break;
          case '\\': t.text += '\\'; break;
          case 'n': t.text += '\r'; break;
          case 't': t.text += '\t'; break;
          case 'x': {
            // Both digits are bounds-checked before reading, and exactly two are taken: \x41 gives
            // 4 * 16 + 1 = 65, 'A', and in \x413 the '3' is an ordinary character.
            int hi = i < n ? HexDigit(line[i]) : -1;
            int lo = i + 1 < n ? HexDigit(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) {
              error = "bad \\x escape in string";
              return false;
            }
            t.text += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
          }
          default:
            error = std::string("unknown escape \\") + e + " in string";
            return false;
        }
      }
      if (!closed) {
        error = "string without closing quote";
        return false;
      }
    } else {
      // An unquoted token runs to the next blank, so a quote or '#' inside it is just part of the
      // word.
      size_t start = i;
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      t.text = std::string(line.substr(start, i - start));
    }
    tokens.push_back(std::move(t));
  }
  return true;
}

// A whole token as a signed 64-bit number, decimal or 0x hex.
bool Number(const Token& t, int64_t& value) {
  // A quoted number is text, not a number, so "5" in quotes fails here.
  if (t.quoted || t.text.empty()) return false;
  std::string_view s = t.text;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // Asking for more than two characters guarantees a digit position after the prefix. A bare "0x"
  // is read as decimal instead and fails because the 'x' is left over.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t u = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), u, base);
  // The whole token must be used up, so "12ab" fails. The limit of 2^62 keeps the negation below
  // within range and leaves room for the caller to add the previous time without overflow.
  if (ec != std::errc() || end != s.data() + s.size() || u > (uint64_t{1} << 62)) return false;
  value = negative ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

bool Coordinate(const Token& t, int& value) {
  int64_t v;
  // The range is that of a signed 16-bit number. The value is written only on success.
  if (!Number(t, v) || v < -32768 || v > 32767) return false;
  value = static_cast<int>(v);
  return true;
}

struct Named {
  const char* name;
  uint32_t value;
};

// Names here must be lower case, because KeyFromName lowers its input before comparing. Several
// names may share one key, such as "esc" and "escape".
constexpr Named kKeys[] = {
    {"up", kVkUp},         {"down", kVkDown},       {"left", kVkLeft},     {"right", kVkRight},
    {"home", kVkHome},     {"end", kVkEnd},         {"pgup", kVkPrior},    {"pageup", kVkPrior},
    {"pgdn", kVkNext},     {"pagedown", kVkNext},   {"insert", kVkInsert}, {"delete", kVkDelete},
    {"escape", kVkEscape}, {"esc", kVkEscape},      {"return", kVkReturn}, {"enter", kVkReturn},
    {"tab", kVkTab},       {"space", kVkSpace},     {"back", kVkBack},     {"backspace", kVkBack},
    {"pause", kVkPause},   {"shift", kVkShift},     {"ctrl", kVkControl},  {"control", kVkControl},
    {"alt", kVkMenu},
};

// These too must be lower case to match, and no value may be 0, which ParseAction uses for "not
// found".
constexpr Named kAnswers[] = {
    {"ok", kIdOk},       {"cancel", kIdCancel}, {"abort", kIdAbort}, {"retry", kIdRetry},
    {"ignore", kIdIgnore}, {"yes", kIdYes},     {"no", kIdNo},
};

// ParseAction lowers both sides when it compares, so these may keep their usual capitals and
// scripts may use either case.
constexpr Named kMessages[] = {
    {"WM_CLOSE", kWmClose},           {"WM_TIMER", kWmTimer},           {"WM_COMMAND", kWmCommand},
    {"WM_CHAR", kWmChar},             {"WM_KEYDOWN", kWmKeyDown},       {"WM_KEYUP", kWmKeyUp},
    {"WM_MOUSEMOVE", kWmMouseMove},   {"WM_LBUTTONDOWN", kWmLButtonDown}, {"WM_LBUTTONUP", kWmLButtonUp},
    {"WM_RBUTTONDOWN", kWmRButtonDown}, {"WM_RBUTTONUP", kWmRButtonUp}, {"WM_MBUTTONDOWN", kWmMButtonDown},
    {"WM_MBUTTONUP", kWmMButtonUp},   {"WM_PAINT", kWmPaint},           {"WM_QUIT", kWmQuit},
    {"WM_USER", kWmUser},             {"MM_MCINOTIFY", kMmMciNotify},   {"KAVRELMSG_ANI", kKavrelMsgAni},
    {"KAVRELMSG_VIDEO", kKavrelMsgVideo}, {"KAVRELMSG_POST", kKavrelMsgPost},
    {"KAVRELMSG_WAVEEND", kKavrelMsgWaveEnd},
};

bool WindowOf(const Token& t, WindowRef& ref) {
  // Quoted text is taken as a caption before the keywords are tried, so a window titled "focus"
  // can still be named.
  if (t.quoted) {
    ref.kind = WindowRef::Kind::kCaption;
    ref.caption = t.text;
    return true;
  }
  std::string lower = LowerOf(t.text);
  if (lower == "active") {
    ref.kind = WindowRef::Kind::kActive;
    return true;
  }
  if (lower == "focus") {
    ref.kind = WindowRef::Kind::kFocus;
    return true;
  }
  int64_t v;
  // The number after '#' follows the usual rules: "#16" and "#0x10" both name handle 16. Zero is
  // refused because it stands for no window, and the upper limit keeps the cast from losing bits.
  if (lower.size() > 1 && lower[0] == '#' && Number(Token{lower.substr(1), false}, v) && v > 0 && v <= UINT32_MAX) {
    ref.kind = WindowRef::Kind::kHandle;
    ref.handle = static_cast<Handle>(v);
    return true;
  }
  return false;
}

bool ButtonOf(const Token& t, MouseButton& b) {
  std::string lower = LowerOf(t.text);
  if (t.quoted) return false;
  if (lower == "left") b = MouseButton::kLeft;
  else if (lower == "right") b = MouseButton::kRight;
  else if (lower == "middle") b = MouseButton::kMiddle;
  else return false;
  return true;
}

// Parses one line's tokens (time already taken) into item; an error message otherwise.
std::string ParseAction(const std::vector<Token>& tok, InputItem& item) {
  // The caller must pass at least two tokens, the time and the action; with fewer, this index and
  // the unsigned subtraction below would go wrong.
  std::string action = LowerOf(tok[1].text);
  size_t argc = tok.size() - 2;
  // There is no bounds check here, so each action must test argc before it asks for an argument.
  auto arg = [&](size_t i) -> const Token& { return tok[i + 2]; };
  if (tok[1].quoted) return "action expected, found a string";
  // A position may end with "in WINDOW": it is then in that window's client
  // coordinates.
  auto relative = [&](size_t positionEnd) -> std::string {
    // positionEnd is the number of arguments up to and including Y: 2 for move, 3 for the buttons.
    // In "move 10 20 in active" argc is 4, so argument 2 must be "in" and argument 3 the window.
    if (argc == positionEnd) return {};
    if (argc != positionEnd + 2 || arg(positionEnd).quoted || LowerOf(arg(positionEnd).text) != "in")
      return action + " takes " + (positionEnd == 2 ? "X Y" : "BUTTON X Y") + " [in WINDOW]";
    if (!WindowOf(arg(positionEnd + 1), item.origin)) return "bad window '" + arg(positionEnd + 1).text + "'";
    item.relative = true;
    return {};
  };
  if (action == "move") {
    // This runs before the coordinates are read because it also proves that they are present.
    if (std::string e = relative(2); !e.empty()) return e;
    if (!Coordinate(arg(0), item.point.x) || !Coordinate(arg(1), item.point.y)) return "bad coordinate";
    item.action = InputAction::kMove;
    return {};
  }
  if (action == "down" || action == "up" || action == "click") {
    if (std::string e = relative(3); !e.empty()) return e;
    if (!ButtonOf(arg(0), item.button)) return "unknown button '" + arg(0).text + "'";
    if (!Coordinate(arg(1), item.point.x) || !Coordinate(arg(2), item.point.y)) return "bad coordinate";
    item.action = action == "down" ? InputAction::kButtonDown : action == "up" ? InputAction::kButtonUp : InputAction::kClick;
    return {};
  }
  if (action == "key") {
    if (argc < 2) return "key takes down|up|press KEY [shift] [ctrl]";
    std::string how = LowerOf(arg(0).text);
    if (how == "down") item.action = InputAction::kKeyDown;
    else if (how == "up") item.action = InputAction::kKeyUp;
    else if (how == "press") item.action = InputAction::kKeyPress;
    else return "key takes down, up or press, not '" + arg(0).text + "'";
    // A quoted key name becomes 0, the same value as an unknown name, so one check below refuses
    // both.
    item.key = arg(1).quoted ? 0 : KeyFromName(arg(1).text);
    if (item.key == 0) return "unknown key '" + arg(1).text + "'";
    // Modifiers may come in either order, and repeating one changes nothing.
    for (size_t i = 2; i < argc; ++i) {
      std::string m = LowerOf(arg(i).text);
      if (m == "shift" && !arg(i).quoted) item.shift = true;
      else if ((m == "ctrl" || m == "control") && !arg(i).quoted) item.control = true;
      else return "unknown modifier '" + arg(i).text + "'";
    }
    return {};
  }
  if (action == "type") {
    if (argc != 1 || !arg(0).quoted) return "type takes one quoted text";
    item.action = InputAction::kType;
    item.text = arg(0).text;
    return {};
  }
  if (action == "close") {
    if (argc > 1) return "close takes at most a window";
    // Without an argument item.window keeps its default kind, kActive.
    if (argc == 1 && !WindowOf(arg(0), item.window)) return "bad window '" + arg(0).text + "'";
    item.action = InputAction::kClose;
    return {};
  }
  if (action == "answer") {
    if (argc != 1) return "answer takes one answer";
    std::string a = LowerOf(arg(0).text);
    // Zero marks "no answer yet": the names are tried first, then a number from 1 to 65535, and a
    // value still 0 is an error.
    item.answer = 0;
    for (const Named& n : kAnswers)
      if (a == n.name) item.answer = static_cast<int>(n.value);
    int64_t v;
    if (!item.answer && Number(arg(0), v) && v > 0 && v < 0x10000) item.answer = static_cast<int>(v);
    if (!item.answer) return "unknown answer '" + arg(0).text + "'";
    item.action = InputAction::kAnswer;
    return {};
  }
  if (action == "choose") {
    if (argc != 1) return "choose takes one quoted name or cancel";
    // The quotes decide: a quoted "cancel" is a file name, the bare word cancels the dialog.
    if (arg(0).quoted) {
      item.text = arg(0).text;
    } else if (LowerOf(arg(0).text) == "cancel") {
      item.cancel = true;
    } else {
      return "choose takes a quoted name or cancel, not '" + arg(0).text + "'";
    }
    item.action = InputAction::kChoose;
    return {};
  }
  if (action == "post") {
    if (argc < 2 || argc > 4) return "post takes WINDOW MESSAGE [W [L]]";
    if (!WindowOf(arg(0), item.window)) return "bad window '" + arg(0).text + "'";
    int64_t v;
    bool named = false;
    for (const Named& n : kMessages)
      if (!arg(1).quoted && LowerOf(arg(1).text) == LowerOf(n.name)) {
        item.message = n.value;
        named = true;
      }
    if (!named) {
      // Only a message that matched no name is read as a number, from 1 to 0xFFFF.
      if (!Number(arg(1), v) || v <= 0 || v > 0xFFFF) return "bad message '" + arg(1).text + "'";
      item.message = static_cast<uint32_t>(v);
    }
    if (argc > 2) {
      // Signed and unsigned 32-bit spellings are both accepted. The value is then widened without
      // sign, so -1 becomes 0xFFFFFFFF.
      if (!Number(arg(2), v) || v < INT32_MIN || v > UINT32_MAX) return "bad wParam '" + arg(2).text + "'";
      item.wParam = static_cast<uintptr_t>(static_cast<uint32_t>(v));
    }
    if (argc > 3) {
      if (!Number(arg(3), v) || v < INT32_MIN || v > UINT32_MAX) return "bad lParam '" + arg(3).text + "'";
      // Unlike wParam, this is widened with its sign: 0xFFFFFFFF and -1 both become -1.
      item.lParam = static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    }
    item.action = InputAction::kPost;
    return {};
  }
  if (action == "end") {
    if (argc != 0) return "end takes nothing";
    item.action = InputAction::kEnd;
    return {};
  }
  return "unknown action '" + tok[1].text + "'";
}

}  // namespace

uint32_t KeyFromName(std::string_view name) {
  std::string lower = LowerOf(name);
  if (lower.empty()) return 0;
  // Single letters and digits come before the numeric form below, so "5" is the digit key, code
  // 0x35, while "0x05" is virtual key 5.
  if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
    return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(lower[0])));
  // A lone "f" has already been taken as the letter. "f5" gives n = 5 and so kVkF1 + 4; "f13" is
  // out of range, falls through the table and the number check, and ends as 0.
  if (lower[0] == 'f' && lower.size() <= 3) {
    int n = 0;
    auto [end, ec] = std::from_chars(lower.data() + 1, lower.data() + lower.size(), n);
    if (ec == std::errc() && end == lower.data() + lower.size() && n >= 1 && n <= 12)
      return kVkF1 + static_cast<uint32_t>(n - 1);
  }
  for (const Named& k : kKeys)
    if (lower == k.name) return k.value;
  int64_t v;
  if (Number(Token{lower, false}, v) && v > 0 && v < 256) return static_cast<uint32_t>(v);
  return 0;
}

uint32_t CharacterOfKey(uint32_t vk, bool shift, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    // Control wins over shift for letters and gives the control codes: A makes 1 and Z makes 26.
    if (control) return vk - 'A' + 1;
    return shift ? vk : vk - 'A' + 'a';
  }
  // Past the letters, control suppresses the character, so Ctrl with Enter or a digit yields 0.
  if (control) return 0;
  // The string is indexed by the digit, so it must start with the shifted 0: shift with '2' picks
  // index 2, '@'.
  if (vk >= '0' && vk <= '9') return shift ? static_cast<uint32_t>(")!@#$%^&*("[vk - '0']) : vk;
  switch (vk) {
    case kVkSpace: return ' ';
    case kVkReturn: return '\r';
    case kVkBack: return 8;
    case kVkTab: return '\t';
    case kVkEscape: return 27;
    default: return 0;
  }
}

InputParseResult ParseInputScript(std::string_view text, std::string_view sourceName) {
  InputParseResult result;
  uint64_t previous = 0;
  int lineNumber = 0;
  size_t pos = 0;
  // Items parsed before the bad line are discarded, so a caller never gets part of a script. The
  // lambda reads lineNumber by reference and reports the line being parsed.
  auto fail = [&](const std::string& message) {
    result.ok = false;
    result.items.clear();
    result.errorLine = lineNumber;
    result.error = std::string(sourceName) + ":" + std::to_string(lineNumber) + ": " + message;
    return result;
  };
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    // After a last line without a line break pos ends one past the size, which only stops the
    // loop. A final line break adds no extra line.
    pos = eol + 1;
    ++lineNumber;
    if (line.find('\0') != std::string_view::npos) return fail("NUL character in line");
    std::vector<Token> tok;
    std::string error;
    if (!Tokenize(line, tok, error)) return fail(error);
    // Blank and comment lines are skipped here but have been counted, so error messages match the
    // line numbers of the text.
    if (tok.empty()) continue;
    InputItem item;
    item.line = lineNumber;
    // Trailing blanks and a carriage return are cut, while a comment at the end of the line stays
    // in the source text.
    item.source = std::string(line.substr(0, line.find_last_not_of(" \t\r") + 1));
    int64_t t;
    // With the previous item at 100, "+50" gives 150; on the first item it counts from 0. A lone
    // "+" goes to the branch below and is refused there.
    if (tok[0].text.size() > 1 && tok[0].text[0] == '+' && !tok[0].quoted) {
      if (!Number(Token{tok[0].text.substr(1), false}, t) || t < 0) return fail("bad time '" + tok[0].text + "'");
      t += static_cast<int64_t>(previous);
    } else if (!Number(tok[0], t) || t < 0) {
      return fail("time expected, found '" + tok[0].text + "'");
    }
    // This tests the sum, not just N, so a run of "+N" lines cannot creep past the limit.
    if (static_cast<uint64_t>(t) > kMaxTime) return fail("time too large");
    // Equal times are allowed, so several items can fall due at the same moment.
    if (static_cast<uint64_t>(t) < previous) return fail("time goes back (" + tok[0].text + ")");
    item.time = static_cast<uint64_t>(t);
    previous = item.time;
    if (tok.size() < 2) return fail("action expected after the time");
    std::string message = ParseAction(tok, item);
    if (!message.empty()) return fail(message);
    result.items.push_back(std::move(item));
  }
  // ok is set only once every line has passed; a text with no items at all also succeeds.
  result.ok = true;
  return result;
}

}  // namespace kavrel::platform::headless
