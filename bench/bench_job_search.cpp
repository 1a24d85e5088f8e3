// The job reports tab searching a history of 10,000 jobs on the loopback
// test farm, under a shown tab (Qt's offscreen screen):
// - wall time from "Search" to the end of the search (the query and 2,000
//   fetches of 5 keys, each on a fresh checked connection, the rows
//   reaching the table one by one) against 2,000 bare 497 fetches of the
//   same keys on fresh checked connections, answers decoded and freed.
//   Goal: at most 1.2x.
// - the GUI thread's CPU time over the same search (every row and progress
//   slot, the sorted table) against filling a QStandardItemModel with the
//   same cells' texts, made by the tab's own rules, behind the same kind of
//   sort proxy and view, sorted the same way. Goal: at most 2x.
// Each figure is the best of its rounds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cloudapi/core/requests_archives.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/dialog_search.h"
#include "kestrin/shell/session/session_handle.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/job_history.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"

namespace {

constexpr uint32_t kJobs = 10000;
constexpr int kRounds = 3;

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

double wallSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

struct Farm {
  TestFarmTlsServer server;
  std::unique_ptr<TestFarmService> service;
  Farm() {
    server.trustForClient();
    service = std::make_unique<TestFarmService>(server);
    service->with([](TestFarmServiceState& state) {
      for (uint32_t n = 1; n <= kJobs; ++n) {
        const std::string key = "hist-" + std::to_string(n), job = "bench-job-" + std::to_string(n);
        state.history.rows.push_back(testFarmRecord(testFarmMake({{JOB_HISTORY_KEY, key.c_str()},
                                                                  {JOB_HISTORY_ROW_ID, n},
                                                                  {JOB_HISTORY_STATUS, n % 7 ? 1u : 2u},
                                                                  {JOB_HISTORY_JOB_ID, job.c_str()},
                                                                  {JOB_HISTORY_FRAMES, "1-250"},
                                                                  {JOB_HISTORY_APPLICATION, n % 40},
                                                                  {JOB_HISTORY_SUBMIT_TIME, 1700000000 + n * 613},
                                                                  {JOB_HISTORY_FRAME_COUNT, 250u},
                                                                  {JOB_HISTORY_SLICE_COUNT, 25u},
                                                                  {JOB_HISTORY_CREDITS, 0.25 * (n % 9)}})));
      }
      return 0;
    });
  }
};

Farm* g_farm = nullptr;  // made by main before the benchmarks run, removed after
std::map<std::string, double> g_best;
void keepBest(const std::string& name, double seconds) {
  auto [it, added] = g_best.emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
}

// The rows of the last peer round, decoded as they arrive (the GUI peer's input).
std::vector<HLV_CONTAINER*> g_rows;

void BM_TabSearch(benchmark::State& state) {
  DialogSearch tab(nullptr);
  tab.resize(1366, 700);
  tab.show();
  QCoreApplication::processEvents();
  auto* search = tab.findChild<QPushButton*>("pushButtonSearch");
  for (auto _ : state) {
    tab.on_pushButtonList_clicked();
    QCoreApplication::processEvents();
    QEventLoop loop;
    auto ended = QObject::connect(&tab.searchThread(), &JobSearchThread::JobSearchThreadUpdateProgressSignal, &loop,
                                  [&](u_int, u_int total) {
                                    if (total == 0) loop.quit();
                                  },
                                  Qt::QueuedConnection);
    const double wall = wallSeconds(), cpu = threadSeconds();
    search->click();
    loop.exec();
    QCoreApplication::processEvents();
    const double cpuTook = threadSeconds() - cpu, wallTook = wallSeconds() - wall;
    QObject::disconnect(ended);
    if (tab.model()->rowCount() != static_cast<int>(kJobs)) return state.SkipWithError("rows missing");
    state.SetIterationTime(wallTook);
    keepBest("tab wall", wallTook);
    keepBest("tab gui", cpuTook);
  }
}

void BM_BareFetches(benchmark::State& state) {
  const char* host = g_farm->server.host();
  const uint32_t port = g_farm->server.port();
  for (auto _ : state) {
    for (HLV_CONTAINER* row : g_rows) hlvContainerFree(row);
    g_rows.clear();
    // The query names the context (off the clock: the peer's fetches alone).
    HLV_CONTAINER* request = tarvelonContainerJobSearchRequest();
    HLV_CONTAINER* criteria = tarvelonContainerJobSearch();
    hlvContainerBinarySetCon(request, JOB_SEARCH_REQUEST_CRITERIA, criteria);
    HLV_CONTAINER* query = zqvCloudHistorySearchRequest(host, port, request);
    if (!query) return state.SkipWithError("no query answer");
    HLV_CONTAINER* context = hlvContainerBinaryGetCon(query, JOB_SEARCH_REQUEST_CONTEXT);
    std::vector<HLV_CONTAINER*> answers;
    answers.reserve(kJobs / kJobSearchBatch);
    const double start = wallSeconds();
    for (uint32_t first = 1; first <= kJobs; first += kJobSearchBatch) {
      std::string keys;
      for (uint32_t n = first; n < first + kJobSearchBatch; ++n)
        keys += (keys.empty() ? "hist-" : ",hist-") + std::to_string(n);
      hlvContainerSet(request, JOB_SEARCH_REQUEST_PHASE, JOB_SEARCH_PHASE_FETCH);
      hlvContainerSet(request, JOB_SEARCH_REQUEST_KEYS, keys.c_str());
      hlvContainerBinarySetCon(request, JOB_SEARCH_REQUEST_CONTEXT, context);
      HLV_CONTAINER* answer = zqvCloudHistorySearchRequest(host, port, request);
      if (!answer) return state.SkipWithError("fetch failed");
      answers.push_back(answer);
    }
    const double took = wallSeconds() - start;
    for (HLV_CONTAINER* answer : answers) {
      HLV_LIST* rows = hlvContainerBinaryTableGet(answer, JOB_SEARCH_REQUEST_ROWS);
      while (auto* row = static_cast<HLV_CONTAINER*>(hlvListPopHead(rows))) g_rows.push_back(row);
      hlvContainerListDestroy(rows);
      hlvContainerFree(answer);
    }
    hlvContainerFree(context);
    hlvContainerFree(query);
    hlvContainerFree(criteria);
    hlvContainerFree(request);
    state.SetIterationTime(took);
    keepBest("bare wall", took);
  }
}

constexpr HLV_CONTAINER_OID kColumns[] = {JOB_HISTORY_SUBMIT_TIME, JOB_HISTORY_JOB_ID,      JOB_HISTORY_STATUS,
                                          JOB_HISTORY_FRAMES,      JOB_HISTORY_SLICE_COUNT, JOB_HISTORY_CREDITS};

void BM_StandardItemFill(benchmark::State& state) {
  if (g_rows.size() != kJobs) return state.SkipWithError("no rows from the peer");
  QTableView view;
  MyQSortFilterProxyModel proxy;
  proxy.setDynamicSortFilter(true);
  auto standard = std::make_unique<QStandardItemModel>();
  proxy.setSourceModel(standard.get());
  view.setModel(&proxy);
  view.setSortingEnabled(true);
  view.sortByColumn(0, Qt::DescendingOrder);
  view.resize(1366, 700);
  view.show();
  for (auto _ : state) {
    const double start = threadSeconds();
    auto filled = std::make_unique<QStandardItemModel>(0, static_cast<int>(std::size(kColumns)));
    for (HLV_CONTAINER* row : g_rows) {
      QList<QStandardItem*> items;
      for (HLV_CONTAINER_OID key : kColumns) {
        auto* item = new QStandardItem(jobSearchCellText(row, key));
        if (key == JOB_HISTORY_SUBMIT_TIME)
          item->setData(hlvContainerInternalGetUint(row, key), CTableViewModel::kSortValueRole);
        items.append(item);
      }
      filled->appendRow(items);
    }
    proxy.setSourceModel(filled.get());
    standard = std::move(filled);
    QCoreApplication::processEvents();
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    keepBest("standard gui", took);
  }
}

}  // namespace

