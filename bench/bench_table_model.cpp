// The container table refreshed under a shown view (Qt's offscreen screen),
// with 10,000 and 50,000 rows of which 10 % change per refresh, in two
// mixes: "values" (10 % of the records bring new values) and "replaced"
// (8 % new values, 1 % of the records gone and as many new ones):
//   - threaded merge (CTableViewModel::UpdateContainerListThread) against a
//     bare model reset of the same rows behind the same kind of sort proxy
//     and view (painting rows as the table's view does, columns as wide);
//     the figure is the GUI thread's CPU time from the request to the end of
//     the repaint (the worker's time is not the GUI's), goal: at most 1x in
//     both mixes;
//   - synchronous merge (CTableViewModel::UpdateContainerList) against
//     filling a QStandardItemModel with the same rows' texts and handing it
//     to the same kind of proxy and view (filled detached, its fastest
//     use), goal: below 1x.
// Each pair runs in rounds over one set of records that every round changes
// once; both sides refresh in turn (the side going first alternating), each
// keeping its table or view for all rounds. The figure is the ratio of the
// two sides' median times; the incoming lists are made before the clock
// starts (the service's answer arrives decoded).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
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
constexpr int kRounds = 11;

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

// A merge slower than a reset would lose its point: the goal holds for both
// mixes; the synchronous merge's holds for changed values.
const char* const kMixes[] = {"values", "replaced"};

// The GUI thread's CPU time of `refresh` and of the repaint it leads to.
template <typename Refresh>
double guiSeconds(Refresh refresh) {
  double start = threadSeconds();
  refresh();
  settle();
  return threadSeconds() - start;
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
    model.Refresh();  // the first sizing of the columns, which happens once
    settle();
  }
};

// The peer's columns as wide as the table's (sized to their contents once,
// the last one stretched to the view's edge), so that both paint as much.
void likeTheTablesColumns(QTableView& view, const QTableView& table) {
  view.horizontalHeader()->setStretchLastSection(table.horizontalHeader()->stretchLastSection());
  for (int column = 0; column < table.model()->columnCount(); ++column)
    view.setColumnWidth(column, table.columnWidth(column));
  settle();
}

// Each side below holds its view and rows for all the rounds; a round makes
// its input from the set's records off the clock (the service's answer
// arrives decoded), then times the refresh.
struct ThreadedMerge : ShownTable {
  using ShownTable::ShownTable;
  double refresh(const JobSet& jobs) {
    HLV_LIST* list = jobs.list();
    return guiSeconds([&] {
      QEventLoop loop;
      QObject::connect(&model, &CTableViewModel::UpdateCompletePatentSignal, &loop, &QEventLoop::quit);
      model.UpdateContainerListThread(list);
      loop.exec();
    });
  }
};

struct SynchronousMerge : ShownTable {
  using ShownTable::ShownTable;
  double refresh(const JobSet& jobs) {
    HLV_LIST* list = jobs.list();
    double took = guiSeconds([&] { model.UpdateContainerList(list); });
    hlvContainerListDestroy(list);
    return took;
  }
};

struct ModelReset {
  QTableView view;
  BareRowsModel bare;
  MyQSortFilterProxyModel proxy;
  explicit ModelReset(const JobSet& jobs) {
    proxy.setSourceModel(&bare);
    proxy.setDynamicSortFilter(true);
    prepareView(view, &proxy);
    bare.reset(jobs.containers());
    settle();
  }
  double refresh(const JobSet& jobs) {
    std::vector<HLV_CONTAINER*> fresh = jobs.containers();
    return guiSeconds([&] { bare.reset(std::move(fresh)); });
  }
};

struct StandardItemFill {
  QTableView view;
  MyQSortFilterProxyModel proxy;
  std::unique_ptr<QStandardItemModel> standard = std::make_unique<QStandardItemModel>();
  std::vector<HLV_CONTAINER*> shown;  // the records of the round before, freed off the clock
  explicit StandardItemFill(const JobSet&) {
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(standard.get());
    prepareView(view, &proxy);
  }
  ~StandardItemFill() { freeShown(); }
  void freeShown() {
    for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
  }
  double refresh(const JobSet& jobs) {
    freeShown();
    shown = jobs.containers();
    return guiSeconds([&] {
      auto filled = std::make_unique<QStandardItemModel>(0, static_cast<int>(std::size(kColumns)));
      for (HLV_CONTAINER* record : shown) {
        QList<QStandardItem*> items;
        for (HLV_CONTAINER_OID key : kColumns) items.append(new QStandardItem(cellText(record, key)));
        filled->appendRow(items);
      }
      proxy.setSourceModel(filled.get());
      standard = std::move(filled);  // the previous fill goes, as a refill would drop it
    });
  }
};

