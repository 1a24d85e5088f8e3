// Synced-project profiles: creation (277) with its clone completion (278),
// the bracket of a sync (286, 287), the stored file list (279, replaced or
// patched by 290) and the smart sync's question where a folder belongs (459).
// Profiles are kept in state.syncs by CID; 285 and 241 (archives.cpp) read them.
#include <map>
#include <string>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// A bit of SYNC_FILE_FLAGS: the file is gone.
constexpr uint32_t kDeleted = 0x4;

// A null text becomes an empty string, since std::string cannot be built from null. Callers
// therefore see a missing text and an empty one as the same.
std::string textOf(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(record, oid);
  return text ? text : "";
}

// The request as a CLOUD_SYNC (the caller frees it), or null.
HLV_CONTAINER* profileOf(const TestFarmRequest& request) {
  HLV_CONTAINER* profile = request.container();
  if (profile) hlvContainerUpdateConInPlace(profile, tarvelonContainerCloudSync);
  return profile;
}

// Looks among the profiles of the request's CID for its SID; null when none matches. The result is
// the stored record itself, not a copy, so what complete and signatureUpdate set through it stays
// in state.syncs.
TestFarmRecord storedProfile(TestFarmServiceState& state, HLV_CONTAINER* profile) {
  std::string sid = textOf(profile, CLOUD_SYNC_SID);
  for (const TestFarmRecord& sync : state.syncs[textOf(profile, CLOUD_SYNC_CID)])
    if (textOf(sync.get(), CLOUD_SYNC_SID) == sid) return sync;
  return nullptr;
}

