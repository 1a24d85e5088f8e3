// The packet-stream upload: the transfer thread's run and its stream thread,
// which sends packet after packet (337) and waits for each reply. One packet
// is in flight at a time; the next one is read from the file while the reply
// to the last is awaited, so that the disk and the server work at once.
#include <cstdio>
#include <string>
#include <utility>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/files/files.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/transfer/transfer.h"
#include "tarvelon/transfer/udm_packet.h"

namespace {

template <typename... Args>
void log(int level, const char* format, Args... args) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, level, format, args...);
}

FILE* sharedFile(HLV_CONTAINER* record) {
  return reinterpret_cast<FILE*>(hlvContainerGet(record, UDM_TRANSFER_SOURCE_FILE_HANDLE));
}

// Under the upload stream mutex: the record's open source file, opened now
// when no stream has it yet.
FILE* openShared(HLV_CONTAINER* record, const std::string& path) {
  std::lock_guard<std::mutex> lock(udmUploadStreams().mutex);
  if (FILE* file = sharedFile(record)) return file;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    log(HLV_LOG_ERROR, "Error opening '%s' !!!\n", path.c_str());
    return nullptr;
  }
  hlvContainerSet(record, UDM_TRANSFER_SOURCE_FILE_HANDLE, static_cast<const void*>(file));
  log(HLV_LOG_INFO, "Successfully opened '%s' !!!\n", path.c_str());
  return file;
}

void requeueLast(HLV_LIST* numbers, uint32_t number, const char* reason) {
  log(HLV_LOG_ERROR, "Requeueing pktnum: '%u' number. Reason: %s\n", number, reason);
  udmQueueNumber(numbers, number);
  hlvSleepMs(udmSetting(HLV_SETTING_UDM_STREAM_CYCLE_MS));
}

void requeueFirst(HLV_LIST* numbers, uint32_t number, const char* reason) {
  log(HLV_LOG_ERROR, "Requeueing pktnum: '%u' number. Reason: %s\n", number, reason);
  udmRequeueFirst(numbers, number);
}

// One packet of the file, read but not yet sent.
struct Loaded {
  UDM_PACKET* packet = nullptr;
  uint32_t number = 0;
  uint32_t length = 0;
};

enum class Load { kOk, kNoPacket, kEmpty };

// A 337 packet of the number with the file's bytes of that number, read
// under the upload stream mutex (seek and read are one step for the streams
// sharing the file).
Load load(HLV_CONTAINER* record, FILE* file, uint32_t number, uint64_t fileSize, Loaded* loaded) {
  std::string uid = udmText(record, UDM_TRANSFER_UID);
  UDM_PACKET* packet =
      udmStreamPacket(udmUploadStreams(), TARVELON_MSG_TYPE_CLOUD_UDM_FILE_UPLOAD, uid.c_str());
  if (!packet) return Load::kNoPacket;
  zqvCloudUdmPacketSetText(packet, udmText(record, UDM_TRANSFER_TRANSFER_FILE).c_str());
  zqvCloudUdmPacketSetUser(packet, fileSize);
  size_t read = 0;
  {
    std::lock_guard<std::mutex> lock(udmUploadStreams().mutex);
    if (fseeko(file, static_cast<off_t>(number) * ZQV_UDM_PACKET_SIZE, SEEK_SET) == 0)
      read = std::fread(zqvCloudUdmPacketPayload(packet), 1, zqvCloudUdmPacketCapacity(packet), file);
  }
  if (read == 0) {
    udmStreamRecycle(udmUploadStreams(), packet);
    return Load::kEmpty;
  }
  *loaded = {packet, number, static_cast<uint32_t>(read)};
  return Load::kOk;
}

// Takes the next number and reads its packet, while the reply to the packet
// before is still on its way: the file is read while the server works. A
// number that reads nothing (the one past a file of whole mebibytes) or
// cannot be read now goes back to the head, to be tried in its own cycle.
Loaded readAhead(HLV_CONTAINER* record, FILE* file, HLV_LIST* numbers, uint64_t fileSize) {
  Loaded loaded;
  uint32_t number = 0;
  if (!udmTakeNumber(numbers, &number)) return loaded;
  if (uint64_t{number} * ZQV_UDM_PACKET_SIZE >= fileSize || load(record, file, number, fileSize, &loaded) != Load::kOk)
    udmRequeueFirst(numbers, number);
  return loaded;
}

