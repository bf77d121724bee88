// The CUPS functions the print spooler calls.  Include this instead of
// <cups/cups.h>.
// They are reached through a table filled when CUPS is first used
// (platform/lazy_library.h): call Load() before the first call.
#pragma once

#include <cups/cups.h>

#include <string>

#include "platform/lazy_library.h"

#define KAVREL_CUPS_FUNCTIONS(X) \
  X(cupsAddOption) \
  X(cupsCancelJob2) \
  X(cupsCopyDestInfo) \
  X(cupsCreateJob) \
  X(cupsFinishDocument) \
  X(cupsFreeDestInfo) \
  X(cupsFreeDests) \
  X(cupsFreeOptions) \
  X(cupsGetDestMediaDefault) \
  X(cupsGetNamedDest) \
  X(cupsGetOption) \
  X(cupsLastErrorString) \
  X(cupsStartDocument) \
  X(cupsWriteRequestData)

namespace kavrel::platform::cups_api {

KAVREL_LAZY_DECLARATIONS(KAVREL_CUPS_FUNCTIONS)

}  // namespace kavrel::platform::cups_api

// Calls by the usual names go through the table; the file that fills it
// sees the real declarations.
#ifndef KAVREL_CUPS_API_TABLE
#define cupsAddOption (::kavrel::platform::cups_api::table.cupsAddOption)
#define cupsCancelJob2 (::kavrel::platform::cups_api::table.cupsCancelJob2)
#define cupsCopyDestInfo (::kavrel::platform::cups_api::table.cupsCopyDestInfo)
#define cupsCreateJob (::kavrel::platform::cups_api::table.cupsCreateJob)
#define cupsFinishDocument (::kavrel::platform::cups_api::table.cupsFinishDocument)
#define cupsFreeDestInfo (::kavrel::platform::cups_api::table.cupsFreeDestInfo)
#define cupsFreeDests (::kavrel::platform::cups_api::table.cupsFreeDests)
#define cupsFreeOptions (::kavrel::platform::cups_api::table.cupsFreeOptions)
#define cupsGetDestMediaDefault (::kavrel::platform::cups_api::table.cupsGetDestMediaDefault)
#define cupsGetNamedDest (::kavrel::platform::cups_api::table.cupsGetNamedDest)
#define cupsGetOption (::kavrel::platform::cups_api::table.cupsGetOption)
#define cupsLastErrorString (::kavrel::platform::cups_api::table.cupsLastErrorString)
#define cupsStartDocument (::kavrel::platform::cups_api::table.cupsStartDocument)
#define cupsWriteRequestData (::kavrel::platform::cups_api::table.cupsWriteRequestData)
#endif
