// System information: processors, memory, disks, the user, the running
// executable and the environment.
//
// Linux answers from sysconf, /sys, /proc, sysinfo, statvfs and getpwuid.
// The computer name lives with the core (halvex/core/computer_name.h).
#pragma once

#include <cstdint>

class CStore;

// Logical processor count (online processors), read once and cached; at least 1.
unsigned hlvSystemGetCpuCount();

// Physical core count and logical processor count of the machine, from the
// CPU topology under /sys (one core per distinct package and core id), else
// from /proc/cpuinfo. 0 on success; 3 when the topology cannot be read (the
// counts are then left untouched). Null pointers are skipped.
int hlvSystemGetCoreCounts(unsigned* physicalCores, unsigned* logicalProcessors);

// The processor's model name, read once and cached in a process-wide buffer;
// null when it cannot be read or is empty.
const char* hlvSystemGetCpuName();

// The processor clock in MHz: the first processor's highest frequency as the
// kernel reports it (cpufreq), else its "cpu MHz" line; 0 when unknown.
unsigned hlvSystemGetCpuMhz();

// Physical memory in bytes: the total and what is available now. Non-zero on
// success; the out values are left untouched on failure. Null pointers are skipped.
int hlvSystemGetMemoryStatus(uint64_t* totalBytes, uint64_t* availableBytes);

// Free bytes of the volume that holds the folder (for an unprivileged user);
// 0 on failure or for a null folder.
uint64_t hlvSystemGetDiskFree(const char* folder);

// Total and free bytes of the volume of the path, and the used share in
// percent (0 to 100). The values are computed from whole MiB counts, so they
// are multiples of 1 MiB. Non-zero when the volume could be queried; any out
// pointer may be null.
int hlvSystemGetDiskSpace(const char* path, uint64_t* totalBytes, uint64_t* freeBytes,
                          double* usedPercent);

// Mapped network drives do not exist here: always null.
const char* hlvSystemGetDriveUncPath(const char* path, CStore* store);

// The roots of the fixed local volumes, comma-separated, owned by the store.
// On Linux there are no drive letters: the answer is "/".
const char* hlvSystemGetFixedDrives(CStore* store);

// The login name of the process's effective user (from the password
// database, else $USER / $LOGNAME), read once and cached; "UNKNOWN" when none
// is found.
// Never null.
const char* hlvSystemGetUserName();

// Full path of the running executable, owned by the store; null on failure.
const char* hlvSystemGetModulePath(CStore* store);

// A copy of the environment variable owned by the store (at most 10240
// bytes; longer values are cut); null when it is not set or the name is null.
const char* hlvGetEnv(const char* name, CStore* store);
