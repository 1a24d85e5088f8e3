// Named threads.
//
// Every thread of the system has a name ("CLOUD_HEARTBEAT_THREAD"). The name
// is kept for the thread's own diagnostics (hlvThreadCurrentName) and given to
// the system, cut to the 15 characters Linux keeps, so that it shows in
// debuggers and in /proc.
#pragma once

#include <cstddef>

typedef void* (*HLV_THREAD_PROC)(void* argument);

struct HLV_THREAD;

// Options of a joinable thread; a null pointer means the system defaults.
struct HLV_THREAD_ATTR {
  size_t stackSize;  // bytes; 0 = the system default
};

// Starts a detached thread running procedure(argument). 0, or the system's
// error number when the thread cannot be started.
int hlvThreadStart(const char* name, HLV_THREAD_PROC procedure, void* argument);

// Starts a joinable thread; *thread receives its handle, which hlvThreadJoin
// releases. 0, or the system's error number (then *thread is null).
int hlvThreadCreate(HLV_THREAD** thread, const char* name, const HLV_THREAD_ATTR* attributes,
                    HLV_THREAD_PROC procedure, void* argument);
// Waits for the thread to end, stores its procedure's result when asked and
// frees the handle. 0, or the system's error number.
int hlvThreadJoin(HLV_THREAD* thread, void** result);

// Name given to the calling thread when Halvex started it; "" otherwise.
const char* hlvThreadCurrentName();
