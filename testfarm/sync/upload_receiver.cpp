/*
 * Stores directly uploaded files, opening and closing the target anew for each request. No
 * per-file state is kept in between: each request names its file and says whether it is an
 * announcement or a piece, so the pieces must come in order after the announcement.
 */
#include "testfarm/sync/upload_receiver.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "halvex/container/container.h"
#include "halvex/files/confined.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

constexpr uint32_t kLastPiece = 0x2;

// Null becomes an empty name, and "\/a/b" becomes "a/b".
std::string belowRoot(const char* serverPath) {
  std::string name = serverPath ? serverPath : "";
  name.erase(0, name.find_first_not_of("/\\"));
  return name;
}

bool writeBytes(const std::string& folder, const std::string& name, const void* bytes, size_t length,
                int mode) {
  HLV_CONFINED* root = nullptr;
  if (hlvConfinedOpenRoot(folder.c_str(), 1, &root) != HLV_CONFINED_OK) return false;
  hlvConfinedRootPtr rootHolder(root);
  FILE* file = hlvConfinedFopen(root, name, mode);
  if (!file) return false;
  // The zero-length test comes first, so fwrite never sees the null bytes of an empty request.
  bool written = length == 0 || fwrite(bytes, 1, length, file) == length;
  // Buffered bytes may only fail to reach the disk at close, so that result counts too.
  return fclose(file) == 0 && written;
}

TestFarmReply statusRecord(uint32_t status) {
  HLV_CONTAINER* reply = tarvelonContainerUdmSyncRequest();
  hlvContainerSet(reply, ZQV_SYNC_REQ_STATUS, status);
  TestFarmReply answer = TestFarmReply::withContainer(reply);
  hlvContainerFree(reply);
  return answer;
}

}  // namespace

TestFarmHandler testFarmUploadReceiver(const std::string& folder, TestFarmUploadCounts* counts,
                                       uint32_t refuseStatus) {
  // The folder is copied into the handler; counts stays a bare pointer.
  return [folder, counts, refuseStatus](const TestFarmRequest& request) {
    HLV_CONTAINER* record = request.container();
    if (!record) return TestFarmReply::withStatus(2);
    std::string name = belowRoot(hlvContainerInternalGetStr(record, ZQV_SYNC_REQ_SERVER_PATH));
    bool piece = hlvContainerInternalGetUint(record, ZQV_SYNC_REQ_STATUS) == 1;
    size_t length = 0;
    const void* bytes = hlvContainerBinaryGet(record, ZQV_SYNC_REQ_PAYLOAD, &length);
    // An announcement's payload is ignored by passing length 0.
    bool stored = writeBytes(folder, name, bytes, piece ? length : 0,
                             piece ? HLV_CONFINED_APPEND : HLV_CONFINED_WRITE);
    if (counts && piece) {
      ++counts->pieces;
      if (hlvContainerIsFlagSet2(record, ZQV_SYNC_REQ_FLAGS, kLastPiece)) ++counts->lastPieces;
      uint64_t seen = counts->largestPiece.load();
      // A failed exchange reloads seen: with 100 stored and length 300, another thread's 400 ends
      // the loop and stays.
      while (length > seen && !counts->largestPiece.compare_exchange_weak(seen, length)) {
      }
    }
    if (counts && !piece) ++counts->announcements;
    // Freed only now, because bytes and the flags were read from it.
    hlvContainerFree(record);
    // Even a refused announcement has already created or emptied the file.
    if (!piece) return statusRecord(stored ? refuseStatus : 2);
    return statusRecord(stored ? 1 : 2);
  };
}

void testFarmInstallUploadReceiver(TestFarmServer& server, const std::string& folder,
                                   TestFarmUploadCounts* counts) {
  server.recordAtMost(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, 0);
  server.on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, testFarmUploadReceiver(folder, counts));
}
