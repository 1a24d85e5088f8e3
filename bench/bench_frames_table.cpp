// The frames window's refresh of 10,000 slices of which 1,000 changed, under
// a shown window (Qt's offscreen screen), every node column present: the
// GUI thread's CPU time of the window's slice-list slot (totals, filter
// states, the merge that keeps unchanged rows, the repaint) against filling
// a QStandardItemModel with the same cells' texts, made by the window's own
// rules, and handing it to the same kind of sort proxy and view (filled
// detached, its fastest use). Goal: at most 1x. Each figure is the best of
// its rounds; the incoming lists are made before the clock starts (the
// watch's copies arrive made).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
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
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/dialog_frames.h"
#include "kestrin/jobs/frames_rules.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon/names/names.h"

namespace {

constexpr int kSlices = 10000;
constexpr int kChanged = 1000;
constexpr int kRounds = 5;

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

void settle() { QCoreApplication::processEvents(); }

// The job's slices as the watch keeps them; each refresh 1,000 of them move
// on (a higher change mark, the next frame, sometimes the next state).
class SliceSet {
 public:
  SliceSet() : slices_(kSlices) {
    for (int i = 0; i < kSlices; ++i) slices_[i] = {static_cast<uint32_t>(i % 5 == 0 ? 2 : 5), 1, 0};
  }
  void change() {
    for (int n = 0; n < kChanged; ++n) {
      Slice& slice = slices_[(next_ + n * 7) % kSlices];
      ++slice.mark;
      ++slice.current;
      if (slice.current % 10 == 0) slice.state = slice.state == 2 ? 5 : 2;
    }
    next_ = (next_ + 1) % kSlices;
  }
  std::vector<HLV_CONTAINER*> records() const {
    std::vector<HLV_CONTAINER*> made;
    made.reserve(slices_.size());
    for (size_t i = 0; i < slices_.size(); ++i) made.push_back(record(static_cast<uint32_t>(i + 1), slices_[i]));
    return made;
  }
  HLV_LIST* list() const {
    HLV_LIST* made = hlvContainerListCreate();
    for (HLV_CONTAINER* slice : records()) hlvListAdd(made, slice);
    return made;
  }

