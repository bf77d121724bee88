// The edit control of the shared window-system model: its text and
// selection, its keyboard and mouse handling, and its drawing in its font.
#include "platform/edit_control.h"

#include <algorithm>
#include <unordered_map>

#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

// Keeps one EditState for each control in a table keyed by window handle; window messages through
// EditProc, the exported functions and the drawing code work on that state. Keys and mouse
// positions become byte offsets in the text, and caret moves and edits made by the user end in
// MoveCaret or ReplaceSelection, which scroll to the caret and ask for a repaint. Line positions
// are not stored: LineStarts derives them from the text when needed, so an edit has no second
// structure to keep in step. The entry is erased on kWmDestroy, after which the exported functions
// treat the handle as unknown.
constexpr const char* kEditClass = "EDIT";

// caret and anchor are byte offsets in text, from 0 to its size, and the selection lies between
// them in either order: in "abcdef", anchor 4 and caret 1 select "bcd". Equal offsets mean no
// selection. firstLine is the index of the line drawn at the top.
struct EditState {
  std::string text;
  size_t caret = 0, anchor = 0;
  int firstLine = 0;
  bool modified = false;
  bool dragging = false;
  FontRef font = SystemFont();  // null only when no face can be made at all
};

std::unordered_map<Handle, EditState>& States() {
  static std::unordered_map<Handle, EditState> states;
  return states;
}

// The pointer stays good while other controls are added, since unordered_map does not move its
// elements, but not past the erase on kWmDestroy.
EditState* StateOf(Handle control) {
  auto it = States().find(control);
  return it == States().end() ? nullptr : &it->second;
}

// Offsets where each line starts.
std::vector<size_t> LineStarts(const std::string& text) {
  // There is at least one line, even for an empty text. "ab\r\ncd" gives {0, 4}, and "ab\r\n"
  // gives the same, its second line being empty. A lone CR or LF stays inside its line.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(i + 2);
  return starts;
}

size_t LineEnd(const std::string& text, const std::vector<size_t>& starts, size_t line) {
  return line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
}

