#include "cloudapi/watch/watch_log.h"

#include <cstdarg>
#include <cstdio>

#include "cloudapi/core/cloud_api.h"

void zqvCloudWatchLog(int level, const char* format, ...) {
  // A pass formats thousands of lines: none when nobody reads them.
  if (!zqvCloudLog()) return;
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, level, "%s", text);
}
