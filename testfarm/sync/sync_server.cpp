/*
 * Answers folder-sync requests from in-memory state and from files below one folder. A message
 * with a client version set is a sub-command and goes to answerRequest; one without is a data
 * piece and goes to answerPiece, which learns from the connection what it belongs to, so an upload
 * must be announced on the connection that then carries its pieces. One mutex guards the scripted
 * answers, the open transfers and the log that tests read back, and is let go while uploaded bytes
 * are written or unpacked.
 */
#include "testfarm/sync/sync_server.h"
#include "testfarm/sync/sync_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/files/confined.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"

using namespace testfarm_sync;

// The handlers capture this object, so it must stay alive for as long as the server may call them.
TestFarmSync::TestFarmSync(TestFarmServer& server, std::string folder) : folder_(std::move(folder)) {
  server.recordAtMost(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, 0);
  server.on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, [this](const TestFarmRequest& request) { return answer(request); });
  server.recordAtMost(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_DOWNLOAD_FILE, 0);
  server.on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_DOWNLOAD_FILE,
            [this](const TestFarmRequest& request) { return directFile(request); });
  server.on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_SERVER_JOB_STATS,
            [this](const TestFarmRequest& request) { return jobState(request); });
}

void TestFarmSync::setInit(const TestFarmSyncInit& init) {
  std::lock_guard<std::mutex> lock(mutex_);
  init_ = init;
}

void TestFarmSync::addHash(const std::string& sha1) {
  std::lock_guard<std::mutex> lock(mutex_);
  hashes_.insert(sha1);
}

bool TestFarmSync::hasHash(const std::string& sha1) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hashes_.count(sha1) != 0;
}

void TestFarmSync::setCheckFlags(const std::string& pathEnd, uint32_t flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  checkFlags_[pathEnd] = flags;
}

// Replaces an earlier script for the same sub-command. With count 2 and skip 1, the first request
// is answered, the second and third are closed, and the fourth is answered again.
void TestFarmSync::dropNext(uint32_t op, uint32_t count, uint32_t skip) {
  std::lock_guard<std::mutex> lock(mutex_);
  drops_[op] = Drop{skip, count};
}

void TestFarmSync::silence(uint32_t op) {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = op;
}

void TestFarmSync::answerAllDuplicate(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  allDuplicate_ = on;
}

TestFarmSync::Seen TestFarmSync::seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

// Includes requests that were silenced or dropped, since they are logged before either check.
size_t TestFarmSync::count(uint32_t op) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count(seen_.ops.begin(), seen_.ops.end(), op));
}

TestFarmReply TestFarmSync::jobState(const TestFarmRequest& request) {
  hlvContainerPtr container(request.container());
  std::lock_guard<std::mutex> lock(mutex_);
  // A request without a container still adds an empty text, so the number of entries equals the
  // number of requests.
  seen_.jobStates.push_back(container ? hlvContainerGetText(container.get(), HLV_CONTAINER_JSON_STRING)
                                      : std::string());
  return withStatusRecord(1);
}

TestFarmReply TestFarmSync::answer(const TestFarmRequest& request) {
  hlvContainerPtr container(request.container());
  if (!container) return TestFarmReply::withStatus(2);
  if (hlvContainerIsSet(container.get(), ZQV_SYNC_REQ_CLIENT_VERSION))
    return answerRequest(request, container.get());
  return answerPiece(request, std::move(container));
}

TestFarmReply TestFarmSync::answerPiece(const TestFarmRequest& request, hlvContainerPtr piece) {
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(piece.get(), ZQV_SYNC_PIECE_DATA, &length);
  bool last = hlvContainerIsFlagSet2(piece.get(), ZQV_SYNC_PIECE_FLAGS, 0x1);
  // A copy, so that the disk work below can run unlocked; its shared pointer keeps the unpacker
  // alive even if the map entry is replaced meanwhile.
  Upload upload;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Looked up before uploads: on a connection with an open download, a piece is a request for
    // more data, and it is neither written nor counted below.
    if (downloads_.count(request.connection)) return downloadPiece(request.connection);
    auto found = uploads_.find(request.connection);
    if (found == uploads_.end()) return TestFarmReply::withStatus(2);
    upload = found->second;
  }
  bool written = true;
  if (upload.unpacker) {
    // The piece is handed over here, so bytes must not be read afterwards; length is a plain
    // number and stays usable.
    unpackPiece(*upload.unpacker, std::move(piece));
    // This waits for the pack's files, so it has to come before mutex_ is taken again; holding the
    // lock here would stall the other connections.
    if (last) unpacked(*upload.unpacker);
  } else {
    written = writeBelow(folder_, upload.path, bytes, length, true);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++seen_.pieces;
  seen_.largestPiece = std::max(seen_.largestPiece, length);
  if (last) {
    if (length == 0) ++seen_.emptyLastPieces;
    // The hash joins the set only with the last piece, so until then the same content announced
    // elsewhere is not called a duplicate. A pack has an empty sha1 and adds nothing here.
    if (written && !upload.unpacker) {
      hashes_.insert(upload.sha1);
      seen_.uploaded.push_back(upload.path);
    }
    uploads_.erase(request.connection);
  }
  return withStatusRecord(written ? 1 : 2);
}

