// The packet-stream download: the stream thread asks for packet after
// packet (338) and hands each received one to the packet list; the
// transfer thread writes them to the local file in number order.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/confined.h"
#include "halvex/files/files.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/transfer/transfer.h"
#include "tarvelon/transfer/udm_packet.h"

namespace {

template <typename... Args>
void log(int level, const char* format, Args... args) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, level, format, args...);
}

uint32_t threadsRunning(HLV_CONTAINER* record) { return udmNumber(record, UDM_TRANSFER_NUM_THREADS_RUNNING); }
uint32_t cycleMs() { return udmSetting(HLV_SETTING_UDM_STREAM_CYCLE_MS); }
uint32_t pollMs() { return udmSetting(HLV_SETTING_UDM_STREAM_POLL_MS, 1); }

// ---------------------------------------------------------------------------
// The stream thread

// Whether the list holds the packet of that number.
bool holds(HLV_LIST* packets, uint32_t number) {
  bool found = false;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(packets)) return false;
  while (auto* packet = static_cast<UDM_PACKET*>(hlvListNext(packets, &pos)))
    if (zqvCloudUdmPacketNumber(packet) == number) {
      found = true;
      break;
    }
  hlvListUnlock(packets);
  return found;
}

// The next number to ask for. While the writer lags behind (the packet list
// is full) the stream waits, so that the list stays bounded; unless the
// packet the writer needs next is not there (the server answered out of
// order): then it asks on. Every packet before the last is whole, so the
// writer needs packet Bytes Transferred / 1 MiB.
bool nextNumber(HLV_CONTAINER* record, uint32_t* number) {
  HLV_LIST* packets = udmStreamPackets(record);
  {
    // The writer takes a written packet off the list and counts its bytes in
    // one step under this mutex: the list and the count agree here.
    std::lock_guard<std::mutex> lock(udmDownloadStreams().mutex);
    if (hlvListCount(packets) >= udmSetting(HLV_SETTING_UDM_STREAM_PACKETS_MAX, 1) &&
        holds(packets, static_cast<uint32_t>(udmBytesDone(record) >> 20)))
      return false;
  }
  return udmTakeNumber(udmStreamNumbers(record), number);
}

enum class Asked { kIdle, kNext, kPacket, kSocketFailed, kEnd };

// The pause after an answer without data. It ends early once the writer has
// ended (flag 0x10): the stream then has only the end left to tell, and the
// whole run would otherwise wait a poll for it after its last packet.
void pauseAfterEmptyAnswer(HLV_CONTAINER* record) {
  udmStreamAwait(udmDownloadStreams(), pollMs(), [&] { return udmHas(record, ZQV_UDM_FLAG_DONE); });
}

Asked socketFailed(HLV_LIST* numbers, uint32_t number, UDM_PACKET* packet, const char* reason) {
  log(HLV_LOG_ERROR, "Requeueing pktnum: '%u' number. Reason: %s\n", number, reason);
  udmRequeueFirst(numbers, number);
  udmStreamRecycle(udmDownloadStreams(), packet);
  return Asked::kSocketFailed;
}

// What the server answered for the number (the packet is the reply).
Asked answered(HLV_CONTAINER* record, HLV_LIST* numbers, uint32_t number, UDM_PACKET* packet) {
  if (zqvCloudUdmPacketUser(packet) != 0) {
    if (zqvCloudUdmPacketLength(packet) != 0) {
      std::lock_guard<std::mutex> lock(udmDownloadStreams().mutex);
      udmStreamProgress(record, packet);
      hlvListAdd(udmStreamPackets(record), packet);  // the writer frees it
      return Asked::kPacket;
    }
    udmQueueNumber(numbers, number);
    udmStreamRecycle(udmDownloadStreams(), packet);
    pauseAfterEmptyAnswer(record);
    return Asked::kNext;
  }
  uint32_t flags = zqvCloudUdmPacketFlags(packet);
  udmStreamRecycle(udmDownloadStreams(), packet);
  if (flags & UDM_PACKET_FLAG_DONE) {
    log(HLV_LOG_INFO, "Download TRANSFER DONE (%u): removing from queue\n", number);
    udmRequeueFirst(numbers, number);
    return Asked::kEnd;
  }
  if (flags & UDM_PACKET_FLAG_OUT_OF_RANGE)
    log(HLV_LOG_ERROR, "pktnum out-of-range (%u): removing from queue\n", number);
  else
    udmQueueNumber(numbers, number);
  pauseAfterEmptyAnswer(record);
  return Asked::kNext;
}

