// The libsndfile functions the wave decoder and the audio-file reader call.
// Include this instead of <sndfile.h>.
// They are reached through a table filled when libsndfile is first used
// (platform/lazy_library.h): call Load() before the first call.
#pragma once

#include <sndfile.h>

#include <string>

#include "platform/lazy_library.h"

#define KAVREL_SNDFILE_FUNCTIONS(X) \
  X(sf_close) \
  X(sf_open) \
  X(sf_open_virtual) \
  X(sf_readf_float) \
  X(sf_readf_short) \
  X(sf_seek)

namespace kavrel::platform::sndfile_api {

KAVREL_LAZY_DECLARATIONS(KAVREL_SNDFILE_FUNCTIONS)

}  // namespace kavrel::platform::sndfile_api

// Calls by the usual names go through the table; the file that fills it
// sees the real declarations.
#ifndef KAVREL_SNDFILE_API_TABLE
#define sf_close (::kavrel::platform::sndfile_api::table.sf_close)
#define sf_open (::kavrel::platform::sndfile_api::table.sf_open)
#define sf_open_virtual (::kavrel::platform::sndfile_api::table.sf_open_virtual)
#define sf_readf_float (::kavrel::platform::sndfile_api::table.sf_readf_float)
#define sf_readf_short (::kavrel::platform::sndfile_api::table.sf_readf_short)
#define sf_seek (::kavrel::platform::sndfile_api::table.sf_seek)
#endif