size_t LineOf(const std::vector<size_t>& starts, size_t offset) {
  return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

// Lines are the font's cell high; without a font, characters take no room.
int LineHeight(const EditState& s) { return s.font ? std::max(1, s.font->Metrics().height) : 16; }

// How far character c moves the pen standing x pixels into its line: a
// tab to the next stop (every eight average widths), others their advance.
int64_t AdvanceAt(const EditState& s, char c, int64_t x) {
  if (!s.font) return 0;
  if (c == '\t') {
    // With an average width of 6 the stops are 48 apart: a tab at x = 20 moves the pen by 28, and
    // one standing exactly on 48 moves it on to 96. The width is taken as at least 1 so that the
    // division holds.
    const int64_t stop = int64_t{8} * std::max(1, s.font->Metrics().averageWidth);
    return (x / stop + 1) * stop - x;
  }
  return s.font->Advance(static_cast<uint8_t>(c));
}

int VisibleLines(Handle control) {
  EditState* s = StateOf(control);
  Rect r;
  GetClientRect(control, r);
  // Counts whole lines only: 100 pixels with 16-pixel lines give (100 - 4) / 16 = 6. The minimum
  // of 1 keeps Page Up and Page Down moving in a field lower than one line.
  return std::max(1, (r.Height() - 2 * kEditMargin) / (s ? LineHeight(*s) : 16));
}

void Changed(Handle control) { InvalidateRect(control, nullptr, false); }

// Scrolls so that the caret's line is visible.
void ShowCaret(Handle control, EditState& s) {
  std::vector<size_t> starts = LineStarts(s.text);
  int line = static_cast<int>(LineOf(starts, s.caret));
  int visible = VisibleLines(control);
  if (line < s.firstLine) s.firstLine = line;
  if (line >= s.firstLine + visible) s.firstLine = line - visible + 1;
  s.firstLine = std::clamp(s.firstLine, 0, std::max(0, static_cast<int>(starts.size()) - 1));
}

void MoveCaret(Handle control, EditState& s, size_t to, bool extend) {
  s.caret = std::min(to, s.text.size());
  // Without extend the anchor follows the caret, which drops the selection; with it the anchor
  // stays as the fixed end.
  if (!extend) s.anchor = s.caret;
  ShowCaret(control, s);
  Changed(control);
}

// Replaces the selection by insert (typing: cut at the typing limit).
void ReplaceSelection(Handle control, EditState& s, std::string_view insert, bool typed) {
  size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
  // The limit applies to the text left once the selection is gone, so a full field still accepts a
  // character typed over a selected one.
  size_t kept = s.text.size() - (to - from);
  if (typed && kept + insert.size() > kEditTypingLimit) {
    // Text set from outside may already exceed the limit; room is then 0 instead of wrapping
    // around in the unsigned subtraction.
    size_t room = kept < kEditTypingLimit ? kEditTypingLimit - kept : 0;
    // Never split a CR LF that is being inserted.
    if (room > 0 && room < insert.size() && insert[room - 1] == '\r') --room;
    insert = insert.substr(0, room);
    MessageBeep(0);
    // With nothing to insert and nothing selected the text stays as it is, so modified must not be
    // set. With a selection the code goes on and removes it.
    if (insert.empty() && from == to) return;
  }
  s.text.replace(from, to - from, insert);
  s.caret = s.anchor = from + insert.size();
  s.modified = true;
  ShowCaret(control, s);
  Changed(control);
}

// The previous and next caret stop: a CR LF is passed as one.
size_t Previous(const std::string& t, size_t at) {
  if (at == 0) return 0;
  // From offset 4 in "ab\r\ncd" this goes to 2, the end of the line before, and not between CR and
  // LF.
  if (at >= 2 && t[at - 2] == '\r' && t[at - 1] == '\n') return at - 2;
  return at - 1;
}
size_t Next(const std::string& t, size_t at) {
  if (at >= t.size()) return t.size();
  if (at + 1 < t.size() && t[at] == '\r' && t[at + 1] == '\n') return at + 2;
  return at + 1;
}

// The offset in line nearest to column.
size_t AtColumn(const std::string& text, const std::vector<size_t>& starts, size_t line, size_t column) {
  // A line shorter than column gives its end, so moving from column 8 to a line of 3 characters
  // lands on column 3.
  size_t start = starts[line], end = LineEnd(text, starts, line);
  return start + std::min(column, end - start);
}

size_t OffsetAtPoint(Handle control, const EditState& s, int x, int y) {
  std::vector<size_t> starts = LineStarts(s.text);
  int row = (y - kEditMargin) / LineHeight(s);
  // Division rounds toward zero, so a point just above the text would count as row 0. Row -1 picks
  // the line before firstLine, and dragging above the field thus scrolls up one line at a time
  // through MoveCaret.
  if (y < kEditMargin) row = -1;
  int64_t line = std::clamp<int64_t>(int64_t{s.firstLine} + row, 0, static_cast<int64_t>(starts.size()) - 1);
  // The character boundary nearest x: past the middle of a character is
  // after it.
  const size_t l = static_cast<size_t>(line), end = LineEnd(s.text, starts, l);
  const int64_t want = int64_t{x} - kEditMargin;
  int64_t pen = 0;
  for (size_t i = starts[l]; i < end; ++i) {
    const int64_t advance = AdvanceAt(s, s.text[i], pen);
    // The halves are rounded up: in a character 7 pixels wide, pixels 0 to 3 give the offset
    // before it and 4 to 6 the one after it.
    if (want < pen + advance / 2 + advance % 2) return i;
    pen += advance;
  }
  return end;
}

void KeyDown(Handle control, EditState& s, uint32_t key) {
  bool shift = (GetKeyState(kVkShift) & 0x8000) != 0;
  bool ctrl = (GetKeyState(kVkControl) & 0x8000) != 0;
  std::vector<size_t> starts = LineStarts(s.text);
  size_t line = LineOf(starts, s.caret);
  // The column counts bytes from the line's start, not pixels, so in a proportional font the caret
  // may shift sideways when it changes lines.
  size_t column = s.caret - starts[line];
  auto vertical = [&](int64_t lines) {
    int64_t target = std::clamp<int64_t>(static_cast<int64_t>(line) + lines, 0, static_cast<int64_t>(starts.size()) - 1);
    MoveCaret(control, s, AtColumn(s.text, starts, static_cast<size_t>(target), column), shift);
  };
  switch (key) {
    case kVkLeft: MoveCaret(control, s, Previous(s.text, s.caret), shift); break;
    case kVkRight: MoveCaret(control, s, Next(s.text, s.caret), shift); break;
    case kVkUp: vertical(-1); break;
    case kVkDown: vertical(1); break;
    case kVkPrior: vertical(-VisibleLines(control)); break;
    case kVkNext: vertical(VisibleLines(control)); break;
    case kVkHome: MoveCaret(control, s, ctrl ? 0 : starts[line], shift); break;
    case kVkEnd: MoveCaret(control, s, ctrl ? s.text.size() : LineEnd(s.text, starts, line), shift); break;
    case kVkDelete:
      if (s.caret == s.anchor) {
        if (s.caret == s.text.size()) return;
        // With no selection, one is made over the next character, or over a whole CR LF, for
        // ReplaceSelection to remove. Back does the same toward the start.
        s.anchor = Next(s.text, s.caret);
      }
      ReplaceSelection(control, s, {}, false);
      break;
    default: break;
  }
}

void Character(Handle control, EditState& s, uint32_t c, bool multiline) {
  size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
  switch (c) {
    case 1:  // Control A
      // The anchor is set first because MoveCaret with extend leaves it alone; the caret ends up
      // behind the last character and the view scrolls there.
      s.anchor = 0;
      MoveCaret(control, s, s.text.size(), true);
      return;
    case 3:  // Control C
      if (from != to) SetClipboardText(s.text.substr(from, to - from));
      return;
    case 24:  // Control X
      if (from == to) return;
      SetClipboardText(s.text.substr(from, to - from));
      ReplaceSelection(control, s, {}, false);
      return;
    case 22: {  // Control V
      std::string paste = ClipboardText();
      // A single-line field takes the paste up to its first CR or LF: "ab\r\ncd" inserts "ab".
      // Without a break find_first_of gives npos and substr keeps everything.
      if (!multiline) paste = paste.substr(0, paste.find_first_of("\r\n"));
      if (!paste.empty()) ReplaceSelection(control, s, paste, true);
      return;
    }
    case 8:  // Back
      if (from == to) {
        if (s.caret == 0) return;
        s.anchor = Previous(s.text, s.caret);
      }
      ReplaceSelection(control, s, {}, false);
      return;
    case '\r':
      if (multiline) ReplaceSelection(control, s, "\r\n", true);
      return;
    case '\t': ReplaceSelection(control, s, "\t", true); return;
    default:
      // Other control codes are dropped, and so are codes that do not fit the one byte a character
      // takes in the text.
      if (c < 32 || c > 255) return;
      char ch = static_cast<char>(c);
      ReplaceSelection(control, s, std::string_view(&ch, 1), true);
      return;
  }
}

intptr_t EditProc(Handle control, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  EditState* s = StateOf(control);
  bool enabled = (GetStyle(control) & kWsDisabled) == 0;
  switch (message) {
    // s points into the erased entry, so nothing may use it after this.
    case kWmDestroy: States().erase(control); return 0;
    case kWmPaint: {
      PaintInfo paint;
      if (!BeginPaint(control, paint)) return 0;
      // The whole window image is drawn; the client area shows its inside.
      Rect r, client;
      GetWindowRect(control, r);
      GetClientRect(control, client);
      // The client area's origin on the screen. Subtracting it from the window's corner places the
      // image so that the border falls outside the client area: a window at 100 whose client area
      // starts at 101 is painted from -1.
      Point origin{0, 0};
      ClientToScreen(control, origin);
      if (s && r.Width() > 0 && r.Height() > 0) {
        // The indices 0 to 5 handed to DrawEditControl follow the order of the fields in
        // EditColours, so the first six entries must keep that order.
        static const PaletteEntry kPalette[256] = {
            {255, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 128, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}, {192, 192, 192, 0}};
        std::vector<uint8_t> pixels(static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height()));
        DrawEditControl(control, pixels.data(), r.Width(), r.Width(), r.Height(), {0, 1, 2, 3, 4, 5});
        PaintPixels(control, r.left - origin.x, r.top - origin.y, pixels.data(), r.Width(), r.Width(), r.Height(),
                    kPalette);
      }
      EndPaint(control);
      return 0;
    }
    case kWmSetFocus:
    // The caret is drawn only while the control has the focus, so gaining or losing it needs a
    // repaint.
    case kWmKillFocus: Changed(control); return 0;
    case kWmKeyDown:
      if (s && enabled) KeyDown(control, *s, static_cast<uint32_t>(wParam));
      return 0;
    case kWmChar:
      if (s && enabled) Character(control, *s, static_cast<uint32_t>(wParam), (GetStyle(control) & kEsMultiline) != 0);
      return 0;
    case kWmLButtonDown:
      if (!s || !enabled) return 0;
      if (GetFocus() != control) SetFocus(control);
      s->dragging = true;
      SetCapture(control);
      MoveCaret(control, *s, OffsetAtPoint(control, *s, LowSigned(lParam), HighSigned(lParam)),
                (wParam & kMkShift) != 0);
      return 0;
    case kWmMouseMove:
      if (s && s->dragging)
        MoveCaret(control, *s, OffsetAtPoint(control, *s, LowSigned(lParam), HighSigned(lParam)), true);
      return 0;
    case kWmLButtonUp:
      if (s && s->dragging) {
        s->dragging = false;
        ReleaseCapture();
      }
      return 0;
    case kWmCaptureChanged:
      // The capture can go to another window without a button release arriving here; later mouse
      // moves must then no longer select.
      if (s) s->dragging = false;
      return 0;
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

// right and bottom are exclusive: {0, 0, 3, 2} covers three pixels in each of two rows.
void Fill(uint8_t* pixels, int pitch, int width, int height, Rect r, uint8_t colour) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width);
  r.bottom = std::min(r.bottom, height);
  for (int y = r.top; y < r.bottom; ++y)
    std::fill(pixels + static_cast<ptrdiff_t>(y) * pitch + r.left, pixels + static_cast<ptrdiff_t>(y) * pitch + r.right,
              colour);
}

}  // namespace

