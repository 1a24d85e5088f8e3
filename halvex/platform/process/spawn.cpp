#include "halvex/platform/process/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "halvex/core/settings.h"

extern char** environ;

namespace {

std::string _nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> _childEnvironment(const char* const* additions) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  auto put = [&](const std::string& entry) {
    std::string name = _nameOf(entry);
    for (std::string& existing : entries) {
      if (_nameOf(existing) == name) {
        existing = entry;
        return;
      }
    }
    entries.push_back(entry);
  };
  for (const char* const* entry = additions; entry && *entry; ++entry) {
    const char* equals = strchr(*entry, '=');
    if (equals && equals != *entry) put(*entry);
  }
  put(std::string(hlvSettingText(HLV_SETTING_PLATFORM_SPAWNER_VARIABLE)) + "=" + std::to_string(getpid()));
  return entries;
}

std::vector<char*> _pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// RAII holders for the posix_spawn attribute objects.
struct _SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  _SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~_SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

constexpr int kPipeBytes = 1 << 20;

// The most a read asks for: as much as a pipe holds.
bool _readAvailable(int* fd, const _HlvPumpTarget& target) {
  char* room = target.room(kPipeBytes);
  if (!room) {
    _hlvCloseFd(fd);  // nowhere to keep it: the writer gets EPIPE rather than a stall
    return false;
  }
  ssize_t got = read(*fd, room, kPipeBytes);
  if (got > 0) {
    target.filled(size_t(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  _hlvCloseFd(fd);
  return false;
}

int _exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

void _hlvCloseFd(int* fd) {
  if (*fd < 0) return;
  int saved = errno;
  close(*fd);
  *fd = -1;
  errno = saved;
}

uint64_t _hlvNowMs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

bool _hlvSpawn(const std::vector<std::string>& argv, const char* const* environment, bool mergeErrors,
               _HlvChild* child, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    *error = "no program to start";
    return false;
  }
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || (!mergeErrors && pipe2(errPipe, O_CLOEXEC) != 0)) {
    *error = std::string("cannot create a pipe: ") + strerror(errno);
    for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]}) _hlvCloseFd(fd);
    return false;
  }
  // A tool that prints fast (progress lines) would otherwise wait for every
  // 64 KiB the reader takes: larger pipes halve the switches back and forth.
  for (int fd : {outPipe[0], errPipe[0]})
    if (fd >= 0) (void)fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
  _SpawnSetup setup;
  sigset_t noSignals, allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
  posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&setup.actions, mergeErrors ? outPipe[1] : errPipe[1], 2);

  std::vector<std::string> arguments = argv;
  std::vector<std::string> entries = _childEnvironment(environment);
  std::vector<char*> argPointers = _pointers(arguments);
  std::vector<char*> envPointers = _pointers(entries);
  pid_t pid = -1;
  bool searchPath = argv[0].find('/') == std::string::npos;
  int result = searchPath ? posix_spawnp(&pid, argPointers[0], &setup.actions, &setup.attributes,
                                         argPointers.data(), envPointers.data())
                          : posix_spawn(&pid, argPointers[0], &setup.actions, &setup.attributes,
                                        argPointers.data(), envPointers.data());
  _hlvCloseFd(&outPipe[1]);
  _hlvCloseFd(&errPipe[1]);
  if (result != 0) {
    *error = "cannot start '" + argv[0] + "': " + strerror(result);
    _hlvCloseFd(&outPipe[0]);
    _hlvCloseFd(&errPipe[0]);
    return false;
  }
  child->pid = pid;
  child->outFd = outPipe[0];
  child->errFd = errPipe[0];
  return true;
}

int _hlvPumpOutput(_HlvChild* child, const std::function<void(std::string_view chunk)>& onChunk,
                   const std::function<void()>& onIdle) {
  std::vector<char> buffer(kPipeBytes);
  _HlvPumpTarget target{[&](size_t) { return buffer.data(); },
                        [&](size_t count) { onChunk(std::string_view(buffer.data(), count)); }};
  return _hlvPumpOutputInto(child, target, onIdle);
}

int _hlvPumpOutputInto(_HlvChild* child, const _HlvPumpTarget& target, const std::function<void()>& onIdle) {
  const int pollStep = int(hlvScaleMs(uint64_t(hlvSettingInt(HLV_SETTING_PLATFORM_PROCESS_POLL_MS))));
  bool exited = false;
  int status = 0;
  while (child->outFd >= 0 || child->errFd >= 0) {
    struct pollfd fds[2];
    int count = 0;
    for (int fd : {child->outFd, child->errFd})
      if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    int ready = poll(fds, nfds_t(count), pollStep > 0 ? pollStep : 1);
    bool gotData = false;
    if (ready > 0) {
      for (int* fd : {&child->outFd, &child->errFd})
        for (int i = 0; i < count; ++i)
          if (*fd >= 0 && fds[i].fd == *fd && fds[i].revents) gotData |= _readAvailable(fd, target);
    }
    onIdle();
    if (!exited) {
      pid_t done = waitpid(child->pid, &status, WNOHANG);
      exited = done == child->pid || (done < 0 && errno == ECHILD);
    } else if (!gotData && ready == 0) {
      break;  // the child is gone and whoever holds the pipes is silent
    }
  }
  _hlvCloseFd(&child->outFd);
  _hlvCloseFd(&child->errFd);
  if (!exited) {
    while (waitpid(child->pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
  }
  return _exitCodeOf(status);
}