// One request for the number and its reply.
Asked ask(HLV_CONTAINER* record, CLOUD_TRANSFER* transfer, uint32_t number) {
  HLV_LIST* numbers = udmStreamNumbers(record);
  std::string uid = udmText(record, UDM_TRANSFER_UID);
  UDM_PACKET* packet =
      udmStreamPacket(udmDownloadStreams(), TARVELON_MSG_TYPE_CLOUD_UDM_FILE_DOWNLOAD, uid.c_str());
  if (!packet) {
    udmQueueNumber(numbers, number);
    return Asked::kNext;
  }
  char info[16];
  udmStreamInfo(record, info);
  zqvCloudUdmPacketSetNumber(packet, number);
  zqvCloudUdmPacketSetLength(packet, 0);
  zqvCloudUdmPacketSetInfo(packet, info);
  bool done = udmHas(record, ZQV_UDM_FLAG_DONE);
  if (done) zqvCloudUdmPacketSetFlags(packet, UDM_PACKET_FLAG_DONE);
  if (zqvCloudUdmPacketWrite(transfer->ssl, packet) != 1)
    return socketFailed(numbers, number, packet, "SOCKET WRITE TIMEOUT");
  if (done) udmSet(record, ZQV_UDM_FLAG_DONE_SENT);
  if (zqvCloudUdmPacketRead(transfer->ssl, packet) != 1)
    return socketFailed(numbers, number, packet, "SOCKET READ TIMEOUT");
  return answered(record, numbers, number, packet);
}

// The cycles on one connection; true when the socket failed.
bool cycles(HLV_CONTAINER* record, CLOUD_TRANSFER* transfer) {
  for (;;) {
    if (udmHas(record, ZQV_UDM_FLAG_DONE_SENT)) return false;
    udmStreamStamp(record);
    uint32_t number = 0;
    bool have = nextNumber(record, &number);
    // Every number may be gone (answered or out of range) before the writer
    // is done: the server still hears of the end, with a number beyond it.
    if (!have && udmHas(record, ZQV_UDM_FLAG_DONE)) {
      number = static_cast<uint32_t>(udmTransferSize(record) >> 20) + 2;
      have = true;
    }
    Asked asked = Asked::kIdle;
    if (have) {
      asked = ask(record, transfer, number);
      if (asked == Asked::kSocketFailed) return true;
      if (asked == Asked::kEnd) return false;
    }
    // A cycle that brought a packet goes straight on: the reply has paced it.
    if (asked != Asked::kPacket) hlvSleepMs(cycleMs());
    if (udmStreamCancelled(record)) return false;
  }
}

// ---------------------------------------------------------------------------
// The writer, on the transfer thread

struct Download {
  HLV_CONTAINER* record;
  HLV_LIST* packets;
  std::string uid;
  std::string local;  // the path written
  FILE* file = nullptr;
  uint32_t expected = 0;
};

// The local file below the Target Path, under the last component of the
// server's name (with option 0x2 behind a random prefix): null when the name
// is refused or the file cannot be made.
FILE* createLocal(Download& d) {
  std::string target = udmText(d.record, UDM_TRANSFER_TARGET_PATH);
  std::string name = udmLastComponent(udmText(d.record, UDM_TRANSFER_TRANSFER_FILE));
  uint32_t options = udmOptions(d.record);
  if ((options & ZQV_UDM_OPTION_UNTAR_TO_TARGET) && !(options & ZQV_UDM_OPTION_SINGLE_FILE)) {
    CStore store;
    name = std::string(hlvRandomHex(6, &store)) + "-" + name;
  }
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedCheckName(name) != HLV_CONFINED_OK ||
      hlvConfinedOpenRoot(target.c_str(), 1, &root) != HLV_CONFINED_OK) {
    log(HLV_LOG_ERROR, "Refused to write '%s' below '%s'\n", name.c_str(), target.c_str());
    return nullptr;
  }
  hlvConfinedRootPtr held(root);
  FILE* file = hlvConfinedFopen(root, name, HLV_CONFINED_WRITE);
  if (file) d.local = hlvConfinedJoin(target, name);
  return file;
}

bool streamGone(const Download& d) { return udmNumber(d.record, UDM_TRANSFER_CUR_TRANSFER_STREAMS) == 0; }

// Waits until a packet arrives (or a poll passes).
void waitArrival(const Download& d) {
  hlvListWaitMs(d.packets, static_cast<uint32_t>(hlvScaleMs(pollMs())));
}

