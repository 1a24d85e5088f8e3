// A container table in an offscreen QTableView, with QAbstractItemModelTester
// on the model and on its sort proxy, and the record layout the tests fill.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/table/table_model.h"
#include "tests/support/test_env.h"

constexpr HLV_CONTAINER_OID kName = HLV_OID(HLV_TYPE_STRING, 0);
constexpr HLV_CONTAINER_OID kFrames = HLV_OID(HLV_TYPE_UINT32, 1);
constexpr HLV_CONTAINER_OID kDelta = HLV_OID(HLV_TYPE_INT32, 2);
constexpr HLV_CONTAINER_OID kBytes = HLV_OID(HLV_TYPE_UINT64, 3);
constexpr HLV_CONTAINER_OID kProgress = HLV_OID(HLV_TYPE_DOUBLE, 4);
constexpr HLV_CONTAINER_OID kVersion = HLV_OID(HLV_TYPE_UINT64, 5);
constexpr HLV_CONTAINER_OID kId = HLV_OID(HLV_TYPE_UINT32, 6);
constexpr HLV_CONTAINER_OID kBlob = HLV_OID(HLV_TYPE_BINARY, 7);

// A record with the name and the numbers given; the other objects unset.
HLV_CONTAINER* makeRecord(const std::string& name, uint32_t frames = 0, uint32_t id = 0);
// A container list holding the containers (it owns them).
HLV_LIST* makeList(const std::vector<HLV_CONTAINER*>& containers);
// Containers alive in the process now.
size_t liveContainers();

class TableFixture : public HomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Name, Frames, Delta, Bytes, Progress.
  void addStandardColumns();
  // SetupView, then a model tester on the model and on the proxy (unless
  // told otherwise: a tester walks every cell after each change).
  void attach(HLV_CONTAINER_OID uniqueKey = kName, ViewDisplayCallback callback = nullptr,
              void* user = nullptr, bool testers = true);
  // The texts of a column, in source row order / in view row order.
  QStringList sourceTexts(int column = 0) const;
  QStringList viewTexts(int column = 0) const;
  // The names of the rows the view shows (hidden rows left out), in view order.
  QStringList shownNames() const;
  // Appends records named by the texts, as one list.
  void fill(const QStringList& names);
  // Selects these source rows in the view (whole rows).
  void selectSourceRows(const std::vector<HLV_CONTAINER*>& rows);
  // Shows the window and waits until it is exposed, for screenshots.
  void showView();

  std::unique_ptr<QTableView> view_;
  std::unique_ptr<CTableViewModel> model_;
};
