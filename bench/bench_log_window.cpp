// The log window under a burst: 10,000 lines waiting in its queue drained
// into the view by one timer tick (DialogLogger::CheckQueue: taking every
// line off the list, stamping it, freeing it, one append), against one
// QPlainTextEdit::appendPlainText of the same stamped lines already joined,
// into the same kind of view (a fresh log window's, with its 1,000-line
// limit). Both windows are shown on Qt's offscreen screen and start empty;
// the ratio is our time over the append's (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

#include "bench/bench_support.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/time_text.h"
#include "tarvelon-ui/windows/log_window.h"

namespace {

constexpr int kLines = 10000;

double g_bestDrain = std::numeric_limits<double>::max();
double g_bestAppend = std::numeric_limits<double>::max();

std::string lineText(int i) {
  return "KSN          INFO Job " + std::to_string(100000 + i) + " slice 12 finished on node render-042";
}

template <typename Work>
double seconds(Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LogWindow_DrainQueue(benchmark::State& state) {
  for (auto _ : state) {
    DialogLogger logger;
    logger.show();
    for (int i = 0; i < kLines; ++i) hlvListAdd(g_uiLogQueue, hlvStrdup(lineText(i).c_str()));
    double took = seconds([&] { logger.CheckQueue(); });
    state.SetIterationTime(took);
    g_bestDrain = std::min(g_bestDrain, took);
  }
  state.counters["lines_per_second"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainTextEdit_AppendJoined(benchmark::State& state) {
  for (auto _ : state) {
    DialogLogger logger;  // the same view, font and line limit
    logger.show();
    auto* view = logger.findChild<QPlainTextEdit*>("plainTextEdit");
    char stamp[HLV_TIME_TEXT_MIN];
    hlvTimeStampCtime(stamp, sizeof stamp);
    QString joined;
    for (int i = 0; i < kLines; ++i) {
      if (i) joined += '\n';
      joined += QString::fromUtf8(stamp) + ": " + QString::fromStdString(lineText(i));
    }
    double took = seconds([&] { view->appendPlainText(joined); });
    state.SetIterationTime(took);
    g_bestAppend = std::min(g_bestAppend, took);
  }
  state.counters["lines_per_second"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_LogWindow_DrainQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainTextEdit_AppendJoined)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double ratio = g_bestDrain / g_bestAppend;
  std::printf("log window drain of %d lines %.1f ms, joined append %.1f ms, time ratio %.2f (goal <= 1.5)\n",
              kLines, g_bestDrain * 1e3, g_bestAppend * 1e3, ratio);
  benchSummary("log window drain of queued lines, time", "one appendPlainText of them joined", ratio, "<= 1.5");
  return 0;
}
