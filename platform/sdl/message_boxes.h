// Message boxes on the SDL backend: the buttons a box style asks for, with
// the answer code of each, its default and its Escape button, and showing
// the box with SDL_ShowMessageBox.
#pragma once

#include <vector>

struct SDL_Window;

namespace kavrel::platform::sdl {

struct BoxButton {
  int answer;        // kIdOk, kIdCancel, ...
  const char* text;
  bool isDefault = false;  // Return chooses it
  bool isEscape = false;   // Escape chooses it
};

// The buttons of a style (kMbOk ... kMbRetryCancel in the low four bits, the
// default button in bits 8-9: 0x100 the second, 0x200 the third), in the
// order they are shown.  Unknown button sets show OK alone.
std::vector<BoxButton> BoxButtonsOf(unsigned style);

// Shows a modal box over parent (may be null) and returns the answer code
// of the button chosen, or 0 when SDL could not show one.
int ShowBox(SDL_Window* parent, const char* text, const char* caption, unsigned style);

}  // namespace kavrel::platform::sdl
