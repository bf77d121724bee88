// The edit control of the shared window-system model: its text and
// selection, its keyboard and mouse handling, and its drawing with the
// built-in 5 x 7 glyphs.
#include "platform/edit_control.h"

#include <algorithm>
#include <unordered_map>

#include "platform/dialogs.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

constexpr const char* kEditClass = "EDIT";

// Rows of the glyphs of characters 32..126, 5 bits each (bit 4 leftmost).
constexpr uint8_t kGlyphs[95][7] = {
    {0x00,0x00,0x00,0x00,0x00,0x00,0x00}, {0x04,0x04,0x04,0x04,0x04,0x00,0x04}, {0x0A,0x0A,0x0A,0x00,0x00,0x00,0x00}, {0x0A,0x0A,0x1F,0x0A,0x1F,0x0A,0x0A},
    {0x04,0x0F,0x14,0x0E,0x05,0x1E,0x04}, {0x18,0x19,0x02,0x04,0x08,0x13,0x03}, {0x0C,0x12,0x14,0x08,0x15,0x12,0x0D}, {0x04,0x04,0x08,0x00,0x00,0x00,0x00},
    {0x02,0x04,0x08,0x08,0x08,0x04,0x02}, {0x08,0x04,0x02,0x02,0x02,0x04,0x08}, {0x00,0x04,0x15,0x0E,0x15,0x04,0x00}, {0x00,0x04,0x04,0x1F,0x04,0x04,0x00},
    {0x00,0x00,0x00,0x00,0x0C,0x04,0x08}, {0x00,0x00,0x00,0x1F,0x00,0x00,0x00}, {0x00,0x00,0x00,0x00,0x00,0x0C,0x0C}, {0x00,0x01,0x02,0x04,0x08,0x10,0x00},
    {0x0E,0x11,0x13,0x15,0x19,0x11,0x0E}, {0x04,0x0C,0x04,0x04,0x04,0x04,0x0E}, {0x0E,0x11,0x01,0x02,0x04,0x08,0x1F}, {0x1F,0x02,0x04,0x02,0x01,0x11,0x0E},
    {0x02,0x06,0x0A,0x12,0x1F,0x02,0x02}, {0x1F,0x10,0x1E,0x01,0x01,0x11,0x0E}, {0x06,0x08,0x10,0x1E,0x11,0x11,0x0E}, {0x1F,0x01,0x02,0x04,0x08,0x08,0x08},
    {0x0E,0x11,0x11,0x0E,0x11,0x11,0x0E}, {0x0E,0x11,0x11,0x0F,0x01,0x02,0x0C}, {0x00,0x0C,0x0C,0x00,0x0C,0x0C,0x00}, {0x00,0x0C,0x0C,0x00,0x0C,0x04,0x08},
    {0x02,0x04,0x08,0x10,0x08,0x04,0x02}, {0x00,0x00,0x1F,0x00,0x1F,0x00,0x00}, {0x08,0x04,0x02,0x01,0x02,0x04,0x08}, {0x0E,0x11,0x01,0x02,0x04,0x00,0x04},
    {0x0E,0x11,0x01,0x0D,0x15,0x15,0x0E}, {0x0E,0x11,0x11,0x1F,0x11,0x11,0x11}, {0x1E,0x11,0x11,0x1E,0x11,0x11,0x1E}, {0x0E,0x11,0x10,0x10,0x10,0x11,0x0E},
    {0x1C,0x12,0x11,0x11,0x11,0x12,0x1C}, {0x1F,0x10,0x10,0x1E,0x10,0x10,0x1F}, {0x1F,0x10,0x10,0x1E,0x10,0x10,0x10}, {0x0E,0x11,0x10,0x17,0x11,0x11,0x0F},
    {0x11,0x11,0x11,0x1F,0x11,0x11,0x11}, {0x0E,0x04,0x04,0x04,0x04,0x04,0x0E}, {0x07,0x02,0x02,0x02,0x02,0x12,0x0C}, {0x11,0x12,0x14,0x18,0x14,0x12,0x11},
    {0x10,0x10,0x10,0x10,0x10,0x10,0x1F}, {0x11,0x1B,0x15,0x15,0x11,0x11,0x11}, {0x11,0x11,0x19,0x15,0x13,0x11,0x11}, {0x0E,0x11,0x11,0x11,0x11,0x11,0x0E},
    {0x1E,0x11,0x11,0x1E,0x10,0x10,0x10}, {0x0E,0x11,0x11,0x11,0x15,0x12,0x0D}, {0x1E,0x11,0x11,0x1E,0x14,0x12,0x11}, {0x0F,0x10,0x10,0x0E,0x01,0x01,0x1E},
    {0x1F,0x04,0x04,0x04,0x04,0x04,0x04}, {0x11,0x11,0x11,0x11,0x11,0x11,0x0E}, {0x11,0x11,0x11,0x11,0x11,0x0A,0x04}, {0x11,0x11,0x11,0x15,0x15,0x15,0x0A},
    {0x11,0x11,0x0A,0x04,0x0A,0x11,0x11}, {0x11,0x11,0x0A,0x04,0x04,0x04,0x04}, {0x1F,0x01,0x02,0x04,0x08,0x10,0x1F}, {0x0E,0x08,0x08,0x08,0x08,0x08,0x0E},
    {0x00,0x10,0x08,0x04,0x02,0x01,0x00}, {0x0E,0x02,0x02,0x02,0x02,0x02,0x0E}, {0x04,0x0A,0x11,0x00,0x00,0x00,0x00}, {0x00,0x00,0x00,0x00,0x00,0x00,0x1F},
    {0x08,0x04,0x02,0x00,0x00,0x00,0x00}, {0x00,0x00,0x0E,0x01,0x0F,0x11,0x0F}, {0x10,0x10,0x16,0x19,0x11,0x11,0x1E}, {0x00,0x00,0x0E,0x10,0x10,0x11,0x0E},
    {0x01,0x01,0x0D,0x13,0x11,0x11,0x0F}, {0x00,0x00,0x0E,0x11,0x1F,0x10,0x0E}, {0x06,0x09,0x08,0x1C,0x08,0x08,0x08}, {0x00,0x0F,0x11,0x11,0x0F,0x01,0x0E},
    {0x10,0x10,0x16,0x19,0x11,0x11,0x11}, {0x04,0x00,0x0C,0x04,0x04,0x04,0x0E}, {0x02,0x00,0x06,0x02,0x02,0x12,0x0C}, {0x10,0x10,0x12,0x14,0x18,0x14,0x12},
    {0x0C,0x04,0x04,0x04,0x04,0x04,0x0E}, {0x00,0x00,0x1A,0x15,0x15,0x11,0x11}, {0x00,0x00,0x16,0x19,0x11,0x11,0x11}, {0x00,0x00,0x0E,0x11,0x11,0x11,0x0E},
    {0x00,0x00,0x1E,0x11,0x1E,0x10,0x10}, {0x00,0x00,0x0D,0x13,0x0F,0x01,0x01}, {0x00,0x00,0x16,0x19,0x10,0x10,0x10}, {0x00,0x00,0x0E,0x10,0x0E,0x01,0x1E},
    {0x08,0x08,0x1C,0x08,0x08,0x09,0x06}, {0x00,0x00,0x11,0x11,0x11,0x13,0x0D}, {0x00,0x00,0x11,0x11,0x11,0x0A,0x04}, {0x00,0x00,0x11,0x11,0x15,0x15,0x0A},
    {0x00,0x00,0x11,0x0A,0x04,0x0A,0x11}, {0x00,0x00,0x11,0x11,0x0F,0x01,0x0E}, {0x00,0x00,0x1F,0x02,0x04,0x08,0x1F}, {0x02,0x04,0x04,0x08,0x04,0x04,0x02},
    {0x04,0x04,0x04,0x04,0x04,0x04,0x04}, {0x08,0x04,0x04,0x02,0x04,0x04,0x08}, {0x00,0x00,0x08,0x15,0x02,0x00,0x00},
};

