// The imaging area's registration: its commands.
#pragma once

namespace kavrel::imaging {

// Registers imaging's command handlers with the command table.  Called
// once, from the composition of the areas, before any task runs.
void RegisterImagingArea();

}  // namespace kavrel::imaging
