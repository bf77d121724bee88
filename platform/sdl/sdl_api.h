// The SDL2 functions the display, audio, cursor and message-box backends call.
// Include this instead of <SDL.h>.
// They are reached through a table filled when SDL2 is first used
// (platform/lazy_library.h): call Load() before the first call.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/lazy_library.h"

// Lets the backends call SDL2 by its ordinary function names while each call really goes through a
// table filled at run time. The list here is the single source of the table's entries: it is
// expanded once for the declarations below and once more in the file that defines the table. The
// macros at the end then redirect each listed name to its entry. Types, constants and enumerators
// still come straight from SDL's header and need no loading. A successful Load has to come before
// any redirected call, including those made while cleaning up.
#define KAVREL_SDL_FUNCTIONS(X) \
  X(SDL_CloseAudioDevice) \
  X(SDL_CreateColorCursor) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateRenderer) \
  X(SDL_CreateSystemCursor) \
  X(SDL_CreateTexture) \
  X(SDL_CreateWindow) \
  X(SDL_Delay) \
  X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) \
  X(SDL_DestroyWindow) \
  X(SDL_FreeCursor) \
  X(SDL_FreeSurface) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetDesktopDisplayMode) \
  X(SDL_GetDisplayBounds) \
  X(SDL_GetError) \
  X(SDL_GetHint) \
  X(SDL_GetNumVideoDisplays) \
  X(SDL_GetRendererInfo) \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetTicks64) \
  X(SDL_GetWindowFlags) \
  X(SDL_GetWindowID) \
  X(SDL_GetWindowSize) \
  X(SDL_InitSubSystem) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_PollEvent) \
  X(SDL_PushEvent) \
  X(SDL_QuitSubSystem) \
  X(SDL_RegisterEvents) \
  X(SDL_RenderClear) \
  X(SDL_RenderCopy) \
  X(SDL_RenderPresent) \
  X(SDL_RenderReadPixels) \
  X(SDL_SetCursor) \
  X(SDL_SetHint) \
  X(SDL_SetRenderDrawColor) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowSize) \
  X(SDL_SetWindowTitle) \
  X(SDL_ShowCursor) \
  X(SDL_ShowMessageBox) \
  X(SDL_StartTextInput) \
  X(SDL_StopTextInput) \
  X(SDL_UpdateTexture) \
  X(SDL_WaitEvent) \
  X(SDL_WaitEventTimeout)

namespace kavrel::platform::sdl_api {

// Declares the table the macros below refer to, along with the Load and Problem functions that
// callers use. It has to stand before those macros: once they are defined, a listed name handed on
// as an ordinary macro argument would turn into its table expression before it could name an
// entry.
KAVREL_LAZY_DECLARATIONS(KAVREL_SDL_FUNCTIONS)

}  // namespace kavrel::platform::sdl_api