Handle CreateEditControl(Handle parent, int x, int y, int width, int height, uint32_t style) {
  if (!IsWindow(parent)) return kNoWindow;
  RegisterClass(WindowClass{kEditClass, EditProc, 0, kNoBackground, StandardCursor(CursorShape::kIBeam)});
  // The state exists before WM_CREATE, so that every message finds it.
  Handle control = CreateWindow(kEditClass, "", (style | kWsChild) & ~kWsVisible, x, y, std::max(width, 0),
                                std::max(height, 0), parent);
  if (control) States()[control];
  return control;
}

bool IsEditControl(Handle control) { return StateOf(control) != nullptr; }

void SetEditFont(Handle control, FontRef font) {
  EditState* s = StateOf(control);
  if (!s) return;
  s->font = font ? std::move(font) : SystemFont();
  // Another line height changes how many lines fit, so the caret's line may have to be scrolled
  // into view again.
  ShowCaret(control, *s);
  Changed(control);
}

FontRef EditFont(Handle control) {
  EditState* s = StateOf(control);
  return s ? s->font : nullptr;
}

std::string EditText(Handle control) {
  EditState* s = StateOf(control);
  return s ? s->text : std::string();
}

bool SetEditText(Handle control, std::string_view text) {
  EditState* s = StateOf(control);
  if (!s) return false;
  s->text.assign(text);
  // Offsets into the old text may lie beyond the new one, so caret, anchor and firstLine all go
  // back to 0.
  s->caret = s->anchor = 0;
  s->firstLine = 0;
  Changed(control);
  return true;
}

