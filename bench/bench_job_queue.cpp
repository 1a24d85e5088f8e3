// The job queue tab's refresh of 10,000 jobs of which 1,000 changed, 100 went
// and 100 are new, under a shown tab (Qt's offscreen screen), as the flat
// table and as the shot tree: the GUI thread's CPU time from the job-list
// slot to the repaint (counting, the merge that keeps unchanged rows, the
// panel) against filling a QStandardItemModel (a two-level one for the
// shots) with the same cells' texts, made by the tab's own display rules,
// and handing it to the same kind of sort proxy and view. Goal: at most 1x.
// Each figure is the best of its rounds; the incoming lists are made before
// the clock starts (the watch's copies arrive made).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/jobs/dialog_job_queue.h"
#include "kestrin/jobs/job_display.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr int kJobs = 10000, kChanged = 1000, kTurnover = 100, kShots = 200, kRounds = 5;

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

void settle() { QCoreApplication::processEvents(); }

// The studio's jobs as the watch keeps them; each refresh 1,000 of them move
// on, the 100 oldest go and 100 new ones come.
class JobSet {
 public:
  JobSet() {
    for (int i = 0; i < kJobs; ++i) jobs_.push_back({next_++, 0});
  }
  void change() {
    for (int n = 0; n < kChanged; ++n) ++jobs_[(turn_ + n * 7) % jobs_.size()].progress;
    jobs_.erase(jobs_.begin(), jobs_.begin() + kTurnover);
    for (int n = 0; n < kTurnover; ++n) jobs_.push_back({next_++, 0});
    ++turn_;
  }
  std::vector<HLV_CONTAINER*> records() const {
    std::vector<HLV_CONTAINER*> made;
    made.reserve(jobs_.size());
    for (const Job& job : jobs_) made.push_back(record(job));
    return made;
  }
  HLV_LIST* list() const {
    HLV_LIST* made = hlvContainerListCreate();
    for (HLV_CONTAINER* job : records()) hlvListAdd(made, job);
    return made;
  }

 private:
  struct Job {
    uint32_t number;
    uint32_t progress;
  };
  static HLV_CONTAINER* record(const Job& job) {
    HLV_CONTAINER* c = tarvelonContainerCloudJob();
    const std::string id = "JOB-" + std::to_string(job.number);
    hlvContainerSet(c, CLOUD_JOB_JOB_ID, id.c_str());
    hlvContainerSet(c, CLOUD_JOB_QID, ("Q" + id).c_str());
    hlvContainerSet(c, CLOUD_JOB_CID, "BENCH");
    hlvContainerSet(c, CLOUD_JOB_USER_NAME, job.number % 3 ? "artist" : "someone");
    hlvContainerSet(c, CLOUD_JOB_SHOT_NAME, ("shot-" + std::to_string(job.number % kShots)).c_str());
    hlvContainerSet(c, CLOUD_JOB_SCENE_FILE, "/projects/bench/scenes/shot.mb");
    hlvContainerSet(c, CLOUD_JOB_STATE, 9u);
    hlvContainerSet(c, CLOUD_JOB_FLAGS, 0x1u);
    hlvContainerSet(c, CLOUD_JOB_RENDER_STATE, job.number % 4 == 0 ? 3u : 2u);
    hlvContainerSet(c, CLOUD_JOB_PCT_COMPLETE, job.progress % 101);
    hlvContainerSet(c, CLOUD_JOB_PRIORITY, job.number % 5);
    hlvContainerSet(c, CLOUD_JOB_QUEUE_POSTION, job.number % 500 + 1);
    hlvContainerSet(c, CLOUD_JOB_FRAMES, "1-100");
    hlvContainerSet(c, CLOUD_JOB_START_FRAME, 1u);
    hlvContainerSet(c, CLOUD_JOB_END_FRAME, 100u);
    hlvContainerSet(c, CLOUD_JOB_STEP_FRAME, 1u);
    hlvContainerSet(c, CLOUD_JOB_NUM_SLICES, 10u);
    hlvContainerSet(c, CLOUD_JOB_NUM_SLICES_DONE, job.progress % 11);
    hlvContainerSet(c, CLOUD_JOB_NUM_SLICES_DOWNLOADED, job.progress % 7);
    hlvContainerSet(c, CLOUD_JOB_ENQUEUE_TIME, 1700000000u);
    hlvContainerSet(c, CLOUD_JOB_SUBMIT_TIME, 1700000000u + job.number);
    hlvContainerSetDouble(c, CLOUD_JOB_RENDER_CREDITS, 0.5 * (job.number % 9));
    hlvContainerSet(c, CLOUD_JOB_DELIVERY_METHOD, 1u);
    hlvContainerSet(c, CLOUD_JOB_NUM_SLICES_READY, 1u);
    return c;
  }
  std::vector<Job> jobs_;
  uint32_t next_ = 1;
  size_t turn_ = 0;
};

// The tab's columns a user sees by default, for the baseline's texts.
constexpr HLV_CONTAINER_OID kShown[] = {
    CLOUD_JOB_JOB_ID,         CLOUD_JOB_SUBMIT_TIME,    CLOUD_JOB_APPLICATION_PROFILE, CLOUD_JOB_STATE,
    CLOUD_JOB_PCT_COMPLETE,   CLOUD_JOB_FRAMES,         CLOUD_JOB_QUEUE_POSTION,       CLOUD_JOB_USER_RENDER_ORDER,
    CLOUD_JOB_NUM_SLICES_DOWNLOADED, CLOUD_JOB_PRIORITY, CLOUD_JOB_ENQUEUE_TIME,       CLOUD_JOB_AVG_PROCESSING_TIME,
    CLOUD_JOB_RENDER_CREDITS, CLOUD_JOB_USER_NAME};

