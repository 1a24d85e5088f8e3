// Running a command line through a temporary shell script.
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/platform/process/process.h"
#include "halvex/platform/process/spawn.h"

namespace {

constexpr size_t kRandomNameLength = 10;

std::string _randomName() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomNameLength];
  size_t filled = 0;
  while (filled < sizeof(bytes)) {
    ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += size_t(got);
  }
  std::string name;
  for (size_t i = 0; i < kRandomNameLength; ++i) name.push_back(kAlphabet[bytes[i] % 36]);
  return name;
}

// A new file "<folder>/<10 random characters><suffix>" that did not exist
// before (never a name someone else prepared); -1 when none can be made.
int _createFresh(const std::string& folder, const char* suffix, std::string* path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    *path = folder + "/" + _randomName() + suffix;
    int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool _writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(size_t(put));
  }
  return true;
}

std::string _readWhole(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, size_t(got));
  close(fd);
  return text;
}

// A program path with a blank or "+" in it would be split by the shell.
std::string _scriptLine(const char* commandLine) {
  std::string line = commandLine;
  bool isProgramPath = line.size() > 1 && line[0] == '/' && access(line.c_str(), F_OK) == 0;
  if (isProgramPath && line.find_first_of(" +") != std::string::npos) line = "\"" + line + "\"";
  return line + "\n";
}

bool _isFolder(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string hlvRunBatchCapture(const char* folder, const char* commandLine) {
  if (!folder || !commandLine || !_isFolder(folder)) return std::string();
  const std::string base = folder;
  std::string scriptPath, logPath;
  int scriptFd = _createFresh(base, ".sh", &scriptPath);
  if (scriptFd < 0) {
    hlvLogError("hlvRunBatchCapture: cannot create a script in '%s': %s\n", folder, strerror(errno));
    return "Failed to create process " + scriptPath;
  }
  bool written = _writeAll(scriptFd, _scriptLine(commandLine));
  close(scriptFd);
  int logFd = written ? _createFresh(base, ".log", &logPath) : -1;
  if (logFd < 0) {
    hlvLogError("hlvRunBatchCapture: cannot prepare '%s'\n", scriptPath.c_str());
    unlink(scriptPath.c_str());
    return "Failed to create process " + scriptPath;
  }

  _HlvChild child;
  std::string error;
  std::string result;
  if (!_hlvSpawn({hlvSettingText(HLV_SETTING_PLATFORM_BATCH_SHELL), scriptPath}, nullptr, true, &child, &error)) {
    hlvLogError("hlvRunBatchCapture: %s\n", error.c_str());
    result = "Failed to create process " + scriptPath;
  } else {
    bool logOk = true;
    _hlvPumpOutput(
        &child, [&](std::string_view chunk) { logOk = _writeAll(logFd, chunk) && logOk; }, [] {});
    if (!logOk) hlvLogError("hlvRunBatchCapture: the output could not all be kept in '%s'\n", logPath.c_str());
    result = _readWhole(logPath);
  }
  close(logFd);
  unlink(logPath.c_str());
  unlink(scriptPath.c_str());
  return result;
}
