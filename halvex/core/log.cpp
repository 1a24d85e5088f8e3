#include "halvex/core/log.h"
#include "halvex/core/fd_io.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "halvex/core/settings.h"
#include "halvex/core/time_text.h"

namespace {

constexpr int kChannelSlots = 128;
constexpr int kDefaultChannel = 0;
constexpr const char* kDefaultChannelName = "SERVER";
constexpr uint32_t kAllLevels = 0x3f;
constexpr uint32_t kAlwaysPassed = HLV_LOG_ERROR | HLV_LOG_WARN | HLV_LOG_FATAL;
constexpr const char* kUnknownChannel = "????";
constexpr std::string_view kRule =
    "------------------------------------------------------------------------";

struct LevelName {
  int level;
  const char* text;
};
constexpr LevelName kLevelNames[] = {
    {HLV_LOG_DETAIL, "DETAIL"}, {HLV_LOG_TRACE, "TRACE"}, {HLV_LOG_INFO, "INFO"},
    {HLV_LOG_ERROR, "ERROR"},   {HLV_LOG_WARN, "WARN"},   {HLV_LOG_FATAL, "FATAL"},
};

const char* levelText(int level) {
  for (const LevelName& row : kLevelNames) {
    if (row.level == level) return row.text;
  }
  return "?";
}

struct Channel {
  std::string name;
  bool used = false;
  bool enabled = true;
  uint32_t mask = 0;
};

}  // namespace

struct HLV_LOG {
  std::mutex mutex;
  std::string name;
  std::string path;
  std::string folder;
  int fd = -1;
  uint64_t size = 0;
  unsigned generations = 10;
  uint64_t maxSize = 0;
  std::array<Channel, kChannelSlots> channels;
  HLV_LOG_OBSERVER observer = nullptr;
  void* user = nullptr;
};

namespace {

// Guards the process default log: a print through a null log holds it shared
// for the whole print, so the default log cannot be destroyed underneath it.
std::shared_mutex& defaultLock() {
  static std::shared_mutex* lock = new std::shared_mutex();
  return *lock;
}
HLV_LOG* g_defaultLog = nullptr;

std::mutex& stderrLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// One observer call, made after every lock is released so that the observer
// may log itself.
struct Notice {
  int channel;
  int level;
  std::string message;
};

struct PendingNotices {
  HLV_LOG_OBSERVER observer = nullptr;
  void* user = nullptr;
  std::string logName;
  std::string stamp;
  std::vector<Notice> notices;

  void deliver() const {
    if (!observer) return;
    for (const Notice& n : notices) {
      observer(logName.c_str(), n.channel, n.level, stamp.c_str(), levelText(n.level),
               n.message.c_str(), user);
    }
  }
};

std::string_view withoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Splits a text into its lines; a final line feed ends the last line rather
// than starting an empty one.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string formatText(const char* format, va_list args) {
  if (!format) return {};
  char small[1024];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

void appendLine(std::string* out, const char* stamp, const char* channel, int level,
                std::string_view message) {
  char prefix[160];
  int n = std::snprintf(prefix, sizeof prefix, "%s %-10s %-7s ", stamp, channel, levelText(level));
  if (n > 0) out->append(prefix, std::min(static_cast<size_t>(n), sizeof prefix - 1));
  out->append(withoutLineEnd(message));
  out->push_back('\n');
}

void writeStderr(std::string_view bytes) {
  std::lock_guard<std::mutex> guard(stderrLock());
  _hlvWriteAll(STDERR_FILENO, bytes);
}

int openLogFile(const std::string& path, bool append) {
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (append ? 0 : O_TRUNC);
  return ::open(path.c_str(), flags, 0644);
}

std::string generationPath(const HLV_LOG* log, unsigned generation) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%03u.log", generation);
  return log->folder + "/" + log->name + suffix;
}

// Shifts the older files up by one (the oldest falls off), moves the live
// file to generation 1 and starts a new live file. Called under the log mutex.
void rotate(HLV_LOG* log) {
  if (log->fd >= 0) ::close(log->fd);
  log->fd = -1;
  if (log->generations > 0) {
    ::unlink(generationPath(log, log->generations).c_str());
    for (unsigned g = log->generations; g > 1; --g) {
      ::rename(generationPath(log, g - 1).c_str(), generationPath(log, g).c_str());
    }
    ::rename(log->path.c_str(), generationPath(log, 1).c_str());
  }
  log->fd = openLogFile(log->path, false);
  log->size = 0;
  if (log->fd < 0) {
    std::string line = "log: cannot reopen " + log->path + ": " + std::strerror(errno) + "\n";
    writeStderr(line);
  }
}

