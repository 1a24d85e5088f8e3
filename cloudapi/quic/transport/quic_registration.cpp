// Registrations, configurations and credentials of the QUIC transport.
#include <cstring>
#include <ctime>
#include <iterator>

#include "cloudapi/quic/transport/quic_internal.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/thread.h"

// Keeps the registrations and configurations that connections and listeners draw on, together with
// the clock, status texts and execution profiles of the transport. A registration counts its live
// objects and collects the handles of finished threads, both under one mutex; closing it waits for
// the count to reach zero, joins those threads and then frees it. A configuration is opened under
// a registration, takes over its profile, and is then given a client or server credential.
// Configuration and credential data sit behind shared pointers, so closing a handle drops one
// reference and leaves other holders unaffected.
ngtcp2_tstamp _quicNow() {
  timespec now{};
  // The monotonic clock does not jump when the wall clock is set, so intervals between two
  // readings stay meaningful.
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Joins both parts into nanoseconds: 2 s and 5 ns give 2000000005.
  return static_cast<ngtcp2_tstamp>(now.tv_sec) * NGTCP2_SECONDS + static_cast<ngtcp2_tstamp>(now.tv_nsec);
}

const char* hlvQuicStatusText(HLV_QUIC_STATUS status) {
  switch (status) {
// Turns each row of the status table into a case, so a status added there gets its text here too;
// -4, for example, returns "stream limit reached".
#define HLV_QUIC_STATUS_CASE(name, value, text) \
  case value:                                   \
    return text;
    HLV_QUIC_STATUS_TABLE(HLV_QUIC_STATUS_CASE)
#undef HLV_QUIC_STATUS_CASE
  }
  // Reached by values outside the table, which keeps the result non-null.
  return "unknown status";
}

namespace {

// Indexed by HLV_QUIC_EXECUTION_PROFILE. The throughput profile runs BBR v2:
// this ngtcp2's CUBIC stops growing its window at about three times the
// delivery rate times the smallest RTT ever seen, which starves a transfer
// whenever the RTT runs above that minimum (a busy host, a queue on the way).
constexpr _QuicProfile kProfiles[] = {
    // buffers  offload  packets/write  datagrams/send  read rounds  congestion control
    {false, false, 64, 8, 2, NGTCP2_CC_ALGO_CUBIC},   // LOW_LATENCY
    {true, true, 512, 64, 8, NGTCP2_CC_ALGO_BBR2},    // MAX_THROUGHPUT
};

}  // namespace

const _QuicProfile& _quicProfile(HLV_QUIC_EXECUTION_PROFILE profile) {
  size_t index = static_cast<size_t>(profile);
  // A value outside the table, such as 2, falls back to entry 0, the low-latency profile, instead
  // of reading past the array.
  return kProfiles[index < std::size(kProfiles) ? index : 0];
}

HLV_QUIC_STATUS hlvQuicRegistrationOpen(const char* appName, HLV_QUIC_EXECUTION_PROFILE profile,
                                        HLV_QUIC_REGISTRATION** registration) {
  if (!registration) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  *registration = nullptr;
  auto* made = new (std::nothrow) HLV_QUIC_REGISTRATION();
  if (!made) return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  made->appName = appName ? appName : "";
  made->profile = profile;
  *registration = made;
  return HLV_QUIC_STATUS_SUCCESS;
}

static void _joinFinished(std::vector<HLV_THREAD*>& threads) {
  for (HLV_THREAD* thread : threads) hlvThreadJoin(thread, nullptr);
  threads.clear();
}

// Blocks until each added object has been removed, so a thread that still has to remove one itself
// would wait for ever here.
void hlvQuicRegistrationClose(HLV_QUIC_REGISTRATION* registration) {
  if (!registration) return;
  std::vector<HLV_THREAD*> finished;
  {
    std::unique_lock lock(registration->mutex);
    registration->changed.wait(lock, [&] { return registration->liveObjects == 0; });
    // Takes the list while locked but joins after unlocking, so the mutex is not held while a
    // thread winds down.
    finished.swap(registration->finishedThreads);
  }
  _joinFinished(finished);
  delete registration;
}

// Each call must be paired with one _quicRegistrationRemove, or hlvQuicRegistrationClose never
// returns.
void _quicRegistrationAdd(HLV_QUIC_REGISTRATION* registration) {
  std::vector<HLV_THREAD*> finished;
  {
    std::lock_guard lock(registration->mutex);
    registration->liveObjects++;
    finished.swap(registration->finishedThreads);
  }
  // Threads that ended on their own are reaped whenever a new object starts,
  // so a long-running program does not gather them.
  _joinFinished(finished);
}

// The thread handle is stored and the count lowered under the same lock, so a closer that sees
// zero also finds the handle to join. A null finishedThread only lowers the count.
void _quicRegistrationRemove(HLV_QUIC_REGISTRATION* registration, HLV_THREAD* finishedThread) {
  std::lock_guard lock(registration->mutex);
  if (finishedThread) registration->finishedThreads.push_back(finishedThread);
  registration->liveObjects--;
  // Notifying with the mutex held keeps the woken closer from deleting the registration while this
  // call still uses it.
  registration->changed.notify_all();
}