// Our side and its peer over the same records, each round changing them once
// and then refreshing both sides in turn (BenchRounds alternates which goes
// first), so that the machine's state at that moment falls on both alike.
template <typename Ours, typename Peer>
BenchRounds alternateRounds(int rows, int mix, const std::string& label) {
  JobSet jobs(rows);
  Ours ours(jobs);
  Peer peer(jobs);
  likeTheTablesColumns(peer.view, ours.view);
  BenchRounds rounds{label, {}, {}};
  for (int round = 0; round < kRounds; ++round) {
    jobs.change(mix == 1);
    rounds.run([&] { return ours.refresh(jobs); }, [&] { return peer.refresh(jobs); });
  }
  return rounds;
}

// The median of the rounds' own ratios, printed beside the ratio of the
// medians that the figure reports.
double medianOfRatios(const BenchRounds& rounds) {
  std::vector<double> ratios;
  for (size_t i = 0; i < rounds.ours.size(); ++i) ratios.push_back(rounds.ours[i] / rounds.peer[i]);
  return benchMedian(ratios);
}

std::string caseLabel(const char* what, int rows, int mix) {
  return std::string(what) + " " + std::to_string(rows) + " rows, 10 % " + kMixes[mix];
}

void reportThreaded(int rows, int mix) {
  BenchRounds r = alternateRounds<ThreadedMerge, ModelReset>(rows, mix, caseLabel("threaded merge / reset", rows, mix));
  r.print();
  double ratio = r.oursMedian() / r.peerMedian();
  std::printf("table model %d rows, 10 %% %s: threaded merge GUI time %.1f ms, model reset %.1f ms (medians of %d "
              "rounds in turn), ratio %.2f (goal <= 1; median of the rounds' ratios %.2f)\n",
              rows, kMixes[mix], r.oursMedian() * 1e3, r.peerMedian() * 1e3, kRounds, ratio, medianOfRatios(r));
  benchSummary("table merge of " + std::to_string(rows) + " rows, 10 % " + kMixes[mix] + ", GUI time",
               "model reset", ratio, "<= 1");
}

void reportSynchronous(int rows, int mix) {
  BenchRounds r = alternateRounds<SynchronousMerge, StandardItemFill>(
      rows, mix, caseLabel("synchronous merge / QStandardItemModel fill", rows, mix));
  r.print();
  double ratio = r.oursMedian() / r.peerMedian();
  std::printf("table model %d rows, 10 %% %s: synchronous merge %.1f ms, QStandardItemModel fill %.1f ms (medians "
              "of %d rounds in turn), ratio %.2f (goal < 1; median of the rounds' ratios %.2f)\n",
              rows, kMixes[mix], r.oursMedian() * 1e3, r.peerMedian() * 1e3, kRounds, ratio, medianOfRatios(r));
  benchSummary("synchronous table merge of " + std::to_string(rows) + " rows, 10 % " + kMixes[mix],
               "QStandardItemModel fill", ratio, mix == 0 ? "< 1" : "-");
}

// A profiling aid: 60 threaded merges of 10,000 rows with 10 % replaced,
// without the peer, so that a profiler sees one side only.
void profileThreadedReplaced() {
  JobSet jobs(10000);
  ThreadedMerge ours(jobs);
  std::vector<double> took;
  for (int round = 0; round < 60; ++round) {
    jobs.change(true);
    took.push_back(ours.refresh(jobs));
  }
  std::printf("threaded merge of 10000 rows, 10 %% replaced, alone: median GUI time %.2f ms of 60 rounds\n",
              benchMedian(took) * 1e3);
}

}  // namespace

// Arguments: "threaded" or "synchronous" runs only those pairs (all by
// default); "profile" runs profileThreadedReplaced alone.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string only = argc > 1 ? argv[1] : "";
  if (only == "profile") {
    profileThreadedReplaced();
    return 0;
  }
  for (int mix = 0; mix < 2; ++mix) {
    for (int rows : {10000, 50000}) {
      if (only.empty() || only == "threaded") reportThreaded(rows, mix);
      if (only.empty() || only == "synchronous") reportSynchronous(rows, mix);
    }
  }
  return 0;
}