TestFarmReply TestFarmSync::answerRequest(const TestFarmRequest& request, HLV_CONTAINER* container) {
  uint32_t op = hlvContainerInternalGetUint(container, ZQV_SYNC_REQ_OP);
  std::unique_lock<std::mutex> lock(mutex_);
  seen_.ops.push_back(op);
  if (op == kInit) {
    seen_.initAttempts.push_back(hlvContainerInternalGetUint(container, ZQV_SYNC_REQ_ATTEMPT));
    seen_.initFlags.push_back(hlvContainerInternalGetUint(container, ZQV_SYNC_REQ_FLAGS));
  }
  // Tested before the drops, so a silenced request uses up none of the skip or drop counts.
  if (op == silent_) {
    TestFarmReply reply;
    reply.noReply = true;
    return reply;
  }
  // A sub-command without a script gets a zeroed entry, which drops nothing. A skipped request
  // goes on to its normal answer.
  Drop& drop = drops_[op];
  if (drop.skip > 0) {
    --drop.skip;
  } else if (drop.count > 0) {
    --drop.count;
    TestFarmReply reply;
    reply.closeAfter = 0;
    return reply;
  }
  std::string serverPath = hlvContainerGetText(container, ZQV_SYNC_REQ_SERVER_PATH);
  std::replace(serverPath.begin(), serverPath.end(), '\\', '/');
  // "\\team\docs" has become "//team/docs" and ends as "team/docs". A path of slashes alone finds
  // no other character, and the erase then empties it.
  serverPath.erase(0, serverPath.find_first_not_of('/'));
  switch (op) {
    case kInit: {
      hlvContainerPtr reply(tarvelonContainerUdmSyncRequest());
      hlvContainerSet(reply.get(), ZQV_SYNC_REQ_STATUS, init_.status);
      hlvContainerSet(reply.get(), ZQV_SYNC_REQ_FLAGS, init_.flags);
      hlvContainerSet(reply.get(), ZQV_SYNC_REQ_PACK_SIZE_MIB, init_.packSizeMiB);
      hlvContainerSet(reply.get(), ZQV_SYNC_REQ_THREAD_PERCENT, init_.threadPercent);
      hlvContainerSet(reply.get(), ZQV_SYNC_REQ_SERVER_VERSION, init_.serverVersion);
      return TestFarmReply::withContainer(reply.get());
    }
    case kUploadList: {
      hlvContainerListPtr records(hlvContainerBinaryTableGet(container, ZQV_SYNC_REQ_PAYLOAD));
      hlvContainerListPtr lacking(hlvContainerListCreate());
      // Counted first, because the loop below empties the list.
      seen_.uploadListSizes.push_back(records ? hlvListCount(records.get()) : 0);
      while (records && hlvListCount(records.get())) {
        auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(records.get()));
        bool folder = hlvContainerIsFlagSet2(record, UDM_SYNC_FILE_FLAGS, 0x1);
        // A popped record belongs to this loop: it either moves to the lacking list, which frees
        // it later, or is freed at once.
        if (!folder && !hashes_.count(hlvContainerGetText(record, UDM_SYNC_FILE_SHA1)))
          hlvListAdd(lacking.get(), record);
        else
          hlvContainerFree(record);
      }
      return withStatusRecord(1, lacking.get());
    }
    case kUpload: {
      hlvContainerPtr record(hlvContainerBinaryGetCon(container, ZQV_SYNC_REQ_PAYLOAD));
      if (!record) return withStatusRecord(2);
      std::string sha1 = hlvContainerGetText(record.get(), UDM_SYNC_FILE_SHA1);
      // Returns before an upload entry is made, so a duplicate's announcement opens nothing for
      // pieces to go to.
      if (allDuplicate_ || hashes_.count(sha1)) return withStatusRecord(131);
      // "team" and "a/b.txt" give "team/a/b.txt"; an empty server path adds no leading slash.
      std::string path = serverPath.empty() ? relativeOf(record.get()) : serverPath + "/" + relativeOf(record.get());
      uploads_[request.connection] = Upload{path, sha1, std::string(), nullptr};
      lock.unlock();
      // Starts the file empty, since the pieces only append; without this, old content under the
      // same name would stay in front of the new bytes.
      writeBelow(folder_, path, nullptr, 0, false);
      return withStatusRecord(1);
    }
    case kUploadPack: {
      hlvContainerPtr record(hlvContainerBinaryGetCon(container, ZQV_SYNC_REQ_PAYLOAD));
      if (!record) return withStatusRecord(2);
      std::string path = serverPath.empty() ? relativeOf(record.get()) : serverPath + "/" + relativeOf(record.get());
      lock.unlock();
      std::shared_ptr<TestFarmPackUnpacker> unpacker = startUnpacking(path, serverPath);
      lock.lock();
      // Registered before the answer is returned, so the entry is there when the client reacts to
      // it with the first piece.
      uploads_[request.connection] = Upload{path, std::string(), serverPath, std::move(unpacker)};
      return withStatusRecord(1);
    }
    case kDownloadList:
      // The lock is still held here and for downloadStart, as both expect.
      return downloadList(serverPath);
    case kDownloadDir:
    case kDownloadFile:
      return downloadStart(request, container, serverPath);
    case kRemove:
    case kRename: {
      hlvContainerListPtr records(hlvContainerBinaryTableGet(container, ZQV_SYNC_REQ_PAYLOAD));
      // Both lists are only logged; nothing below the folder is removed or renamed.
      auto& into = op == kRemove ? seen_.removed : seen_.renamed;
      HLV_LIST_POS pos = nullptr;
      if (records && hlvListLock(records.get())) {
        while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(records.get(), &pos)))
          into.push_back(relativeOf(record));
        hlvListUnlock(records.get());
      }
      return withStatusRecord(1);
    }
    case kComplete: {
      size_t length = 0;
      const auto* text =
          static_cast<const char*>(hlvContainerBinaryGet(container, ZQV_SYNC_REQ_PAYLOAD, &length));
      // The length bound matters because the payload may lack a terminating zero. A missing
      // payload logs an empty text, which keeps the logs and flags in step.
      seen_.completeLogs.emplace_back(text ? std::string(text, strnlen(text, length)) : std::string());
      seen_.completeFlags.push_back(hlvContainerInternalGetUint(container, ZQV_SYNC_REQ_FLAGS));
      return withStatusRecord(1);
    }
    case kCheck: {
      hlvContainerListPtr records(hlvContainerBinaryTableGet(container, ZQV_SYNC_REQ_PAYLOAD));
      HLV_LIST_POS pos = nullptr;
      if (records && hlvListLock(records.get())) {
        while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(records.get(), &pos))) {
          std::string path = hlvContainerGetText(record, UDM_SYNC_FILE_PARENT_KEY);
          if (path.empty()) path = relativeOf(record);
          uint32_t flags = hashes_.count(hlvContainerGetText(record, UDM_SYNC_FILE_SHA1)) ? 0 : 0x4;
          // Every match overwrites the one before, in the map's key order, so the last wins: for
          // "x/a/b.txt", the flags of "b.txt" beat those of "a/b.txt".
          for (const auto& [end, given] : checkFlags_)
            if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
              flags = given;
          // Keeps the record's low two bits and replaces the rest: 0x5 becomes 0x1 when the hash
          // is held and stays 0x5 when it is lacking.
          hlvContainerSet(record, UDM_SYNC_FILE_FLAGS,
                          (hlvContainerInternalGetUint(record, UDM_SYNC_FILE_FLAGS) & 0x3) | flags);
        }
        hlvListUnlock(records.get());
      }
      // The records were changed in place, so the same list goes back with their other fields
      // intact.
      return withStatusRecord(1, records.get());
    }
    default:
      return withStatusRecord(1);
  }
}