// Reads the settings table at the time of the call; a structure filled earlier does not follow
// later changes.
void hlvQuicSettingsDefaults(HLV_QUIC_SETTINGS* settings) {
  if (!settings) return;
  auto value = [](HLV_SETTING_ID id) { return static_cast<uint64_t>(hlvSettingInt(id)); };
  settings->idleTimeoutMs = value(HLV_SETTING_QUIC_IDLE_TIMEOUT_MS);
  settings->keepAliveIntervalMs = value(HLV_SETTING_QUIC_KEEP_ALIVE_MS);
  settings->handshakeTimeoutMs = value(HLV_SETTING_QUIC_HANDSHAKE_TIMEOUT_MS);
  settings->initialRttMs = value(HLV_SETTING_QUIC_INITIAL_RTT_MS);
  settings->peerBidiStreamCount = static_cast<uint32_t>(value(HLV_SETTING_QUIC_PEER_BIDI_STREAMS));
  settings->streamReceiveWindow = value(HLV_SETTING_QUIC_STREAM_WINDOW);
  settings->connectionReceiveWindow = value(HLV_SETTING_QUIC_CONNECTION_WINDOW);
  settings->udpBufferBytes = static_cast<uint32_t>(value(HLV_SETTING_QUIC_UDP_BUFFER_BYTES));
  settings->maxUdpPayload = static_cast<uint32_t>(value(HLV_SETTING_QUIC_MAX_UDP_PAYLOAD));
}

HLV_QUIC_STATUS hlvQuicConfigurationOpen(HLV_QUIC_REGISTRATION* registration, const char* alpn,
                                         const HLV_QUIC_SETTINGS* settings,
                                         HLV_QUIC_CONFIGURATION** configuration) {
  if (!configuration) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  *configuration = nullptr;
  // ALPN names are 1 to 255 bytes on the wire.
  if (!registration || !alpn || !*alpn || strlen(alpn) > 255) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  auto config = std::make_shared<_QuicConfig>();
  config->alpn = alpn;
  if (settings) {
    config->settings = *settings;
  } else {
    hlvQuicSettingsDefaults(&config->settings);
  }
  // Keeps the payload between 1200 bytes, the smallest datagram size QUIC requires a path to
  // carry, and 65527, the 16-bit UDP length limit of 65535 less the 8-byte header. A setting of
  // 500 becomes 1200 and 70000 becomes 65527.
  if (config->settings.maxUdpPayload < 1200) config->settings.maxUdpPayload = 1200;
  if (config->settings.maxUdpPayload > 65527) config->settings.maxUdpPayload = 65527;
  config->profile = registration->profile;
  auto* made = new (std::nothrow) HLV_QUIC_CONFIGURATION();
  if (!made) return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  made->config = std::move(config);
  *configuration = made;
  return HLV_QUIC_STATUS_SUCCESS;
}

void hlvQuicConfigurationClose(HLV_QUIC_CONFIGURATION* configuration) { delete configuration; }

_QuicTls::~_QuicTls() {
  // Null after a failed allocation, when there is nothing to free.
  if (credentials) gnutls_certificate_free_credentials(credentials);
}

HLV_QUIC_STATUS hlvQuicConfigurationLoadClientCredential(HLV_QUIC_CONFIGURATION* configuration) {
  if (!configuration) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  // Built apart from the configuration and installed only at the end, so a failed load leaves the
  // earlier credential in place.
  auto tls = std::make_shared<_QuicTls>();
  if (gnutls_certificate_allocate_credentials(&tls->credentials) != GNUTLS_E_SUCCESS) {
    // Cleared so that the destructor does not free a pointer the failed call may have left behind.
    tls->credentials = nullptr;
    hlvLogError("quic: cannot allocate TLS credentials");
    return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  }
  // A missing or empty system store is not fatal: the configured CA file may
  // be all that is trusted (the test farm).
  gnutls_certificate_set_x509_system_trust(tls->credentials);
  const char* caFile = hlvSettingText(HLV_SETTING_TLS_CA_FILE);
  if (*caFile) {
    // Adds to the system authorities rather than replacing them. The result is the number of
    // certificates processed, so only a negative value is an error.
    int added = gnutls_certificate_set_x509_trust_file(tls->credentials, caFile, GNUTLS_X509_FMT_PEM);
    if (added < 0) {
      hlvLogError("quic: cannot read the CA file %s: %s", caFile, gnutls_strerror(added));
      return HLV_QUIC_STATUS_TLS_FAILURE;
    }
  }
  tls->server = false;
  configuration->config->tls = std::move(tls);
  return HLV_QUIC_STATUS_SUCCESS;
}

HLV_QUIC_STATUS hlvQuicConfigurationLoadServerCredential(HLV_QUIC_CONFIGURATION* configuration,
                                                         const char* certificatePath,
                                                         const char* keyPath) {
  if (!configuration || !certificatePath || !keyPath) return HLV_QUIC_STATUS_INVALID_PARAMETER;
  auto tls = std::make_shared<_QuicTls>();
  if (gnutls_certificate_allocate_credentials(&tls->credentials) != GNUTLS_E_SUCCESS) {
    tls->credentials = nullptr;
    hlvLogError("quic: cannot allocate TLS credentials");
    return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  }
  int rv = gnutls_certificate_set_x509_key_file(tls->credentials, certificatePath, keyPath,
                                                GNUTLS_X509_FMT_PEM);
  // Called without extra flags, the loader returns zero on success, hence the exact comparison,
  // unlike the count returned for a CA file.
  if (rv != GNUTLS_E_SUCCESS) {
    hlvLogError("quic: cannot load the server certificate %s: %s", certificatePath, gnutls_strerror(rv));
    return HLV_QUIC_STATUS_TLS_FAILURE;
  }
  tls->server = true;
  configuration->config->tls = std::move(tls);
  return HLV_QUIC_STATUS_SUCCESS;
}
