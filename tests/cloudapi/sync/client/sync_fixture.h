// The sync client's hash database lives once per process: every test of
// this program shares one configuration folder and tells its files apart by
// their own temporary folders.
#pragma once

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/sync_client.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tests/support/test_env.h"

// Opens the database under a configuration folder kept for the whole
// process (the database stays open until it ends).
inline void openSyncDatabaseOnce() {
  static TempDir* config = nullptr;
  if (!config) {
    config = new TempDir();
    zqvCloudSetConfigPath(config->path().c_str());
  }
  zqvCloudUdmSyncDbOpen(0);
}

inline std::string sha1Of(const std::string& bytes) {
  CStore store;
  return hlvSha1Hex(bytes.data(), bytes.size(), &store);
}

class SyncClientTest : public HomeTest {
 protected:
  static void SetUpTestSuite() { openSyncDatabaseOnce(); }
  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_NE(zqvCloudUdmSyncTable(), nullptr);
  }
  static hlvSqliteTable* table() { return zqvCloudUdmSyncTable(); }

  TempDir files_;
};

// Counts the opens of one file (every read of its content starts with one),
// as the kernel reports them.
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Closes are watched too: the kernel merges an event into an identical
    // one still unread, so two opens in a row would count as one.
    if (fd_ >= 0) inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  }
  ~OpenCounter() {
    if (fd_ >= 0) close(fd_);
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  // Opens seen since the last call. An open that has returned to its caller
  // is already queued, so reading after the action sees it.
  int take() {
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return opens;
      for (char* at = buffer; at < buffer + got;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->mask & IN_OPEN) ++opens;
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

 private:
  int fd_;
};
