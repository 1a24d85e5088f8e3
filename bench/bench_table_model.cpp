// The container table refreshed under a shown view (Qt's offscreen screen),
// with 10,000 and 50,000 rows of which 10 % change per refresh, in two
// mixes: "values" (10 % of the records bring new values) and "replaced"
// (8 % new values, 1 % of the records gone and as many new ones):
//   - threaded merge (CTableViewModel::UpdateContainerListThread) against a
//     bare model reset of the same rows behind the same kind of sort proxy
//     and view (painting rows as the table's view does); the figure is the GUI thread's CPU time from the request to
//     the end of the repaint (the worker's time is not the GUI's), goal: at
//     most 1x in both mixes;
//   - synchronous merge (CTableViewModel::UpdateContainerList) against
//     filling a QStandardItemModel with the same rows' texts and handing it
//     to the same kind of proxy and view (filled detached, its fastest
//     use), goal: below 1x.
// Each figure is the best of its rounds; the incoming lists are made before
// the clock starts (the service's answer arrives decoded).
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon-ui/table/table_model.h"

namespace {

constexpr HLV_CONTAINER_OID kName = HLV_OID(HLV_TYPE_STRING, 0);
constexpr HLV_CONTAINER_OID kFrames = HLV_OID(HLV_TYPE_UINT32, 1);
constexpr HLV_CONTAINER_OID kNode = HLV_OID(HLV_TYPE_STRING, 2);
constexpr HLV_CONTAINER_OID kBytes = HLV_OID(HLV_TYPE_UINT64, 3);
constexpr HLV_CONTAINER_OID kProgress = HLV_OID(HLV_TYPE_DOUBLE, 4);
const HLV_CONTAINER_OID kColumns[] = {kName, kFrames, kNode, kBytes, kProgress};
const char* const kTitles[] = {"Job", "Frames", "Node", "Bytes", "Progress"};
constexpr int kRounds = 5;

const HLV_CONTAINER_FIELD kFields[] = {
    {kName, "Name", 0}, {kFrames, "Frames", 0}, {kNode, "Node", 0}, {kBytes, "Bytes", 0}, {kProgress, "Progress", 0},
};
const HLV_CONTAINER_LAYOUT kJob = {"BENCH_JOB", 0, kFields, std::size(kFields)};

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// The current records by name, and the next refresh's list of them.
class JobSet {
 public:
  explicit JobSet(int count) {
    for (int i = 0; i < count; ++i) jobs_.push_back({name(i), static_cast<uint32_t>(i)});
    next_ = count;
  }
  // One refresh. Of every 100 records 10 change; with `replace`, 8 of them
  // change and 1 goes, as many new ones coming at the end of the list.
  void change(bool replace) {
    std::vector<Job> kept, fresh;
    for (size_t i = 0; i < jobs_.size(); ++i) {
      Job job = jobs_[i];
      size_t slot = (i + round_) % 100;
      if (replace && slot == 0) {
        fresh.push_back({name(next_++), 0});
        continue;
      }
      if (slot < (replace ? 9u : 10u)) ++job.frames;
      kept.push_back(job);
    }
    // A merge keeps the rows in place and appends the new ones: the next
    // refresh lists the records in that order.
    jobs_ = kept;
    jobs_.insert(jobs_.end(), fresh.begin(), fresh.end());
    ++round_;
  }
  std::vector<HLV_CONTAINER*> containers() const {
    std::vector<HLV_CONTAINER*> made;
    made.reserve(jobs_.size());
    for (const Job& job : jobs_) made.push_back(record(job));
    return made;
  }
  HLV_LIST* list() const {
    HLV_LIST* made = hlvContainerListCreate();
    for (HLV_CONTAINER* container : containers()) hlvListAdd(made, container);
    return made;
  }
  size_t size() const { return jobs_.size(); }

