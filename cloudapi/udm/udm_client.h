// The UDM client: the client's upload/download manager.
//
// Any part of the cloud API that needs a file or folder moved between this
// machine and a UDM server of the farm hands the UDM client one request. The
// client turns it into a UDM_TRANSFER record (tarvelon/layouts/udm_records.h)
// and carries the record through its life, on threads of its own:
//
//   queued      zqvCloudUdmClientTransfer*: a new record in State 0 on a
//               staging list (or registered at once, option 0x4)
//   staged      "UDM_STAGING_THREAD" registers it with its server (UDM
//               request 1); the server's copy, flag 0x200, replaces it on the
//               upload or download list
//   packed      uploads: the completion check puts it on the compression
//               list (State 1); "UDM_CLIENT_COMPRESS_THREAD" packs a folder
//               with kxd or compresses a file, encrypts the result with the
//               server's passphrase (States 2, then 4 or 19)
//   admitted    "UDM_CLIENT_MAIN_THREAD" asks each server once a second
//               whether it may start the next transfer of each direction
//               (request 2); a grant starts one delivery thread
//   delivered   the delivery method of the record's Protocol (udm_engine.h)
//               ends the run in State 20, 19 or 4 (uploads) or hands a
//               download to the decompression list in State 17
//   unpacked    downloads: "UDM_CLIENT_DECOMPRESS_THREAD" decrypts and
//               unpacks into the Target Path (State 18, then 20 or 19)
//   completed   the completion check calls the completion callback once and
//               takes the record off its lists
//   freed       "UDM_CLIENT_DELAY_FREE_THREAD" frees it 120 s later
//
// States (State, 0x10012) the client sets:
//   0 QUEUED, 1 CLIENT COMPRESS WAIT, 2 CLIENT COMPRESSING, 4 UPLOAD READY,
//   5 UPLOADING, 14 DOWNLOADING, 17 CLIENT DECOMPRESS WAIT, 18 CLIENT
//   DECOMPRESSING, 19 ERROR (the run failed: the record stays listed until
//   it is cancelled), 20 COMPLETE (finished or cancelled: it leaves its list).
//   3 CLIENT ENCRYPTING is only reported to the server; 13 DOWNLOAD READY
//   comes from the server. Names: udmStateName (tarvelon/names).
//
// Statuses returned by the queueing calls: 1 queued; 3 a null argument, the
// client stopping, or no connection; 53 an upload source that does not
// exist; 86 the server still asked to queue again after the last attempt;
// 106 copied locally instead (option 0x400); 114 the same User ID1, source
// and target already waiting in that direction; with option 0x4 the
// registration's refusal or the server's project status.
//
// Ownership: the lists own their records. Every call that returns a record
// or a list returns copies the caller frees (hlvContainerFree,
// hlvContainerListDestroy), except the two finders, which return the list's
// own record: it stays valid while it is listed and for the 120 s after it
// completed, no longer. Display copies carry no secrets: the transfer
// passphrase (0x70019), the FTP password (0x7004E) and the Aspera connection
// (0x60055) are left out.
//
// Threads (named, detached, for the life of the process unless noted):
//   UDM_CLIENT_STAGING_THREAD       starts one UDM_STAGING_THREAD (ends after
//                                   one registration attempt; 100 at most)
//                                   per staged record that is due, then runs
//                                   the completion check of both lists; it
//                                   sleeps up to 1 s when it started nothing
//   UDM_CLIENT_MAIN_THREAD          an admission pass every second
//   UDM_CLIENT_COMP_DECOMP_THREAD   starts UDM_CLIENT_COMPRESS_THREAD and
//                                   UDM_CLIENT_DECOMPRESS_THREAD (one per
//                                   record, within the server's limit)
//   UDM_CLIENT_MANAGE_CHECK_THREAD  every 10 s asks each server about its
//                                   idle registered records
//   UDM_CLIENT_DELAY_FREE_THREAD    frees finished records every second
//   CLOUD_CLIENT_UPLOAD_THREAD, CLOUD_CLIENT_DOWNLOAD_THREAD
//                                   one per admitted record (udm_engine.h)
// Every call here may come from any thread, before or after
// zqvCloudUdmClientInit (before it nothing is listed and nothing is
// queued). A completion callback runs on UDM_CLIENT_STAGING_THREAD while the
// record is still listed; a slow callback delays the staging and completion
// of every other record. A callback may call everything here except
// zqvCloudUdmClientShutdown and the option 0x4 wait.
//
// Times in records (Request Queue Time, Client Status Time, Remaining Time,
// retry times) are seconds on the UDM client's clock (zqvCloudUdmNow,
// udm_engine.h): the wall clock in the programs.
#pragma once

