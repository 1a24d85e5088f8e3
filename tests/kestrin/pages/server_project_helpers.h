// The tests' side of projects synced on the farm: what the test farm
// answers to a root-project search, and the picker a page's Browse opens.
#pragma once

#include <QString>
#include <QTableView>
#include <string>
#include <vector>

#include "kestrin/submission/project_pickers.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/service/service.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/settings/settings_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"

// The farm's answers to the root-project search "project|kind" (477).
inline void scriptRootProjects(TestFarmService& service, const std::string& key, std::vector<const char*> paths) {
  service.with([&](TestFarmServiceState& state) {
    for (const char* path : paths)
      state.rootProjectEntries[key].push_back(
          testFarmRecord(testFarmMake({{ROOT_PROJECT_ENTRY_PATH, path}, {ROOT_PROJECT_ENTRY_SIZE, uint64_t{10}}})));
    return 0;
  });
}

// Drives the root-project picker that the click opens: the row whose path
// is `path` is taken by a double click.
inline bool pickRow(QWidget* page, const char* button, const QString& path) {
  return driveModal([&] { clickNamed(page, button); },
                    [] { return qobject_cast<DialogRootProjectSelect*>(activeModal()); },
                    [&](QWidget* modal) {
                      auto* picker = static_cast<DialogRootProjectSelect*>(modal);
                      auto* view = picker->findChild<QTableView*>("tableView");
                      ASSERT_EVENTUALLY_QT(view->model()->rowCount() > 0);
                      for (int row = 0; row < view->model()->rowCount(); ++row)
                        if (view->model()->index(row, 0).data().toString() == path) view->selectRow(row);
                      picker->doubleClicked({});
                    });
}
