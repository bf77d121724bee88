// The table of FluidSynth functions, filled on first use (see fluidsynth_api.h).
#define KAVREL_FLUIDSYNTH_API_TABLE
#include "platform/fluidsynth_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::fluidsynth_api {

KAVREL_LAZY_DEFINITIONS(KAVREL_FLUIDSYNTH_FUNCTIONS, "FluidSynth", KAVREL_SONAME_FLUIDSYNTH)

}  // namespace kavrel::platform::fluidsynth_api
