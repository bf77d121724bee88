// Delivery of scripted input items through the window system's input doors.
#include "platform/headless/input_delivery.h"

#include "platform/window_system.h"

namespace kavrel::platform::headless {

namespace {

// Turns one parsed script item into calls on the window system's input functions or into a posted
// message, and reports what became of it. DeliverInput first settles the screen position through
// ScreenPointOf, which uses ResolveWindow for a window-relative point, and only then acts. Windows
// are looked up at delivery, so an item whose window cannot be found comes back as kDropped. Typed
// text takes its virtual key from KeyOfCharacter, while the other key items carry a key already.
uint32_t KeyOfCharacter(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  switch (c) {
    case ' ': return kVkSpace;
    case '\r': return kVkReturn;
    case '\t': return kVkTab;
    case 8: return kVkBack;
    case 27: return kVkEscape;
    default: return 0;  // no key of its own: the character alone counts
  }
}

}  // namespace

Handle ResolveWindow(const WindowRef& ref) {
  switch (ref.kind) {
    case WindowRef::Kind::kActive: return GetActiveWindow();
    case WindowRef::Kind::kFocus: return GetFocus();
    // A handle written in a script may name a window that no longer exists, so it is checked here
    // and becomes 0.
    case WindowRef::Kind::kHandle: return IsWindow(ref.handle) ? ref.handle : 0;
    case WindowRef::Kind::kCaption: return FindWindowByCaption(ref.caption);
  }
  return 0;
}

bool ScreenPointOf(const InputItem& item, Point& screen) {
  // The point is copied first because ClientToScreen converts it in place. After a false result it
  // may still hold unconverted coordinates, so callers must test the result before using it.
  screen = item.point;
  if (!item.relative) return true;
  Handle h = ResolveWindow(item.origin);
  return h && ClientToScreen(h, screen);
}

Delivered DeliverInput(const InputItem& item) {
  auto keyDown = [](uint32_t vk) {
    // The modifiers are asked of the input state, not of the item, so modifiers(true) must run
    // before this for the item's own shift or ctrl to shape the character.
    InputKey(vk, true, CharacterOfKey(vk, InputKeyDown(kVkShift), InputKeyDown(kVkControl)));
  };
  auto modifiers = [&](bool down) {
    if (item.shift) InputKey(kVkShift, down, 0);
    if (item.control) InputKey(kVkControl, down, 0);
  };
  Point at;
  switch (item.action) {
    case InputAction::kMove:
    case InputAction::kButtonDown:
    case InputAction::kButtonUp:
    case InputAction::kClick:
      // Resolving before any button call means a click is dropped whole, never left half done.
      if (!ScreenPointOf(item, at)) return Delivered::kDropped;
      break;
    default: break;
  }
  switch (item.action) {
    case InputAction::kMove: InputMouseMove(at); break;
    case InputAction::kButtonDown: InputMouseButton(item.button, true, at); break;
    case InputAction::kButtonUp: InputMouseButton(item.button, false, at); break;
    case InputAction::kClick:
      InputMouseButton(item.button, true, at);
      InputMouseButton(item.button, false, at);
      break;
    case InputAction::kKeyDown:
      modifiers(true);
      keyDown(item.key);
      break;
    case InputAction::kKeyUp:
      // The key is released before its modifiers, the reverse of the order in which they went
      // down.
      InputKey(item.key, false, 0);
      modifiers(false);
      break;
    case InputAction::kKeyPress:
      modifiers(true);
      keyDown(item.key);
      InputKey(item.key, false, 0);
      modifiers(false);
      break;
    case InputAction::kType:
      // The unsigned type keeps bytes from 128 up from turning negative. The character is passed
      // as written, so 'A' arrives as 'A' without a shift key going down.
      for (unsigned char c : item.text) {
        uint32_t vk = KeyOfCharacter(c);
        InputKey(vk, true, c);
        InputKey(vk, false, 0);
      }
      break;
    case InputAction::kClose:
      if (Handle h = ResolveWindow(item.window)) PostMessage(h, kWmClose, 0, 0);
      else return Delivered::kDropped;
      break;
    case InputAction::kPost:
      if (Handle h = ResolveWindow(item.window)) PostMessage(h, item.message, item.wParam, item.lParam);
      else return Delivered::kDropped;
      break;
    case InputAction::kEnd: return Delivered::kEnd;
    case InputAction::kAnswer:
    case InputAction::kChoose: return Delivered::kAnswer;  // kept apart by the backend
  }
  return Delivered::kDone;
}

}  // namespace kavrel::platform::headless