QString cellText(HLV_CONTAINER* job, bool group, HLV_CONTAINER_OID key) {
  CViewColumn column;
  column.key = key;
  const QVariant shown = jobQueueCellData(job, group, &column, QModelIndex(), Qt::DisplayRole);
  return shown.isValid() ? shown.toString() : QString::fromStdString(hlvContainerGetText(job, key));
}

QList<QStandardItem*> rowItems(HLV_CONTAINER* job, bool group) {
  QList<QStandardItem*> items;
  for (HLV_CONTAINER_OID key : kShown) items.append(new QStandardItem(cellText(job, group, key)));
  return items;
}

std::map<std::string, double> g_best;
void keepBest(const std::string& name, double seconds) {
  auto [it, added] = g_best.emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
}

template <typename Input, typename Refresh>
void timeRounds(benchmark::State& state, const char* what, JobSet& jobs, Input input, Refresh refresh) {
  for (auto _ : state) {
    jobs.change();
    auto made = input();
    const double start = threadSeconds();
    refresh(made);
    settle();
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    keepBest(what, took);
  }
}

void queueRefresh(benchmark::State& state, bool byShot, const char* what) {
  JobSet jobs;
  DialogJobQueue tab(nullptr);
  tab.resize(1300, 700);
  tab.show();
  // The tab's own first answer (no studio: no jobs) before the clock runs.
  while (tab.refreshes() == 0) settle();
  tab.setListJobByShotMode(byShot);
  while (tab.refreshes() < 2) settle();
  tab.JobQueueThreadSlot(jobs.list());
  settle();
  timeRounds(state, what, jobs, [&] { return jobs.list(); }, [&](HLV_LIST* list) { tab.JobQueueThreadSlot(list); });
}

void BM_QueueTable(benchmark::State& state) { queueRefresh(state, false, "table"); }
void BM_QueueTree(benchmark::State& state) { queueRefresh(state, true, "tree"); }

template <typename View, typename Fill>
void standardFill(benchmark::State& state, const char* what, Fill fill) {
  JobSet jobs;
  View view;
  MyQSortFilterProxyModel proxy;
  proxy.setDynamicSortFilter(true);
  auto standard = std::make_unique<QStandardItemModel>();
  proxy.setSourceModel(standard.get());
  view.setModel(&proxy);
  view.setSortingEnabled(true);
  view.sortByColumn(0, Qt::AscendingOrder);
  view.resize(1300, 700);
  view.show();
  std::vector<HLV_CONTAINER*> shown;  // the records of the round before, freed off the clock
  auto input = [&] {
    for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
    shown = jobs.records();
    return shown;
  };
  timeRounds(state, what, jobs, input, [&](std::vector<HLV_CONTAINER*>& records) {
    auto filled = std::make_unique<QStandardItemModel>(0, static_cast<int>(std::size(kShown)));
    fill(*filled, records);
    proxy.setSourceModel(filled.get());
    standard = std::move(filled);
  });
  for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
}

void BM_StandardTable(benchmark::State& state) {
  standardFill<QTableView>(state, "standard table", [](QStandardItemModel& model, std::vector<HLV_CONTAINER*>& jobs) {
    for (HLV_CONTAINER* job : jobs) model.appendRow(rowItems(job, false));
  });
}

void BM_StandardTree(benchmark::State& state) {
  standardFill<QTreeView>(state, "standard tree", [](QStandardItemModel& model, std::vector<HLV_CONTAINER*>& jobs) {
    std::map<std::string, QStandardItem*> groups;
    for (HLV_CONTAINER* job : jobs) {
      const std::string shot = hlvContainerGetText(job, CLOUD_JOB_SHOT_NAME);
      QStandardItem*& group = groups[shot];
      if (!group) {
        QList<QStandardItem*> items = rowItems(job, true);
        items[0]->setText(QString::fromStdString(shot));
        model.appendRow(items);
        group = items[0];
      }
      group->appendRow(rowItems(job, false));
    }
  });
}

}  // namespace

BENCHMARK(BM_QueueTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_StandardTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_QueueTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_StandardTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  g_settingsFolder = QDir::tempPath() + "/vantrel-bench-queue-settings";
  g_sessionCid = "BENCH";
  g_sessionUserName = "artist";
  g_serverTime = 1700003600;
  // Only the benchmark refreshes the tab.
  hlvSettingOverride(HLV_SETTING_JOBS_QUEUE_REFRESH_MS, "2000000000");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* view : {"table", "tree"}) {
    const double ours = g_best[view], standard = g_best[std::string("standard ") + view];
    if (standard <= 0) continue;
    std::printf("job queue %s, %d jobs, %d changed, %d gone, %d new: refresh GUI time %.1f ms, "
                "QStandardItemModel fill %.1f ms, ratio %.2f (goal <= 1)\n",
                view, kJobs, kChanged, kTurnover, kTurnover, ours * 1e3, standard * 1e3, ours / standard);
    benchSummary((std::string("job queue ") + view + " refresh of 10,000 jobs, GUI time").c_str(),
                 "QStandardItemModel fill", ours / standard, "<= 1");
  }
  return 0;
}