int EditLineCount(Handle control) {
  EditState* s = StateOf(control);
  return s ? static_cast<int>(LineStarts(s->text).size()) : 0;
}

std::string EditLine(Handle control, int line) {
  EditState* s = StateOf(control);
  if (!s || line < 0) return {};
  std::vector<size_t> starts = LineStarts(s->text);
  if (static_cast<size_t>(line) >= starts.size()) return {};
  size_t l = static_cast<size_t>(line);
  return s->text.substr(starts[l], LineEnd(s->text, starts, l) - starts[l]);
}

bool EditModified(Handle control) {
  EditState* s = StateOf(control);
  return s && s->modified;
}

void SetEditModified(Handle control, bool modified) {
  if (EditState* s = StateOf(control)) s->modified = modified;
}

void EnableEdit(Handle control, bool enabled) {
  if (!StateOf(control)) return;
  uint32_t style = GetStyle(control);
  SetWindowStyle(control, enabled ? style & ~kWsDisabled : style | kWsDisabled);
  Changed(control);
}

bool EditEnabled(Handle control) { return StateOf(control) && (GetStyle(control) & kWsDisabled) == 0; }

void GetEditSelection(Handle control, size_t& start, size_t& end) {
  start = end = 0;
  if (EditState* s = StateOf(control)) {
    start = std::min(s->caret, s->anchor);
    end = std::max(s->caret, s->anchor);
  }
}

