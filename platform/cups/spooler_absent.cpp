// The print spooler of a build without libcups: there is none, and the
// printer contexts print to PDF files.
#include "platform/print_spooler.h"

namespace kavrel::platform {

PrintSpooler* SystemPrintSpooler() { return nullptr; }

}  // namespace kavrel::platform
