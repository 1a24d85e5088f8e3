// The UDM client's inner interface: what the delivery methods (packet
// streams, external tools, the folder-sync client) and the rest of the
// engine call, and the delivery table by Protocol.
//
// Delivery. Admission (udm_client.h) starts one named thread per granted
// record, "CLOUD_CLIENT_UPLOAD_THREAD" (State 5) or
// "CLOUD_CLIENT_DOWNLOAD_THREAD" (State 14), whose body looks the record's
// Protocol (0x1003C, set by the server) up in the delivery table:
//
//   Protocol  method (a row's upload and download entries)
//   0, 1      packet stream (1: to the stream port 17392; udm_stream.h)
//   2         FileCatalyst command-line client
//   3         Aspera ascp
//   5         curl FTP/FTPS
//   8         folder-sync client
//
// A method runs the whole run on the delivery thread and returns when the
// record carries its final state:
//   upload    State 20 (done), 19 (failed) or 4 (admitted again later), flag
//             0x2 cleared;
//   download  State 17 with flag 0x400 and the record handed to
//             zqvCloudUdmQueueDecompress, or State 19; flag 0x2 cleared.
// The delivery thread holds the record from its grant until the method has
// returned: meanwhile the record is neither completed by a cancellation
// (flag 0x100) nor finished, so the method may use it to its end (it must
// not keep it beyond). A Protocol without a method (one not built yet, or
// one the table does not know: 4, 6, 7, 9 and up) ends the run in State 19
// with Last Status 2, reported to the server. Whatever the method did, the
// thread then does the per-server bookkeeping (zqvCloudUdmUploadDone /
// zqvCloudUdmDownloadDone with flag 0) and runs an admission for that
// server at once.
//
// Ownership: the thread bodies receive the list's own record (see above).
// Threads: every call may come from any thread; zqvCloudUdmAdmit* block
// while another admission runs (one at a time in the process, network
// exchanges included). A method runs on its delivery thread; it may start
// threads of its own, which count themselves in Num Threads Running
// (0x10011) and Cur Transfer streams (0x1002A) while they use the record.
#pragma once

#include <cstdint>
#include <string>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;

// The delivery methods: values of a record's Protocol (UDM_TRANSFER_PROTOCOL).
enum UDM_DELIVERY_METHOD : uint32_t {
  ZQV_UDM_DELIVERY_PACKET_STREAM = 0,
  ZQV_UDM_DELIVERY_PACKET_STREAM_PORT = 1,
  ZQV_UDM_DELIVERY_FILE_CATALYST = 2,
  ZQV_UDM_DELIVERY_ASPERA = 3,
  ZQV_UDM_DELIVERY_CURL = 5,
  ZQV_UDM_DELIVERY_SYNC_CLIENT = 8,
};

// One run of a delivery method (see above).
typedef void (*ZQV_UDM_DELIVERY)(HLV_CONTAINER* record);

// The methods of a Protocol (null entries: not available); false for a
// Protocol without a row.
bool zqvCloudUdmDeliveryFind(uint32_t protocol, ZQV_UDM_DELIVERY* upload,
                             ZQV_UDM_DELIVERY* download);
// Replaces the methods of a Protocol that has a row (tests install stubs;
// the rows of udm_delivery.cpp are the programs' table). false without a row.
bool zqvCloudUdmDeliverySet(uint32_t protocol, ZQV_UDM_DELIVERY upload, ZQV_UDM_DELIVERY download);

// Puts the programs' methods back into every row (after a test's stubs).
void zqvCloudUdmDeliveryReset();
// Runs the method of the table for the record's fallback protocol (0x10051,
// set by the server) on the calling thread, without the bookkeeping: for an
// external method whose tool has failed for good. A fallback without a
// method ends the run as above.
void zqvCloudUdmUploadFallback(HLV_CONTAINER* record);
void zqvCloudUdmDownloadFallback(HLV_CONTAINER* record);

// Bodies of the delivery threads (argument: the record).
void* zqvCloudUdmUploadThread(void* record);
void* zqvCloudUdmDownloadThread(void* record);

