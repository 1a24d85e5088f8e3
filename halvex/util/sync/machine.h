// Machine-wide facts and locks: the machine-wide named mutex, the number of
// hardware threads and the age of this process.
#pragma once

#include <functional>

// Waits for and takes the machine-wide mutex of that name: an exclusive
// flock on "<base folder>/<lock folder>/<name>.lock", so that every process
// of this user on the machine, and every thread of this one, queue on it.
// False (with a log line) when the lock file cannot be made or locked.
bool hlvSystemMutexLock(const char* name);
// Releases the mutex that this process took under that name; false when it
// holds none.
bool hlvSystemMutexUnlock(const char* name);

// Hardware threads of the machine, or the processor count of the system
// information when the standard library does not know.
unsigned hlvHardwareThreads();

// Runs work(0) on the calling thread and work(1) .. work(count - 1) each on
// a thread of its own, and returns when all have ended.
void hlvRunOnThreads(unsigned count, const std::function<void(unsigned index)>& work);

// Lowers the calling thread's scheduling priority by that many nice steps
// (0 to 19), for helpers that must not hold back a thread they feed. An
// unprivileged process cannot raise it again: only threads that end with
// their work should call this. False when the system refuses.
bool hlvThreadLowerPriority(int steps);

// Seconds since this process was started; -1 when that cannot be read.
double hlvProcessUptimeSec();
