// The transfer monitor's pass ("My Transfers", shown under Qt's offscreen
// screen) over 10,000 uploads and 10,000 downloads of which 5 % change per
// pass: the GUI thread's CPU time of DialogTransfers' list slot (totals,
// both merges, labels, samples) and the repaint, against filling two
// QStandardItemModels with the same cells' texts, made by the same display
// rules, behind the same kind of sort proxy and view. Goal: at most 1x.
// Each figure is the best of its rounds; the lists are made off the clock
// (the UDM client hands over copies).
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/admin/dialog_transfers.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon-ui/table/view_column.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

constexpr int kTransfers = 10000;
constexpr int kRounds = 5;
// The monitor's columns in its order (the upload table's path column).
const HLV_CONTAINER_OID kColumns[] = {UDM_TRANSFER_PRIORITY,       UDM_TRANSFER_TYPE_OID,
                                      UDM_TRANSFER_STATE_OID,      UDM_TRANSFER_SOURCE_SIZE,
                                      UDM_TRANSFER_MAX_CLIENT_COMP_TASKS, UDM_TRANSFER_USERNAME,
                                      UDM_TRANSFER_USER_ID2,       UDM_TRANSFER_REQUEST_QUEUE_TIME,
                                      UDM_TRANSFER_SOURCE_PATH};

double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

void settle() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) {
  }
}

// The transfers of one direction; every pass moves 5 % of them on.
class TransferSet {
 public:
  explicit TransferSet(bool download) : download_(download), done_(kTransfers, 0) {}
  void change() {
    for (int i = round_ % 20; i < kTransfers; i += 20) done_[i] += 65536;
    ++round_;
  }
  HLV_LIST* list() const {
    HLV_LIST* made = hlvContainerListCreate();
    for (int i = 0; i < kTransfers; ++i) hlvListAdd(made, record(i));
    return made;
  }
  std::vector<HLV_CONTAINER*> records() const {
    std::vector<HLV_CONTAINER*> made;
    for (int i = 0; i < kTransfers; ++i) made.push_back(record(i));
    return made;
  }

 private:
  HLV_CONTAINER* record(int i) const {
    HLV_CONTAINER* r = tarvelonContainerUdmTransfer();
    const std::string uid = (download_ ? "down-" : "up-") + std::to_string(1000000 + i);
    const std::string job = "job-" + std::to_string(i / 10);
    hlvContainerSet(r, UDM_TRANSFER_UID, uid.c_str());
    hlvContainerSet(r, UDM_TRANSFER_USER_ID2, job.c_str());
    hlvContainerSet(r, UDM_TRANSFER_USERNAME, "artist");
    hlvContainerSet(r, UDM_TRANSFER_SOURCE_PATH, ("/projects/shot/" + uid + ".exr").c_str());
    hlvContainerSet(r, UDM_TRANSFER_TARGET_PATH, "/renders/out");
    hlvContainerSet(r, UDM_TRANSFER_STATE_OID, i % 3 == 0 ? 0u : (download_ ? 14u : 5u));
    hlvContainerSet(r, UDM_TRANSFER_TYPE_OID, download_ ? 2u : 1u);
    hlvContainerSet(r, UDM_TRANSFER_PRIORITY, static_cast<uint32_t>(i % 25));
    hlvContainerSet(r, UDM_TRANSFER_REQUEST_QUEUE_TIME, 1700000000u);
    hlvContainerSetUint64(r, UDM_TRANSFER_SOURCE_SIZE, 1ull << 30);
    hlvContainerSetUint64(r, UDM_TRANSFER_BYTES_TRANSFERRED, done_[i]);
    hlvContainerSetDouble(r, UDM_TRANSFER_TRANSFER_RATE_BPS, 1e6);
    if (download_) hlvContainerSet(r, UDM_TRANSFER_FLAGS_OID, 0x1u);
    return r;
  }
  bool download_;
  std::vector<uint64_t> done_;
  int round_ = 1;
};

