// Process-wide named locks that never wait: hlvNamedLockTry either takes the
// lock of that name at once or reports that someone else holds it. Used to
// let at most one pass of a job run per server or per channel name.
#pragma once

struct HLV_NAMED_LOCK;

// The lock's handle when it was free and is now taken; null when it is held
// (also by the calling thread) or the name is null. The note, when given,
// records who holds it (kept for diagnostics).
HLV_NAMED_LOCK* hlvNamedLockTry(const char* name, const char* note);
// Frees the lock for the next taker; null is ignored.
void hlvNamedLockRelease(HLV_NAMED_LOCK* lock);
