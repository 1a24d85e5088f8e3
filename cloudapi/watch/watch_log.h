// The log lines of the job-queue watch and its downloads: the cloud API
// log, channel KXD_API. Internal to the cloud API.
#pragma once

// Writes one formatted entry (cut to 2 KiB) at the level.
void zqvCloudWatchLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
