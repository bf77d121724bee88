// The edit control: a multi-line text field of the shared window-system
// model, drawn and driven by our own code, so that it looks and behaves the
// same on every backend.  It is a child window of class "EDIT".
//
// Text: bytes of the Windows character set; lines end in CR LF (typing
// Return inserts CR LF, text set from outside is kept as it is and only
// CR LF breaks a line).  Lines are not wrapped: a line longer than the field
// runs on past its right edge.
// Keys (to the control while it has the focus): characters insert at the
// caret, replacing the selection; Back and Delete remove the selection or
// the character (a CR LF counts as one); Left, Right, Up, Down, Home, End,
// Page Up and Page Down move the caret, with Control Home and End to the
// ends of the text, and with Shift extend the selection; Control A selects
// everything, Control C copies, Control X cuts and Control V pastes through
// the clipboard (platform/dialogs.h).  Mouse: a press puts the caret at the
// character nearest the point (with Shift extends the selection) and takes
// the capture; moving with the button down selects; the release ends it.
// Typing stops at kEditTypingLimit characters (a beep); text set from outside
// is not limited.  A disabled control (kWsDisabled) takes no input.
// The modified flag is set by every change the user makes and only then.
//
// All functions: on the control's thread; an invalid handle (or one of
// another class) does nothing and gives the empty result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fonts.h"
#include "platform/window_system.h"

namespace kavrel::platform {

inline constexpr uint32_t kEsMultiline = 0x0004, kWsVScroll = 0x00200000u;
inline constexpr size_t kEditTypingLimit = 32767;
// A 2-pixel margin inside the border.  Text is drawn in the control's font
// (the system font until SetEditFont): each line is its cell high,
// characters take their advances, a tab runs to the next stop of eight
// average character widths.
inline constexpr int kEditMargin = 2;

// Creates a hidden edit control at (x, y) of parent's client area; style
// adds to kWsChild (kWsBorder, kWsVScroll, kEsMultiline, kWsDisabled).
// 0 when parent is no window.
Handle CreateEditControl(Handle parent, int x, int y, int width, int height, uint32_t style);
bool IsEditControl(Handle control);
// The font the control draws and lays out its text with; null gives the
// system font.  The control holds the font until it is destroyed.
void SetEditFont(Handle control, FontRef font);
FontRef EditFont(Handle control);

std::string EditText(Handle control);
// Replaces the text; the caret goes to the start, the selection is empty,
// the modified flag is left alone.
bool SetEditText(Handle control, std::string_view text);
// The number of lines (1 for an empty text) and the text of one (0-based;
// empty for a line that does not exist).
int EditLineCount(Handle control);
std::string EditLine(Handle control, int line);
bool EditModified(Handle control);
void SetEditModified(Handle control, bool modified);
// Enables or disables input (the kWsDisabled style bit).
void EnableEdit(Handle control, bool enabled);
bool EditEnabled(Handle control);
// The selection as byte offsets, start <= end (equal: the caret).
void GetEditSelection(Handle control, size_t& start, size_t& end);
void SetEditSelection(Handle control, size_t anchor, size_t caret);

// The colours the control is drawn with, as indices of the palette of the
// pixels it is drawn into.
struct EditColours {
  uint8_t background, text, selection, selectedText, frame, scrollBar;
};
// Draws the whole window of the control as it looks now - its border
// (kWsBorder: Metrics().border wide), and inside it the text from its first
// visible line, the selection, the caret when it has the focus, the scroll
// bar - into width x height 8-bit pixels (rows pitch bytes apart; the size
// of its window rectangle), clipped to them.  The window's own painting
// uses this with a palette of its own and shows the inside.
void DrawEditControl(Handle control, uint8_t* pixels, int pitch, int width, int height, const EditColours& colours);

}  // namespace kavrel::platform