// ---------------------------------------------------------------------------
// Per-server bookkeeping (UDM_SERVER_ENTRY, one per server host)

// The entry of the record's server host, made (counters 0) and kept for the
// life of the process when missing. The per-server list's own record.
HLV_CONTAINER* zqvCloudUdmServerEntryGet(HLV_CONTAINER* record);
// One admission pass over all servers (UDM_CLIENT_MAIN_THREAD runs it once a
// second).
void zqvCloudUdmAdmitAll();
// One admission of that direction for the server's entry at once; nothing
// without an entry. 1 when a transfer was started.
int zqvCloudUdmAdmitUploads(const char* host);
int zqvCloudUdmAdmitDownloads(const char* host);
// A delivery thread's bookkeeping for the server's entry: flag non-zero
// counts one more running transfer of the direction; flag 0 counts one
// completed (process-wide) and one less running. Both clear the direction's
// retry-after. Nothing without an entry.
void zqvCloudUdmUploadDone(uint32_t flag, const char* host);
void zqvCloudUdmDownloadDone(uint32_t flag, const char* host);

// ---------------------------------------------------------------------------
// Records in their life

// Hands a download (already in State 17 with flag 0x400) to the
// decompression list.
void zqvCloudUdmQueueDecompress(HLV_CONTAINER* record);
// Cancels one record unless it is complete: Deletion Reason = reason, flag
// 0x100, and the process tree of its Process ID (0x10042) ended. Reasons in
// use: "User request cancel", "Transfer Id Not Found", "Source compression
// error.", "Transfer abort", "Upload error".
void zqvCloudUdmCancelTransfer(HLV_CONTAINER* record, const char* reason);
// Sends a copy of the record with its State and Transfer Size replaced (and
// flag 0x8 when cancelled) to its server (4). The request's status; 1 when
// no connection opened or when the copy carries flag 0x4 (nothing is sent).
ZQV_CLOUD_STATUS zqvCloudUdmReportState(HLV_CONTAINER* record, uint32_t state, uint32_t cancelled,
                                        uint64_t transferSize);
// Sends a copy of the record with the sub-command (11 to 15) to its server
// under the session's request lock, whatever its flags. The status; 1 when
// no connection opened.
ZQV_CLOUD_STATUS zqvCloudUdmSendCommand(HLV_CONTAINER* record, uint32_t subCommand);
// Asks the record's server (host and port of the record) which of the
// comma-separated UIDs in its UID it does not know (8) and adds them to the
// list (a CStrList). 1 with an answer, 3 without.
class CStrList;
ZQV_CLOUD_STATUS zqvCloudUdmListServerIds(CStrList* unknown, HLV_CONTAINER* record);
// 69 (ZQV_CLOUD_STATUS_TRANSFER_ID_NOT_FOUND) when the record's server
// answers that it does not know the record's UID; 1 otherwise.
ZQV_CLOUD_STATUS zqvCloudUdmTransferGone(HLV_CONTAINER* record);

// The folder-sync client's job map: registration of a record with option
// 0x2000 and a job record hands the job's QID and the record's UID to it.
// The hook is the sync client's zqvCloudUdmSyncJobRegister unless a test
// installs another; null puts the sync client's back.
typedef int (*ZQV_UDM_SYNC_JOB_REGISTER)(const char* qid, const char* uid);
void zqvCloudUdmSetSyncJobRegister(ZQV_UDM_SYNC_JOB_REGISTER hook);

// ---------------------------------------------------------------------------
// The UDM client's clock

// Seconds since 1970 of the times the client writes into records and
// compares: the wall clock (hlvTimeSeconds) while the time scale is 1; under
// a test's scale it runs faster by the same factor as the scaled waits,
// from the moment the scale was set, so that a 60 s retry is 60 scaled
// seconds. Never goes back while the scale stays.
uint32_t zqvCloudUdmNow();
// zqvCloudUdmNow() + seconds.
uint32_t zqvCloudUdmDeadline(uint32_t seconds);