#include <cstdint>
#include <string>

#include "cloudapi/core/requests_downloads.h"
#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;
struct HLV_SSL;

// ---------------------------------------------------------------------------
// Values of the record

// UDM_TRANSFER_STATE values the client sets or reads.
enum : uint32_t {
  ZQV_UDM_STATE_QUEUED = 0,
  ZQV_UDM_STATE_COMPRESS_WAIT = 1,
  ZQV_UDM_STATE_COMPRESSING = 2,
  ZQV_UDM_STATE_ENCRYPTING = 3,
  ZQV_UDM_STATE_UPLOAD_READY = 4,
  ZQV_UDM_STATE_UPLOADING = 5,
  ZQV_UDM_STATE_DOWNLOAD_READY = 13,
  ZQV_UDM_STATE_DOWNLOADING = 14,
  ZQV_UDM_STATE_DECOMPRESS_WAIT = 17,
  ZQV_UDM_STATE_DECOMPRESSING = 18,
  ZQV_UDM_STATE_ERROR = 19,
  ZQV_UDM_STATE_COMPLETE = 20,
};

// Bits of a record's UDM_TRANSFER_FLAGS_OID.
enum UDM_TRANSFER_FLAGS : uint32_t {
  ZQV_UDM_FLAG_DOWNLOAD = 0x1,           // clear: an upload
  ZQV_UDM_FLAG_GRANTED = 0x2,            // admitted; the delivery thread owns the record
  ZQV_UDM_FLAG_STARTED = 0x4,            // a delivery run is in progress
  ZQV_UDM_FLAG_CANCELLED = 0x8,          // in a state report only
  ZQV_UDM_FLAG_DONE = 0x10,              // the delivery run ended
  ZQV_UDM_FLAG_REMOVE_FILE = 0x20,       // the Transfer File is ours: deleted at completion
  ZQV_UDM_FLAG_CALLER_SAW = 0x40,        // the option 0x4 caller has seen the completion
  ZQV_UDM_FLAG_PACKING = 0x80,           // a packing or unpacking thread holds the record
  ZQV_UDM_FLAG_DELETE = 0x100,           // cancelled: completes as soon as nothing runs
  ZQV_UDM_FLAG_REGISTERED = 0x200,       // set on the server's copy
  ZQV_UDM_FLAG_PACK_WAIT = 0x400,        // on the compression or decompression list
  ZQV_UDM_FLAG_CALLBACK_CALLED = 0x1000,
  ZQV_UDM_FLAG_FTPS = 0x2000,            // the curl method speaks FTPS
  ZQV_UDM_FLAG_DONE_SENT = 0x4000,       // the delivery run has told the server it is done
  ZQV_UDM_FLAG_NATIVE_FALLBACK = 0x10000,  // a FileCatalyst upload may fall back
  ZQV_UDM_FLAG_PACK_CONTENT = 0x20000,   // the external method packs the content
  ZQV_UDM_FLAG_NEW = 0x40000,            // on every new record
  ZQV_UDM_FLAG_FOLDER = 0x80000,         // the upload source is a folder
  ZQV_UDM_FLAG_TIMED_OUT = 0x200000,     // sync client: a request failed three times, a
                                         // connection failed or the watchdog fired
  ZQV_UDM_FLAG_DROP = 0x400000,          // admission answer: drop the named record
  ZQV_UDM_FLAG_PROJECT_SIZE = 0x800000,  // project status answer: carries the size
  ZQV_UDM_FLAG_MARKED = 0x1000000,       // set at registration with option 0x10000
};

// Bits of a record's UDM_TRANSFER_OPTIONS_OID that the client acts on.
enum UDM_TRANSFER_OPTIONS : uint32_t {
  ZQV_UDM_OPTION_UNTAR_TO_TARGET = 0x2,
  ZQV_UDM_OPTION_WAIT = 0x4,             // register at once and block until completion
  ZQV_UDM_OPTION_NO_ENCRYPT = 0x10,
  ZQV_UDM_OPTION_FILE_LIST = 0x40,       // download: user text names a container list file
  ZQV_UDM_OPTION_SINGLE_FILE = 0x80,     // download: a single file keeps its own name, even with 0x2
  ZQV_UDM_OPTION_WAIT_SERVER = 0x100,    // complete only once the server forgot the UID
  ZQV_UDM_OPTION_NO_COMPRESS = 0x200,    // send a single file as it is
  ZQV_UDM_OPTION_LOCAL_COPY = 0x400,     // copy locally when both paths are local folders
  ZQV_UDM_OPTION_NO_SRC_BASE = 0x800,    // Aspera download: no "--src-base"
  ZQV_UDM_OPTION_SYNC_LIST_DOWNLOAD = 0x800,  // sync download: the LIST method whatever the
                                              // server's version
  ZQV_UDM_OPTION_NO_SIZES = 0x2000,      // no Source Size at queueing
  ZQV_UDM_OPTION_MARK = 0x10000,         // set flag 0x1000000 at registration
};

