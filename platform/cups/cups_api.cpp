// The table of CUPS functions, filled on first use (see cups_api.h).
#define KAVREL_CUPS_API_TABLE
#include "platform/cups/cups_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::cups_api {

KAVREL_LAZY_DEFINITIONS(KAVREL_CUPS_FUNCTIONS, "CUPS", KAVREL_SONAME_CUPS)

}  // namespace kavrel::platform::cups_api