// Frees the packets that came twice (their number already written).
void dropStale(Download& d) {
  while (auto* head = static_cast<UDM_PACKET*>(hlvListPeekHead(d.packets))) {
    if (zqvCloudUdmPacketNumber(head) >= d.expected) return;
    hlvListRemoveItem(d.packets, head);
  }
}

// Whether the list's packets are in ascending number order. A sort re-adds
// every packet, and every add wakes the writer: it sorts only what needs it.
bool inOrder(HLV_LIST* packets) {
  bool sorted = true;
  uint32_t previous = 0;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(packets)) return true;
  while (auto* packet = static_cast<UDM_PACKET*>(hlvListNext(packets, &pos))) {
    uint32_t number = zqvCloudUdmPacketNumber(packet);
    if (number < previous) sorted = false;
    previous = number;
  }
  hlvListUnlock(packets);
  return sorted;
}

// The expected packet at the head of the list; null when the wait ended
// without it (cancelled, done, or no stream left to bring it).
UDM_PACKET* awaitExpected(Download& d) {
  for (bool again = false;; again = true) {
    dropStale(d);
    auto* head = static_cast<UDM_PACKET*>(hlvListPeekHead(d.packets));
    if (head && zqvCloudUdmPacketNumber(head) != d.expected && !inOrder(d.packets)) {
      zqvCloudSortList(d.packets);
      log(HLV_LOG_TRACE, "Wait after sort\n");
      dropStale(d);
      head = static_cast<UDM_PACKET*>(hlvListPeekHead(d.packets));
    }
    if (head && zqvCloudUdmPacketNumber(head) == d.expected) return head;
    if (udmStreamCancelled(d.record) && threadsRunning(d.record) == 0) return nullptr;
    if (udmHas(d.record, ZQV_UDM_FLAG_DONE)) return nullptr;
    if (streamGone(d) && !hlvListCount(d.packets)) return nullptr;
    if (again)
      log(HLV_LOG_INFO, "%s: Waiting for pkt: %u  Queue: %u  QPkt: %u\n", d.uid.c_str(), d.expected,
          static_cast<uint32_t>(hlvListCount(d.packets)), head ? zqvCloudUdmPacketNumber(head) : 0u);
    waitArrival(d);
  }
}

uint32_t writeAll(Download& d) {
  for (;;) {
    if (udmStreamCancelled(d.record)) return ZQV_CLOUD_STATUS_OK;
    if (udmBytesDone(d.record) == udmTransferSize(d.record)) return ZQV_CLOUD_STATUS_TRANSFER_DONE;
    UDM_PACKET* packet = awaitExpected(d);
    if (!packet) {
      if (udmStreamCancelled(d.record)) return ZQV_CLOUD_STATUS_OK;
      // The stream has ended without bringing the whole file.
      if (streamGone(d)) return ZQV_CLOUD_STATUS_ERROR;
      hlvSleepMs(cycleMs());
      continue;
    }
    // Written while still on the list, so that the stream counts it among
    // the packets waiting while the disk is slow.
    uint32_t length = zqvCloudUdmPacketLength(packet);
    size_t written = std::fwrite(zqvCloudUdmPacketPayload(packet), 1, length, d.file);
    {
      std::lock_guard<std::mutex> lock(udmDownloadStreams().mutex);
      hlvListRemove(d.packets, packet);
      if (written == length)
        hlvContainerSetUint64(d.record, UDM_TRANSFER_BYTES_TRANSFERRED, udmBytesDone(d.record) + length);
    }
    udmStreamRecycle(udmDownloadStreams(), packet);
    if (written < length) {
      log(HLV_LOG_ERROR, "File write ERROR !!!\n");
      return ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR;
    }
    hlvContainerSet(d.record, UDM_TRANSFER_CLIENT_STATUS_TIME, zqvCloudUdmNow());
    ++d.expected;
    if (uint32_t pause = _zqvCloudUdmStreamWriterPause()) std::this_thread::sleep_for(std::chrono::microseconds(pause));
    log(HLV_LOG_INFO,
        "Download Transfer Check: %s:  %llu of %llu bytes. UdmStreams: %u  ActiveStreams: %u  QueueSize: %u\n",
        d.uid.c_str(), static_cast<unsigned long long>(udmBytesDone(d.record)),
        static_cast<unsigned long long>(udmTransferSize(d.record)),
        udmNumber(d.record, UDM_TRANSFER_MAX_TRANSFER_STREAMS), udmActiveStreams(udmDownloadStreams()),
        static_cast<uint32_t>(hlvListCount(d.packets)));
  }
}

