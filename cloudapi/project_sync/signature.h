// Project folder signatures: a folder described as a sync file list, in
// which every file carries a hash of its relative name, size and
// modification time and the whole folder a signature over those hashes;
// the difference of two such lists; their log prints; and the upload list
// file that tells the UDM engine which files of a folder to pack.
//
// Sync file list (tarvelonContainerSyncFileList):
//   0x70000 folder signature: SHA-1 (40 upper-case hexadecimal digits) over
//           the entry hashes concatenated in ascending order of their text
//   0x70001 the folder as the caller named it: trailing "\" and "/" removed,
//           a drive letter in upper case
//   0x60002 the entries as a binary table, sorted by relative name (letter
//           case ignored)
//   0xA0003 total bytes of the listed files
// Sync file entry (tarvelonContainerSyncFile):
//   0x70000 entry hash: SHA-1 of "<relative name> <size> <mtime seconds>"
//   0x70001 relative name below the listed folder, "\" between components
//   0xA0002 size in bytes
//   0x10003 change flags ZQV_SYNC_FILE_*; a fresh listing sets NEW
//   0x70004 extension (after the last "."), "" when none
//
// Ownership: every list, path and text returned is new and the caller's
// (lists: hlvContainerFree; texts: the given store). Arguments stay the
// caller's. Threads: every call may come from any thread; log lines go to
// the KXD_SYNC channel of the cloud API log at INFO.
#pragma once

#include <cstdint>
#include <string>

#include "halvex/container/container.h"
#include "tarvelon/layouts/requests.h"

class CStore;
struct HLV_LIST;

enum : uint32_t {
  ZQV_SYNC_FILE_NEW = 0x1,
  ZQV_SYNC_FILE_MODIFIED = 0x2,
  ZQV_SYNC_FILE_DELETED = 0x4,
};

// The list of every file below the folder (below the sub-folder when one is
// given; relative names then start with the sub-folder's path below the
// folder). Folders and files named "thumbs.db" (any letter case) are left
// out. Null when the folder does not exist, when the sub-folder does not lie
// within the folder (compared component by component: "/proj" does not hold
// "/projX"; a "." or ".." component is refused), or when no file is found.
HLV_CONTAINER* zqvCloudSyncFileList(const char* folder, const char* subFolder);

// The differences of the local list from the server's, matched by relative
// name (letter case ignored), in this order: local entries the server lacks
// (NEW), server entries missing locally whose file is also absent below the
// server list's folder (DELETED; a file still there is not reported), local
// entries whose hash differs (MODIFIED). A new list with the local list's
// path and signature and the differing entries' total; null when nothing
// differs or either list is null.
HLV_CONTAINER* zqvCloudSyncDiff(HLV_CONTAINER* local, HLV_CONTAINER* server);

// Write a list (form 0: its path and total, then one numbered line per
// entry) or a list of entries to the log.
void zqvCloudSyncPrint(HLV_CONTAINER* list, uint32_t form);
void zqvCloudSyncPrintDiff(HLV_LIST* entries, uint32_t form);

// Writes "<cloud API temporary folder>/<12 hexadecimal digits>.dat", a
// container list file of one pack-index record (hlvPackCreateContainer) per
// NEW or MODIFIED entry in list order, and returns its path (owned by the
// store); null when the list has no such entry or the file cannot be written.
const char* zqvCloudSyncWriteUploadList(HLV_CONTAINER* list, CStore* store);

// The folder text as lists record it: trailing "\" and "/" removed, the
// drive letter of "X:..." in upper case.
std::string zqvCloudSyncTidyPath(const char* path);
// The components of the sub-folder below the folder joined with "\" ("" when
// both name the same folder) in *below; false when the sub-folder does not
// lie within the folder or either path has a "." or ".." component.
bool zqvCloudSyncPathWithin(const char* folder, const char* subFolder, std::string* below);
