// The container tree refreshed under a shown, expanded view (Qt's offscreen
// screen): 10,000 job records in 500 scenes, of which 1,000 bring new values
// each round, merged by CTreeViewModel::UpdateContainerList with a group
// callback that sums its members (as the job queue's does), against building
// a QStandardItemModel tree of the same records' texts (500 group rows of 20
// member rows) and handing it to the same kind of proxy and view (filled
// detached, its fastest use). The figure is the best round's time; the
// incoming records are made before the clock starts and the caller's records
// are freed after it stopped, on both sides. Goal: below 1x.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/table/view_choices.h"
#include "tarvelon-ui/tree/tree_model.h"

namespace {

constexpr HLV_CONTAINER_OID kJobId = HLV_OID(HLV_TYPE_STRING, 5);
constexpr HLV_CONTAINER_OID kScene = HLV_OID(HLV_TYPE_STRING, 4);
constexpr HLV_CONTAINER_OID kFrames = HLV_OID(HLV_TYPE_UINT32, 1);
constexpr HLV_CONTAINER_OID kNode = HLV_OID(HLV_TYPE_STRING, 2);
constexpr HLV_CONTAINER_OID kBytes = HLV_OID(HLV_TYPE_UINT64, 3);
constexpr HLV_CONTAINER_OID kProgress = HLV_OID(HLV_TYPE_DOUBLE, 6);
const HLV_CONTAINER_OID kColumns[] = {kJobId, kFrames, kNode, kBytes, kProgress};
const char* const kTitles[] = {"Scene name/Job Identifier", "Frames", "Node", "Bytes", "Progress"};
constexpr int kRecords = 10000;
constexpr int kScenes = 500;
constexpr int kChanged = 1000;
constexpr int kRounds = 5;

const HLV_CONTAINER_FIELD kFields[] = {
    {kJobId, "JobId", 0}, {kScene, "ShotName", 0}, {kFrames, "Frames", 0},
    {kNode, "Node", 0},   {kBytes, "Bytes", 0},    {kProgress, "Progress", 0},
};
const HLV_CONTAINER_LAYOUT kJob = {"BENCH_TREE_JOB", 0, kFields, std::size(kFields)};

// The records as the queue lists them; each round moves the frames of a
// different thousand on.
class JobSet {
 public:
  JobSet() : frames_(kRecords, 1) {}
  void change(int round) {
    for (int i = 0; i < kChanged; ++i) ++frames_[(round * kChanged + i * 7) % kRecords];
  }
  std::vector<HLV_CONTAINER*> records() const {
    std::vector<HLV_CONTAINER*> made;
    made.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      HLV_CONTAINER* job = hlvContainerCreateLayout(&kJob);
      hlvContainerSet(job, kJobId, ("job-" + std::to_string(1000000 + i)).c_str());
      hlvContainerSet(job, kScene, ("scene-" + std::to_string(i % kScenes)).c_str());
      hlvContainerSet(job, kFrames, frames_[i]);
      hlvContainerSet(job, kNode, "render-node-042");
      hlvContainerSetUint64(job, kBytes, 1048576ull * frames_[i]);
      hlvContainerSetDouble(job, kProgress, frames_[i] % 100);
      made.push_back(job);
    }
    return made;
  }
  HLV_LIST* list() const {
    HLV_LIST* made = hlvContainerListCreate();
    for (HLV_CONTAINER* job : records()) hlvListAdd(made, job);
    return made;
  }

 private:
  std::vector<uint32_t> frames_;
};

void sumFrames(HLV_CONTAINER* group, HLV_LIST* members) {
  uint32_t total = 0;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(members)) {
    while (void* item = hlvListNext(members, &pos))
      total += hlvContainerInternalGetUint(static_cast<HLV_CONTAINER*>(item), kFrames);
    hlvListUnlock(members);
  }
  hlvContainerSet(group, kFrames, total);
}

void showView(QTreeView& view) {
  view.resize(1000, 700);
  view.show();
  view.expandAll();
  QCoreApplication::processEvents();
}

