// Kept apart from Qt's headers: the container internals name a member
// "slots", which Qt defines as a macro.
#include "halvex/container/container_internal.h"

size_t liveContainers() { return _hlvContainerLiveCount(); }
