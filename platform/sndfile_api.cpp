// The table of libsndfile functions, filled on first use (see sndfile_api.h).
#define KAVREL_SNDFILE_API_TABLE
#include "platform/sndfile_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::sndfile_api {

KAVREL_LAZY_DEFINITIONS(KAVREL_SNDFILE_FUNCTIONS, "libsndfile", KAVREL_SONAME_SNDFILE)

}  // namespace kavrel::platform::sndfile_api
