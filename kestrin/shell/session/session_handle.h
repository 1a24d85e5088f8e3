// The signed-in session as the shell shares it between threads.
//
// g_cloudSession holds the session connection in shared ownership: a reader
// (a dialog's worker, a tray hook, the close thread) takes a copy with
// share() when it starts and keeps using that copy; the connection is closed
// (zqvCloudCloseSSL) only when the last copy is let go. Withdrawing the
// session (the close thread, a new sign-in) clears the global at once, so no
// later reader finds it, while running readers finish on their copies.
//
// The readers' usual forms keep working: `if (g_cloudSession)`,
// `hlvSslGetHost(g_cloudSession)` and `hlvSslGetPort(g_cloudSession)`. The
// host text is a copy made when the session was installed and lives until
// the process ends, so a pointer to it stays valid after the session goes.
//
// g_quicSession holds the session's QUIC client the same way.
//
// Threads: every call is safe from any thread. The holder's own mutex is
// the innermost lock: nothing else is taken while it is held (take
// g_sessionValuesLock first when both are needed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

struct HLV_SSL;
class hlvMsQuicClient;

template <typename T>
class ShellSharedHandle {
 public:
  explicit operator bool() const { return share() != nullptr; }
  bool operator==(std::nullptr_t) const { return share() == nullptr; }
  // A copy that keeps the object alive; none while nothing is held.
  std::shared_ptr<T> share() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  // Replaces what is held; the old object goes with its last copy.
  void store(std::shared_ptr<T> object) {
    std::shared_ptr<T> old;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      old = std::exchange(held_, std::move(object));
    }
  }
  // Empties the holder and hands back what it held.
  std::shared_ptr<T> withdraw() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(held_, nullptr);
  }
  // Empties the holder only while it still holds `expected` (non-null):
  // true when it did. A later object stored meanwhile stays.
  bool withdrawIf(const std::shared_ptr<T>& expected) {
    std::shared_ptr<T> old;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!expected || held_ != expected) return false;
      old = std::exchange(held_, nullptr);
    }
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> held_;
};

// One signed-in connection with the address it was opened to.
struct ShellSession {
  HLV_SSL* ssl = nullptr;
  std::string host;
  uint32_t port = 0;
  bool owned = true;  // closed with the last copy
  ShellSession() = default;
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;
  ~ShellSession();
};
using ShellSessionRef = std::shared_ptr<const ShellSession>;

// A record that takes the connection over (null gives none).
ShellSessionRef shellSessionOf(HLV_SSL* ssl);
// A record of a connection the shell never closes (tests' stand-ins).
ShellSessionRef shellBorrowedSession(HLV_SSL* ssl, const std::string& host, uint32_t port);

// Both live until the process ends, never destroyed: threads may still
// ask them while exit() runs.
extern ShellSharedHandle<const ShellSession>& g_cloudSession;
extern ShellSharedHandle<hlvMsQuicClient>& g_quicSession;

// The address of the held session: host null and port 0 while signed out.
const char* hlvSslGetHost(const ShellSharedHandle<const ShellSession>& session);
uint32_t hlvSslGetPort(const ShellSharedHandle<const ShellSession>& session);
