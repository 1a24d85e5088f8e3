/*
 * Gives path texts one local spelling, narrowing UTF-16 input first so that both forms pass
 * through the same rewriting, and skips waits of zero milliseconds.
 */
#include "halvex/files/local_path.h"

#include "halvex/core/clock.h"
#include "halvex/core/store.h"

std::string _hlvLocalPath(const char* path) {
  if (!path) return {};
  std::string local(path);
  for (char& c : local)
    if (c == '\\') c = '/';
  while (local.size() > 1 && local.back() == '/') local.pop_back();
  return local;
}

std::string _hlvLocalPathW(const char16_t* path) {
  if (!path || !*path) return {};
  CStore store;
  return _hlvLocalPath(store.wideToNarrow(path));
}

void _hlvFilesWaitMs(uint32_t ms) {
  if (ms > 0) hlvSleepMs(ms);
}