 private:
  struct Job {
    std::string name;
    uint32_t frames;
  };
  static std::string name(int i) { return "job-" + std::to_string(1000000 + i); }
  static HLV_CONTAINER* record(const Job& job) {
    HLV_CONTAINER* container = hlvContainerCreateLayout(&kJob);
    hlvContainerSet(container, kName, job.name.c_str());
    hlvContainerSet(container, kFrames, job.frames);
    hlvContainerSet(container, kNode, "render-node-042");
    hlvContainerSetUint64(container, kBytes, 1048576ull * job.frames);
    hlvContainerSetDouble(container, kProgress, job.frames % 100);
    return container;
  }
  std::vector<Job> jobs_;
  int next_ = 0;
  int round_ = 1;
};

QString cellText(HLV_CONTAINER* row, HLV_CONTAINER_OID key) {
  switch (hlvContainerOidType(key)) {
    case HLV_TYPE_STRING: {
      const char* text = hlvContainerInternalGetStr(row, key);
      return text && *text ? QString::fromUtf8(text) : QStringLiteral("-");
    }
    case HLV_TYPE_UINT32:
      return uiFormatGrouped(hlvContainerInternalGetUint(row, key));
    case HLV_TYPE_UINT64:
      return uiFormatGrouped64(hlvContainerGetUint64(row, key));
    default:
      return QString::number(hlvContainerGetDouble(row, key), 'f', 3);
  }
}

// The baseline: rows replaced wholesale by a model reset.
class BareRowsModel : public QAbstractTableModel {
 public:
  ~BareRowsModel() override { freeRows(); }
  void reset(std::vector<HLV_CONTAINER*> rows) {
    beginResetModel();
    freeRows();
    rows_ = std::move(rows);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(std::size(kColumns));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
    return cellText(rows_[index.row()], kColumns[index.column()]);
  }

 private:
  void freeRows() {
    for (HLV_CONTAINER* row : rows_) hlvContainerFree(row);
    rows_.clear();
  }
  std::vector<HLV_CONTAINER*> rows_;
};

// The peers' views paint rows as the table's own view does: as high, as
// many, without row numbers, in alternating colours. The table sets them up
// on a view of its own, and the peer takes them from there.
void likeTheTablesView(QTableView& view) {
  QTableView shown;
  CTableViewModel model;
  model.AddColumn(kName, kTitles[0], "", VIEW_COLUMN_SHOWN);
  model.SetupView(kName, &shown, nullptr, nullptr);
  view.verticalHeader()->setMinimumSectionSize(shown.verticalHeader()->minimumSectionSize());
  view.verticalHeader()->setDefaultSectionSize(shown.verticalHeader()->defaultSectionSize());
  view.verticalHeader()->setVisible(!shown.verticalHeader()->isHidden());
  view.setAlternatingRowColors(shown.alternatingRowColors());
  view.setShowGrid(shown.showGrid());
}

void prepareView(QTableView& view, QAbstractItemModel* proxy) {
  likeTheTablesView(view);
  view.setModel(proxy);
  view.setSortingEnabled(true);
  view.sortByColumn(0, Qt::AscendingOrder);
  view.resize(1000, 700);
  view.show();
}

// Until nothing is left to do: a repaint that a pass posts belongs to the
// same refresh.
void settle() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) {
  }
}

std::map<std::string, double> g_best;
void keepBest(const std::string& name, double seconds) {
  auto [it, added] = g_best.emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
}

// A merge slower than a reset would lose its point: the goal holds for both
// mixes; the synchronous merge's holds for changed values.
const char* const kMixes[] = {"values", "replaced"};
std::string figure(const char* what, int rows, int mix) {
  return std::string(what) + "/" + std::to_string(rows) + "/" + kMixes[mix];
}

// The table under test in a shown view, holding the set's records.
struct ShownTable {
  QTableView view;
  CTableViewModel model;
  explicit ShownTable(const JobSet& jobs) {
    for (size_t i = 0; i < std::size(kColumns); ++i) model.AddColumn(kColumns[i], kTitles[i], "", VIEW_COLUMN_SHOWN);
    model.SetupView(kName, &view, nullptr, nullptr);
    view.resize(1000, 700);
    view.show();
    model._addContainerList(jobs.list());
    settle();
  }
};

// Round by round: changes the records, makes the round's input off the
// clock, then times `refresh` of it and the repaint on the GUI thread.
template <typename Input, typename Refresh>
void timeRounds(benchmark::State& state, const char* what, JobSet& jobs, Input input, Refresh refresh) {
  int rows = static_cast<int>(state.range(0));
  int mix = static_cast<int>(state.range(1));
  for (auto _ : state) {
    jobs.change(mix == 1);
    auto made = input();
    double start = threadSeconds();
    refresh(made);
    settle();
    double took = threadSeconds() - start;
    state.SetIterationTime(took);
    keepBest(figure(what, rows, mix), took);
  }
}

