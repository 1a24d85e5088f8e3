// Scrolling a shown container table of 10,000 rows from top to bottom, page
// by page, with two widget columns (a progress bar and a check box, whose
// persistent editors open as their cells first show) against the same table
// whose two columns show plain numbers, in the same run. The figure is the
// GUI thread's CPU time for the whole scroll, editors opened and painted
// (the widget worker's hand-off is waited for, not counted, so a shared
// machine's load stays out of it); each is the best of its rounds, every
// round on a new table. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "bench/bench_support.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/table/table_model.h"

namespace {

constexpr HLV_CONTAINER_OID kName = HLV_OID(HLV_TYPE_STRING, 0);
constexpr HLV_CONTAINER_OID kFrames = HLV_OID(HLV_TYPE_UINT32, 1);
constexpr HLV_CONTAINER_OID kNode = HLV_OID(HLV_TYPE_STRING, 2);
constexpr HLV_CONTAINER_OID kPercent = HLV_OID(HLV_TYPE_UINT32, 3);
constexpr HLV_CONTAINER_OID kChosen = HLV_OID(HLV_TYPE_INT32, 4);
constexpr int kRows = 10000;
constexpr int kRounds = 3;
constexpr int kWidgetColumns = 2;

const HLV_CONTAINER_FIELD kFields[] = {
    {kName, "Name", 0}, {kFrames, "Frames", 0}, {kNode, "Node", 0}, {kPercent, "Percent", 0}, {kChosen, "Chosen", 0},
};
const HLV_CONTAINER_LAYOUT kJob = {"BENCH_SCROLL_JOB", 0, kFields, std::size(kFields)};

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

HLV_LIST* makeJobs() {
  HLV_LIST* list = hlvContainerListCreate();
  for (int i = 0; i < kRows; ++i) {
    HLV_CONTAINER* job = hlvContainerCreateLayout(&kJob);
    hlvContainerSet(job, kName, ("job-" + std::to_string(1000000 + i)).c_str());
    hlvContainerSet(job, kFrames, static_cast<uint32_t>(i));
    hlvContainerSet(job, kNode, "render-node-042");
    hlvContainerSet(job, kPercent, static_cast<uint32_t>(i % 101));
    hlvContainerSet(job, kChosen, i % 2);
    hlvListAdd(list, job);
  }
  return list;
}

struct ShownTable {
  QTableView view;
  CTableViewModel model;
  int editorsOpened = 0;

  explicit ShownTable(bool widgets) {
    model.AddColumn(kName, "Job", "", VIEW_COLUMN_SHOWN);
    model.AddColumn(kFrames, "Frames", "", VIEW_COLUMN_SHOWN);
    model.AddColumn(kNode, "Node", "", VIEW_COLUMN_SHOWN);
    model.AddColumn(kPercent, "Progress", "", VIEW_COLUMN_SHOWN | (widgets ? unsigned{VIEW_COLUMN_PROGRESS_BAR} : 0u));
    model.AddColumn(kChosen, "Use", "", VIEW_COLUMN_SHOWN | (widgets ? unsigned{VIEW_COLUMN_CHECK_BOX} : 0u));
    QObject::connect(&model, &CTableViewModel::editorsOpenedSignal, [this](HLV_CONTAINER*) { ++editorsOpened; });
    model.SetupView(kName, &view, nullptr, nullptr);
    view.resize(1000, 700);
    view.show();
    model._addContainerList(makeJobs());
    QCoreApplication::processEvents();
  }
};

// Waits (handling events) until every shown row has its editors.
void waitForEditors(ShownTable& table, std::set<int>& seen) {
  QTableView& view = table.view;
  for (int y = 0; y < view.viewport()->height(); y += view.rowHeight(0)) {
    int row = view.rowAt(y);
    if (row >= 0) seen.insert(row);
  }
  const int expected = static_cast<int>(seen.size()) * kWidgetColumns;
  while (table.editorsOpened < expected) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double scrollOnce(bool widgets) {
  ShownTable table(widgets);
  QScrollBar* bar = table.view.verticalScrollBar();
  std::set<int> seen;
  const double start = threadSeconds();
  for (int value = 0;; value += bar->pageStep()) {
    bar->setValue(std::min(value, bar->maximum()));
    table.view.viewport()->repaint();
    if (widgets) waitForEditors(table, seen);
    QCoreApplication::processEvents();
    if (value >= bar->maximum()) break;
  }
  return threadSeconds() - start;
}

std::map<bool, double> g_best;

void BM_Scroll(benchmark::State& state) {
  const bool widgets = state.range(0) == 1;
  for (auto _ : state) {
    double took = scrollOnce(widgets);
    state.SetIterationTime(took);
    auto [it, added] = g_best.emplace(widgets, took);
    if (!added) it->second = std::min(it->second, took);
  }
}
BENCHMARK(BM_Scroll)->ArgName("widgets")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_best.size() == 2) {
    const double ratio = g_best[true] / g_best[false];
    std::printf("table scroll %d rows top to bottom: two widget columns %.1f ms, plain %.1f ms, ratio %.2fx "
                "(goal: within 3x)\n",
                kRows, g_best[true] * 1e3, g_best[false] * 1e3, ratio);
    benchSummary("table scroll of 10,000 rows with two widget columns, GUI CPU", "the same table with plain columns",
                 ratio, "<= 3");
  }
  return 0;
}
