// The job reports tab searching a history of 10,000 jobs on the loopback
// test farm, under a shown tab (Qt's offscreen screen):
// - wall time from "Search" to the end of the search (the query and 2,000
//   fetches of 5 keys, each on a fresh checked connection, the rows
//   reaching the table one by one) against 2,000 bare 497 fetches of the
//   same keys on fresh checked connections, answers decoded and freed.
//   Goal: at most 1.2x.
// - the GUI thread's CPU time over the same search (every row and progress
//   slot, the sorted table) against a bare table model taking the same
//   cells' texts, made by the tab's own rules, behind the same kind of sort
//   proxy and view, sorted the same way. The tab shows what arrived in steps
//   (rows and progress together); the peer takes the rows in the same steps,
//   those of the tab's best round, each step one insertion, the progress
//   bar and status line set and painted with it. Goal: at most 2x.
// Each figure is the best of its rounds.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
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
// The rows of each step the tab showed, in its round of least GUI time.
std::vector<int> g_tabSteps;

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
    std::vector<int> steps;
    auto stepped = QObject::connect(tab.model(), &QAbstractItemModel::rowsInserted,
                                    [&](const QModelIndex&, int first, int last) { steps.push_back(last - first + 1); });
    const double wall = wallSeconds(), cpu = threadSeconds();
    search->click();
    loop.exec();
    QCoreApplication::processEvents();
    const double cpuTook = threadSeconds() - cpu, wallTook = wallSeconds() - wall;
    QObject::disconnect(ended);
    QObject::disconnect(stepped);
    if (tab.model()->rowCount() != static_cast<int>(kJobs)) return state.SkipWithError("rows missing");
    state.SetIterationTime(wallTook);
    keepBest("tab wall", wallTook);
    if (g_best.count("tab gui") == 0 || cpuTook < g_best["tab gui"]) g_tabSteps = steps;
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

// The peer's table: each row's cells as texts, made when the row arrives,
// the submit time's value for sorting; rows appended a step at a time.
class BareRowsModel : public QAbstractTableModel {
 public:
  void append(const std::vector<HLV_CONTAINER*>& rows, size_t first, size_t count) {
    if (count == 0) return;
    beginInsertRows(QModelIndex(), static_cast<int>(cells_.size()), static_cast<int>(cells_.size() + count) - 1);
    for (size_t i = first; i < first + count; ++i) {
      std::vector<QString> texts;
      texts.reserve(std::size(kColumns));
      for (HLV_CONTAINER_OID key : kColumns) texts.push_back(jobSearchCellText(rows[i], key));
      cells_.push_back(std::move(texts));
      submitTimes_.push_back(hlvContainerInternalGetUint(rows[i], JOB_HISTORY_SUBMIT_TIME));
    }
    endInsertRows();
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(cells_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(std::size(kColumns));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return QVariant();
    if (role == Qt::DisplayRole) return cells_[index.row()][index.column()];
    if (role == CTableViewModel::kSortValueRole && index.column() == 0) return submitTimes_[index.row()];
    return QVariant();
  }

 private:
  std::vector<std::vector<QString>> cells_;
  std::vector<uint32_t> submitTimes_;
};

// Until nothing is left to do: the step's layout and repaint.
void settle() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) {
  }
}

void BM_BareSteps(benchmark::State& state) {
  if (g_rows.size() != kJobs) return state.SkipWithError("no rows from the peer");
  if (g_tabSteps.empty()) return state.SkipWithError("no steps from the tab");
  for (auto _ : state) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new QTableView;
    auto* progress = new QProgressBar;
    auto* status = new QLabel;
    layout->addWidget(view);
    layout->addWidget(progress);
    layout->addWidget(status);
    BareRowsModel bare;
    MyQSortFilterProxyModel proxy;
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&bare);
    view->setModel(&proxy);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::DescendingOrder);
    window.resize(1366, 700);
    window.show();
    settle();
    const double start = threadSeconds();
    size_t shown = 0;
    uint64_t frames = 0;
    for (int step : g_tabSteps) {
      const size_t count = std::min(static_cast<size_t>(step), g_rows.size() - shown);
      for (size_t i = shown; i < shown + count; ++i) frames += hlvContainerInternalGetUint(g_rows[i], JOB_HISTORY_FRAME_COUNT);
      bare.append(g_rows, shown, count);
      shown += count;
      progress->setFormat(QString("    Loading: %1 of %2 jobs ...   %p%  ").arg(shown).arg(kJobs));
      progress->setValue(static_cast<int>(shown * 100 / kJobs));
      status->setText(QString("Jobs: %1   Num Frames: %2").arg(shown).arg(frames));
      settle();
    }
    progress->hide();
    settle();
    const double took = threadSeconds() - start;
    if (bare.rowCount() != static_cast<int>(kJobs)) return state.SkipWithError("rows missing");
    state.SetIterationTime(took);
    keepBest("bare gui", took);
  }
}

}  // namespace

BENCHMARK(BM_TabSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_BareFetches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_BareSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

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
  const double gui = g_best["tab gui"], steps = g_best["bare gui"];
  if (bare > 0) {
    std::printf("job search of %u jobs: %.0f ms wall, 2,000 bare 497 fetches %.0f ms, ratio %.2f (goal <= 1.2)\n",
                kJobs, wall * 1e3, bare * 1e3, wall / bare);
    benchSummary("job search of 10,000 jobs, wall time", "2,000 bare 497 fetches on fresh connections", wall / bare,
                 "<= 1.2");
  }
  if (steps > 0) {
    std::printf("job search of %u jobs: GUI thread %.0f ms, bare model in the tab's %zu steps %.0f ms, ratio %.2f "
                "(goal <= 2)\n",
                kJobs, gui * 1e3, g_tabSteps.size(), steps * 1e3, gui / steps);
    benchSummary("job search of 10,000 jobs, GUI time", "bare model taking the same texts in the tab's steps",
                 gui / steps, "<= 2");
  }
  delete g_farm;
  return 0;
}
