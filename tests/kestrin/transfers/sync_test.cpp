// "My Synced Projects": both tables from the farm's 282 and 460 answers,
// the status line, the user paths that join the shell's project list, and
// removal by 461 or 281 of unreferenced folders only.
#include <QLabel>
#include <QTableView>

#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "kestrin/admin/dialog_sync.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/transfers/stored_work_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

QString text(CTableViewModel* model, int row, int column) {
  return model->data(model->index(row, column)).toString();
}

// The model row whose key text is the value.
int rowOf(CTableViewModel* model, HLV_CONTAINER_OID key, const QString& value) {
  // Rows are found by key so that the tests do not rely on the order the table shows; the result
  // is -1 when no row matches, so wait for the rows first.
  for (int row = 0; row < model->rowCount(); ++row)
    if (uiContainerText(model->GetRowContainer(row), key) == value) return row;
  return -1;
}

}  // namespace

// Seeds the farm before a test opens the tab, so the first answers already hold the records. A
// test may change the global transfer protocol, so it is saved here and put back in TearDown.
class SyncTab : public StoredWorkTest {
 protected:
  void SetUp() override {
    StoredWorkTest::SetUp();
    // One clock reading serves all records, which makes the ages exact: sid-old was last used 3
    // days before the server time, sid-used 0 days before it.
    const uint32_t now = hlvTimeSeconds();
    service().with([&](TestFarmServiceState& state) {
      state.syncs[cid()] = {
          testFarmRecord(testFarmMake({{CLOUD_SYNC_SID, "sid-old"}, {CLOUD_SYNC_KEY_SOURCE, "/work/old"},
                                       {CLOUD_SYNC_STATUS, 0u}, {CLOUD_SYNC_FLAGS, 1u},
                                       {CLOUD_SYNC_SIZE, uint64_t{1000}}, {CLOUD_SYNC_CACHE_DAYS, 2u},
                                       {CLOUD_SYNC_LAST_ACCESS_TIME, now - 3 * 86400}, {CLOUD_SYNC_SERVER_TIME, now}})),
          testFarmRecord(testFarmMake({{CLOUD_SYNC_SID, "sid-used"}, {CLOUD_SYNC_KEY_SOURCE, "/work/used"},
                                       {CLOUD_SYNC_STATUS, 2u}, {CLOUD_SYNC_SUB_STATE, 4u}, {CLOUD_SYNC_REF_COUNT, 2u},
                                       {CLOUD_SYNC_SIZE, uint64_t{2000}}, {CLOUD_SYNC_CACHE_DAYS, 30u},
                                       {CLOUD_SYNC_LAST_ACCESS_TIME, now}, {CLOUD_SYNC_SERVER_TIME, now}})),
      };
      // smart-a and smart-b share a user path and smart-c has another, so three rows yield two
      // distinct paths for the project list.
      state.smartSyncs[cid()] = {
          testFarmRecord(testFarmMake({{UDM_SYNC_HEAD_KEY, "smart-a"}, {UDM_SYNC_HEAD_USER_PATH, "/smart/shared"},
                                       {UDM_SYNC_HEAD_NUM_FILES, 1200u}, {UDM_SYNC_HEAD_TOTAL_SIZE, uint64_t{5000}},
                                       {UDM_SYNC_HEAD_LAST_ACCESS, now}})),
          testFarmRecord(testFarmMake({{UDM_SYNC_HEAD_KEY, "smart-b"}, {UDM_SYNC_HEAD_USER_PATH, "/smart/shared"},
                                       {UDM_SYNC_HEAD_REF_COUNT, 1u}, {UDM_SYNC_HEAD_LAST_ACCESS, now}})),
          testFarmRecord(testFarmMake({{UDM_SYNC_HEAD_KEY, "smart-c"}, {UDM_SYNC_HEAD_USER_PATH, "/smart/known"}})),
      };
      state.smartCacheDays = 7;
      return 0;
    });
    savedProtocol_ = g_sessionTransferProtocol;
  }
  void TearDown() override {
    g_sessionTransferProtocol = savedProtocol_;
    // The tab closes while the window of the base fixture is still up.
    closeTab(ShellDialog::Sync);
    StoredWorkTest::TearDown();
  }
  uint32_t savedProtocol_ = 0;
};

