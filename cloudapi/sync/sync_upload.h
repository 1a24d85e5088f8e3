// Direct uploads of the sync client, without a UDM transfer record: one
// file to a server path, or every file a sync list names below a server
// base folder. Both send TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE (581)
// on a connection handle of their own to the host and port given.
//
// The exchange for one file, in the sync request record
// (tarvelonContainerUdmSyncRequest):
//   announcement  0x70004 server path, 0xA000F file size; the server's
//                 reply container must hold 0x10002 = 1
//   pieces        0x10002 = 1, 0x60007 up to sync.upload_piece_bytes
//                 (20 MiB) of the file, 0xA000F the bytes sent so far with
//                 the piece, 0x10005 flag 0x2 on the last piece; each sent
//                 with header parameter 1 = 1, each answered by one message
//                 the client reads and drops
// An empty file is one last piece of no bytes.
//
// Threads: the list upload runs one worker per hardware thread (standard
// threads, joined before it returns), each with its own connection per
// file; progress callbacks run on those workers. The single-file upload
// runs on the caller's thread and calls back there.
#pragma once

#include <cstdint>

#include "halvex/util/sync/safe_queue.h"

// (bytes so far, total bytes, user data)
using ZQV_CLOUD_SYNC_PROGRESS = void (*)(uint64_t done, uint64_t total, void* user);

// 1 when every byte of the local file reached the server, else 0 (a
// missing file or server path, no connection, an announcement not answered
// with status 1, a file that cannot be read through). The callback gets
// (bytes sent, file size) after each piece.
int zqvCloudUdmSyncUploadFile(const char* host, uint32_t port, const char* localFile,
                              const char* serverPath, ZQV_CLOUD_SYNC_PROGRESS progress, void* user);

// Uploads the files of a sync-list text (UTF-8) to
// "<base>/<sub-folder>/<file name>" (an empty sub-folder gives "//"): a
// line naming a folder stands for every file of its tree with the line's
// sub-folder; empty files, missing paths and, with an empty base folder,
// every file are skipped. The number of files uploaded. The callback gets
// (bytes uploaded so far, 0) after each file.
uint64_t zqvCloudUdmSyncListUpload(const char* host, uint32_t port, const char* listText,
                                   const char* baseFolder, ZQV_CLOUD_SYNC_PROGRESS progress, void* user);

// One worker of the list upload: takes lines from the queue until it is
// closed and empty; a folder's lines go back into it, one per file.
struct ZQV_CLOUD_SYNC_UPLOAD_RUN;
void zqvCloudUdmSyncListUploadWorker(ZQV_CLOUD_SYNC_UPLOAD_RUN& run);
