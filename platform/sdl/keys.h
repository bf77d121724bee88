// Keyboard translation for the SDL backend: SDL key codes to the classic
// virtual-key codes the core expects, and SDL's UTF-8 text to the
// applications' single-byte code page, Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrel::platform::sdl {

// The virtual key of an SDL key (its SDL_Keycode and SDL_Scancode), 0 for a
// key the applications cannot see.  Left and right modifiers give the same
// virtual key (shift, control, menu), as the classic key-down messages do;
// the keypad gives the numpad codes whatever the state of Num Lock.
uint32_t VirtualKeyOf(int32_t keycode, int32_t scancode);

// The Windows-1252 byte of a Unicode code point, 0 when it has none (NUL
// itself has none either: it ends strings in the scripts).
uint8_t Windows1252Of(uint32_t codepoint);
// Converts UTF-8 text character by character; characters without a byte and
// malformed sequences are left out.
std::string Windows1252FromUtf8(std::string_view utf8);

}  // namespace kavrel::platform::sdl