// Sub-commands (UDM_TRANSFER_REQUEST_COMMAND) of TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST
// that the client sends (5 and 9 are tarvelon/transfer/transfer.h's).
enum UDM_REQUEST_COMMAND : uint32_t {
  ZQV_UDM_COMMAND_REGISTER = 1,
  ZQV_UDM_COMMAND_ADMIT = 2,
  ZQV_UDM_COMMAND_REPORT_STATE = 4,
  ZQV_UDM_COMMAND_CANCEL = 6,
  ZQV_UDM_COMMAND_LIST_UNKNOWN = 8,
  ZQV_UDM_COMMAND_PROGRESS = 11,
  ZQV_UDM_COMMAND_STARTED = 12,
  ZQV_UDM_COMMAND_COMPLETE = 13,
  ZQV_UDM_COMMAND_CANCELLED = 14,
  ZQV_UDM_COMMAND_FAILED = 15,
  ZQV_UDM_COMMAND_PROJECT_STATUS = 16,
};

// Directions of the queueing calls and the list calls.
constexpr uint32_t ZQV_UDM_UPLOAD = 0;
constexpr uint32_t ZQV_UDM_DOWNLOAD = 1;  // any value but 0

// ---------------------------------------------------------------------------
// Start-up and shutdown

// Once per process (later calls do nothing): keeps the client type, makes
// the lists and starts "UDM_CLIENT_MANAGE_CHECK_THREAD",
// "UDM_CLIENT_COMP_DECOMP_THREAD", "UDM_CLIENT_DELAY_FREE_THREAD",
// "UDM_CLIENT_MAIN_THREAD" and "UDM_CLIENT_STAGING_THREAD" in that order.
// Run by zqvCloudInit; the threads live until the process ends.
void zqvCloudUdmClientInit(uint32_t clientType);

// Stops the client: from now on nothing is queued (3), no packing starts and
// running uploads end with "Transfer abort"; waits, in 1 s steps, while any
// record has a delivery run in progress (flag 0x4), however long that takes;
// then sends the shutdown notice (9) to every registered UDM server and
// forgets them. Once, from the main window's destructor; never from a
// callback.
void zqvCloudUdmClientShutdown();
// 1 once zqvCloudUdmClientShutdown has begun.
int zqvCloudUdmClientStopping();

// ---------------------------------------------------------------------------
// Queueing

// The main entry: one upload (direction 0) or download (any other value).
// Opens its own connection to (host, port), refuses a duplicate (114), copies
// locally with option 0x400 (106), and queues, asking again while the server
// answers 86 (three calls in all). host, cid, kxd, lid, source and target
// must be given (3). type: UDM_TRANSFER_TYPE (0 files, 1 job upload, 2 job
// images, 3 slice images, 4 job video, ...). priority: 0 to 25 (26 and above
// become 24). userId1 and userId2: the caller's ids (null: "NONE"). job: a
// job record stored whole (stays the caller's), or null. callback (null for
// none) is called once at completion with the record, argument, userValue
// and userText. userText: with option 0x40 the path of a container list file
// of the files to fetch. Statuses: see above.
ZQV_CLOUD_STATUS zqvCloudUdmClientTransfer(const char* host, uint32_t port, uint32_t direction,
                                           uint32_t type, uint32_t priority, const char* userId1,
                                           const char* userId2, HLV_CONTAINER* job,
                                           const char* cid, const char* kxd, const char* lid,
                                           const char* source, const char* target,
                                           ZQV_CLOUD_UDM_DONE_CALLBACK callback, void* argument,
                                           uint32_t userValue, const char* userText,
                                           uint32_t options);
// The same on an open session, without the argument check and the duplicate
// check (callers hold the session's request lock when they share it).
ZQV_CLOUD_STATUS zqvCloudUdmClientTransferSSL(HLV_SSL* session, uint32_t direction, uint32_t type,
                                              uint32_t priority, const char* userId1,
                                              const char* userId2, HLV_CONTAINER* job,
                                              const char* cid, const char* kxd, const char* lid,
                                              const char* source, const char* target,
                                              ZQV_CLOUD_UDM_DONE_CALLBACK callback, void* argument,
                                              uint32_t userValue, const char* userText,
                                              uint32_t options);
