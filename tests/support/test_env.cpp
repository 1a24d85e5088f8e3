/*
 * Gives tests temporary folders, a redirected settings home, file and command helpers and unused
 * ports. Each TempDir enters its path in a set shared by the process and takes it out when
 * destroyed; whatever is left in the set is removed at exit or by an explicit call to
 * removeLivingTempDirs.
 */
#include "tests/support/test_env.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "halvex/core/settings.h"

namespace {

// Guards the set of paths and g_folderOwner, since fixtures may be made on several threads.
std::mutex g_livingLock;
// Never destroyed: TempDirs of static fixtures go after it at exit.
std::set<std::string>& livingTempDirs() {
  static auto* living = new std::set<std::string>;
  return *living;
}

// Fixtures made with new for a whole test program are never deleted: their
// folders go when the program exits. A forked child that exits (a death
// test) leaves its parent's folders alone.
pid_t g_folderOwner = 0;
void removeOwnLivingTempDirs() {
  if (getpid() == g_folderOwner) removeLivingTempDirs();
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantrel-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
  char* made = mkdtemp(pattern.data());
  if (!made) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return;
  }
  path_ = made;
  std::lock_guard<std::mutex> lock(g_livingLock);
  // The owner starts as 0, which getpid never returns, so the first TempDir registers the exit
  // handler and later ones in that process skip it.
  if (g_folderOwner != getpid()) {
    g_folderOwner = getpid();
    std::atexit(removeOwnLivingTempDirs);
  }
  livingTempDirs().insert(path_);
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // With an error_code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  std::lock_guard<std::mutex> lock(g_livingLock);
  livingTempDirs().erase(path_);
}

void removeLivingTempDirs() {
  std::lock_guard<std::mutex> lock(g_livingLock);
  for (const std::string& path : livingTempDirs()) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  livingTempDirs().clear();
}

// home_ is a member, so its folder exists before SetUp and is removed only after TearDown has
// reset the home.
void HomeTest::SetUp() {
  hlvSettingsSetHome(home_.path().c_str());
  hlvSettingsSetTimeScale(0.001);
}

void HomeTest::TearDown() {
  hlvSettingsSetTimeScale(1.0);
  hlvSettingsSetHome(nullptr);
}

bool writeTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string readTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Only standard output is captured; standard error goes where the test's own goes. The exit code
// is -1 when the pipe cannot be opened or the shell did not exit normally.
std::string runTestCommand(const std::string& command, int* exitCode) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (exitCode) *exitCode = -1;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

uint16_t testUnusedLoopbackPort() {
  // Processes start at different places of the range, and each call moves on.
  static std::atomic<uint32_t> turn{static_cast<uint32_t>(getpid()) * 7919u};
  constexpr uint32_t kLowest = 10000, kEphemeralStart = 32768;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The remainder is 0 to 22767, so ports run from 10000 to 32767. The atomic step gives threads
    // calling at once different candidates.
    const auto port = static_cast<uint16_t>(kLowest + turn.fetch_add(1) % (kEphemeralStart - kLowest));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A successful bind shows that the port is free; the socket never listens, so closing it
    // releases the port at once.
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (free) return port;
  }
  return 0;
}