// Both separators count, so "a\b/c" gives "c". A path without one comes back whole, and one that
// ends in a separator gives an empty name.
std::string lastComponent(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TestFarmReply create(TestFarmServiceState& state, const TestFarmRequest& request) {
  // A scripted refusal comes before the request is read: nothing is stored and no SID number is
  // used up.
  if (state.syncProfiles.createStatus != 1) return testFarmReplyStatus(state.syncProfiles.createStatus);
  HLV_CONTAINER* profile = profileOf(request);
  if (!profile) return testFarmReplyStatus(2);
  // The counter is shared by all CIDs, so SIDs do not repeat between accounts. With nextSid at 7
  // this profile is SID-7, its server path ends in SID-7, and the next one gets 8.
  std::string sid = "SID-" + std::to_string(state.syncProfiles.nextSid++);
  hlvContainerSet(profile, CLOUD_SYNC_SID, sid.c_str());
  hlvContainerSet(profile, CLOUD_SYNC_SYNC_NAME, lastComponent(textOf(profile, CLOUD_SYNC_KEY_SOURCE)).c_str());
  hlvContainerSet(profile, CLOUD_SYNC_SERVER_PATH, ("\\\\farm\\sync\\" + sid).c_str());
  // State keeps a duplicate because the request's own container, now filled in, goes out as the
  // reply. That is also why it is not freed here, unlike in the other handlers.
  state.syncs[textOf(profile, CLOUD_SYNC_CID)].push_back(testFarmRecord(_hlvContainerDup(profile)));
  return testFarmReplyRecord(profile);
}

// 278 and 287: the profile's new signature and size are kept.
TestFarmReply complete(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* profile = profileOf(request);
  if (!profile) return testFarmReplyStatus(2);
  // Recorded before the lookup, so a completion for an unknown profile, answered 72, is still seen
  // by the test.
  state.syncProfiles.completions.push_back(testFarmRecord(_hlvContainerDup(profile)));
  TestFarmRecord stored = storedProfile(state, profile);
  if (stored) {
    // Both values are overwritten whatever the request holds; a missing signature is kept as empty
    // text.
    hlvContainerSet(stored.get(), CLOUD_SYNC_USER_SHAQ, textOf(profile, CLOUD_SYNC_USER_SHAQ).c_str());
    hlvContainerSetUint64(stored.get(), CLOUD_SYNC_SIZE, hlvContainerGetUint64(profile, CLOUD_SYNC_SIZE));
  }
  hlvContainerFree(profile);
  return testFarmReplyStatus(stored ? 1 : 72);
}

// Does not look the profile up: the answer depends on the scripted status alone.
TestFarmReply start(TestFarmServiceState& state, const TestFarmRequest&) {
  return testFarmReplyStatus(state.syncProfiles.startStatus);
}

TestFarmReply signature(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* profile = profileOf(request);
  TestFarmRecord stored = profile ? storedProfile(state, profile) : nullptr;
  if (profile) hlvContainerFree(profile);
  // An unreadable request and an unknown profile both end here with 72, whereas create and
  // complete answer 2 to the former.
  if (!stored) return testFarmReplyStatus(72);
  HLV_CONTAINER* answer = _hlvContainerDup(stored.get());
  // Only the duplicate loses its list. The stored one remains and is sent again once
  // noSignatureList is off.
  if (state.syncProfiles.noSignatureList) hlvContainerClear(answer, CLOUD_SYNC_SIGNATURE_BUFFER);
  return testFarmReplyRecord(answer);
}

// The stored list with the difference applied: deleted entries leave, the
// others replace their namesakes or join.
HLV_CONTAINER* patched(HLV_CONTAINER* stored, HLV_CONTAINER* difference) {
  // Without a stored list there is nothing to merge into, so the difference becomes the list as it
  // stands.
  if (!stored) return _hlvContainerDup(difference);
  // Keyed by file name, so each name occurs once in the merged list, in name order rather than in
  // the order of either list. The pointers are borrowed from the two lists below, hence the
  // duplicates made for merged.
  std::map<std::string, HLV_CONTAINER*> byName;
  HLV_LIST* old = hlvContainerBinaryTableGet(stored, SYNC_FILE_LIST_ENTRIES);
  HLV_LIST* changes = hlvContainerBinaryTableGet(difference, SYNC_FILE_LIST_ENTRIES);
  CHlvContainerList oldEntries(old, true), changed(changes, true);
  hlvContainerListDestroy(old);
  hlvContainerListDestroy(changes);
  for (HLV_CONTAINER* entry : oldEntries) byName[textOf(entry, SYNC_FILE_NAME)] = entry;
  for (HLV_CONTAINER* entry : changed) {
    // Tested as a bit, so flags 0x5 count as deleted too. Stored a and b with a difference of b
    // deleted and c new leave a and c; deleting a name that is not stored changes nothing.
    if (hlvContainerInternalGetUint(entry, SYNC_FILE_FLAGS) & kDeleted)
      byName.erase(textOf(entry, SYNC_FILE_NAME));
    else
      byName[textOf(entry, SYNC_FILE_NAME)] = entry;
  }
  HLV_LIST* merged = hlvContainerListCreate();
  for (auto& [name, entry] : byName) hlvListAdd(merged, _hlvContainerDup(entry));
  // Starting from the difference keeps its other fields in the result; just the entries are
  // replaced by the merged ones.
  HLV_CONTAINER* result = _hlvContainerDup(difference);
  hlvContainerBinaryTableSet(result, SYNC_FILE_LIST_ENTRIES, merged);
  hlvContainerListDestroy(merged);
  return result;
}

TestFarmReply signatureUpdate(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* profile = profileOf(request);
  TestFarmRecord stored = profile ? storedProfile(state, profile) : nullptr;
  HLV_CONTAINER* list = profile ? hlvContainerBinaryGetCon(profile, CLOUD_SYNC_SIGNATURE_BUFFER) : nullptr;
  // The list can be there while the profile is unknown, and the other way round, so each is freed
  // on its own.
  if (!stored || !list) {
    if (list) hlvContainerFree(list);
    if (profile) hlvContainerFree(profile);
    return testFarmReplyStatus(72);
  }
  // Keeps the difference as it was sent, before the merge, so a test can check what the client
  // considered changed.
  state.syncProfiles.signatureUpdates.push_back(testFarmRecord(_hlvContainerDup(list)));
  HLV_CONTAINER* old = hlvContainerBinaryGetCon(stored.get(), CLOUD_SYNC_SIGNATURE_BUFFER);
  HLV_CONTAINER* now = patched(old, list);
  hlvContainerBinarySetCon(stored.get(), CLOUD_SYNC_SIGNATURE_BUFFER, now);
  // old is null on the first update of a profile without a list.
  for (HLV_CONTAINER* c : {old, now, list}) if (c) hlvContainerFree(c);
  hlvContainerFree(profile);
  return testFarmReplyRecord(_hlvContainerDup(stored.get()));
}

TestFarmReply smartSync(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* head = request.container();
  if (!head) return testFarmReplyStatus(2);
  hlvContainerUpdateConInPlace(head, tarvelonContainerUdmSyncHead);
  TestFarmSyncProfiles& s = state.syncProfiles;
  s.smartRequests.push_back(testFarmRecord(_hlvContainerDup(head)));
  // A countdown: at 2, the next two requests get a bare status and the third a full answer. Silent
  // requests are recorded above but take no entry from smartStatuses.
  if (s.smartSilent) {
    --s.smartSilent;
    hlvContainerFree(head);
    return testFarmReplyStatus(1);
  }
  uint32_t status = s.smartStatus;
  // Queued statuses go first, one per request, and then smartStatus holds again: a queue of 5 and
  // 7 with smartStatus 1 answers 5, 7, 1, 1.
  if (!s.smartStatuses.empty()) {
    status = s.smartStatuses.front();
    s.smartStatuses.erase(s.smartStatuses.begin());
  }
  // The answer is the request's own head with status and server path set, so its other fields
  // return to the client unchanged.
  hlvContainerSet(head, UDM_SYNC_HEAD_STATUS, status);
  hlvContainerSet(head, UDM_SYNC_HEAD_SERVER_PATH, state.syncProfiles.smartServerPath.c_str());
  return testFarmReplyRecord(head);
}

}  // namespace

// Both completion messages run the same handler, so syncProfiles.completions holds the two kinds
// mixed, in order of arrival.
std::vector<TestFarmServiceRow> testFarmSyncProfileRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_SYNC_CREATE, create},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_CLONE_COMPLETE, complete},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE, signature},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_START, start},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_COMPLETE, complete},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE_UPDATE, signatureUpdate},
      {TARVELON_MSG_TYPE_CLOUD_SMART_SYNC, smartSync},
  };
}
