// What the packet stream's two directions share: connections, the record's
// lists and number queue, and the counts of running streams.
#include "cloudapi/udm/udm_stream.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/thread.h"
#include "tarvelon/transfer/transfer.h"
#include "tarvelon/transfer/udm_packet.h"

namespace {

void freePacket(void* packet) { zqvCloudUdmPacketFree(static_cast<UDM_PACKET*>(packet)); }
void freeNumber(void* number) { hlvFree(number); }

HLV_LIST* listOf(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  return reinterpret_cast<HLV_LIST*>(hlvContainerGet(record, oid));
}

HLV_LIST* prepared(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, HLV_LIST* (*make)()) {
  HLV_LIST* list = listOf(record, oid);
  if (list) {
    hlvListClear(list);
    return list;
  }
  list = make();
  hlvContainerSet(record, oid, static_cast<const void*>(list));
  return list;
}

// The packet list is a queue: every packet the stream adds wakes the writer.
HLV_LIST* makePacketList() { return hlvListCreateQueue(freePacket); }
HLV_LIST* makeNumberQueue() { return hlvListCreate(freeNumber); }

uint32_t* newNumber(uint32_t number) {
  auto* item = static_cast<uint32_t*>(hlvMalloc(sizeof(uint32_t)));
  if (item) *item = number;
  return item;
}

std::atomic<uint32_t> g_writerPauseUs{0};

// Spare packets a direction keeps: enough for the stream's next request
// while the writer hands back the one before.
constexpr size_t kMostSparePackets = 4;

}  // namespace

void _zqvCloudUdmStreamSetWriterPause(uint32_t microseconds) { g_writerPauseUs = microseconds; }
uint32_t _zqvCloudUdmStreamWriterPause() { return g_writerPauseUs; }

UdmStreamDirection& udmUploadStreams() {
  static auto* direction = new UdmStreamDirection;  // used by detached threads
  return *direction;
}

UdmStreamDirection& udmDownloadStreams() {
  static auto* direction = new UdmStreamDirection;
  return *direction;
}

uint32_t udmActiveStreams(UdmStreamDirection& direction) {
  std::lock_guard<std::mutex> lock(direction.mutex);
  return direction.active;
}

void udmStreamChanged(UdmStreamDirection& direction) {
  // Taken so that a waiter between its look and its wait cannot miss it.
  { std::lock_guard<std::mutex> lock(direction.mutex); }
  direction.changed.notify_all();
}

void udmStreamAwait(UdmStreamDirection& direction, uint32_t ms, const std::function<bool()>& ready) {
  std::unique_lock<std::mutex> lock(direction.mutex);
  direction.changed.wait_for(lock, std::chrono::milliseconds(hlvScaleMs(ms)), ready);
}

uint32_t udmStreamPort(HLV_CONTAINER* record) {
  if (udmNumber(record, UDM_TRANSFER_PROTOCOL) == ZQV_UDM_DELIVERY_PACKET_STREAM_PORT)
    return hlvSettingPort(HLV_SETTING_PORT_UDM_STREAM);
  return udmNumber(record, UDM_TRANSFER_SERVER_PORT);
}

bool udmStreamCancelled(HLV_CONTAINER* record) { return udmHas(record, ZQV_UDM_FLAG_DELETE); }

CLOUD_TRANSFER* udmStreamConnect(HLV_CONTAINER* record, uint32_t port, bool countErrors) {
  std::string host = udmText(record, UDM_TRANSFER_SERVER_HOST);
  bool upload = !udmIsDownload(record);
  for (;;) {
    // A cancelled record or a stopping client has no use for the stream.
    if (udmStreamCancelled(record) || _zqvCloudUdm().stopping) return nullptr;
    if (CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(host.c_str(), port)) {
      zqvCloudTransferWatchAdd(transfer, record);
      return transfer;
    }
    zqvCloudLogPrint(upload ? ZQV_CLOUD_CHANNEL_UDM_UPLOAD : ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_ERROR,
                     "SSL Connection error !!\n");
    if (countErrors) hlvContainerInc(record, UDM_TRANSFER_ERROR_COUNT);
  }
}

void udmStreamDisconnect(CLOUD_TRANSFER* transfer, HLV_CONTAINER* record) {
  zqvCloudTransferWatchRemove(transfer, record);
  zqvCloudTransferClose(transfer);
}

void udmStreamPrepareLists(HLV_CONTAINER* record, HLV_LIST** packets, HLV_LIST** numbers) {
  *packets = prepared(record, UDM_TRANSFER_PACKET_LIST, makePacketList);
  *numbers = prepared(record, UDM_TRANSFER_PACKET_NUMBER_QUEUE, makeNumberQueue);
}