TEST_F(SyncTab, ListsBothTablesAndJoinsUserPathsOnce) {
  // Added before the tab opens, so that joining smart-c's path meets an entry that is already
  // there and must leave the count at 1.
  g_userProjectList.append("/smart/known");
  auto* page = showPage<DialogSync>(ShellDialog::Sync);
  ASSERT_NE(page, nullptr);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 2 && page->smartModel()->rowCount() == 3);
  EXPECT_EQ(g_userProjectList.count("/smart/shared"), 1);
  EXPECT_EQ(g_userProjectList.count("/smart/known"), 1);

  CTableViewModel* model = page->model();
  const int old = rowOf(model, CLOUD_SYNC_SID, "sid-old"), used = rowOf(model, CLOUD_SYNC_SID, "sid-used");
  EXPECT_EQ(text(model, old, 1), "CACHED");
  // The text combines status 2 with sub state 4, the latter in parentheses.
  EXPECT_EQ(text(model, used, 1), "CLONING... ( UPLOADING )");
  EXPECT_EQ(text(model, old, 4), "1,000");
  // Three days since the last access of a project kept two: time is up.
  EXPECT_EQ(text(model, old, 6), "-");
  EXPECT_NE(text(model, used, 6), "-");
  EXPECT_EQ(model->data(model->index(old, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
  CTableViewModel* smart = page->smartModel();
  EXPECT_EQ(text(smart, rowOf(smart, UDM_SYNC_HEAD_KEY, "smart-a"), 2), "1,200");
  // The synced-projects line is the one that stays.
  EXPECT_EVENTUALLY_QT(page->findChild<QLabel*>("labelStatus")->text().startsWith("Num Synced Projects: 2    Storage: 3,000"));
  saveScreenshot(page);
}

TEST_F(SyncTab, RemovesOnlyUnreferencedFoldersByTheSessionsProtocol) {
  auto* page = showPage<DialogSync>(ShellDialog::Sync);
  ASSERT_NE(page, nullptr);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 2 && page->smartModel()->rowCount() == 3);
  auto* view = page->findChild<QTableView*>("tableView");
  auto* smartView = page->findChild<QTableView*>("tableViewSmart");

  // A referenced project cannot be removed, alone or with others.
  view->selectAll();
  // The selection includes sid-used, whose reference count is 2, which is enough to put the item
  // in its parenthesised form.
  EXPECT_TRUE(contextMenu(view).contains("(Remove selected profiles ...)"));
  view->clearSelection();
  const int old = rowOf(page->model(), CLOUD_SYNC_SID, "sid-old");
  view->selectRow(old);
  ASSERT_TRUE(contextMenu(view).contains("Remove selected profiles ..."));

  // Not the UDM sync client: 281 with the Sid.
  g_sessionTransferProtocol = 0;
  // The fixture answers the confirmation with Yes, its default, and the hook runs inside this
  // call, so the box is already recorded when it returns.
  contextMenu(view, "Remove selected profiles ...");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Remove synced folders");
  EXPECT_EQ(boxes[0].text, "Remove selected synced folders?\n");
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_SYNC_REMOVE) == 1);
  hlvContainerPtr removal(lastRequest(TARVELON_MSG_TYPE_CLOUD_SYNC_REMOVE));
  EXPECT_EQ(hlvContainerGetText(removal.get(), ZQV_REQUEST_TEXT), "sid-old");
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_SMART_SYNC_REMOVE), 0u);

  // The UDM sync client: 461 with the keys, whichever table they come from.
  g_sessionTransferProtocol = kSyncClientTransferProtocol;
  // The 281 request has already reached the farm, so the new protocol cannot affect it; its worker
  // must still end before another removal starts.
  page->deleteWorker().wait();
  view->selectRow(old);
  contextMenu(view, "Remove selected profiles ...");
  smartView->clearSelection();
  const int a = rowOf(page->smartModel(), UDM_SYNC_HEAD_KEY, "smart-a"),
            c = rowOf(page->smartModel(), UDM_SYNC_HEAD_KEY, "smart-c");
  EXPECT_EVENTUALLY_QT(!page->deleteWorker().isRunning());
  // In this mode selectRow toggles a row and leaves the others as they are, so two calls select
  // two rows; the earlier clearSelection makes sure both toggles switch on.
  smartView->setSelectionMode(QAbstractItemView::MultiSelection);
  smartView->selectRow(a);
  smartView->selectRow(c);
  contextMenu(smartView, "Remove selected profiles ...");
  // Two menu actions give two removals, one with a single key and one with both keys joined by a
  // comma.
  EXPECT_EVENTUALLY_QT(service().with([](TestFarmServiceState& state) { return state.smartRemovals.size(); }) == 2);
  const std::vector<std::string> sent =
      service().with([](TestFarmServiceState& state) { return state.smartRemovals; });
  EXPECT_EQ(sent[0], "sid-old");
  // The test does not fix the order in which the selected keys are joined, so both orders pass.
  EXPECT_TRUE(sent[1] == "smart-a,smart-c" || sent[1] == "smart-c,smart-a") << sent[1];
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_SYNC_REMOVE), 1u);
  // 3 folders less the 2 removed leaves smart-b, which has a reference count of 1 and is therefore
  // row 0 below.
  EXPECT_EVENTUALLY_QT(page->smartModel()->rowCount() == 1);

  // A referenced smart-cache folder neither.
  smartView->clearSelection();
  smartView->selectRow(0);
  EXPECT_TRUE(contextMenu(smartView).contains("(Remove selected profiles ...)"));
}
