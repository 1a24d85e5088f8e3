// The packet stream, the service's own delivery method (Protocol 0 and 1):
// the file travels in numbered packets of 1 MiB (UDM_PACKET, types 337 up
// and 338 down) over a checked TLS connection to the transfer's UDM server.
//
// Each run uses two threads: the delivery thread ("CLOUD_CLIENT_UPLOAD_THREAD"
// or "CLOUD_CLIENT_DOWNLOAD_THREAD") runs zqvCloudUdmStreamUpload /
// zqvCloudUdmStreamDownload, which prepare the record, start one stream
// thread, watch for the end and set the final state; the stream thread
// ("UDM_CLIENT_UPLOAD_STREAM_THREAD" / "UDM_CLIENT_DOWNLOAD_STREAM_THREAD")
// talks to the server.
//
// Ownership: the record is the list's own (held by the delivery thread, see
// udm_engine.h); a stream thread counts itself in Cur Transfer streams and
// Num Threads Running, which keeps the record alive until its last touch.
// The record owns its packet list (0x90038, UDM_PACKET items), its
// packet-number queue (0x90039, heap uint32_t items) and the upload's open
// source file (0x90056, a FILE*): they stay in the record between runs,
// emptied, and the delayed free releases them.
//
// Ends of a run:
//   upload    State 20 with Last Status 1 (every byte confirmed); 4 when it
//             was cancelled before that (the server is told 4 with the size);
//             19 when cancelled after it ("Upload error") or when the stream
//             ended short (its source could not be opened: Last Status 134);
//             a shutdown cancels it with "Transfer abort".
//   download  State 17 with flag 0x400, handed to unpacking; or State 19 with
//             Last Status 1 (cancelled, or the local file refused or not
//             created), 2 (the stream ended before the file was whole) or 20
//             (a write failed), the server told 19.
// Either way flags 0x2 and 0x4 are cleared and 0x10 is set.
//
// Internal to cloudapi/udm (and its tests).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct CLOUD_TRANSFER;
struct HLV_CONTAINER;
struct HLV_LIST;

constexpr uint32_t ZQV_UDM_PACKET_SIZE = 1048576;

// The transfer-thread bodies of the packet stream (delivery-table entries).
void zqvCloudUdmStreamUpload(HLV_CONTAINER* record);
void zqvCloudUdmStreamDownload(HLV_CONTAINER* record);
// The stream-thread bodies (argument: the record).
void* zqvCloudUdmUploadStreamThread(void* record);
void* zqvCloudUdmDownloadStreamThread(void* record);

// Active streams of one direction in the whole process, bounded by each
// record's Max Transfer streams. The upload's mutex also guards its shared
// source file and every change of Bytes Transferred during an upload; the
// download's guards the hand-over of received packets to the writer.
struct UDM_PACKET;
struct UdmStreamDirection {
  std::mutex mutex;
  std::condition_variable changed;  // a stream ended or a record's last byte moved
  uint32_t active = 0;
  std::vector<UDM_PACKET*> spare;  // see udmStreamPacket
};
UdmStreamDirection& udmUploadStreams();
UdmStreamDirection& udmDownloadStreams();
uint32_t udmActiveStreams(UdmStreamDirection& direction);
// Wakes the transfer threads waiting in udmStreamAwait.
void udmStreamChanged(UdmStreamDirection& direction);
// A poll of ms (scaled), ended early once `ready` holds; `ready` is looked
// at under the direction's mutex each time the direction changes.
void udmStreamAwait(UdmStreamDirection& direction, uint32_t ms, const std::function<bool()>& ready);

// ---------------------------------------------------------------------------
// Pieces both directions share (udm_stream.cpp)

// Port of the record's streams: port.udm_stream for Protocol 1, else the
// record's server port.
uint32_t udmStreamPort(HLV_CONTAINER* record);
// A connection handle to the record's stream port, watched by the transfer
// watchdog. Tries again without end ("SSL Connection error !!" each time,
// and Error Count up with countErrors), except that it gives up (null) once
// the record is marked for deletion or the client stops.
CLOUD_TRANSFER* udmStreamConnect(HLV_CONTAINER* record, uint32_t port, bool countErrors);
// Ends the watch and closes the handle.
void udmStreamDisconnect(CLOUD_TRANSFER* transfer, HLV_CONTAINER* record);
// Whether the stream should stop: the record is marked for deletion.
bool udmStreamCancelled(HLV_CONTAINER* record);

// The record's lists for a new run: made the first time, emptied after.
// Both stored in the record.
void udmStreamPrepareLists(HLV_CONTAINER* record, HLV_LIST** packets, HLV_LIST** numbers);
void udmStreamEmptyLists(HLV_CONTAINER* record);
HLV_LIST* udmStreamPackets(HLV_CONTAINER* record);
HLV_LIST* udmStreamNumbers(HLV_CONTAINER* record);
// Packet numbers on the queue: appended, put back first, taken first (false
// when the queue is empty).
void udmQueueNumber(HLV_LIST* numbers, uint32_t number);
void udmRequeueFirst(HLV_LIST* numbers, uint32_t number);
bool udmTakeNumber(HLV_LIST* numbers, uint32_t* number);

// One more stream of the record and of the direction, started by name with
// the record; false (nothing counted) when the thread cannot start. Waits
// first, in polls, for a free place below Max Transfer streams (at least 1).
bool udmStreamStart(HLV_CONTAINER* record, UdmStreamDirection& direction, const char* name,
                    void* (*body)(void*));
// A packet of 1 MiB for the next request of the direction's streams, type
// and name set as zqvCloudUdmPacketCreate sets them; null on failure. It is
// one that a stream was done with when there is one: a stream goes through
// a packet per MiB, and a fresh MiB each time costs a zero-fill and page
// faults. udmStreamRecycle hands a packet back (a few are kept, the rest
// freed); null is ignored.
UDM_PACKET* udmStreamPacket(UdmStreamDirection& direction, uint32_t type, const char* name);
void udmStreamRecycle(UdmStreamDirection& direction, UDM_PACKET* packet);

// The stream thread's last touch of its counts.
void udmStreamEnded(HLV_CONTAINER* record, UdmStreamDirection& direction);
// Bytes Transferred and Transfer Size.
uint64_t udmBytesDone(HLV_CONTAINER* record);
uint64_t udmTransferSize(HLV_CONTAINER* record);
// Stamps the stream's Thread last update (the watchdog reads it).
void udmStreamStamp(HLV_CONTAINER* record);
// "%u" of the record's Cur Transfer streams, the packets' info text.
void udmStreamInfo(HLV_CONTAINER* record, char text[16]);
// Copies a reply's progress text and rate into the record.
void udmStreamProgress(HLV_CONTAINER* record, const UDM_PACKET* reply);

// Benchmarks and tests: the download writer pauses this long (real
// microseconds, not scaled) after each packet, as a slow disk would.
void _zqvCloudUdmStreamSetWriterPause(uint32_t microseconds);
uint32_t _zqvCloudUdmStreamWriterPause();