// A packet read ahead and not sent goes back to the head of the queue.
void putBack(HLV_LIST* numbers, Loaded& loaded) {
  if (!loaded.packet) return;
  udmRequeueFirst(numbers, loaded.number);
  udmStreamRecycle(udmUploadStreams(), loaded.packet);
  loaded = {};
}

// The fields that depend on the packets confirmed before it, set as it goes
// out.
void stamp(HLV_CONTAINER* record, const Loaded& loaded) {
  char info[16];
  udmStreamInfo(record, info);
  std::lock_guard<std::mutex> lock(udmUploadStreams().mutex);
  zqvCloudUdmPacketSetPosition(loaded.packet, udmBytesDone(record) + loaded.length);
  zqvCloudUdmPacketSetNumber(loaded.packet, loaded.number);
  zqvCloudUdmPacketSetInfo(loaded.packet, info);
  zqvCloudUdmPacketSetLength(loaded.packet, loaded.length);
}

void confirmed(HLV_CONTAINER* record, const UDM_PACKET* reply, uint32_t number, uint32_t sent) {
  udmStreamProgress(record, reply);
  uint64_t done;
  {
    std::lock_guard<std::mutex> lock(udmUploadStreams().mutex);
    hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, udmBytesDone(record) + sent);
    done = udmBytesDone(record);
  }
  // The transfer thread watches for the last byte.
  if (done == udmTransferSize(record)) udmStreamChanged(udmUploadStreams());
  log(HLV_LOG_TRACE, "Transferred: pktnum: '%u'. %llu of %llu bytes.\n", number,
      static_cast<unsigned long long>(done), static_cast<unsigned long long>(udmTransferSize(record)));
  hlvContainerSet(record, UDM_TRANSFER_CLIENT_STATUS_TIME, zqvCloudUdmNow());
}

// Closes the shared file once every byte is confirmed: true then.
bool whole(HLV_CONTAINER* record) {
  std::lock_guard<std::mutex> lock(udmUploadStreams().mutex);
  if (udmBytesDone(record) != udmTransferSize(record)) return false;
  if (FILE* file = sharedFile(record)) {
    hlvContainerSet(record, UDM_TRANSFER_SOURCE_FILE_HANDLE, nullptr);
    std::fclose(file);
  }
  return true;
}

enum class Sent { kOk, kRetry, kSocketFailed };

// The packet of the number, made and filled in its own cycle.
Loaded loadNow(HLV_CONTAINER* record, FILE* file, HLV_LIST* numbers, uint32_t number, uint64_t fileSize) {
  Loaded loaded;
  switch (load(record, file, number, fileSize, &loaded)) {
    case Load::kOk:
      break;
    case Load::kNoPacket:
      requeueLast(numbers, number, "PACKET CREATION ERROR");
      break;
    case Load::kEmpty:
      requeueLast(numbers, number, "PAYLOAD SIZE ERROR");
      break;
  }
  return loaded;
}

// The packet written and its reply read. While the reply is awaited the next
// packet is read into `ahead`; after a socket failure both go back to the
// head of the queue, this one first.
Sent exchange(HLV_CONTAINER* record, CLOUD_TRANSFER* transfer, FILE* file, HLV_LIST* numbers,
              uint64_t fileSize, Loaded& current, Loaded& ahead) {
  stamp(record, current);
  Sent result = Sent::kOk;
  if (zqvCloudUdmPacketWrite(transfer->ssl, current.packet) != 1) {
    requeueFirst(numbers, current.number, "SOCKET WRITE TIMEOUT");
    result = Sent::kSocketFailed;
  } else {
    ahead = readAhead(record, file, numbers, fileSize);
    if (zqvCloudUdmPacketRead(transfer->ssl, current.packet) != 1) {
      putBack(numbers, ahead);
      requeueFirst(numbers, current.number, "SOCKET READ TIMEOUT");
      result = Sent::kSocketFailed;
    } else {
      confirmed(record, current.packet, current.number, current.length);
    }
  }
  udmStreamRecycle(udmUploadStreams(), current.packet);
  current = {};
  return result;
}