// Waits for the stream to tell the server (or give up) and end: once no
// thread of the record runs, nothing more can come.
void awaitStreamEnd(HLV_CONTAINER* record) {
  while (threadsRunning(record) != 0)
    udmStreamAwait(udmDownloadStreams(), pollMs(), [&] { return threadsRunning(record) == 0; });
}

void conclude(Download& d, uint32_t result, uint32_t start) {
  HLV_CONTAINER* record = d.record;
  if (result == ZQV_CLOUD_STATUS_TRANSFER_DONE) {
    hlvContainerSet(record, UDM_TRANSFER_TRANSFER_TIME, zqvCloudUdmNow() - start);
    hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{ZQV_CLOUD_STATUS_OK});
    hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, d.local.c_str());
    if (hlvFileSize64(d.local.c_str()) <= 0) hlvSleepMs(udmSetting(HLV_SETTING_UDM_STREAM_EMPTY_WAIT_MS));
    udmSetState(record, ZQV_UDM_STATE_DECOMPRESS_WAIT);
    udmSet(record, ZQV_UDM_FLAG_PACK_WAIT);
    log(HLV_LOG_INFO, "Download SUCCESSFUL. Passing container onto decompression queue.\n");
    zqvCloudUdmQueueDecompress(record);
    return;
  }
  log(HLV_LOG_INFO, "Download FAILED.\n");
  udmSetState(record, ZQV_UDM_STATE_ERROR);
  hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, result);
  zqvCloudUdmReportState(record, ZQV_UDM_STATE_ERROR, 0, 0);
}

}  // namespace

void zqvCloudUdmStreamDownload(HLV_CONTAINER* record) {
  Download d{record, nullptr, udmText(record, UDM_TRANSFER_UID), "", nullptr, 0};
  HLV_LIST* numbers = nullptr;
  udmStreamPrepareLists(record, &d.packets, &numbers);
  uint32_t start = zqvCloudUdmNow();
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, 0);
  udmSet(record, ZQV_UDM_FLAG_STARTED);
  udmClear(record, ZQV_UDM_FLAG_DONE | ZQV_UDM_FLAG_DONE_SENT);
  udmQueueNumber(numbers, 0);

  uint32_t result = ZQV_CLOUD_STATUS_OK;
  if (udmStreamStart(record, udmDownloadStreams(), "UDM_CLIENT_DOWNLOAD_STREAM_THREAD",
                     zqvCloudUdmDownloadStreamThread)) {
    // One number beyond the file: k + 2 in all for a file of exactly k MiB.
    uint32_t last = static_cast<uint32_t>(udmTransferSize(record) >> 20) + 1;
    for (uint32_t number = 1; number <= last; ++number) udmQueueNumber(numbers, number);
    log(HLV_LOG_INFO, "Downloading '%s'. Num transfer packets: '%u' ...\n",
        udmText(record, UDM_TRANSFER_TRANSFER_FILE).c_str(), last + 1);
    d.file = createLocal(d);
    if (d.file) result = writeAll(d);
  } else {
    result = ZQV_CLOUD_STATUS_ERROR;
  }

  // Buffered bytes that cannot be written fail the download too.
  if (d.file && std::fclose(d.file) != 0 && result == ZQV_CLOUD_STATUS_TRANSFER_DONE) {
    log(HLV_LOG_ERROR, "File write ERROR !!!\n");
    result = ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR;
  }
  udmClear(record, ZQV_UDM_FLAG_GRANTED | ZQV_UDM_FLAG_STARTED);
  udmSet(record, ZQV_UDM_FLAG_DONE);
  udmStreamChanged(udmDownloadStreams());
  awaitStreamEnd(record);
  udmStreamEmptyLists(record);
  conclude(d, result, start);
  udmClear(record, ZQV_UDM_FLAG_STARTED);
}

void* zqvCloudUdmDownloadStreamThread(void* argument) {
  auto* record = static_cast<HLV_CONTAINER*>(argument);
  uint32_t port = udmStreamPort(record);
  for (;;) {
    CLOUD_TRANSFER* transfer = udmStreamConnect(record, port, false);
    if (!transfer) break;
    bool socketFailed = !udmStreamCancelled(record) && cycles(record, transfer);
    udmStreamDisconnect(transfer, record);
    if (!socketFailed) break;
  }
  udmStreamEnded(record, udmDownloadStreams());
  return nullptr;
}