void BM_ThreadedMerge(benchmark::State& state) {
  JobSet jobs(static_cast<int>(state.range(0)));
  ShownTable table(jobs);
  timeRounds(state, "threaded", jobs, [&] { return jobs.list(); }, [&](HLV_LIST* list) {
    QEventLoop loop;
    QObject::connect(&table.model, &CTableViewModel::UpdateCompletePatentSignal, &loop, &QEventLoop::quit);
    table.model.UpdateContainerListThread(list);
    loop.exec();
  });
}

void BM_SynchronousMerge(benchmark::State& state) {
  JobSet jobs(static_cast<int>(state.range(0)));
  ShownTable table(jobs);
  timeRounds(state, "synchronous", jobs, [&] { return jobs.list(); }, [&](HLV_LIST* list) {
    table.model.UpdateContainerList(list);
    hlvContainerListDestroy(list);
  });
}

void BM_ModelReset(benchmark::State& state) {
  JobSet jobs(static_cast<int>(state.range(0)));
  QTableView view;
  BareRowsModel bare;
  MyQSortFilterProxyModel proxy;
  proxy.setSourceModel(&bare);
  proxy.setDynamicSortFilter(true);
  prepareView(view, &proxy);
  bare.reset(jobs.containers());
  settle();
  timeRounds(state, "reset", jobs, [&] { return jobs.containers(); },
             [&](std::vector<HLV_CONTAINER*>& fresh) { bare.reset(std::move(fresh)); });
}

void BM_StandardItemFill(benchmark::State& state) {
  JobSet jobs(static_cast<int>(state.range(0)));
  QTableView view;
  MyQSortFilterProxyModel proxy;
  proxy.setDynamicSortFilter(true);
  auto standard = std::make_unique<QStandardItemModel>();
  proxy.setSourceModel(standard.get());
  prepareView(view, &proxy);
  std::vector<HLV_CONTAINER*> shown;  // the records of the round before, freed off the clock
  auto input = [&] {
    for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
    shown = jobs.containers();
    return shown;
  };
  timeRounds(state, "standard", jobs, input, [&](std::vector<HLV_CONTAINER*>& records) {
    auto filled = std::make_unique<QStandardItemModel>(0, static_cast<int>(std::size(kColumns)));
    for (HLV_CONTAINER* record : records) {
      QList<QStandardItem*> items;
      for (HLV_CONTAINER_OID key : kColumns) items.append(new QStandardItem(cellText(record, key)));
      filled->appendRow(items);
    }
    proxy.setSourceModel(filled.get());
    standard = std::move(filled);  // the previous fill goes, as a refill would drop it
  });
  for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
}

}  // namespace

#define TABLE_BENCH(name)                                                                \
  BENCHMARK(name)->ArgsProduct({{10000, 50000}, {0, 1}})->ArgNames({"rows", "mix"})      \
      ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds)
TABLE_BENCH(BM_ThreadedMerge);
TABLE_BENCH(BM_ModelReset);
TABLE_BENCH(BM_SynchronousMerge);
TABLE_BENCH(BM_StandardItemFill);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int mix = 0; mix < 2; ++mix) {
    for (int rows : {10000, 50000}) {
      double threaded = g_best[figure("threaded", rows, mix)], reset = g_best[figure("reset", rows, mix)];
      double synchronous = g_best[figure("synchronous", rows, mix)];
      double standard = g_best[figure("standard", rows, mix)];
      if (reset > 0)
        std::printf("table model %d rows, 10 %% %s: threaded merge GUI time %.1f ms, model reset %.1f ms, "
                    "ratio %.2f (goal <= 1)\n",
                    rows, kMixes[mix], threaded * 1e3, reset * 1e3, threaded / reset);
      if (reset > 0)
        benchSummary("table merge of " + std::to_string(rows) + " rows, 10 % " + kMixes[mix] + ", GUI time",
                     "model reset", threaded / reset, "<= 1");
      if (standard > 0)
        std::printf("table model %d rows, 10 %% %s: synchronous merge %.1f ms, QStandardItemModel fill %.1f ms, "
                    "ratio %.2f (goal < 1)\n",
                    rows, kMixes[mix], synchronous * 1e3, standard * 1e3, synchronous / standard);
      if (standard > 0)
        benchSummary("synchronous table merge of " + std::to_string(rows) + " rows, 10 % " + kMixes[mix],
                     "QStandardItemModel fill", synchronous / standard, mix == 0 ? "< 1" : "-");
    }
  }
  return 0;
}
