#include "halvex/core/text_log.h"
#include "halvex/core/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/core/time_text.h"

struct HLV_TEXT_LOG {
  std::mutex mutex;
  std::string path;
  uint64_t limit = HLV_TEXT_LOG_NO_LIMIT;  // 0 once the limit was reached
  uint64_t size = 0;
  int fd = -1;
};

namespace {

std::atomic<size_t> g_fileCounter{0};

std::string formatText(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

}  // namespace

HLV_TEXT_LOG* hlvTextLogCreate(const char* folder) {
  if (!folder || !*folder) return nullptr;
  auto* log = new HLV_TEXT_LOG();
  // The name only has to be new; O_EXCL makes sure we never write into a file
  // that someone else put there (another process may have used the same name).
  for (;;) {
    char name[64];
    std::snprintf(name, sizeof name, "/%p%zu.txt", static_cast<const void*>(folder),
                  g_fileCounter.fetch_add(1));
    log->path = std::string(folder) + name;
    log->fd = ::open(log->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (log->fd >= 0 || errno != EEXIST) break;
  }
  if (log->fd < 0) {
    hlvLogError("hlvTextLogCreate: cannot create %s: %s\n", log->path.c_str(), std::strerror(errno));
    delete log;
    return nullptr;
  }
  return log;
}

void hlvTextLogPrint(HLV_TEXT_LOG* log, const char* format, ...) {
  if (!log || !format) return;
  va_list args;
  va_start(args, format);
  std::string text = formatText(format, args);
  va_end(args);
  if (text.empty()) return;

  char stamp[HLV_TIME_TEXT_MIN];
  hlvTimeStampCtime(stamp, sizeof stamp);
  std::string out;
  std::lock_guard<std::mutex> guard(log->mutex);
  if (log->limit == 0) return;
  if (log->size >= log->limit) {
    char note[HLV_TIME_TEXT_MIN + 64];
    std::snprintf(note, sizeof note, "%s: Log limit %llu reached.\n", stamp,
                  static_cast<unsigned long long>(log->limit));
    out = note;
    log->limit = 0;
  } else {
    std::string_view rest = text;
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      out.append(stamp).append(": ").append(rest.substr(0, end)).push_back('\n');
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  if (_hlvWriteAll(log->fd, out)) log->size += out.size();
}

void hlvTextLogSetLimit(HLV_TEXT_LOG* log, uint64_t bytes) {
  if (!log) return;
  std::lock_guard<std::mutex> guard(log->mutex);
  log->limit = bytes;
}

char* hlvTextLogRead(HLV_TEXT_LOG* log, size_t* length) {
  if (length) *length = 0;
  if (!log) return nullptr;
  std::lock_guard<std::mutex> guard(log->mutex);
  struct stat info{};
  if (::fstat(log->fd, &info) != 0) return nullptr;
  size_t size = static_cast<size_t>(info.st_size);
  char* buffer = static_cast<char*>(hlvMalloc(size + 1));
  if (!buffer) return nullptr;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(log->fd, buffer + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  buffer[done] = '\0';
  if (length) *length = done;
  return buffer;
}

const char* hlvTextLogPath(HLV_TEXT_LOG* log) { return log ? log->path.c_str() : nullptr; }

void hlvTextLogDestroy(HLV_TEXT_LOG* log) {
  if (!log) return;
  if (log->fd >= 0) ::close(log->fd);
  ::unlink(log->path.c_str());
  delete log;
}
