/*
 * Runs the history searches on worker threads, each on its own session copy. JobFieldThread asks
 * for the field lists and JobSearchFetchThread for one history entry by key, both with a single
 * request. JobSearchThread works in two phases: a query returns the matching keys and a context,
 * then fetchRows requests the rows in batches and takeRows passes them on one by one.
 */
#include "kestrin/jobs/search_workers.h"

#include <string>

#include "cloudapi/core/requests_archives.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/strlist.h"
#include "tarvelon/layouts/job_history.h"
#include "tarvelon/layouts/requests.h"

void JobFieldThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  // Without a session, or without a request container, run() ends with neither an answer nor a
  // signal.
  if (!session.signedIn()) return;
  HLV_CONTAINER* request = tarvelonContainerJobSearch();
  if (!request) return;
  hlvContainerSet(request, JOB_SEARCH_CID, session.cid.c_str());
  hlvContainerFlagSet2(request, JOB_SEARCH_FLAGS, JOB_SEARCH_FLAG_FIELD_LISTS);
  answers.put(zqvCloudSearchHistory(session.host(), session.port(), request));
  hlvContainerFree(request);
  emit JobFieldThreadSignal();
}

void JobSearchThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  HLV_CONTAINER* request = session.signedIn() ? tarvelonContainerJobSearchRequest() : nullptr;
  HLV_CONTAINER* query = nullptr;
  if (request) {
    hlvContainerSet(request, JOB_SEARCH_REQUEST_PHASE, JOB_SEARCH_PHASE_QUERY);
    hlvContainerBinarySetCon(request, JOB_SEARCH_REQUEST_CRITERIA, criteria);
    query = zqvCloudHistorySearchRequest(session.host(), session.port(), request);
  }
  if (query) fetchRows(session, request, query);
  // Progress 0 of 0 is sent at the end of every run, also when the user is not signed in, the
  // query failed or the search was stopped.
  emit JobSearchThreadUpdateProgressSignal(0, 0);
  if (query) hlvContainerFree(query);
  if (request) hlvContainerFree(request);
}

void JobSearchThread::fetchRows(const ShellSessionCopy& session, HLV_CONTAINER* request, HLV_CONTAINER* query) {
  CStrList keys(hlvContainerInternalGetStr(query, JOB_SEARCH_REQUEST_KEYS));
  const auto total = static_cast<u_int>(keys.count());
  HLV_CONTAINER* context = hlvContainerBinaryGetCon(query, JOB_SEARCH_REQUEST_CONTEXT);
  u_int received = 0;
  // Without a context no batch is requested. stop is looked at between batches, so a request
  // already under way is finished and its rows are delivered. If the keys fill two and a half
  // batches, the loop runs three times and the inner bound ends the last one early.
  for (size_t next = 0; context && next < keys.count() && !stop; next += kJobSearchBatch) {
    std::string batch;
    for (size_t i = next; i < next + kJobSearchBatch && i < keys.count(); ++i)
      batch += (batch.empty() ? "" : ",") + std::string(keys.getAt(i));
    // The query's request container is used again, with phase, keys and context overwritten for
    // each batch.
    hlvContainerSet(request, JOB_SEARCH_REQUEST_PHASE, JOB_SEARCH_PHASE_FETCH);
    hlvContainerSet(request, JOB_SEARCH_REQUEST_KEYS, batch.c_str());
    hlvContainerBinarySetCon(request, JOB_SEARCH_REQUEST_CONTEXT, context);
    // A batch that fails only drops its rows.
    if (HLV_CONTAINER* answer = zqvCloudHistorySearchRequest(session.host(), session.port(), request))
      takeRows(answer, &received, total);
  }
  if (context) hlvContainerFree(context);
}

void JobSearchThread::takeRows(HLV_CONTAINER* answer, u_int* received, u_int total) {
  if (HLV_LIST* list = hlvContainerBinaryTableGet(answer, JOB_SEARCH_REQUEST_ROWS)) {
    // Each row leaves the list before it goes into rows, so destroying the list afterwards does
    // not touch rows already handed over.
    while (auto* row = static_cast<HLV_CONTAINER*>(hlvListPopHead(list))) {
      // The count is raised first, so the first row reports 1 of total. It runs on across batches
      // because the caller owns the counter.
      emit JobSearchThreadUpdateProgressSignal(++*received, total);
      rows.put(row);
      emit JobSearchThreadUpdateViewSignal();
    }
    hlvContainerListDestroy(list);
  }
  hlvContainerFree(answer);
}

void JobSearchFetchThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  const std::string historyKey = jobsText(key);
  // A null answer is queued when nobody is signed in, and the signal follows in either case, so
  // each run gives the receiver exactly one answer.
  answers.put(session.signedIn() ? zqvCloudSearchHistoryFetch(session.host(), session.port(), historyKey.c_str())
                                 : nullptr);
  emit JobSearchFetchThreadSignal();
}
