// The table of cairo functions, filled on first use (see cairo_api.h).
#define KAVREL_CAIRO_API_TABLE
#include "platform/cairo_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::cairo_api {

KAVREL_LAZY_DEFINITIONS(KAVREL_CAIRO_FUNCTIONS, "cairo", KAVREL_SONAME_CAIRO)

}  // namespace kavrel::platform::cairo_api