struct EditState {
  std::string text;
  size_t caret = 0, anchor = 0;
  int firstLine = 0;
  bool modified = false;
  bool dragging = false;
};

std::unordered_map<Handle, EditState>& States() {
  static std::unordered_map<Handle, EditState> states;
  return states;
}

EditState* StateOf(Handle control) {
  auto it = States().find(control);
  return it == States().end() ? nullptr : &it->second;
}

// Offsets where each line starts.
std::vector<size_t> LineStarts(const std::string& text) {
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

int VisibleLines(Handle control) {
  Rect r;
  GetClientRect(control, r);
  return std::max(1, (r.Height() - 2 * kEditMargin) / kEditLineHeight);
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
  if (!extend) s.anchor = s.caret;
  ShowCaret(control, s);
  Changed(control);
}

// Replaces the selection by insert (typing: cut at the typing limit).
void ReplaceSelection(Handle control, EditState& s, std::string_view insert, bool typed) {
  size_t from = std::min(s.caret, s.anchor), to = std::max(s.caret, s.anchor);
  size_t kept = s.text.size() - (to - from);
  if (typed && kept + insert.size() > kEditTypingLimit) {
    size_t room = kept < kEditTypingLimit ? kEditTypingLimit - kept : 0;
    // Never split a CR LF that is being inserted.
    if (room > 0 && room < insert.size() && insert[room - 1] == '\r') --room;
    insert = insert.substr(0, room);
    MessageBeep(0);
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
  size_t start = starts[line], end = LineEnd(text, starts, line);
  return start + std::min(column, end - start);
}

size_t OffsetAtPoint(Handle control, const EditState& s, int x, int y) {
  std::vector<size_t> starts = LineStarts(s.text);
  int row = (y - kEditMargin) / kEditLineHeight;
  if (y < kEditMargin) row = -1;
  int64_t line = std::clamp<int64_t>(int64_t{s.firstLine} + row, 0, static_cast<int64_t>(starts.size()) - 1);
  int column = std::max(0, (x - kEditMargin + kEditCellWidth / 2) / kEditCellWidth);
  return AtColumn(s.text, starts, static_cast<size_t>(line), static_cast<size_t>(column));
}

void KeyDown(Handle control, EditState& s, uint32_t key) {
  bool shift = (GetKeyState(kVkShift) & 0x8000) != 0;
  bool ctrl = (GetKeyState(kVkControl) & 0x8000) != 0;
  std::vector<size_t> starts = LineStarts(s.text);
  size_t line = LineOf(starts, s.caret);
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
    case kWmDestroy: States().erase(control); return 0;
    case kWmPaint: {
      PaintInfo paint;
      if (!BeginPaint(control, paint)) return 0;
      // The whole window image is drawn; the client area shows its inside.
      Rect r, client;
      GetWindowRect(control, r);
      GetClientRect(control, client);
      Point origin{0, 0};
      ClientToScreen(control, origin);
      if (s && r.Width() > 0 && r.Height() > 0) {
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
      if (s) s->dragging = false;
      return 0;
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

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

std::string EditText(Handle control) {
  EditState* s = StateOf(control);
  return s ? s->text : std::string();
}

bool SetEditText(Handle control, std::string_view text) {
  EditState* s = StateOf(control);
  if (!s) return false;
  s->text.assign(text);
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
  int y = client.top + kEditMargin;
  for (size_t line = static_cast<size_t>(s->firstLine); line < starts.size() && y < client.bottom;
       ++line, y += kEditLineHeight) {
    size_t end = LineEnd(s->text, starts, line);
    int x = client.left + kEditMargin;
    for (size_t i = starts[line]; i <= end && x < right; ++i, x += kEditCellWidth) {
      if (focused && i == s->caret) fill({x - 1, y, x, y + kEditLineHeight}, colours.text);
      if (i == end) break;
      bool selected = i >= from && i < to;
      if (selected) fill({x, y, x + kEditCellWidth, y + kEditLineHeight}, colours.selection);
      unsigned char c = static_cast<unsigned char>(s->text[i]);
      if (c < 32 || c > 126) continue;  // tabs and characters without a glyph show as blanks
      uint8_t ink = selected ? colours.selectedText : enabled ? colours.text : colours.scrollBar;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (kGlyphs[c - 32][row] & (0x10 >> col)) fill({x + col, y + 2 + row, x + col + 1, y + 3 + row}, ink);
    }
  }
  if (b > 0) {
    Fill(pixels, pitch, width, height, {0, 0, width, b}, colours.frame);
    Fill(pixels, pitch, width, height, {0, height - b, width, height}, colours.frame);
    Fill(pixels, pitch, width, height, {0, 0, b, height}, colours.frame);
    Fill(pixels, pitch, width, height, {width - b, 0, width, height}, colours.frame);
  }
}

}  // namespace kavrel::platform
