// SDL key codes to virtual keys, UTF-8 to Windows-1252.
#include "platform/sdl/keys.h"

#include <SDL.h>

namespace kavrel::platform::sdl {

namespace {

// Turns SDL's keyboard input into the codes the applications use, in two independent halves
// without shared mutable state. A key press is looked up in constant tables and contiguous ranges,
// trying the keypad's position first, then the key's meaning on the layout, then its position
// among the letters. Text is decoded from UTF-8 one sequence at a time, and each code point is
// then mapped to its single byte or dropped. Only constants of SDL are used here, so nothing needs
// SDL to be loaded.
struct KeyPair {
  int32_t sdl;
  uint32_t vk;
};

// Keys found by their key code (what the key means on the user's layout).
constexpr KeyPair kByKeycode[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},      {SDLK_RETURN, 0x0D},     {SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, 0x14},  {SDLK_ESCAPE, 0x1B},   {SDLK_SPACE, 0x20},      {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},  {SDLK_END, 0x23},      {SDLK_HOME, 0x24},       {SDLK_LEFT, 0x25},
    {SDLK_UP, 0x26},        {SDLK_RIGHT, 0x27},    {SDLK_DOWN, 0x28},       {SDLK_PRINTSCREEN, 0x2C},
    {SDLK_INSERT, 0x2D},    {SDLK_DELETE, 0x2E},   {SDLK_LGUI, 0x5B},       {SDLK_RGUI, 0x5C},
    {SDLK_APPLICATION, 0x5D}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},   {SDLK_LCTRL, 0x11},      {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},      {SDLK_RALT, 0x12},     {SDLK_MODE, 0x12},
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB},   {SDLK_PLUS, 0xBB},       {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},     {SDLK_PERIOD, 0xBE},   {SDLK_SLASH, 0xBF},      {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

// The keypad, found by its scan code: its key codes change with Num Lock.
constexpr KeyPair kByScancode[] = {
    {SDL_SCANCODE_KP_0, 0x60},      {SDL_SCANCODE_KP_1, 0x61},     {SDL_SCANCODE_KP_2, 0x62},
    {SDL_SCANCODE_KP_3, 0x63},      {SDL_SCANCODE_KP_4, 0x64},     {SDL_SCANCODE_KP_5, 0x65},
    {SDL_SCANCODE_KP_6, 0x66},      {SDL_SCANCODE_KP_7, 0x67},     {SDL_SCANCODE_KP_8, 0x68},
    {SDL_SCANCODE_KP_9, 0x69},      {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},  {SDL_SCANCODE_KP_PERIOD, 0x6E}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_ENTER, 0x0D},  {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

// Windows-1252 0x80-0x9F; 0 where the code page has no character.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

uint32_t VirtualKeyOf(int32_t keycode, int32_t scancode) {
  // The keypad goes first so that its position wins over whatever key code came with it. Its Enter
  // gives 0x0D, the same as the main Return key.
  for (const KeyPair& k : kByScancode)
    if (k.sdl == scancode) return k.vk;
  // SDL's letter key codes are the lower-case characters, virtual keys the upper-case ones: SDLK_c
  // gives 2 + 'A' = 0x43.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<uint32_t>(keycode - SDLK_a) + 'A';
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<uint32_t>(keycode - SDLK_0) + '0';
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return static_cast<uint32_t>(keycode - SDLK_F1) + 0x70;
  // A range of its own because SDL's key codes jump between F12 and F13, while the virtual keys
  // run on from 0x7B to 0x7C.
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return static_cast<uint32_t>(keycode - SDLK_F13) + 0x7C;
  // Must come before the fallback by position: on a French layout the key at the M position types
  // a comma and has to give 0xBC, not 'M'.
  for (const KeyPair& k : kByKeycode)
    if (k.sdl == keycode) return k.vk;
  // Layouts whose letter keys give other characters: the position counts.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<uint32_t>(scancode - SDL_SCANCODE_A) + 'A';
  return 0;
}

uint8_t Windows1252Of(uint32_t c) {
  if (c == 0) return 0;
  // These code points equal their bytes. U+0080 to U+009F are control characters, not in the
  // table, and end up as 0.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == c) return static_cast<uint8_t>(0x80 + i);
  return 0;
}

std::string Windows1252FromUtf8(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 0xE,
    // so three. A continuation byte matches none and gives 0.
    int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<size_t>(length) > s.size()) {
      ++i;  // a stray continuation byte or a cut sequence
      continue;
    }
    // Drops the length bits of the lead byte. For C3 A9 the mask is 0x1F, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    uint32_t c = length == 1 ? b : b & (0x7Fu >> length);
    bool good = true;
    for (int k = 1; k < length; ++k) {
      auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) good = false;
      c = (c << 6) | (d & 0x3Fu);
    }
    // Overlong forms would let a byte hide behind a longer sequence.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C1 81 decodes to 0x41, below the least value 0x80 for two bytes, and is refused. Only one
    // byte is skipped, so a valid character right after a broken lead byte is still found.
    if (!good || c < kLeast[length]) {
      ++i;
      continue;
    }
    i += static_cast<size_t>(length);
    // A result of 0 is dropped, a NUL in the input included, so the output never holds a NUL byte.
    if (uint8_t byte = Windows1252Of(c)) out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace kavrel::platform::sdl
