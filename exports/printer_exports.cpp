// The printer-context exports: contexts of the default printer and the
// size of their page.
#include "kavrel.h"
#include "platform/printing.h"

namespace {

// 1 is portrait and 2 landscape; any other value, such as 0 or -1, keeps the orientation as it is.
kavrel::platform::PrintOrientation Orientation(int32_t o) {
  return o == 1 ? kavrel::platform::PrintOrientation::kPortrait
         : o == 2 ? kavrel::platform::PrintOrientation::kLandscape
                  : kavrel::platform::PrintOrientation::kUnchanged;
}

}  // namespace

KAVREL_API KavrelSurface KAVREL_CALL GetPrinterDC(int32_t orientation) {
  return kavrel::platform::AddPrinterHandle(kavrel::platform::OpenPrinter(Orientation(orientation), false));
}

// Differs from GetPrinterDC only in the flag given to OpenPrinter.
KAVREL_API KavrelSurface KAVREL_CALL GetPrinterIC(int32_t orientation) {
  return kavrel::platform::AddPrinterHandle(kavrel::platform::OpenPrinter(Orientation(orientation), true));
}

// The array needs room for two values: width, then height, in millimetres. An unknown context or a
// null array gives 0, and nothing is written.
KAVREL_API int32_t KAVREL_CALL GetPrinterPageSize(KavrelSurface context, int32_t* size) {
  const kavrel::platform::PrinterContext* printer = kavrel::platform::PrinterFromHandle(context);
  if (!printer || !size) return 0;
  size[0] = printer->Page().widthMm;
  size[1] = printer->Page().heightMm;
  return 1;
}
