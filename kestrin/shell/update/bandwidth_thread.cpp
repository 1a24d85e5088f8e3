/*
 * Measures the link to the farm by timing speed-test exchanges, first upload and then download,
 * over one connection opened for this purpose. Each direction builds one request and repeats it
 * until its time is up, a stop is requested or an exchange fails. The results are emitted, stored
 * as session texts under the values lock and reported to the farm once that lock is released.
 */
#include "kestrin/shell/update/bandwidth_thread.h"

#include <QMutexLocker>
#include <algorithm>
#include <vector>

#include "cloudapi/core/requests_accounts.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/random.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/stop.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

constexpr uint32_t kFlagAlways = 0x1, kFlagUpload = 0x2, kFlagDownload = 0x8;
constexpr uint64_t kPayloadBytes = 1048576;

// The probe's request; null when the payload cannot be made.
HLV_CONTAINER* probeRequest(bool upload) {
  hlvContainerPtr request(tarvelonContainerBenchmarkOid());
  if (!request) return nullptr;
  // An upload carries flags 0x3 and a download 0x9. Both state the payload size, but only the
  // upload attaches the bytes.
  hlvContainerSet(request.get(), BENCHMARK_OID_FLAGS, kFlagAlways | (upload ? kFlagUpload : kFlagDownload));
  hlvContainerSetUint64(request.get(), BENCHMARK_OID_PAYLOAD_SIZE, kPayloadBytes);
  if (upload) {
    std::vector<unsigned char> payload(kPayloadBytes);
    if (!hlvCryptoRandomBytes(payload.data(), payload.size())) return nullptr;
    if (!hlvContainerBinarySet(request.get(), BENCHMARK_OID_PAYLOAD, payload.data(), payload.size()))
      return nullptr;
  }
  // Ownership passes to the caller here; on the earlier returns the smart pointer frees the
  // half-built request.
  return request.release();
}

QString rateText(double bitsPerSecond) {
  CStore store;
  // The formatter is given bytes per second, hence the division by 8.
  return QString::fromUtf8(hlvFormatByteRateBits(bitsPerSecond / 8, &store));
}

}  // namespace

double BandwidthTestThread::Probe(CLOUD_TRANSFER* handle, bool upload, u_int seconds) {
  hlvContainerPtr request(probeRequest(upload));
  if (!request || !handle) return 0;
  const size_t requestSize = hlvContainerSize(request.get());
  const uint64_t durationMs = hlvScaleMs(uint64_t{seconds} * 1000);
  const uint64_t start = hlvTickMs64();
  uint64_t bytes = 0;
  double rate = 0;
  // Time and stop request are tested between rounds only, so a round under way is finished first
  // and the probe may run past its duration. A duration of 0 skips the loop, so the percentage
  // below never divides by 0.
  for (uint64_t now = start; now - start < durationMs && !hlvStopRequested(); now = hlvTickMs64()) {
    ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
    hlvContainerPtr answer(
        zqvCloudSendConGetCon(handle->ssl, TARVELON_MSG_TYPE_CLOUD_SPEED_TEST, &status, nullptr, request.get()));
    // A failed exchange leaves the connection unusable: the probe ends and
    // the rate measured so far stands.
    if (!answer) break;
    bytes += upload ? requestSize : hlvContainerSize(answer.get());
    // Rounds are timed in milliseconds on the monotonic clock: a round that
    // ends within the first millisecond has no rate yet and keeps the last one.
    const uint64_t elapsed = hlvTickMs64() - start;
    if (elapsed == 0) continue;
    // Bytes over milliseconds, turned into bits per second: 10485760 bytes in 2000 ms give
    // 41943040. The rate is an average since the start, not that of the last round.
    rate = static_cast<double>(bytes) * 8 * 1000 / static_cast<double>(elapsed);
    // Capped because the last round can end late: 5200 ms of 5000 still reports 100 percent.
    emit BandwidthTestSignal(upload, rate, static_cast<u_int>(std::min<uint64_t>(elapsed, durationMs) * 100 / durationMs));
  }
  emit BandwidthTestSignal(upload, rate, 100);
  return rate;
}

void BandwidthTestThread::run() {
  const ShellSessionRef session = g_cloudSession.share();
  if (!session) return;
  CLOUD_TRANSFER* handle = zqvCloudTransferOpen(session->host.c_str(), session->port);
  // From here on the handle must reach the close at the end, so no return may be added in between
  // without closing it.
  if (!handle) return;
  const auto seconds = static_cast<u_int>(hlvSettingInt(HLV_SETTING_SHELL_BANDWIDTH_PROBE_SECONDS));
  const double up = Probe(handle, true, seconds);
  const double down = Probe(handle, false, seconds);
  // Sent before the rate texts are stored, so a receiver should use the rates it is passed.
  emit BandwidthTestDoneSignal(up, down);
  QByteArray cid, uid;
  {
    QMutexLocker locked(&g_sessionValuesLock);
    g_sessionUploadRate = rateText(up);
    g_sessionDownloadRate = rateText(down);
    // The ids are copied out so that the network call below runs without the lock and does not
    // hold up other threads that need the session values.
    cid = g_sessionCid.toUtf8();
    uid = g_sessionUid.toUtf8();
  }
  zqvCloudSetBandwidth(session->host.c_str(), session->port, cid.constData(), uid.constData(), up, down);
  zqvCloudTransferClose(handle);
}
