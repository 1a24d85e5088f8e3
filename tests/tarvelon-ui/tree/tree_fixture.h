// A container tree in an offscreen QTreeView, with QAbstractItemModelTester
// on the model and on its sort proxy, and job records grouped by scene.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon-ui/tree/tree_model.h"
#include "tests/support/test_env.h"

constexpr HLV_CONTAINER_OID kJob = HLV_OID(HLV_TYPE_STRING, 5);    // the name key
constexpr HLV_CONTAINER_OID kScene = HLV_OID(HLV_TYPE_STRING, 4);  // the group key
constexpr HLV_CONTAINER_OID kFrames = HLV_OID(HLV_TYPE_UINT32, 1);
constexpr HLV_CONTAINER_OID kDelta = HLV_OID(HLV_TYPE_INT32, 2);
constexpr HLV_CONTAINER_OID kBytes = HLV_OID(HLV_TYPE_UINT64, 3);
constexpr HLV_CONTAINER_OID kProgress = HLV_OID(HLV_TYPE_DOUBLE, 6);
constexpr HLV_CONTAINER_OID kSerial = HLV_OID(HLV_TYPE_UINT64, 7);  // a key type that never groups

HLV_CONTAINER* makeJob(const std::string& job, const std::string& scene, uint32_t frames = 0);
HLV_LIST* makeList(const std::vector<HLV_CONTAINER*>& containers);
size_t liveContainers();

class TreeFixture : public HomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Job, Frames, Delta, Bytes, Progress.
  void addStandardColumns();
  // SetupView grouping by scene, then a model tester on the model and on
  // the proxy.
  void attach(TreeDisplayCallback callback = nullptr, void* user = nullptr,
              HLV_CONTAINER_OID groupKey = kScene);
  // Updates with the records and destroys the list, as the owners do.
  void update(const std::vector<HLV_CONTAINER*>& records);
  // "group: member member" per group row, in source order (column 0 texts).
  QStringList shape() const;
  void showExpanded();

  std::unique_ptr<QTreeView> view_;
  std::unique_ptr<CTreeViewModel> model_;
};
