// The composition of the areas: the one place that joins every area's
// commands and hooks to the kernel.
#pragma once

namespace kavrel {

// Registers the commands of the kernel, present/ and imaging/ with the
// command table and installs present's window hooks; later calls do
// nothing.  Runs by itself before main (see areas.cpp); the task entry
// points call it too, so that a link that picks objects out of an archive
// cannot leave this file out.
void RegisterAreas();

}  // namespace kavrel