// Makes the record and puts it on its staging list (1), or with option 0x4
// registers it at once on the session and blocks the calling thread until
// the transfer completed and the server gave its project status (that
// status; 86 asks the caller to queue again), or until its run ended in
// State 19 (the run's Last Status, else 2; the record is cancelled and
// leaves its list). Used by the two calls above.
ZQV_CLOUD_STATUS zqvCloudUdmClientQueueTransfer(HLV_SSL* session, uint32_t direction, uint32_t type,
                                                uint32_t priority, const char* userId1,
                                                const char* userId2, HLV_CONTAINER* job,
                                                const char* cid, const char* kxd, const char* lid,
                                                const char* source, const char* target,
                                                ZQV_CLOUD_UDM_DONE_CALLBACK callback,
                                                void* argument, uint32_t userValue,
                                                const char* userText, uint32_t options);

// Cancels every upload and download whose User ID1, User ID2 or UID is the
// job id (letter case ignored): each one not yet complete is marked for
// deletion ("User request cancel", its tool ended), and each one is reported
// cancelled to the server (6) on the session. Nothing for null arguments.
void zqvCloudUdmClientCancelJob(HLV_SSL* session, const char* jobId);

// ---------------------------------------------------------------------------
// Lists, lookups and figures (for the transfer monitor and the cloud API)

// A new container list of display copies of every record of the list; the
// caller destroys it. An empty list before zqvCloudUdmClientInit; null only
// when no list can be made.
HLV_LIST* zqvCloudUdmClientUploadList();
HLV_LIST* zqvCloudUdmClientDownloadList();
// Records on each list (0 before zqvCloudUdmClientInit).
uint32_t zqvCloudUdmClientUploadCount();
uint32_t zqvCloudUdmClientDownloadCount();
uint32_t zqvCloudUdmClientUploadStagingCount();
uint32_t zqvCloudUdmClientDownloadStagingCount();

// The list's own record (see Ownership) of the upload list (direction 0) or
// the download list whose User ID1 (User ID2) equals the text, letter case
// ignored, first match; null when none.
HLV_CONTAINER* zqvCloudUdmClientFindByUserId1(uint32_t direction, const char* text);
HLV_CONTAINER* zqvCloudUdmClientFindByUserId2(uint32_t direction, const char* text);
// A display copy of the first download, else the first upload, whose string
// object of that id equals the text (letter case ignored); null when none.
HLV_CONTAINER* zqvCloudUdmClientGetTransfer(uint32_t oid, const char* text);

// A new statistics record (tarvelonContainerUdmStats): 0x10000 completed
// uploads, 0xA0004 uploaded bytes, 0x10001 completed downloads, 0xA0005
// downloaded bytes. The caller frees it; null when it cannot be made.
HLV_CONTAINER* zqvCloudUdmClientStats();
// Running uploads and downloads over all servers as the last admission pass
// summed them.
uint32_t zqvCloudUdmClientActiveUploads();
uint32_t zqvCloudUdmClientActiveDownloads();

// The folder where packing, encryption and the delivery methods write their
// files. Set keeps a copy (null changes nothing) and returns 1; the getter
// returns a copy ("" until set). zqvCloudSetTempPath sets it too.
int zqvCloudUdmClientSetTempPath(const char* folder);
std::string zqvCloudUdmClientTempPath();

// ---------------------------------------------------------------------------
// Extension lists kept for the session (from the sign-in answer). Each takes
// a comma-separated list: dots are removed, blanks trimmed, empty and
// duplicate entries (letter case ignored) skipped. Nothing in the client
// reads them; the getters (copies, joined with ",") are for display.

// Replaces the extensions treated as already compressed.
void zqvCloudSetCompressedExtensions(const char* extensions);
// Adds to the extension filter.
void zqvCloudAddExtensionFilter(const char* extensions);
// Empties both lists: the session that filled them ended.
void zqvCloudClearExtensionLists();
std::string zqvCloudCompressedExtensions();
std::string zqvCloudExtensionFilter();

// ---------------------------------------------------------------------------
// Packet numbers

// A tracked allocation holding one u32 (the packet-number queues of the
// packet stream hold these); null when out of memory. Free ignores null.
uint32_t* zqvCloudUdmNumberCreate(uint32_t value);
void zqvCloudUdmNumberFree(void* number);
