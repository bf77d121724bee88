// The table of FFmpeg functions, filled on first use (see ffmpeg_api.h).
#define KAVREL_FFMPEG_API_TABLE
#include "platform/ffmpeg_api.h"

#include "platform/lazy_library.h"
#include "platform/sonames.h"

namespace kavrel::platform::ffmpeg_api {

KAVREL_LAZY_DEFINITIONS(KAVREL_FFMPEG_FUNCTIONS, "FFmpeg", KAVREL_SONAME_AVFORMAT, KAVREL_SONAME_AVCODEC, KAVREL_SONAME_AVUTIL, KAVREL_SONAME_SWSCALE, KAVREL_SONAME_SWRESAMPLE)

}  // namespace kavrel::platform::ffmpeg_api