// The cycles on one connection; true when the socket failed (connect
// again), false when the run has ended.
bool cycles(HLV_CONTAINER* record, CLOUD_TRANSFER* transfer, FILE* file, uint64_t fileSize) {
  HLV_LIST* numbers = udmStreamNumbers(record);
  uint32_t cycleMs = udmSetting(HLV_SETTING_UDM_STREAM_CYCLE_MS);
  Loaded ahead;
  for (;;) {
    udmStreamStamp(record);
    // A number read ahead is still to move.
    uint32_t queued = static_cast<uint32_t>(hlvListCount(numbers)) + (ahead.packet ? 1 : 0);
    hlvContainerSet(record, UDM_TRANSFER_QUEUE_NUM_SIZE, queued);
    Loaded current = std::exchange(ahead, {});
    if (!current.packet) {
      uint32_t number = 0;
      if (udmTakeNumber(numbers, &number))
        current = loadNow(record, file, numbers, number, fileSize);
      else
        hlvSleepMs(udmSetting(HLV_SETTING_UDM_STREAM_POLL_MS, 1));
    }
    Sent sent = Sent::kRetry;
    if (current.packet &&
        (sent = exchange(record, transfer, file, numbers, fileSize, current, ahead)) == Sent::kSocketFailed)
      return true;
    if (whole(record)) {
      putBack(numbers, ahead);
      return false;
    }
    // A cycle that moved a packet goes straight on: the reply has paced it.
    if (sent != Sent::kOk) hlvSleepMs(cycleMs);
    if (udmStreamCancelled(record)) {
      putBack(numbers, ahead);
      return false;
    }
  }
}

enum class Ended { kDone, kCancelled, kAbort, kShort };

// The transfer thread's watch, once a poll, until the run ends.
Ended watch(HLV_CONTAINER* record, bool sourceMissing) {
  uint32_t pollMs = udmSetting(HLV_SETTING_UDM_STREAM_POLL_MS, 1);
  for (;;) {
    // A poll, cut short when the last byte is confirmed or the stream ends.
    udmStreamAwait(udmUploadStreams(), pollMs, [&] {
      return udmNumber(record, UDM_TRANSFER_CUR_TRANSFER_STREAMS) == 0 ||
             (!sourceMissing && udmBytesDone(record) == udmTransferSize(record));
    });
    if (udmStreamCancelled(record)) return Ended::kCancelled;
    // Looked at before the bytes: a stream that ended after its last
    // confirmation is seen whole.
    bool streamGone = udmNumber(record, UDM_TRANSFER_CUR_TRANSFER_STREAMS) == 0;
    uint64_t done, size;
    {
      std::lock_guard<std::mutex> lock(udmUploadStreams().mutex);
      if (_zqvCloudUdm().stopping) return Ended::kAbort;
      done = udmBytesDone(record);
      size = udmTransferSize(record);
    }
    log(HLV_LOG_INFO, "Upload Transfer Check: %llu of %llu bytes. UdmStreams: %u  ActiveStreams: %u\n",
        static_cast<unsigned long long>(done), static_cast<unsigned long long>(size),
        udmNumber(record, UDM_TRANSFER_MAX_TRANSFER_STREAMS), udmActiveStreams(udmUploadStreams()));
    // A stream that ended short (its file would not open) sends nothing
    // more; a missing file's size of 0 is no whole upload.
    if (sourceMissing) {
      if (streamGone) return Ended::kShort;
      continue;
    }
    if (done == size) return Ended::kDone;
    if (streamGone) return Ended::kShort;
  }
}

void failed(HLV_CONTAINER* record, uint32_t status) {
  hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, status);
  udmSetState(record, ZQV_UDM_STATE_ERROR);
  zqvCloudUdmReportState(record, ZQV_UDM_STATE_ERROR, 0, 0);
}

