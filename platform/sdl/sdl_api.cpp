// The table of SDL2 functions, filled on first use (see sdl_api.h).
#define KAVREL_SDL_API_TABLE
#include "platform/sdl/sdl_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::sdl_api {

KAVREL_LAZY_DEFINITIONS(KAVREL_SDL_FUNCTIONS, "SDL2", KAVREL_SONAME_SDL2)

}  // namespace kavrel::platform::sdl_api
