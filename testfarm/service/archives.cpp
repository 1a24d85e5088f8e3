// Archives, synced projects and searches: the studio's archived jobs with
// their file names, its synced-project profiles and their access times, and
// the job history: its field lists, two-phase searches and reports.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "tarvelon/layouts/job_history.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

// Turns a missing text into an empty one, as a std::string must not be built from null. In the
// comparisons below a record without the field therefore equals an empty name.
std::string textOf(const TestFarmRecord& record, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(record.get(), oid);
  return text ? text : "";
}

// Indexing adds an empty list for a CID not seen before, so an unknown CID is answered with an
// empty list.
TestFarmReply archiveList(TestFarmServiceState& state, const TestFarmRequest& request) {
  return testFarmReplyList(state.archives[TestFarmPayload(request).text(CLOUD_ARCHIVE_CID)]);
}

TestFarmReply archiveDelete(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  // A reference, so that the erase below changes the state and not a copy.
  std::vector<TestFarmRecord>& archives = state.archives[p.text(CLOUD_ARCHIVE_CID)];
  std::string job = p.text(CLOUD_ARCHIVE_JOB_ID);
  size_t removed = std::erase_if(archives, [&](const TestFarmRecord& r) {
    return textOf(r, CLOUD_ARCHIVE_JOB_ID) == job;
  });
  // Removes all entries with that job ID under the CID and answers 1 if there was at least one.
  return testFarmReplyStatus(removed ? 1 : 134);  // 134: file not found
}

TestFarmReply archiveNames(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string job = p.text(CLOUD_ARCHIVE_JOB_ID);
  for (const TestFarmRecord& archive : state.archives[p.text(CLOUD_ARCHIVE_CID)]) {
    if (textOf(archive, CLOUD_ARCHIVE_JOB_ID) != job) continue;
    // The file table goes into a duplicate. Set on the held archive, it would also turn up in
    // later archive lists.
    HLV_CONTAINER* answer = _hlvContainerDup(archive.get());
    // Scripted names are looked up by job ID alone, while the archive itself has to exist under
    // the CID asked for.
    if (auto scripted = state.archiveFiles.find(job); scripted != state.archiveFiles.end()) {
      testFarmSetTable(answer, CLOUD_ARCHIVE_FILE_NAMES, scripted->second);
      return testFarmReplyRecord(answer);
    }
    std::vector<TestFarmRecord> files;
    // Without a script the job gets two made-up files: job "42" has "42_1.exr" with 1024 and
    // "42_2.exr" with 2048 in the last field. The 64-bit 1024 gives that value its type.
    for (uint32_t n = 1; n <= 2; ++n) {
      std::string name = job + "_" + std::to_string(n) + ".exr";
      files.push_back(testFarmRecord(
          testFarmMake({{0x10000, n}, {0x70001, name.c_str()}, {0xA0002, uint64_t{1024} * n}})));
    }
    testFarmSetTable(answer, CLOUD_ARCHIVE_FILE_NAMES, files);
    return testFarmReplyRecord(answer);
  }
  // Reached when no archive of the CID has the job ID, also when only the script knows it.
  return testFarmReplyStatus(134);
}

TestFarmReply syncList(TestFarmServiceState& state, const TestFarmRequest& request) {
  return testFarmReplyList(state.syncs[TestFarmPayload(request).text(ZQV_REQUEST_TEXT2)]);
}

TestFarmReply syncRemove(TestFarmServiceState& state, const TestFarmRequest& request) {
  std::vector<std::string> names = testFarmSplit(TestFarmPayload(request).text(ZQV_REQUEST_TEXT));
  // The request gives names without a CID, so the lists of all CIDs are searched, and projects of
  // the same name under two CIDs both go. Names that match nothing do not change the answer.
  for (auto& [cid, syncs] : state.syncs)
    std::erase_if(syncs, [&](const TestFarmRecord& r) {
      return std::find(names.begin(), names.end(), textOf(r, CLOUD_SYNC_SYNC_NAME)) != names.end();
    });
  return testFarmReplyStatus(1);
}

// 460: the smart-cache folders of the CID the sync-client request names.
TestFarmReply smartSyncList(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* answer = tarvelonContainerUdmSyncRequest();
  hlvContainerSet(answer, 0x10001, state.smartCacheDays);
  // A scripted time of 0 means the current clock; any other value is sent as it is, which lets a
  // test fix the server's time.
  hlvContainerSet(answer, 0x10002, state.smartServerTime ? state.smartServerTime : hlvTimeSeconds());
  testFarmSetTable(answer, 0x60007, state.smartSyncs[TestFarmPayload(request).text(UDM_SYNC_HEAD_KEY)]);
  return testFarmReplyRecord(answer);
}

