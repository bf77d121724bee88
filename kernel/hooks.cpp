// The storage of the kernel's upward hooks.
#include "kernel/hooks.h"

namespace kavrel::kernel {

namespace {

// Constant-initialised (all null), so installing the hooks from another
// file's initialiser cannot be undone by this one's.
constinit WindowHooks windowHooks{};
constinit MediaHooks mediaHooks{};
constinit ProgramHooks programHooks{};

constinit ServiceHooks serviceHooks{};

}  // namespace

const WindowHooks& GetWindowHooks() { return windowHooks; }

void SetWindowHooks(const WindowHooks& hooks) { windowHooks = hooks; }

const MediaHooks& GetMediaHooks() { return mediaHooks; }

void SetMediaHooks(const MediaHooks& hooks) { mediaHooks = hooks; }

const ProgramHooks& GetProgramHooks() { return programHooks; }

void SetProgramHooks(const ProgramHooks& hooks) { programHooks = hooks; }

const ServiceHooks& GetServiceHooks() { return serviceHooks; }

void SetServiceHooks(const ServiceHooks& hooks) { serviceHooks = hooks; }

}  // namespace kavrel::kernel
