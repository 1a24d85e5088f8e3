/*
 * Works out how a transfer is doing from the bytes moved and the time since its start, and writes
 * the results back into the same record. The rate is the average over the whole run, not the
 * current speed, and the remaining time follows from it. When there is nothing to work from, it
 * returns 0 before writing anything.
 */
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/store.h"
#include "halvex/core/time_text.h"
#include "halvex/util/text/format.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/transfer/transfer.h"

namespace {
// The peak rate is kept only once the first seconds' bursts are over.
constexpr uint32_t kPeakRateAfterSeconds = 5;
}

int zqvCloudTransferRateText(HLV_CONTAINER* record) {
  if (!record) return 0;
  uint64_t moved = hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED);
  uint32_t start = hlvContainerInternalGetUint(record, UDM_TRANSFER_START_TIME);
  uint32_t now = hlvTimeSeconds();
  // These guards keep both divisors below above zero and stop now - start from wrapping when the
  // clock stands before the start.
  if (moved == 0 || start == 0 || now <= start) return 0;
  double seconds = now - start;
  uint64_t size = hlvContainerGetUint64(record, UDM_TRANSFER_TRANSFER_SIZE);

  double rate = static_cast<double>(moved) * 8.0 / seconds;
  double bytesPerSecond = static_cast<double>(moved) / seconds;
  // With 250 MB of 1000 MB moved in 50 s, the speed is 5 MB/s and 150 s remain. The comparison
  // keeps size - moved from wrapping, and an unknown size (0) gives 0.
  uint32_t remaining =
      size > moved ? static_cast<uint32_t>(static_cast<double>(size - moved) / bytesPerSecond) : 0;
  uint32_t percent = size ? static_cast<uint32_t>(static_cast<double>(moved) / size * 100.0) : 0;

  hlvContainerSet(record, UDM_TRANSFER_REMAINING_TIME, remaining);
  // Seconds are whole here, so the peak counts from the sixth second on.
  if (seconds > kPeakRateAfterSeconds &&
      rate > hlvContainerGetDouble(record, UDM_TRANSFER_MAX_TRANSFER_RATE_BPS))
    hlvContainerSetDouble(record, UDM_TRANSFER_MAX_TRANSFER_RATE_BPS, rate);

  CStore store;
  uint32_t previousPercent = hlvContainerInternalGetUint(record, UDM_TRANSFER_PCT_COMPLETE);
  const char* format = hlvContainerInternalGetUint(record, UDM_TRANSFER_PROTOCOL) == 0
                           ? "%lluMB %u%%  %s  %s"
                           : "%lluMB %u%% %s %s";
  std::string rateText = hlvBitRateText(rate);
  const char* eta = store.format(format, static_cast<unsigned long long>(size >> 20),
                                 previousPercent, rateText.c_str(),
                                 hlvDurationTextStore(remaining, &store));
  hlvContainerSet(record, UDM_TRANSFER_ETA, eta);
  hlvContainerSet(record, UDM_TRANSFER_PCT_COMPLETE, percent);
  hlvContainerSetDouble(record, UDM_TRANSFER_TRANSFER_RATE_BPS, rate);
  return 1;
}