// Calls by the usual names go through the table; the file that fills it
// sees the real declarations.
#ifndef KAVREL_SDL_API_TABLE
#define SDL_CloseAudioDevice (::kavrel::platform::sdl_api::table.SDL_CloseAudioDevice)
// A macro is not expanded again inside its own replacement, so the name after the dot stays the
// plain entry name. The leading :: makes the path work from any namespace. SDL's header is
// included above these macros because its prototypes would be rewritten, and fail to compile, if
// they were first read after them.
#define SDL_CreateColorCursor (::kavrel::platform::sdl_api::table.SDL_CreateColorCursor)
#define SDL_CreateRGBSurfaceWithFormatFrom (::kavrel::platform::sdl_api::table.SDL_CreateRGBSurfaceWithFormatFrom)
#define SDL_CreateRenderer (::kavrel::platform::sdl_api::table.SDL_CreateRenderer)
#define SDL_CreateSystemCursor (::kavrel::platform::sdl_api::table.SDL_CreateSystemCursor)
#define SDL_CreateTexture (::kavrel::platform::sdl_api::table.SDL_CreateTexture)
#define SDL_CreateWindow (::kavrel::platform::sdl_api::table.SDL_CreateWindow)
#define SDL_Delay (::kavrel::platform::sdl_api::table.SDL_Delay)
#define SDL_DestroyRenderer (::kavrel::platform::sdl_api::table.SDL_DestroyRenderer)
#define SDL_DestroyTexture (::kavrel::platform::sdl_api::table.SDL_DestroyTexture)
#define SDL_DestroyWindow (::kavrel::platform::sdl_api::table.SDL_DestroyWindow)
// ReleaseColorCursors reaches this only for cursors that were made, so with none made it is
// harmless even when SDL was never loaded.
#define SDL_FreeCursor (::kavrel::platform::sdl_api::table.SDL_FreeCursor)
#define SDL_FreeSurface (::kavrel::platform::sdl_api::table.SDL_FreeSurface)
#define SDL_GetCurrentVideoDriver (::kavrel::platform::sdl_api::table.SDL_GetCurrentVideoDriver)
#define SDL_GetDesktopDisplayMode (::kavrel::platform::sdl_api::table.SDL_GetDesktopDisplayMode)
#define SDL_GetDisplayBounds (::kavrel::platform::sdl_api::table.SDL_GetDisplayBounds)
// This too is a table call, so it cannot explain why SDL failed to load. The audio device takes
// that reason from Problem and uses SDL_GetError only for failures after Load has succeeded.
#define SDL_GetError (::kavrel::platform::sdl_api::table.SDL_GetError)
#define SDL_GetHint (::kavrel::platform::sdl_api::table.SDL_GetHint)
#define SDL_GetNumVideoDisplays (::kavrel::platform::sdl_api::table.SDL_GetNumVideoDisplays)
#define SDL_GetRendererInfo (::kavrel::platform::sdl_api::table.SDL_GetRendererInfo)
#define SDL_GetRendererOutputSize (::kavrel::platform::sdl_api::table.SDL_GetRendererOutputSize)
#define SDL_GetTicks64 (::kavrel::platform::sdl_api::table.SDL_GetTicks64)
#define SDL_GetWindowFlags (::kavrel::platform::sdl_api::table.SDL_GetWindowFlags)
#define SDL_GetWindowID (::kavrel::platform::sdl_api::table.SDL_GetWindowID)
#define SDL_GetWindowSize (::kavrel::platform::sdl_api::table.SDL_GetWindowSize)
// SDL counts these calls for each subsystem, and every success needs one SDL_QuitSubSystem. The
// audio device records its success in a flag for this, so its destructor does not quit what it
// never started.
#define SDL_InitSubSystem (::kavrel::platform::sdl_api::table.SDL_InitSubSystem)
#define SDL_OpenAudioDevice (::kavrel::platform::sdl_api::table.SDL_OpenAudioDevice)
// SDL opens audio devices paused: the callback is not run until this is called with 0.
#define SDL_PauseAudioDevice (::kavrel::platform::sdl_api::table.SDL_PauseAudioDevice)
#define SDL_PollEvent (::kavrel::platform::sdl_api::table.SDL_PollEvent)
#define SDL_PushEvent (::kavrel::platform::sdl_api::table.SDL_PushEvent)
#define SDL_QuitSubSystem (::kavrel::platform::sdl_api::table.SDL_QuitSubSystem)
#define SDL_RegisterEvents (::kavrel::platform::sdl_api::table.SDL_RegisterEvents)
#define SDL_RenderClear (::kavrel::platform::sdl_api::table.SDL_RenderClear)
#define SDL_RenderCopy (::kavrel::platform::sdl_api::table.SDL_RenderCopy)
#define SDL_RenderPresent (::kavrel::platform::sdl_api::table.SDL_RenderPresent)
#define SDL_RenderReadPixels (::kavrel::platform::sdl_api::table.SDL_RenderReadPixels)
#define SDL_SetCursor (::kavrel::platform::sdl_api::table.SDL_SetCursor)
#define SDL_SetHint (::kavrel::platform::sdl_api::table.SDL_SetHint)
#define SDL_SetRenderDrawColor (::kavrel::platform::sdl_api::table.SDL_SetRenderDrawColor)
#define SDL_SetWindowFullscreen (::kavrel::platform::sdl_api::table.SDL_SetWindowFullscreen)
#define SDL_SetWindowPosition (::kavrel::platform::sdl_api::table.SDL_SetWindowPosition)
#define SDL_SetWindowSize (::kavrel::platform::sdl_api::table.SDL_SetWindowSize)
#define SDL_SetWindowTitle (::kavrel::platform::sdl_api::table.SDL_SetWindowTitle)
#define SDL_ShowCursor (::kavrel::platform::sdl_api::table.SDL_ShowCursor)
// ShowBox tests Load in the same condition, just ahead of this call, so a failed load returns 0
// without touching the table.
#define SDL_ShowMessageBox (::kavrel::platform::sdl_api::table.SDL_ShowMessageBox)
#define SDL_StartTextInput (::kavrel::platform::sdl_api::table.SDL_StartTextInput)
#define SDL_StopTextInput (::kavrel::platform::sdl_api::table.SDL_StopTextInput)
#define SDL_UpdateTexture (::kavrel::platform::sdl_api::table.SDL_UpdateTexture)
#define SDL_WaitEvent (::kavrel::platform::sdl_api::table.SDL_WaitEvent)
// A new function needs both a list entry and a macro. With the macro alone its calls do not
// compile, as the table has no such entry; with the list entry alone they bypass the table and
// need SDL2 at link time.
#define SDL_WaitEventTimeout (::kavrel::platform::sdl_api::table.SDL_WaitEventTimeout)
#endif