BENCHMARK(BM_TabSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_BareFetches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_StandardItemFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  g_farm = new Farm;
  g_cloudSession.store(shellBorrowedSession(nullptr, g_farm->server.host(), g_farm->server.port()));
  g_sessionCid = "studio-1";
  g_sessionShowCredits = true;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_cloudSession.store(nullptr);
  for (HLV_CONTAINER* row : g_rows) hlvContainerFree(row);
  const double wall = g_best["tab wall"], bare = g_best["bare wall"];
  const double gui = g_best["tab gui"], standard = g_best["standard gui"];
  if (bare > 0) {
    std::printf("job search of %u jobs: %.0f ms wall, 2,000 bare 497 fetches %.0f ms, ratio %.2f (goal <= 1.2)\n",
                kJobs, wall * 1e3, bare * 1e3, wall / bare);
    benchSummary("job search of 10,000 jobs, wall time", "2,000 bare 497 fetches on fresh connections", wall / bare,
                 "<= 1.2");
  }
  if (standard > 0) {
    std::printf("job search of %u jobs: GUI thread %.0f ms, QStandardItemModel fill %.0f ms, ratio %.2f (goal <= 2)\n",
                kJobs, gui * 1e3, standard * 1e3, gui / standard);
    benchSummary("job search of 10,000 jobs, GUI time", "QStandardItemModel fill of the same texts", gui / standard,
                 "<= 2");
  }
  delete g_farm;
  return 0;
}