double g_monitor = std::numeric_limits<double>::max(), g_standard = std::numeric_limits<double>::max();

void BM_MonitorPass(benchmark::State& state) {
  TransferSet uploads(false), downloads(true);
  DialogTransfers page;
  page.resize(1000, 700);
  page.show();
  // The worker's one pass at show (the engine lists nothing here) ends
  // before the clock runs.
  page.worker().wait();
  settle();
  page.CloudClientUdmThreadSlot(tarvelonContainerUdmStats(), uploads.list(), downloads.list());
  settle();
  for (auto _ : state) {
    uploads.change();
    downloads.change();
    HLV_LIST* up = uploads.list();
    HLV_LIST* down = downloads.list();
    HLV_CONTAINER* stats = tarvelonContainerUdmStats();
    const double start = threadSeconds();
    page.CloudClientUdmThreadSlot(stats, up, down);
    settle();
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    g_monitor = std::min(g_monitor, took);
  }
}

// A column the display rule leaves to the model shows the object itself.
QString rawText(HLV_CONTAINER* record, HLV_CONTAINER_OID key) {
  if ((key >> 16) == 7) return uiContainerText(record, key);
  return QString::number(hlvContainerInternalGetUint(record, key));
}

// The peer: every cell's text by the monitor's own display rule, into a
// fresh QStandardItemModel per table handed to its proxy.
struct StandardTable {
  QTableView view;
  MyQSortFilterProxyModel proxy;
  std::unique_ptr<QStandardItemModel> model = std::make_unique<QStandardItemModel>();
  StandardTable() {
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(model.get());
    view.setModel(&proxy);
    view.resize(1000, 330);
    view.show();
  }
  void fill(const std::vector<HLV_CONTAINER*>& records) {
    auto filled = std::make_unique<QStandardItemModel>(0, static_cast<int>(std::size(kColumns)));
    CViewColumn column;
    for (HLV_CONTAINER* record : records) {
      QList<QStandardItem*> items;
      for (HLV_CONTAINER_OID key : kColumns) {
        column.key = key;
        QVariant text = transferCellDisplay(&view, record, &column, QModelIndex(), Qt::DisplayRole, nullptr);
        if (!text.isValid()) text = rawText(record, key);
        items.append(new QStandardItem(text.toString()));
      }
      filled->appendRow(items);
    }
    proxy.setSourceModel(filled.get());
    model = std::move(filled);
  }
};

void BM_StandardItemFill(benchmark::State& state) {
  TransferSet uploads(false), downloads(true);
  StandardTable up, down;
  std::vector<HLV_CONTAINER*> upRecords, downRecords;
  auto drop = [](std::vector<HLV_CONTAINER*>& records) {
    for (HLV_CONTAINER* record : records) hlvContainerFree(record);
    records.clear();
  };
  for (auto _ : state) {
    uploads.change();
    downloads.change();
    drop(upRecords);
    drop(downRecords);
    upRecords = uploads.records();
    downRecords = downloads.records();
    const double start = threadSeconds();
    up.fill(upRecords);
    down.fill(downRecords);
    settle();
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    g_standard = std::min(g_standard, took);
  }
  drop(upRecords);
  drop(downRecords);
}

}  // namespace

BENCHMARK(BM_MonitorPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_StandardItemFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // No timed refresh of the page's own during the run.
  hlvSettingOverride(HLV_SETTING_ADMIN_TRANSFERS_REFRESH_MS, "3600000");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("transfer monitor, 10,000 uploads and 10,000 downloads, 5 %% changing: pass %.1f ms, "
              "QStandardItemModel fill %.1f ms, ratio %.2f (goal <= 1)\n",
              g_monitor * 1e3, g_standard * 1e3, g_monitor / g_standard);
  benchSummary("transfer monitor pass, 2 x 10,000 transfers, 5 % changing, GUI time", "QStandardItemModel fill",
               g_monitor / g_standard, "<= 1");
  return 0;
}