void SetEditSelection(Handle control, size_t anchor, size_t caret) {
  EditState* s = StateOf(control);
  if (!s) return;
  // The anchor is clamped here and the caret in MoveCaret, whose extend flag keeps this anchor.
  // The anchor may lie after the caret; GetEditSelection puts the two in order.
  s->anchor = std::min(anchor, s->text.size());
  MoveCaret(control, *s, caret, true);
}

void DrawEditControl(Handle control, uint8_t* pixels, int pitch, int width, int height, const EditColours& colours) {
  EditState* s = StateOf(control);
  if (!s || !pixels || width <= 0 || height <= 0 || pitch < width) return;
  uint32_t style = GetStyle(control);
  bool enabled = (style & kWsDisabled) == 0;
  Fill(pixels, pitch, width, height, {0, 0, width, height}, colours.background);
  // The client area inside the border, where text and scroll bar go.
  int b = (style & kWsBorder) ? Metrics().border : 0;
  Rect client{b, b, std::max(b, width - b), std::max(b, height - b)};
  int right = client.right;
  if (style & kWsVScroll) {
    // The scroll bar takes the last 16 pixels, and text ends where it begins: a client area from 1
    // to 201 leaves text up to 185. A narrower one leaves no room for text.
    right = std::max(client.left, client.right - 16);
    Fill(pixels, pitch, width, height, {right, client.top, client.right, client.bottom}, colours.scrollBar);
  }
  std::vector<size_t> starts = LineStarts(s->text);
  size_t from = std::min(s->caret, s->anchor), to = std::max(s->caret, s->anchor);
  bool focused = GetFocus() == control;
  auto fill = [&](Rect r, uint8_t colour) {
    r.right = std::min(r.right, right);
    r.bottom = std::min(r.bottom, client.bottom);
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    Fill(pixels, pitch, width, height, r, colour);
  };
  const int lineHeight = LineHeight(*s);
  const int ascent = s->font ? s->font->Metrics().ascent : 0;
  int64_t y = client.top + kEditMargin;
  for (size_t line = static_cast<size_t>(s->firstLine); line < starts.size() && y < client.bottom;
       ++line, y += lineHeight) {
    const size_t end = LineEnd(s->text, starts, line);
    const int top = static_cast<int>(y);
    int64_t pen = 0;
    // The loop includes end so that a caret behind the line's last character is drawn too; the
    // break below leaves before that offset is read as a character.
    for (size_t i = starts[line]; i <= end && client.left + kEditMargin + pen < right; ++i) {
      const int x = static_cast<int>(client.left + kEditMargin + pen);
      // The caret covers the pixel column left of its character. The character before it has
      // already been drawn, so its selection background cannot cover the caret.
      if (focused && i == s->caret) fill({x - 1, top, x, top + lineHeight}, colours.text);
      if (i == end) break;
      const unsigned char c = static_cast<unsigned char>(s->text[i]);
      const int64_t advance = AdvanceAt(*s, s->text[i], pen);
      pen += advance;
      const bool selected = i >= from && i < to;
      if (selected) fill({x, top, static_cast<int>(std::min<int64_t>(x + advance, right)), top + lineHeight},
                         colours.selection);
      if (c < 32 || !s->font) continue;  // tabs and other controls show as blanks
      // Disabled text borrows the scroll bar's colour to look dimmed, except where it is selected.
      const uint8_t ink = selected ? colours.selectedText : enabled ? colours.text : colours.scrollBar;
      const Glyph& g = s->font->GlyphOf(c);
      for (int32_t row = 0; row < g.rows; ++row) {
        // The baseline lies ascent pixels below the line's top, and g.top counts upward from it:
        // with top 20, ascent 12 and g.top 9, the first row of the glyph is at 23.
        const int gy = top + ascent - g.top + row;
        if (gy < client.top || gy >= client.bottom || gy >= top + lineHeight) continue;
        for (int32_t col = 0; col < g.width; ++col)
          if (g.mask[static_cast<size_t>(row) * g.pitch + col]) fill({x + g.left + col, gy, x + g.left + col + 1, gy + 1}, ink);
      }
    }
  }
  // The frame is drawn last, over anything that reached the border.
  if (b > 0) {
    Fill(pixels, pitch, width, height, {0, 0, width, b}, colours.frame);
    Fill(pixels, pitch, width, height, {0, height - b, width, height}, colours.frame);
    Fill(pixels, pitch, width, height, {0, 0, b, height}, colours.frame);
    Fill(pixels, pitch, width, height, {width - b, 0, width, height}, colours.frame);
  }
}

}  // namespace kavrel::platform
