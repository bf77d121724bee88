// Message boxes through SDL_ShowMessageBox.
#include "platform/sdl/message_boxes.h"

#include "platform/platform.h"

#include "platform/sdl/sdl_api.h"

namespace kavrel::platform::sdl {

std::vector<BoxButton> BoxButtonsOf(unsigned style) {
  std::vector<BoxButton> b;
  switch (style & 0xF) {
    case kMbOkCancel: b = {{kIdOk, "OK"}, {kIdCancel, "Cancel"}}; break;
    case kMbAbortRetryIgnore: b = {{kIdAbort, "Abort"}, {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}}; break;
    case kMbYesNoCancel: b = {{kIdYes, "Yes"}, {kIdNo, "No"}, {kIdCancel, "Cancel"}}; break;
    case kMbYesNo: b = {{kIdYes, "Yes"}, {kIdNo, "No"}}; break;
    case kMbRetryCancel: b = {{kIdRetry, "Retry"}, {kIdCancel, "Cancel"}}; break;
    default: b = {{kIdOk, "OK"}}; break;
  }
  size_t chosen = (style >> 8) & 0x3;
  if (chosen >= b.size()) chosen = 0;
  b[chosen].isDefault = true;
  // Escape means Cancel where there is one, the only button of an OK box;
  // boxes without either (abort/retry/ignore, yes/no) cannot be escaped.
  for (BoxButton& button : b)
    if (button.answer == kIdCancel) button.isEscape = true;
  if (b.size() == 1) b[0].isEscape = true;
  return b;
}

int ShowBox(SDL_Window* parent, const char* text, const char* caption, unsigned style) {
  std::vector<BoxButton> buttons = BoxButtonsOf(style);
  std::vector<SDL_MessageBoxButtonData> data;
  for (const BoxButton& b : buttons) {
    Uint32 flags = (b.isDefault ? static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u) |
                   (b.isEscape ? static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT) : 0u);
    data.push_back(SDL_MessageBoxButtonData{flags, b.answer, b.text});
  }
  Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
  switch (style & 0xF0) {
    case kMbIconError: icon = SDL_MESSAGEBOX_ERROR; break;
    case kMbIconWarning: icon = SDL_MESSAGEBOX_WARNING; break;
    default: break;  // question and information both show the information icon: SDL has no other
  }
  SDL_MessageBoxData box{icon, parent, caption ? caption : "", text ? text : "", static_cast<int>(data.size()),
                         data.data(), nullptr};
  int answer = 0;
  if (!sdl_api::Load() || SDL_ShowMessageBox(&box, &answer) != 0) return 0;
  // Closing the box without a button is Escape; a box that cannot be
  // escaped then takes its default button.
  if (answer < 0) {
    answer = 0;
    for (const BoxButton& b : buttons)
      if (b.isEscape) answer = b.answer;
    if (answer == 0)
      for (const BoxButton& b : buttons)
        if (b.isDefault) answer = b.answer;
  }
  return answer;
}

}  // namespace kavrel::platform::sdl