const Channel* channelOf(const HLV_LOG* log, int channel) {
  if (channel < 0 || channel >= kChannelSlots || !log->channels[channel].used) return nullptr;
  return &log->channels[channel];
}

// An unknown channel index is filtered like the default channel and shown as
// "????", so that a wrong index still leaves its trace in the file.
bool passes(const HLV_LOG* log, int channel, int level) {
  const Channel* c = channelOf(log, channel);
  if (!c) c = &log->channels[kDefaultChannel];
  if (!(c->mask & static_cast<uint32_t>(level))) return false;
  return c->enabled || (static_cast<uint32_t>(level) & kAlwaysPassed);
}

const char* channelText(const HLV_LOG* log, int channel) {
  const Channel* c = channelOf(log, channel);
  return c ? c->name.c_str() : kUnknownChannel;
}

// Writes entries as one block (lines of other threads never fall between
// them) and gathers the observer calls.
void writeEntries(HLV_LOG* log, int channel, int level,
                  const std::vector<std::string_view>& messages, PendingNotices* pending) {
  char stamp[HLV_TIME_TEXT_MIN];
  hlvTimeStampCtime(stamp, sizeof stamp);
  std::lock_guard<std::mutex> guard(log->mutex);
  if (!passes(log, channel, level)) return;
  std::string block;
  const char* name = channelText(log, channel);
  for (std::string_view message : messages) appendLine(&block, stamp, name, level, message);
  if (log->fd < 0 || !_hlvWriteAll(log->fd, block)) {
    writeStderr(block);
  } else {
    log->size += block.size();
    if (log->maxSize && log->size > log->maxSize) rotate(log);
  }
  if (log->observer) {
    pending->observer = log->observer;
    pending->user = log->user;
    pending->logName = log->name;
    pending->stamp = stamp;
    for (std::string_view message : messages) {
      pending->notices.push_back({channel, level, std::string(withoutLineEnd(message))});
    }
  }
}

// Without any log the entries still reach someone: the standard error stream.
void writeEntriesToStderr(int channel, int level, const std::vector<std::string_view>& messages) {
  char stamp[HLV_TIME_TEXT_MIN];
  hlvTimeStampCtime(stamp, sizeof stamp);
  const char* name = channel == kDefaultChannel ? kDefaultChannelName : kUnknownChannel;
  std::string block;
  for (std::string_view message : messages) appendLine(&block, stamp, name, level, message);
  writeStderr(block);
}

void printEntries(HLV_LOG* log, int channel, int level,
                  const std::vector<std::string_view>& messages) {
  if (messages.empty()) return;
  PendingNotices pending;
  if (log) {
    writeEntries(log, channel, level, messages, &pending);
  } else {
    std::shared_lock<std::shared_mutex> guard(defaultLock());
    if (g_defaultLog) {
      writeEntries(g_defaultLog, channel, level, messages, &pending);
    } else {
      writeEntriesToStderr(channel, level, messages);
    }
  }
  pending.deliver();
}

std::string defaultFolder() {
  std::string folder = hlvSettingText(HLV_SETTING_LOG_FOLDER);
  if (folder.empty() || folder[0] != '/') {
    folder = std::string(hlvSettingsHome()) + (folder.empty() ? "" : "/" + folder);
  }
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') ::mkdir(folder.substr(0, i).c_str(), 0700);
  }
  return folder;
}

}  // namespace

HLV_LOG* hlvLogCreate(const char* name, const char* folder, int append) {
  if (!name || !*name) {
    hlvLogError("hlvLogCreate: a log needs a name\n");
    return nullptr;
  }
  auto log = std::make_unique<HLV_LOG>();
  log->name = name;
  log->folder = folder && *folder ? folder : defaultFolder();
  while (log->folder.size() > 1 && log->folder.back() == '/') log->folder.pop_back();
  log->path = log->folder + "/" + log->name + ".log";
  log->generations = static_cast<unsigned>(hlvSettingInt(HLV_SETTING_LOG_GENERATIONS));
  log->maxSize = static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_LOG_MAX_SIZE));
  log->fd = openLogFile(log->path, append != 0);
  if (log->fd < 0) {
    hlvLogError("hlvLogCreate: cannot open %s: %s\n", log->path.c_str(), std::strerror(errno));
    return nullptr;
  }
  struct stat info{};
  if (append && ::fstat(log->fd, &info) == 0) log->size = static_cast<uint64_t>(info.st_size);
  Channel& server = log->channels[kDefaultChannel];
  server.name = kDefaultChannelName;
  server.used = true;
  server.mask = kAllLevels;

  HLV_LOG* made = log.release();
  std::unique_lock<std::shared_mutex> guard(defaultLock());
  if (!g_defaultLog) g_defaultLog = made;
  return made;
}

