// The process's orderly end.
//
// hlvStopRequest asks every long-running loop of the system's own threads
// to end: each loop that would run until the process ends checks
// hlvStopRequested between its rounds and pauses with hlvSleepUnlessStopped,
// which the request cuts short. (The plain sleeps of clock.h keep their
// length: loops that wait on them for other work are bounded otherwise.) The request cannot be taken back; it is made once, by the
// program's end.
//
// The detached threads of hlvThreadStart are counted by name while they
// run, so that the end can wait for them in the order they depend on each
// other (a thread that uses another's work ends first).
//
// Threads: every call is safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

void hlvStopRequest();
bool hlvStopRequested();

// Sleeps ms milliseconds (scaled as hlvSleepMs is) or until the stop
// request, whichever comes first; true when the whole time passed.
bool hlvSleepUnlessStopped(uint64_t ms);

// The detached threads of that name running now (null: of any name).
size_t hlvThreadsRunning(const char* name);
// Waits until no detached thread of that name (null: of any name) runs, at
// most timeoutMs (not scaled); true when none runs.
bool hlvThreadsWaitEnded(const char* name, uint64_t timeoutMs);

// Called by thread.cpp around the body of each detached thread.
void _hlvThreadCensusEnter(const char* name);
void _hlvThreadCensusLeave(const char* name);