void conclude(HLV_CONTAINER* record, Ended ended, uint32_t start) {
  switch (ended) {
    case Ended::kDone:
      hlvContainerSet(record, UDM_TRANSFER_TRANSFER_TIME, zqvCloudUdmNow() - start);
      hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{ZQV_CLOUD_STATUS_OK});
      udmSetState(record, ZQV_UDM_STATE_COMPLETE);
      if (udmHas(record, ZQV_UDM_FLAG_REMOVE_FILE))
        hlvFileDelete(udmText(record, UDM_TRANSFER_TRANSFER_FILE).c_str());
      break;
    case Ended::kAbort:
      zqvCloudUdmCancelTransfer(record, "Transfer abort");
      break;
    case Ended::kCancelled:
      if (udmBytesDone(record) == udmTransferSize(record)) {
        hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{ZQV_CLOUD_STATUS_OK});
        udmSetState(record, ZQV_UDM_STATE_ERROR);
        zqvCloudUdmReportState(record, ZQV_UDM_STATE_ERROR, 1, 0);
        zqvCloudUdmCancelTransfer(record, "Upload error");
      } else {
        udmSetState(record, ZQV_UDM_STATE_UPLOAD_READY);
        zqvCloudUdmReportState(record, ZQV_UDM_STATE_UPLOAD_READY, 0, udmTransferSize(record));
      }
      break;
    case Ended::kShort:
      failed(record, ZQV_CLOUD_STATUS_FILE_NOT_FOUND);
      break;
  }
}

}  // namespace

void zqvCloudUdmStreamUpload(HLV_CONTAINER* record) {
  HLV_LIST *packets = nullptr, *numbers = nullptr;
  udmStreamPrepareLists(record, &packets, &numbers);
  std::string file = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  int64_t sized = hlvFileSize64(file.c_str());
  uint64_t size = static_cast<uint64_t>(std::max<int64_t>(sized, 0));
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, 0);
  hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE, size);
  uint32_t start = zqvCloudUdmNow();
  udmSet(record, ZQV_UDM_FLAG_STARTED);
  udmClear(record, ZQV_UDM_FLAG_DONE);
  log(HLV_LOG_INFO, "Uploading %s ...\n", file.c_str());

  // A file of exactly k MiB gets k + 1 numbers; the last one reads nothing.
  uint32_t count = static_cast<uint32_t>(size >> 20) + 1;
  for (uint32_t number = 0; number < count; ++number) udmQueueNumber(numbers, number);
  log(HLV_LOG_INFO, "Created '%u' queueing packets. PcktSize: %u.  FileSize: %llu\n", count,
      ZQV_UDM_PACKET_SIZE, static_cast<unsigned long long>(size));

  Ended ended = Ended::kShort;
  if (udmStreamStart(record, udmUploadStreams(), "UDM_CLIENT_UPLOAD_STREAM_THREAD",
                     zqvCloudUdmUploadStreamThread))
    ended = watch(record, sized < 0);

  udmStreamEmptyLists(record);
  udmClear(record, ZQV_UDM_FLAG_GRANTED);
  udmSet(record, ZQV_UDM_FLAG_DONE);
  // The run is over before the server hears of its end: a record that is
  // still started sends no report.
  udmClear(record, ZQV_UDM_FLAG_STARTED);
  conclude(record, ended, start);
  if (ended == Ended::kDone) log(HLV_LOG_INFO, "Upload complete. Server decompressing data ....\n");
}

void* zqvCloudUdmUploadStreamThread(void* argument) {
  auto* record = static_cast<HLV_CONTAINER*>(argument);
  uint32_t port = udmStreamPort(record);
  std::string path = udmText(record, UDM_TRANSFER_TRANSFER_FILE);
  if (FILE* file = openShared(record, path)) {
    for (;;) {
      CLOUD_TRANSFER* transfer = udmStreamConnect(record, port, true);
      if (!transfer) break;
      uint64_t fileSize = static_cast<uint64_t>(std::max<int64_t>(hlvFileSize64(path.c_str()), 0));
      bool socketFailed = !udmStreamCancelled(record) && cycles(record, transfer, file, fileSize);
      udmStreamDisconnect(transfer, record);
      if (!socketFailed) break;
    }
  }
  uint64_t done = udmBytesDone(record), size = udmTransferSize(record);
  udmStreamEnded(record, udmUploadStreams());
  log(HLV_LOG_TRACE, "Thread exit: '%s'. %llu of %llu bytes.  ActiveStreams: %u\n", path.c_str(),
      static_cast<unsigned long long>(done), static_cast<unsigned long long>(size),
      udmActiveStreams(udmUploadStreams()));
  return nullptr;
}
