// The exported version of the library: the numbers of the kavrel.h it was
// built from, so a host can tell the library it runs with from the header
// it was compiled against.
#include "kavrel.h"

extern "C" KAVREL_API int32_t KAVREL_CALL KavrelVersion(void) { return KAVREL_VERSION; }