void udmStreamEmptyLists(HLV_CONTAINER* record) {
  hlvListClear(udmStreamPackets(record));
  hlvListClear(udmStreamNumbers(record));
}

HLV_LIST* udmStreamPackets(HLV_CONTAINER* record) { return listOf(record, UDM_TRANSFER_PACKET_LIST); }
HLV_LIST* udmStreamNumbers(HLV_CONTAINER* record) { return listOf(record, UDM_TRANSFER_PACKET_NUMBER_QUEUE); }

void udmQueueNumber(HLV_LIST* numbers, uint32_t number) { hlvListAdd(numbers, newNumber(number)); }
void udmRequeueFirst(HLV_LIST* numbers, uint32_t number) { hlvListAddHead(numbers, newNumber(number)); }

bool udmTakeNumber(HLV_LIST* numbers, uint32_t* number) {
  auto* item = static_cast<uint32_t*>(hlvListPopHead(numbers));
  if (!item) return false;
  *number = *item;
  hlvFree(item);
  return true;
}

bool udmStreamStart(HLV_CONTAINER* record, UdmStreamDirection& direction, const char* name,
                    void* (*body)(void*)) {
  uint32_t limit = std::max<uint32_t>(1, udmNumber(record, UDM_TRANSFER_MAX_TRANSFER_STREAMS));
  uint32_t pollMs = udmSetting(HLV_SETTING_UDM_STREAM_POLL_MS, 1);
  for (;;) {
    {
      // Counted before the thread starts, so that its end never comes first.
      std::lock_guard<std::mutex> lock(direction.mutex);
      if (direction.active < limit) {
        ++direction.active;
        break;
      }
    }
    hlvSleepMs(pollMs);
  }
  hlvContainerInc(record, UDM_TRANSFER_CUR_TRANSFER_STREAMS);
  hlvContainerInc(record, UDM_TRANSFER_NUM_THREADS_RUNNING);
  if (hlvThreadStart(name, body, record) == 0) return true;
  hlvContainerDec(record, UDM_TRANSFER_CUR_TRANSFER_STREAMS);
  hlvContainerDec(record, UDM_TRANSFER_NUM_THREADS_RUNNING);
  std::lock_guard<std::mutex> lock(direction.mutex);
  --direction.active;
  return false;
}

UDM_PACKET* udmStreamPacket(UdmStreamDirection& direction, uint32_t type, const char* name) {
  UDM_PACKET* packet = nullptr;
  {
    std::lock_guard<std::mutex> lock(direction.mutex);
    if (!direction.spare.empty()) {
      packet = direction.spare.back();
      direction.spare.pop_back();
    }
  }
  if (!packet) return zqvCloudUdmPacketCreate(type, name, ZQV_UDM_PACKET_SIZE);
  zqvCloudUdmPacketReset(packet, type, name);
  return packet;
}

void udmStreamRecycle(UdmStreamDirection& direction, UDM_PACKET* packet) {
  if (!packet) return;
  if (zqvCloudUdmPacketCapacity(packet) == ZQV_UDM_PACKET_SIZE) {
    std::lock_guard<std::mutex> lock(direction.mutex);
    if (direction.spare.size() < kMostSparePackets) {
      direction.spare.push_back(packet);
      return;
    }
  }
  zqvCloudUdmPacketFree(packet);
}

void udmStreamEnded(HLV_CONTAINER* record, UdmStreamDirection& direction) {
  std::lock_guard<std::mutex> lock(direction.mutex);
  hlvContainerDec(record, UDM_TRANSFER_CUR_TRANSFER_STREAMS);
  hlvContainerDec(record, UDM_TRANSFER_NUM_THREADS_RUNNING);
  if (direction.active) --direction.active;
  direction.changed.notify_all();
}

uint64_t udmBytesDone(HLV_CONTAINER* record) {
  return hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED);
}

uint64_t udmTransferSize(HLV_CONTAINER* record) {
  return hlvContainerGetUint64(record, UDM_TRANSFER_TRANSFER_SIZE);
}

void udmStreamStamp(HLV_CONTAINER* record) { zqvCloudTransferStamp(record); }

void udmStreamInfo(HLV_CONTAINER* record, char text[16]) {
  std::snprintf(text, 16, "%u", udmNumber(record, UDM_TRANSFER_CUR_TRANSFER_STREAMS));
}

void udmStreamProgress(HLV_CONTAINER* record, const UDM_PACKET* reply) {
  hlvContainerSet(record, UDM_TRANSFER_ETA, zqvCloudUdmPacketInfo(reply));
  hlvContainerSetDouble(record, UDM_TRANSFER_TRANSFER_RATE_BPS, zqvCloudUdmPacketRate(reply));
}
