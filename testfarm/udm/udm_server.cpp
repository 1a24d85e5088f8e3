/*
 * Answers the UDM request message by looking up its sub-command in a table and running the handler
 * found there under the mutex of the shared state. A handler records what the client sent, takes
 * its answer from the scripted fields and replies with a status or an amended copy of the request.
 * State links the handlers with each other and with the packet stream: registration stores the
 * copies that admission searches, admission fills the granted files that download packets are
 * served from, and recorded upload packets help decide which UIDs are listed as unknown.
 */
#include "testfarm/udm/udm_server.h"

#include <strings.h>

#include <filesystem>
#include <map>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"
#include "tests/support/test_env.h"

namespace {

// Bits of the record's UDM_TRANSFER_FLAGS_OID field. Download and cancelled are read from client
// records; the other three are written into answers.
constexpr uint32_t kFlagDownload = 0x1;
constexpr uint32_t kFlagGranted = 0x2;
constexpr uint32_t kFlagCancelled = 0x8;
constexpr uint32_t kFlagDrop = 0x400000;
constexpr uint32_t kFlagProjectSize = 0x800000;

using Handler = TestFarmReply (*)(TestFarmUdmState&, HLV_CONTAINER*);

uint64_t testFarmFileSize(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw, so a missing file gives 0, the same as an empty one.
  uint64_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::string text(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }
uint32_t number(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }

// The request as the server's copy (the layout's every object declared).
HLV_CONTAINER* copyOf(HLV_CONTAINER* request) {
  HLV_CONTAINER* copy = _hlvContainerDup(request);
  hlvContainerUpdateConInPlace(copy, tarvelonContainerUdmTransfer);
  return copy;
}

TestFarmReply registration(TestFarmUdmState& s, HLV_CONTAINER* request) {
  std::string uid = text(request, UDM_TRANSFER_UID);
  // Noted before the close and refusal branches, so registrationsOf counts attempts, not
  // successes.
  s.registrations.push_back(uid);
  if (s.closeOnRegister) {
    TestFarmReply reply;
    reply.closeAfter = 0;
    return reply;
  }
  if (s.registerStatus != 1) return testFarmReplyStatus(s.registerStatus);
  HLV_CONTAINER* copy = copyOf(request);
  hlvContainerSet(copy, UDM_TRANSFER_PROTOCOL, s.protocol);
  hlvContainerSet(copy, UDM_TRANSFER_MAX_USER_TRANSFERS, s.maxUserTransfers);
  hlvContainerSet(copy, UDM_TRANSFER_MAX_CLIENT_COMP_TASKS, s.maxCompTasks);
  hlvContainerSet(copy, UDM_TRANSFER_TRANSFER_PASSPHRASE, s.passphrase.c_str());
  hlvContainerSet(copy, UDM_TRANSFER_MAX_TRANSFER_STREAMS, s.maxTransferStreams);
  if (number(copy, UDM_TRANSFER_FLAGS_OID) & kFlagDownload)
    hlvContainerSet(copy, UDM_TRANSFER_STATE_OID, s.downloadState);
  // Runs after the farm's own fields are set, so it can override them, and before the duplicate is
  // taken, so the stored copy carries its changes too.
  if (s.decorate) s.decorate(copy);
  // The map gets a duplicate of its own, apart from the record that goes into the reply.
  // Registering a UID again replaces its earlier copy.
  s.registered[uid] = testFarmRecord(_hlvContainerDup(copy));
  return testFarmReplyRecord(copy);
}

TestFarmReply admission(TestFarmUdmState& s, HLV_CONTAINER* request) {
  std::string uid = text(request, UDM_TRANSFER_UID);
  bool download = number(request, UDM_TRANSFER_FLAGS_OID) & kFlagDownload;
  if (!s.holdAdmissions) s.asked.push_back({uid, download, hlvTickMs64()});
  // The defaults are a grant with an empty uid, which is what a candidate gets when nothing is
  // held or scripted.
  TestFarmUdmAdmission next;
  if (s.holdAdmissions) {
    next.kind = TestFarmUdmAdmission::kNo;
  } else if (!s.admissions.empty()) {
    next = s.admissions.front();
    s.admissions.pop_front();
  }
  if (next.kind == TestFarmUdmAdmission::kGrantAnother) {
    // The map is sorted by UID, so "first" means lowest in sort order, not earliest registered.
    // With downloads a and c and upload b registered, candidate c yields a. If nothing matches,
    // next.uid stays as scripted, and an empty one falls back to the candidate.
    for (const auto& [other, copy] : s.registered)
      if (other != uid && ((number(copy.get(), UDM_TRANSFER_FLAGS_OID) & kFlagDownload) != 0) == download) {
        next.uid = other;
        break;
      }
  }
  HLV_CONTAINER* answer = copyOf(request);
  hlvContainerSet(answer, UDM_TRANSFER_TRANSFER_ID, (next.uid.empty() ? uid : next.uid).c_str());
  switch (next.kind) {
    case TestFarmUdmAdmission::kGrant:
    case TestFarmUdmAdmission::kGrantAnother: {
      hlvContainerFlagSet2(answer, UDM_TRANSFER_FLAGS_OID, kFlagGranted);
      std::string source = text(request, UDM_TRANSFER_SOURCE_PATH);
      uint64_t size = s.downloadSize;
      auto served = s.served.find(source);
      // A download whose source has no served entry is still granted, with downloadSize, but adds
      // no granted entry. The packet side answers numbers of a UID without one as out of range.
      if (download && served != s.served.end()) {
        s.granted[next.uid.empty() ? uid : next.uid] = served->second;
        size = testFarmFileSize(served->second);
      }
      hlvContainerSetUint64(answer, UDM_TRANSFER_TRANSFER_SIZE, size);
      hlvContainerSet(answer, UDM_TRANSFER_TRANSFER_FILE, source.c_str());
      break;
    }
    case TestFarmUdmAdmission::kNo:
      // The answer starts as a copy of the request, so a granted bit the client sent would
      // otherwise come back as a grant.
      hlvContainerFlagClear2(answer, UDM_TRANSFER_FLAGS_OID, kFlagGranted);
      hlvContainerSet(answer, UDM_TRANSFER_REMAINING_TIME, next.backoff);
      hlvContainerSet(answer, UDM_TRANSFER_LAST_STATUS, next.reason);
      break;
    case TestFarmUdmAdmission::kDrop:
      hlvContainerFlagClear2(answer, UDM_TRANSFER_FLAGS_OID, kFlagGranted);
      hlvContainerFlagSet2(answer, UDM_TRANSFER_FLAGS_OID, kFlagDrop);
      break;
  }
  return testFarmReplyRecord(answer);
}

TestFarmReply report(TestFarmUdmState& s, HLV_CONTAINER* request) {
  s.reports.push_back({text(request, UDM_TRANSFER_UID), number(request, UDM_TRANSFER_STATE_OID),
                       hlvContainerGetUint64(request, UDM_TRANSFER_TRANSFER_SIZE),
                       (number(request, UDM_TRANSFER_FLAGS_OID) & kFlagCancelled) != 0});
  return testFarmReplyRecord(copyOf(request));
}

TestFarmReply tickle(TestFarmUdmState& s, HLV_CONTAINER*) {
  ++s.tickles;
  return testFarmReplyStatus(1);
}

TestFarmReply cancel(TestFarmUdmState& s, HLV_CONTAINER* request) {
  s.cancels.push_back(text(request, UDM_TRANSFER_UID));
  return testFarmReplyRecord(copyOf(request));
}

TestFarmReply listUnknown(TestFarmUdmState& s, HLV_CONTAINER* request) {
  std::string asked = text(request, UDM_TRANSFER_UID);
  s.listQuestions.push_back(asked);
  // A copy, because the names added below hold for this question only. A scripted set replaces the
  // standing one instead of adding to it.
  std::set<std::string> names = s.unknown;
  if (!s.unknownScript.empty()) {
    names = s.unknownScript.front();
    s.unknownScript.pop_front();
  }
  if (s.forgetArrived) {
    // Built from the recorded packets, the latest one of a UID winning. With 2500000 announced, a
    // file of 1048576 bytes is not yet named; at 2500000 it is. The count check keeps out uploads
    // without a recorded packet, whose size would otherwise read as 0 and always pass.
    std::map<std::string, uint64_t> announced;  // UID -> the file size its packets carry
    for (const TestFarmUdmPacketSeen& packet : s.packets)
      if (packet.type == TARVELON_MSG_TYPE_CLOUD_UDM_FILE_UPLOAD) announced[packet.uid] = packet.user;
    for (const auto& [uid, file] : s.uploads)
      if (announced.count(uid) && testFarmFileSize(file) >= announced[uid]) names.insert(uid);
  }
  std::string unknown;
  // Only UIDs in the question can be named, in its order: "a,b,c" against {a, c, x} gives "a,c".
  // The text stays empty when none is unknown.
  for (const std::string& uid : testFarmSplit(asked))
    if (s.forgetAll || names.count(uid)) unknown += (unknown.empty() ? "" : ",") + uid;
  HLV_CONTAINER* answer = copyOf(request);
  hlvContainerSet(answer, UDM_TRANSFER_UID, unknown.c_str());
  return testFarmReplyRecord(answer);
}

TestFarmReply shutdown(TestFarmUdmState& s, HLV_CONTAINER*) {
  ++s.shutdowns;
  return testFarmReplyStatus(1);
}

TestFarmReply command(TestFarmUdmState& s, HLV_CONTAINER* request) {
  s.commands.emplace_back(text(request, UDM_TRANSFER_UID), number(request, UDM_TRANSFER_REQUEST_COMMAND));
  // Keyed by the pair just appended, so a repeated command replaces its record here while the
  // commands list keeps both entries.
  s.commandRecords[s.commands.back()] = testFarmRecord(copyOf(request));
  return testFarmReplyRecord(copyOf(request));
}

TestFarmReply projectStatus(TestFarmUdmState& s, HLV_CONTAINER* request) {
  ++s.projectQuestions;
  uint32_t status = 1;
  if (!s.projectStatus.empty()) {
    status = s.projectStatus.front();
    s.projectStatus.pop_front();
  }
  HLV_CONTAINER* answer = copyOf(request);
  // With a size of 0, the flag and the byte count stay as the request had them.
  if (s.projectSize) {
    hlvContainerFlagSet2(answer, UDM_TRANSFER_FLAGS_OID, kFlagProjectSize);
    hlvContainerSetUint64(answer, UDM_TRANSFER_BYTES_TRANSFERRED, s.projectSize);
  }
  return testFarmReplyRecord(answer, status);
}

// The sub-commands, one row each.
const std::map<uint32_t, Handler>& handlers() {
  // Built once and never changed, so it can be searched before the state's lock is taken. Rows 11
  // to 15 share one handler, which reads the sub-command from the record again.
  static const std::map<uint32_t, Handler> rows = {
      {1, registration}, {2, admission}, {4, report},  {5, tickle},  {6, cancel},  {8, listUnknown},
      {9, shutdown},     {11, command},  {12, command}, {13, command}, {14, command}, {15, command},
      {16, projectStatus},
  };
  return rows;
}

}  // namespace

// Takes no lock itself, so call it inside with() while the farm is serving.
std::vector<uint32_t> TestFarmUdmState::statesOf(const std::string& uid) const {
  std::vector<uint32_t> states;
  for (const TestFarmUdmReport& r : reports)
    if (r.uid == uid) states.push_back(r.state);
  return states;
}

size_t TestFarmUdmState::registrationsOf(const std::string& uid) const {
  size_t count = 0;
  for (const std::string& r : registrations) count += r == uid;
  return count;
}

TestFarmUdm::TestFarmUdm(TestFarmServer& server) : shared_(std::make_shared<Shared>()) {
  // Must exist before any packet is handled, since uploads are written below its path.
  shared_->folder = std::make_unique<TempDir>();
  servePackets(server);
  // The server's handler must not keep the state alive. Once this object is gone, lock() fails and
  // requests get status 2; a request already running holds its own reference until it ends.
  std::weak_ptr<Shared> weak = shared_;
  server.on(TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST, [weak](const TestFarmRequest& request) {
    auto shared = weak.lock();
    if (!shared) return TestFarmReply::withStatus(2);
    TestFarmPayload payload(request);
    if (!payload.get()) return TestFarmReply::withStatus(2);
    auto found = handlers().find(payload.number(UDM_TRANSFER_REQUEST_COMMAND));
    if (found == handlers().end()) return TestFarmReply::withStatus(2);
    // Held for the whole handler, including the decorate hook. The mutex is not recursive, so
    // neither may call with().
    std::lock_guard<std::mutex> lock(shared->mutex);
    return found->second(shared->state, payload.get());
  });
}

std::string testFarmKxdPath() { return VANTREL_TESTFARM_TOOLS "/kxd"; }
std::string testFarmToolPath(const std::string& name) { return std::string(VANTREL_TESTFARM_TOOLS) + "/" + name; }
