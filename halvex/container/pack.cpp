/*
 * Creates pack-index containers from a constant layout and keeps one process-wide record of a log
 * and its channel index. hlvPackSetLog fills that record and hlvPackSetLogLevel switches the
 * channel through it, both under the mutex, while the two getters read the atomics without
 * locking.
 */
#include "halvex/container/pack.h"

#include <atomic>
#include <mutex>

#include "halvex/core/log.h"

namespace {

constexpr uint32_t kAllLevels = 63;

constexpr HLV_CONTAINER_FIELD kPackFields[] = {
    {HLV_PACK_NAME, nullptr, 0},
    {HLV_PACK_SIZE, nullptr, 0},
    {HLV_PACK_INNER_NAME, nullptr, 0},
};
constexpr HLV_CONTAINER_LAYOUT kPackLayout = {nullptr, 3, kPackFields, std::size(kPackFields)};

struct PackLog {
  std::mutex mutex;  // one set-up at a time
  std::atomic<HLV_LOG*> log{nullptr};
  std::atomic<int> channel{-1};
};

PackLog& packLog() {
  static PackLog* p = new PackLog;  // used by detached threads up to the exit
  return *p;
}

}  // namespace

HLV_CONTAINER* hlvPackCreateContainer() { return hlvContainerCreateLayout(&kPackLayout); }

void hlvPackSetLog(HLV_LOG* log) {
  if (!log) return;
  PackLog& p = packLog();
  std::lock_guard<std::mutex> lock(p.mutex);
  int channel = hlvLogChannelAdd(log, "PACK");
  if (channel < 0) return;
  hlvLogChannelSetMask(log, channel, kAllLevels);
  hlvLogChannelEnable(log, channel, 0);
  // The channel is stored before the log, so during the first set-up a reader that finds a log
  // also finds its channel.
  p.channel = channel;
  p.log = log;
}

void hlvPackSetLogLevel(uint32_t enable) {
  PackLog& p = packLog();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (HLV_LOG* log = p.log.load()) hlvLogChannelEnable(log, p.channel, enable != 0);
}

HLV_LOG* hlvPackLog() { return packLog().log; }
int hlvPackLogChannel() { return packLog().log ? packLog().channel.load() : -1; }