 private:
  struct Slice {
    uint32_t state;
    uint64_t mark;
    uint32_t current;
  };
  static HLV_CONTAINER* record(uint32_t index, const Slice& slice) {
    HLV_CONTAINER* c = hlvContainerCreate(0x30);
    auto number = [c](HLV_CONTAINER_OID oid, uint32_t value) {
      hlvContainerDeclare(c, oid);
      hlvContainerSet(c, oid, value);
    };
    auto text = [c](HLV_CONTAINER_OID oid, const std::string& value) {
      hlvContainerDeclare(c, oid);
      hlvContainerSet(c, oid, value.c_str());
    };
    const uint32_t first = index * 10 - 9;
    number(ZQV_SLICE_NUMBER, index);
    number(ZQV_SLICE_FIRST_FRAME, first);
    number(ZQV_SLICE_LAST_FRAME, first + 9);
    number(ZQV_SLICE_FRAME_STEP, 1);
    number(ZQV_SLICE_FRAME_COUNT, 10);
    number(ZQV_SLICE_STATE, slice.state);
    number(ZQV_SLICE_RENDER_TIME, 600 + index % 900);
    number(ZQV_SLICE_FLAGS, 0);
    number(ZQV_SLICE_MEMORY_USED, 2000000 + index);
    number(ZQV_SLICE_CORES, 32);
    number(ZQV_SLICE_CPU_USAGE, 80 + slice.current % 30);
    number(ZQV_SLICE_MIN_FREE_MEMORY, 900000);
    number(ZQV_SLICE_GPU_COUNT, 2);
    number(ZQV_SLICE_RENDER_COUNT, 1);
    number(ZQV_SLICE_HOST_MEMORY, 128);
    number(ZQV_SLICE_NODE_USAGE, 90);
    number(ZQV_SLICE_CURRENT_FRAME, first + slice.current % 10);
    hlvContainerDeclare(c, ZQV_SLICE_CREDITS);
    hlvContainerSetDouble(c, ZQV_SLICE_CREDITS, 0.125 * (index % 8));
    hlvContainerDeclare(c, ZQV_SLICE_SCORE_1);
    hlvContainerSetDouble(c, ZQV_SLICE_SCORE_1, 31.5);
    hlvContainerDeclare(c, ZQV_SLICE_SCORE_2);
    hlvContainerSetDouble(c, ZQV_SLICE_SCORE_2, 12.25);
    text(ZQV_SLICE_NODE, "render-node-" + std::to_string(index % 200));
    text(ZQV_SLICE_GPU_NAMES, "GPU A,GPU B");
    text(ZQV_SLICE_CPU_TYPE, "Render CPU 64");
    text(ZQV_SLICE_FRAME_LIST, std::to_string(first) + "-" + std::to_string(first + 9));
    text(ZQV_SLICE_QID, "Q-BENCH");
    text(ZQV_SLICE_JOB_NAME, "bench shot");
    text(ZQV_SLICE_PATH, "/output/bench");
    hlvContainerDeclare(c, ZQV_SLICE_MARK);
    hlvContainerSetUint64(c, ZQV_SLICE_MARK, slice.mark);
    return c;
  }
  std::vector<Slice> slices_;
  int next_ = 0;
};

std::map<std::string, double> g_best;
void keepBest(const std::string& name, double seconds) {
  auto [it, added] = g_best.emplace(name, seconds);
  if (!added) it->second = std::min(it->second, seconds);
}

template <typename Input, typename Refresh>
void timeRounds(benchmark::State& state, const char* what, SliceSet& slices, Input input, Refresh refresh) {
  for (auto _ : state) {
    slices.change();
    auto made = input();
    const double start = threadSeconds();
    refresh(made);
    settle();
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    keepBest(what, took);
  }
}

void BM_FramesRefresh(benchmark::State& state) {
  SliceSet slices;
  DialogFrames frames(false, nullptr);
  frames.resize(1000, 700);
  frames.show();
  frames.SliceListSlot(slices.list());
  settle();
  timeRounds(state, "frames", slices, [&] { return slices.list(); },
             [&](HLV_LIST* list) { frames.SliceListSlot(list); });
}

void BM_StandardItemFill(benchmark::State& state) {
  SliceSet slices;
  size_t count = 0;
  const FramesColumn* columns = framesColumns(&count);
  QTableView view;
  MyQSortFilterProxyModel proxy;
  proxy.setDynamicSortFilter(true);
  auto standard = std::make_unique<QStandardItemModel>();
  proxy.setSourceModel(standard.get());
  view.setModel(&proxy);
  view.setSortingEnabled(true);
  view.sortByColumn(0, Qt::AscendingOrder);
  view.resize(1000, 700);
  view.show();
  std::vector<HLV_CONTAINER*> shown;  // the records of the round before, freed off the clock
  auto input = [&] {
    for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
    shown = slices.records();
    return shown;
  };
  timeRounds(state, "standard", slices, input, [&](std::vector<HLV_CONTAINER*>& records) {
    auto filled = std::make_unique<QStandardItemModel>(0, static_cast<int>(count));
    for (HLV_CONTAINER* record : records) {
      QList<QStandardItem*> items;
      for (size_t i = 0; i < count; ++i) items.append(new QStandardItem(framesCellText(record, columns[i].key)));
      filled->appendRow(items);
    }
    proxy.setSourceModel(filled.get());
    standard = std::move(filled);  // the previous fill goes, as a refill would drop it
  });
  for (HLV_CONTAINER* record : shown) hlvContainerFree(record);
}

}  // namespace

BENCHMARK(BM_FramesRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_StandardItemFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // Every node column; no column choices of a user.
  g_showNodeDetails = true;
  g_settingsFolder = QDir::tempPath() + "/vantrel-bench-frames-settings";
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double ours = g_best["frames"], standard = g_best["standard"];
  if (standard > 0) {
    std::printf("frames window, %d slices, %d changed: refresh GUI time %.1f ms, QStandardItemModel fill %.1f ms, "
                "ratio %.2f (goal <= 1)\n",
                kSlices, kChanged, ours * 1e3, standard * 1e3, ours / standard);
    benchSummary("frames refresh of 10,000 slices, 1,000 changed, GUI time", "QStandardItemModel fill",
                 ours / standard, "<= 1");
  }
  return 0;
}
