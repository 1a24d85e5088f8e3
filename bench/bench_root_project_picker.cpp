// The root-project picker with a 477 answer of 10,000 scene files from the
// loopback test farm: from the dialog's construction until its rows are in
// its shown view (request on the worker, decode, merge into the container
// table, repaint), against the same request and decode followed by filling a
// QStandardItemModel with the same two columns behind a sort proxy in the
// same kind of shown view, in the same run. Best of 5 rounds each; goal:
// within 1.5x.
#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/core/requests_farm.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/project_pickers.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kRounds = 5;
const char* const kProject = "bench";

void waitFor(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double pickerSeconds() {
  return benchBestSeconds(kRounds, [] {
    DialogRootProjectSelect dialog(0, 3, kProject, nullptr);
    dialog.resize(1000, 700);
    dialog.show();
    QTableView* view = dialog.findChild<QTableView*>("tableView");
    waitFor([view] { return view->model()->rowCount() == kEntries; });
    view->repaint();
  });
}

double standardModelSeconds(const TestFarmTlsServer& server) {
  return benchBestSeconds(kRounds, [&server] {
    QTableView view;
    view.resize(1000, 700);
    view.show();
    HLV_CONTAINER* answer = zqvCloudRootProjectRequest(server.host(), server.port(), 0, 3, "Studio One", kProject);
    HLV_LIST* entries = answer ? hlvContainerBinaryTableGet(answer, ROOT_PROJECT_ENTRIES) : nullptr;
    if (answer) hlvContainerFree(answer);
    auto model = std::make_unique<QStandardItemModel>(0, 2);
    model->setHorizontalHeaderLabels({"Scene File", "Size"});
    HLV_LIST_POS position = nullptr;
    while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(entries, &position)))
      model->appendRow({new QStandardItem(uiContainerText(entry, ROOT_PROJECT_ENTRY_PATH)),
                        new QStandardItem(uiFormatGrouped64(hlvContainerGetUint64(entry, ROOT_PROJECT_ENTRY_SIZE)))});
    if (entries) hlvContainerListDestroy(entries);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(model.get());
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.sortByColumn(0, Qt::AscendingOrder);
    waitFor([&view] { return view.model()->rowCount() == kEntries; });
    view.repaint();
  });
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  TestFarmTlsServer server;
  server.trustForClient();
  TestFarmService service(server);
  service.with([](TestFarmServiceState& state) {
    std::vector<TestFarmRecord>& rows = state.rootProjectEntries[std::string(kProject) + "|0"];
    for (int i = 0; i < kEntries; ++i) {
      const std::string path = "scenes\\shot_" + std::to_string(100000 + (i * 7919) % kEntries) + ".max";
      rows.push_back(testFarmRecord(testFarmMake(
          {{ROOT_PROJECT_ENTRY_PATH, path.c_str()}, {ROOT_PROJECT_ENTRY_SIZE, uint64_t(1024) * (i + 1)}})));
    }
    return 0;
  });
  g_sessionStudioName = "Studio One";
  g_cloudSession.store(shellBorrowedSession(nullptr, server.host(), server.port()));

  const double picker = pickerSeconds(), standard = standardModelSeconds(server);
  g_cloudSession.withdraw();
  std::printf("root-project picker, %d entries: %.1f ms until shown; request, decode and QStandardItemModel fill "
              "%.1f ms; ratio %.2f (goal <= 1.5)\n",
              kEntries, picker * 1e3, standard * 1e3, picker / standard);
  benchSummary("root-project picker of 10,000 entries until shown", "same request + QStandardItemModel fill",
               picker / standard, "<= 1.5");
  return 0;
}
