// The log window under a burst: 10,000 lines waiting in its queue drained
// into the view by one timer tick (DialogLogger::CheckQueue: taking every
// line off the list, stamping it, freeing it, one append), against one
// QPlainTextEdit::appendPlainText of the same stamped lines already joined,
// into the same kind of view (a fresh log window's, with its 1,000-line
// limit). Both windows are shown on Qt's offscreen screen and start empty;
// the ratio is our best time over the append's, over rounds that run both,
// the side that goes first alternating (goal: at most 1.5).
#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/time_text.h"
#include "tarvelon-ui/windows/log_window.h"

namespace {

constexpr int kLines = 10000;

// Rounds of the comparison, each side first in turn; the figure is the best
// time of each side.
constexpr int kRounds = 10;

std::string lineText(int i) {
  return "KSN          INFO Job " + std::to_string(100000 + i) + " slice 12 finished on node render-042";
}

template <typename Work>
double seconds(Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double drainQueue() {
  DialogLogger logger;
  logger.show();
  for (int i = 0; i < kLines; ++i) hlvListAdd(g_uiLogQueue, hlvStrdup(lineText(i).c_str()));
  return seconds([&] { logger.CheckQueue(); });
}

double appendJoined() {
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
  return seconds([&] { view->appendPlainText(joined); });
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  BenchRounds rounds = benchAlternate(kRounds, drainQueue, appendJoined, "log window drain / joined append");
  rounds.print();
  double drain = rounds.oursBest(), append = rounds.peerBest();
  double ratio = drain / append;
  std::printf("log window drain of %d lines %.1f ms, joined append %.1f ms (bests of %d rounds), time ratio %.2f "
              "(goal <= 1.5)\n",
              kLines, drain * 1e3, append * 1e3, kRounds, ratio);
  benchSummary("log window drain of queued lines, time", "one appendPlainText of them joined", ratio, "<= 1.5");
  return 0;
}