// 461: the folders whose keys the Key text lists (comma-separated), of any CID.
TestFarmReply smartSyncRemove(TestFarmServiceState& state, const TestFarmRequest& request) {
  const std::string text = TestFarmPayload(request).text(UDM_SYNC_HEAD_KEY);
  // The text is noted as it came, before it is split and even if no key matches.
  state.smartRemovals.push_back(text);
  const std::vector<std::string> keys = testFarmSplit(text);
  for (auto& [cid, heads] : state.smartSyncs)
    std::erase_if(heads, [&](const TestFarmRecord& r) {
      return std::find(keys.begin(), keys.end(), textOf(r, UDM_SYNC_HEAD_KEY)) != keys.end();
    });
  return testFarmReplyStatus(1);
}

// The synced project of the CID and name, or null.
TestFarmRecord findSync(TestFarmServiceState& state, const TestFarmRequest& request) {
  // Hands out the held record itself, not a duplicate: syncTime relies on this to change the
  // stored project. Whoever puts the record in a reply must duplicate it first.
  TestFarmPayload p(request);
  std::string name = p.text(CLOUD_SYNC_SYNC_NAME);
  for (const TestFarmRecord& sync : state.syncs[p.text(CLOUD_SYNC_CID)])
    if (textOf(sync, CLOUD_SYNC_SYNC_NAME) == name) return sync;
  return nullptr;
}

// Sends a duplicate, so the stored project stays with the state and can be fetched again.
TestFarmReply syncProfile(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmRecord sync = findSync(state, request);
  return sync ? testFarmReplyRecord(_hlvContainerDup(sync.get()))
              : testFarmReplyStatus(72);  // 72: sync profile not found
}

TestFarmReply syncTime(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmRecord sync = findSync(state, request);
  if (!sync) return testFarmReplyStatus(72);
  // Set on the stored project before it is duplicated, so both this answer and later profile
  // fetches carry the new time.
  hlvContainerSet(sync.get(), CLOUD_SYNC_LAST_ACCESS_TIME, hlvTimeSeconds());
  return testFarmReplyRecord(_hlvContainerDup(sync.get()));
}

// The job history. 284 answers the field lists to a question that carries
// their flag (and an empty record to any other); 497's query answers every
// row's key and a context naming the search, which each fetch must send
// back to get its rows; 270 answers the report of a key.
HLV_CONTAINER* historyContext(uint32_t search) {
  // Search 3 gets the context "search-3", held in the field that carries a row's key elsewhere.
  // The caller owns the container and frees it.
  const std::string name = "search-" + std::to_string(search);
  return testFarmMake({{JOB_HISTORY_KEY, name.c_str()}});
}

TestFarmReply historyFields(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  TestFarmHistory& history = state.history;
  // A duplicate is kept because the payload goes on using its own record below. A request without
  // a record is not noted, but is still answered.
  if (p.get()) history.fieldRequests.push_back(testFarmRecord(_hlvContainerDup(p.get())));
  HLV_CONTAINER* answer = tarvelonContainerJobSearch();
  // Tested as a bit, so the question may carry other flags as well.
  if (p.number(JOB_SEARCH_FLAGS) & JOB_SEARCH_FLAG_FIELD_LISTS) {
    hlvContainerSet(answer, JOB_SEARCH_FLAGS, JOB_SEARCH_FLAG_FIELD_LISTS);
    hlvContainerSet(answer, JOB_SEARCH_LEASE_TITLE, history.leaseTitles.c_str());
    hlvContainerSet(answer, JOB_SEARCH_SUBMITTER, history.submitters.c_str());
  }
  return testFarmReplyRecord(answer);
}

TestFarmReply historyQuery(TestFarmHistory& history) {
  // Leaves before anything is reset, so after a failed query the previous search can still be
  // fetched.
  if (history.queryFails) return testFarmReplyStatus(2);
  std::string keys;
  // Fetches read from this index and not from history.rows, so they see the rows as they were
  // listed at the query. If two rows share a key, the first is kept for fetching.
  history.byKey.clear();
  for (const TestFarmRecord& row : history.rows) {
    const std::string key = textOf(row, JOB_HISTORY_KEY);
    // The comma goes in front of each key but the first: "a", "b" become "a,b".
    keys += (keys.empty() ? "" : ",") + key;
    history.byKey.emplace(key, row);
  }
  // Fetches are numbered anew for each search, which is what failedFetches refers to.
  history.fetchCount = 0;
  HLV_CONTAINER* answer = tarvelonContainerJobSearchRequest();
  hlvContainerSet(answer, JOB_SEARCH_REQUEST_KEYS, keys.c_str());
  // Counting up first gives this search a name of its own and makes the contexts of earlier
  // searches stale.
  HLV_CONTAINER* context = historyContext(++history.searchCount);
  hlvContainerBinarySetCon(answer, JOB_SEARCH_REQUEST_CONTEXT, context);
  hlvContainerFree(context);
  return testFarmReplyRecord(answer);
}

