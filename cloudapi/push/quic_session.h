// The QUIC session of a sign-in: one connection to the server's QUIC port
// (setting port.quic, 17350) next to the message connection, on which the
// server pushes its operations as JSON. This unit opens and closes the
// session, keeps the process-wide table of open sessions by session token
// (ZQV_CLOUD_QUIC_SESSIONS, cloud_api.h) and the table of the host each
// token was opened to, answers the server's operations, and runs the two
// kinds of QUIC work of the work dispatchers (work_dispatchers.h): the slice
// downloads the server asks for and the QUIC project uploads of the upload
// manager.
//
// Threads: the handlers run on the client's I/O thread and only answer or
// hand the work on: to a detached thread (analysis requests, trace routes)
// or to a dispatcher worker (slice downloads). That work finds the client
// again by its token, so a session closed in between ends it at the next
// lookup.
//
// Ownership: a session's client is shared (cloud_api.h); zqvCloudQuicConnect
// and zqvCloudQuicFindClient hand out a holder, and the client is deleted
// when the session is closed and the last holder let go. A handler on the
// client's own I/O thread never holds it (it only asks whether the session
// is open), so the client is never deleted from its own thread.
//
// Log lines go to the cloud API log, channel KXD_API; a session token is
// written as its fingerprint (zqvCloudTokenFingerprint), never itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "halvex/util/json/json.h"

class hlvMsQuicClient;

// One slice download the server asked for (posted with key 0 on the
// slice-download dispatcher).
struct CloudDownloadSliceTask {
  std::string request;           // the pushed JSON, indent 4
  std::string quicSessionToken;
  std::string serverPath;        // server folder of the slice's images
  std::string userPath;          // local target folder the server named
};

// One QUIC project upload of the upload manager (posted with key 0 on the
// QUIC-upload dispatcher). The submitter fills client and request, posts
// the task and waits (wait()); the handler fills the results and sets done
// under the mutex.
struct CloudUploadQuicTask {
  std::shared_ptr<hlvMsQuicClient> client;  // none: the task completes at once
  std::string request;                      // JSON text of the upload request
  uint64_t transferred = 0;                 // files done by the run
  bool cancelled = false;                   // the server cancelled the job
  // Entries of the list that could be uploaded at all: the run succeeded
  // when transferred equals it.
  uint64_t usableEntries = 0;
  bool done = false;
  std::mutex mutex;
  std::condition_variable cv;

  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return done; });
  }
};

// Connects the session of the token to the host (user data
// {"isAppConnection": true, "traceInfo": the trace-route report when it
// could be made}), installs the handlers and enters the client in both
// tables. None when no connected client came about.
std::shared_ptr<hlvMsQuicClient> zqvCloudQuicConnect(const char* host, const char* sessionToken);
// Takes the token's session out of the table and shuts its client down; a
// token without a usable client is logged and changes nothing.
void zqvCloudQuicDisconnect(const char* sessionToken);
// The program's end: closes every session's client as the one above does.
void zqvCloudQuicDisconnectAll();
// The token's client while its session is open and the client not closed;
// otherwise none, logged at ERROR.
std::shared_ptr<hlvMsQuicClient> zqvCloudQuicFindClient(const char* sessionToken);
// The same test without handing the client out (logged alike): for the
// handlers on the client's own I/O thread.
bool zqvCloudQuicSessionOpen(const std::string& sessionToken);
// The host the token's session was opened to ("" when none).
std::string zqvCloudQuicSessionHost(const std::string& sessionToken);

// The handlers installed on every session's client (I/O thread).
void zqvCloudQuicReceivedHandler(const std::vector<uint8_t>& message, std::vector<uint8_t>& reply, void* user);
void zqvCloudQuicOperationHandler(uint32_t code, const hlvJson& payload, void* user);
void zqvCloudQuicStreamHandler(uint32_t code, const hlvJson& request, hlvJson& reply, void* user);

// Dispatcher handlers (worker threads) and the trace-route answer (a
// detached thread of its own).
void zqvCloudSliceDownloadTaskHandler(std::shared_ptr<CloudDownloadSliceTask>& task);
void zqvCloudUploadQuicTaskHandler(std::shared_ptr<CloudUploadQuicTask>& task);
void zqvCloudTraceRouteHandler(const std::string& requestText);

// A short stand-in for a secret in log lines: "#" and the first 8 hex
// digits of its SHA-1 ("#" alone for an empty text).
std::string zqvCloudTokenFingerprint(const std::string& token);