std::map<std::string, double> g_best;
void keepBest(const std::string& name, double seconds) {
  auto [it, added] = g_best.emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
}

// Round by round: new values, the round's input off the clock, then the
// timed refresh and the events it leaves (the repaint).
template <typename Input, typename Refresh>
void timeRounds(benchmark::State& state, const char* what, JobSet& jobs, Input input, Refresh refresh) {
  int round = 0;
  for (auto _ : state) {
    jobs.change(++round);
    auto made = input();
    auto start = std::chrono::steady_clock::now();
    refresh(made);
    QCoreApplication::processEvents();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(took);
    keepBest(what, took);
  }
}

void BM_TreeUpdate(benchmark::State& state) {
  JobSet jobs;
  QTreeView view;
  CTreeViewModel model;
  for (size_t i = 0; i < std::size(kColumns); ++i) model.AddColumn(kColumns[i], kTitles[i], "", VIEW_COLUMN_SHOWN);
  model.SetupView(kJobId, kScene, &view, nullptr, nullptr);
  model.groupCallback = sumFrames;
  HLV_LIST* first = jobs.list();
  model.UpdateContainerList(first);
  hlvContainerListDestroy(first);
  showView(view);
  HLV_LIST* shown = nullptr;  // the round before's list, destroyed off the clock as the peer's records are
  auto input = [&] {
    hlvContainerListDestroy(shown);
    shown = jobs.list();
    return shown;
  };
  timeRounds(state, "tree", jobs, input, [&](HLV_LIST* list) { model.UpdateContainerList(list); });
  hlvContainerListDestroy(shown);
}

void BM_StandardItemTree(benchmark::State& state) {
  JobSet jobs;
  QTreeView view;
  QSortFilterProxyModel proxy;
  proxy.setDynamicSortFilter(true);
  auto standard = std::make_unique<QStandardItemModel>();
  proxy.setSourceModel(standard.get());
  view.setModel(&proxy);
  view.setSortingEnabled(true);
  view.sortByColumn(0, Qt::AscendingOrder);
  showView(view);
  std::vector<HLV_CONTAINER*> shown;  // the round before's records, freed off the clock
  auto input = [&] {
    for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
    shown = jobs.records();
    return shown;
  };
  timeRounds(state, "standard", jobs, input, [&](std::vector<HLV_CONTAINER*>& records) {
    auto filled = std::make_unique<QStandardItemModel>(0, static_cast<int>(std::size(kColumns)));
    std::map<std::string, QStandardItem*> groups;
    for (HLV_CONTAINER* record : records) {
      const char* scene = hlvContainerInternalGetStr(record, kScene);
      QStandardItem*& group = groups[scene];
      if (!group) {
        QList<QStandardItem*> items{new QStandardItem(QString::fromUtf8(scene))};
        for (size_t i = 1; i < std::size(kColumns); ++i) items.append(new QStandardItem(viewCellText(record, kColumns[i]).toString()));
        filled->appendRow(items);
        group = items.first();
      }
      QList<QStandardItem*> items;
      for (HLV_CONTAINER_OID key : kColumns) items.append(new QStandardItem(viewCellText(record, key).toString()));
      group->appendRow(items);
    }
    proxy.setSourceModel(filled.get());
    view.expandAll();
    standard = std::move(filled);
  });
  for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
}

}  // namespace

BENCHMARK(BM_TreeUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_StandardItemTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double tree = g_best["tree"], standard = g_best["standard"];
  if (standard <= 0) return 1;
  std::printf("tree model, 10,000 records in 500 groups, 1,000 changed: update %.1f ms, QStandardItemModel tree "
              "%.1f ms, ratio %.2f (goal < 1)\n",
              tree * 1e3, standard * 1e3, tree / standard);
  benchSummary("tree update of 10,000 records in 500 groups, 1,000 changed, time", "QStandardItemModel tree build",
               tree / standard, "<= 1");
  return 0;
}