// Second phase: checks the scripted failure, then the context, and only then gathers rows. The
// delay comes before all of it and blocks the calling thread.
TestFarmReply historyFetch(TestFarmHistory& history, const TestFarmPayload& p) {
  if (history.fetchDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(history.fetchDelayMs));
  // The count goes up on each fetch, failed ones included. With failedFetches holding 2, the
  // second fetch after a query fails and a repeat of it, being the third, goes through.
  if (history.failedFetches.count(++history.fetchCount)) return testFarmReplyStatus(2);
  HLV_CONTAINER* context = hlvContainerBinaryGetCon(p.get(), JOB_SEARCH_REQUEST_CONTEXT);
  // Points into the context, so the comparison below has to be done before the context is freed.
  const char* named = context ? hlvContainerInternalGetStr(context, JOB_HISTORY_KEY) : nullptr;
  // Only the newest search passes: after the third query "search-2" is refused and "search-3"
  // accepted. A missing context counts as a mismatch too.
  const bool echoed = named && named == "search-" + std::to_string(history.searchCount);
  if (!echoed) {
    if (context) hlvContainerFree(context);
    ++history.contextMismatches;
    return testFarmReplyStatus(2);
  }
  std::vector<TestFarmRecord> rows;
  // Rows follow the order of the keys asked for, not that of the query. An unknown key is skipped,
  // so the answer may hold fewer rows than keys.
  for (const std::string& key : testFarmSplit(p.text(JOB_SEARCH_REQUEST_KEYS)))
    if (auto row = history.byKey.find(key); row != history.byKey.end()) rows.push_back(row->second);
  HLV_CONTAINER* answer = tarvelonContainerJobSearchRequest();
  testFarmSetTable(answer, JOB_SEARCH_REQUEST_ROWS, rows);
  // The same context goes back with the rows. It is freed right after, as it came from the payload
  // as a container of this function's own.
  hlvContainerBinarySetCon(answer, JOB_SEARCH_REQUEST_CONTEXT, context);
  hlvContainerFree(context);
  return testFarmReplyRecord(answer);
}

TestFarmReply historySearch(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  if (!p.get()) return testFarmReplyStatus(2);
  // Noted before the phase is looked at, so queries and fetches that are then refused show up in
  // searches as well. The payload keeps its record, hence the duplicate.
  state.history.searches.push_back(testFarmRecord(_hlvContainerDup(p.get())));
  // Anything other than the fetch phase is taken as a query, which starts a new search.
  return p.number(JOB_SEARCH_REQUEST_PHASE) == JOB_SEARCH_PHASE_FETCH ? historyFetch(state.history, p)
                                                                      : historyQuery(state.history);
}

// A key without a report of its own gets a record naming it; a key of
// missingReports gets no record.
TestFarmReply historyReport(TestFarmServiceState& state, const TestFarmRequest& request) {
  const std::string key = TestFarmPayload(request).text(ZQV_REQUEST_TEXT);
  // Checked first, so a key listed here gets 134 even if it also has a report.
  if (state.history.missingReports.count(key)) return testFarmReplyStatus(134);  // 134: not found
  auto report = state.history.reports.find(key);
  // Duplicated so that the stored report can be asked for again.
  if (report != state.history.reports.end()) return testFarmReplyRecord(_hlvContainerDup(report->second.get()));
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  // Key "k1" is answered with "history of k1", which shows a test that its key arrived.
  hlvContainerSet(answer, ZQV_REQUEST_TEXT, ("history of " + key).c_str());
  return testFarmReplyRecord(answer);
}

}  // namespace

// Links the message types to the handlers above. Both history phases come in under one type and
// are parted in historySearch, while field lists and reports have types of their own.
std::vector<TestFarmServiceRow> testFarmArchiveRows() {
  return {
      {TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_FOR_USER, archiveList},
      {TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_DELETE, archiveDelete},
      {TARVELON_MSG_TYPE_CLOUD_ARCHIVE_NAMES_FOR_USER, archiveNames},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_LIST_USER, syncList},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_REMOVE, syncRemove},
      {TARVELON_MSG_TYPE_CLOUD_SMART_SYNC_LIST, smartSyncList},
      {TARVELON_MSG_TYPE_CLOUD_SMART_SYNC_REMOVE, smartSyncRemove},
      {TARVELON_MSG_TYPE_CLOUD_SYNC_PROFILE_FETCH, syncProfile},
      {TARVELON_MSG_TYPE_CLOUD_UPDATE_SYNC_TIME, syncTime},
      {TARVELON_MSG_TYPE_CLOUD_SEARCH_HISTORY, historyFields},
      {TARVELON_MSG_TYPE_CLOUD_HISTORY_SEARCH_REQUEST, historySearch},
      {TARVELON_MSG_TYPE_CLOUD_SEARCH_HISTORY_FETCH, historyReport},
  };
}
