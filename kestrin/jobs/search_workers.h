// The workers of the job reports tab (DialogSearch): the field lists (284),
// the two-phase search (497) and one job's report (270). They follow
// job_workers.h: each copies the session first, hands its answers over
// through its JobsAnswers queue and tells the tab by a queued signal.
//
// The search: the query names every matching job's history key and a
// search context; the rows then come in batches of kJobSearchBatch keys,
// each request carrying the context back. The stop flag is read between
// batches. Every row received counts toward the progress (current, total);
// the end of a search, however it ends, is the progress (0, 0), emitted
// after the last row.
//
// Threads: run() on the worker; the tab writes the inputs only while the
// worker is idle, except `stop`, which it may set at any time.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <sys/types.h>

#include "kestrin/jobs/job_workers.h"

struct HLV_CONTAINER;

constexpr size_t kJobSearchBatch = 5;

class JobFieldThread : public QThread {
  Q_OBJECT
 public:
  JobsAnswers<HLV_CONTAINER*> answers;  // null: no answer
 signals:
  void JobFieldThreadSignal();

 protected:
  void run() override;
};

class JobSearchThread : public QThread {
  Q_OBJECT
 public:
  HLV_CONTAINER* criteria = nullptr;  // the tab's; read while the search runs
  std::atomic<bool> stop{false};
  JobsAnswers<HLV_CONTAINER*> rows;
 signals:
  void JobSearchThreadUpdateProgressSignal(u_int current, u_int total);
  void JobSearchThreadUpdateViewSignal();

 protected:
  void run() override;

 private:
  // The fetches of the query's keys; the rows received so far.
  void fetchRows(const ShellSessionCopy& session, HLV_CONTAINER* request, HLV_CONTAINER* query);
  void takeRows(HLV_CONTAINER* answer, u_int* received, u_int total);
};

class JobSearchFetchThread : public QThread {
  Q_OBJECT
 public:
  QString key;                          // the history key of the job
  JobsAnswers<HLV_CONTAINER*> answers;  // null: no report
 signals:
  void JobSearchFetchThreadSignal();

 protected:
  void run() override;
};
