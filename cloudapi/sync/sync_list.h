// Sync lists: the text that names the files of a project for the sync
// client, one line "local path,server sub-folder" per file ("\n" between
// lines; empty lines and lines that begin with "#" are skipped by readers;
// the text is split at the first comma). As built here, the path is a
// file's full path and the sub-folder the path of its folder relative to
// the listed root, empty for files directly in the root.
//
// Threads: the builder runs its own workers (standard threads, joined
// before it returns) and may be called from any thread. One list is built at
// a time on the machine: the builder holds the machine-wide mutex of
// setting sync.list_lock_name ("ClientSyncFileCreate") while it works.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "halvex/util/sync/safe_queue.h"

class CStore;

// The sync-list text of every regular file below the folder (UTF-16, owned
// by the store); lines come in the workers' order, not sorted. An empty
// tree gives an empty text; null without a folder or a store.
const char16_t* zqvCloudUdmSyncListCreate(const char16_t* folder, CStore* store);

// The output of one list build, appended to under its lock: each worker
// hands over the lines of a batch as one piece, so that the lock is held
// only to link a piece in, never to copy a growing text; the builder joins
// the pieces once at the end.
struct ZQV_CLOUD_SYNC_LIST_OUTPUT {
  std::mutex mutex;
  std::vector<std::u16string> pieces;
};
// One worker of the builder: takes file paths from the queue until it is
// closed and empty and appends their lines.
void zqvCloudUdmSyncListCreateWorker(const std::u16string& root, hlvFileQueue& queue,
                                     ZQV_CLOUD_SYNC_LIST_OUTPUT& output);