void hlvLogDestroy(HLV_LOG* log) {
  if (!log) return;
  {
    std::unique_lock<std::shared_mutex> guard(defaultLock());
    if (g_defaultLog == log) g_defaultLog = nullptr;
  }
  if (log->fd >= 0) ::close(log->fd);
  delete log;
}

void hlvLogPrintV(HLV_LOG* log, int channel, int level, const char* format, va_list args) {
  std::string message = formatText(format, args);
  printEntries(log, channel, level, {message});
}

void hlvLogPrint(HLV_LOG* log, int channel, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  hlvLogPrintV(log, channel, level, format, args);
  va_end(args);
}

void hlvLogPrintLines(HLV_LOG* log, int channel, int level, const char* text) {
  if (!text) return;
  printEntries(log, channel, level, splitLines(text));
}

void hlvLogPrintBlock(HLV_LOG* log, int level, const char* title, const char* text) {
  std::vector<std::string_view> entries;
  entries.push_back(title ? title : "");
  entries.push_back(kRule);
  if (text) {
    for (std::string_view line : splitLines(text)) entries.push_back(line);
  }
  entries.push_back(kRule);
  printEntries(log, kDefaultChannel, level, entries);
}

void hlvLogPrintFile(HLV_LOG* log, int level, const char* path) {
  if (!path) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string heading = std::string("Text File Contents: ") + path;
  std::vector<std::string_view> entries{heading, kRule};
  for (std::string_view line : splitLines(content)) entries.push_back(line);
  entries.push_back(kRule);
  printEntries(log, kDefaultChannel, level, entries);
}

int hlvLogChannelAdd(HLV_LOG* log, const char* name) {
  if (!log || !name) return -1;
  {
    std::lock_guard<std::mutex> guard(log->mutex);
    int firstFree = -1;
    for (int i = 0; i < kChannelSlots; ++i) {
      const Channel& c = log->channels[i];
      if (c.used && strcasecmp(c.name.c_str(), name) == 0) return i;
      if (!c.used && firstFree < 0) firstFree = i;
    }
    if (firstFree >= 0) {
      Channel& c = log->channels[firstFree];
      c.name = name;
      c.used = true;
      c.enabled = true;
      c.mask = 0;
      return firstFree;
    }
  }
  // Reported after unlocking: this log may be the default log.
  hlvLogError("hlvLogChannelAdd: all %d channels of %s are taken, none left for %s\n",
              kChannelSlots, log->name.c_str(), name);
  return -1;
}

void hlvLogChannelEnable(HLV_LOG* log, int channel, int enable) {
  if (!log || channel < 0 || channel >= kChannelSlots) return;
  std::lock_guard<std::mutex> guard(log->mutex);
  log->channels[channel].enabled = enable != 0;
}

const char* hlvLogChannelName(HLV_LOG* log, int channel) {
  if (!log || channel < 0 || channel >= kChannelSlots) return kUnknownChannel;
  std::lock_guard<std::mutex> guard(log->mutex);
  return log->channels[channel].name.c_str();
}

void hlvLogChannelSetMask(HLV_LOG* log, int channel, uint32_t mask) {
  if (!log || channel < 0 || channel >= kChannelSlots) return;
  std::lock_guard<std::mutex> guard(log->mutex);
  log->channels[channel].mask = mask;
}

void hlvLogSetCallback(HLV_LOG* log, HLV_LOG_OBSERVER observer, void* user) {
  if (!log) return;
  std::lock_guard<std::mutex> guard(log->mutex);
  log->observer = observer;
  log->user = user;
}

void hlvLogSetGenerations(HLV_LOG* log, unsigned generations) {
  if (!log) return;
  std::lock_guard<std::mutex> guard(log->mutex);
  log->generations = generations;
}

void hlvLogSetMaxSize(HLV_LOG* log, uint64_t bytes) {
  if (!log) return;
  std::lock_guard<std::mutex> guard(log->mutex);
  log->maxSize = bytes;
}

void hlvLogRotate(HLV_LOG* log) {
  if (!log) return;
  std::lock_guard<std::mutex> guard(log->mutex);
  if (log->size > 0) rotate(log);
}

const char* hlvLogGetPath(HLV_LOG* log) {
  if (!log) return nullptr;
  return log->path.c_str();
}

HLV_LOG* hlvLogGetDefault() {
  std::shared_lock<std::shared_mutex> guard(defaultLock());
  return g_defaultLog;
}

void hlvLogSetDefault(HLV_LOG* log) {
  std::unique_lock<std::shared_mutex> guard(defaultLock());
  g_defaultLog = log;
}
