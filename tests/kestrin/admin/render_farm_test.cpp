// The "My Render Farm" tab: the node table's texts, the pool filter, when
// the page asks the farm, and what the session lets it offer.
#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "kestrin/admin/dialog_render_farm.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/admin/admin_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Gives the fixture's farm a list of nodes, signs an account in, opens the tab through the main
// window's menu action and compares what the page shows with those nodes. Answers arrive through
// the page's own polling, so the tests wait on its row count, node count or request count before
// they read anything. The same menu action opens and closes the tab, which the helpers of the test
// class keep in step. The array lists the table's columns from left to right and turns a record
// key into a column number.
constexpr HLV_CONTAINER_OID kColumnOrder[] = {
    RENDER_NODE_NAME,      RENDER_NODE_STATE,          RENDER_NODE_HEALTH,          RENDER_NODE_IDLE_SECONDS,
    RENDER_NODE_GPU_MODEL, RENDER_NODE_CPU_LOAD,       RENDER_NODE_PHYSICAL_CORES,  RENDER_NODE_LOGICAL_CORES,
    RENDER_NODE_MEMORY_TOTAL_KB, RENDER_NODE_MEMORY_AVAILABLE_KB,
};

// Searches the column list, so RENDER_NODE_NAME gives 0 and RENDER_NODE_IDLE_SECONDS gives 3. A
// key that has no column gives -1.
int columnOf(HLV_CONTAINER_OID key) {
  for (int i = 0; i < static_cast<int>(std::size(kColumnOrder)); ++i)
    if (kColumnOrder[i] == key) return i;
  return -1;
}

// Sorted, so that a comparison does not depend on the order of the rows. The sort is
// case-sensitive and upper case comes first: "Node-Up2" stands before "node-up1".
QStringList rowNames(CTableViewModel* model) {
  QStringList names;
  for (int row = 0; row < model->rowCount(); ++row) names << uiContainerText(model->GetRowContainer(row), RENDER_NODE_NAME);
  names.sort();
  return names;
}

// Keeps the order of the box, so the comparisons also check where "<all>" stands.
QStringList comboTexts(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

}  // namespace

class RenderFarmTab : public AdminTest {
 protected:
  // The tab is closed while the fixture still has its window, then the base class tears down.
  // closeTab() does nothing if the test has closed it already.
  void TearDown() override {
    closeTab();
    AdminTest::TearDown();
  }

  // Expects the tab to be closed, because the action would close an open one. With current false
  // the page stays behind the current tab and is hidden, which the polling tests need. The result
  // is null if there is no tab or it has another type, so callers assert on it first.
  DialogRenderFarm* openTab(bool current) {
    window()->form()->actionRender_Farm->trigger();
    auto* page = qobject_cast<DialogRenderFarm*>(window()->tabDialog(ShellDialog::RenderFarm));
    if (page && current) window()->form()->tabWidgetMain->setCurrentWidget(page);
    return page;
  }
  // Asks for the tab before triggering, since a trigger without an open tab would open one.
  void closeTab() {
    if (window()->tabDialog(ShellDialog::RenderFarm)) window()->form()->actionRender_Farm->trigger();
  }
  void showTab(DialogRenderFarm* page) { window()->form()->tabWidgetMain->setCurrentWidget(page); }

  // Finds the row by the node's name, as the order of the rows is not part of what is tested. An
  // unknown node fails the test through ADD_FAILURE but lets it run on, with an invalid QVariant
  // as the value.
  QVariant cell(DialogRenderFarm* page, const QString& node, HLV_CONTAINER_OID key, int role) {
    CTableViewModel* model = page->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (uiContainerText(model->GetRowContainer(row), RENDER_NODE_NAME) == node)
        return model->data(model->index(row, columnOf(key)), role);
    ADD_FAILURE() << "no row " << node.toStdString();
    return {};
  }
};

TEST_F(RenderFarmTab, NodeCellsFollowTheFarmsRecord) {
  signInAs("farm-cells");
  // The records leave out fields on purpose, and those gaps are cases too. "idle-ready" has a GPU
  // model but no GPU count, and no memory total. "idle-ready" and "idle-gpu" share state 2 and the
  // ready flags and differ in the render flags, which is what turns "Idle (ready)" into "Rendering
  // (GPU)".
  setFarmNodes({
      farmRecord({{RENDER_NODE_NAME, "render-gpu"}, {RENDER_NODE_OS_NAME, "Linux"}, {RENDER_NODE_STATE, 3u},
                  {RENDER_NODE_RENDER_FLAGS, 0x1u | 0x8u | 0x4u}, {RENDER_NODE_CPU_LOAD, 55u}, {RENDER_NODE_GPU_COUNT, 2u},
                  {RENDER_NODE_GPU_MODEL, "RTX 4090"}, {RENDER_NODE_PHYSICAL_CORES, 16u}, {RENDER_NODE_LOGICAL_CORES, 32u},
                  {RENDER_NODE_MEMORY_TOTAL_KB, 16000000u}, {RENDER_NODE_MEMORY_AVAILABLE_KB, 4000000u}}),
      farmRecord({{RENDER_NODE_NAME, "idle-ready"}, {RENDER_NODE_OS_NAME, "Windows"}, {RENDER_NODE_STATE, 2u},
                  {RENDER_NODE_READY_FLAGS, 0x800u}, {RENDER_NODE_CPU_LOAD, 150u}, {RENDER_NODE_IDLE_SECONDS, 3725u},
                  {RENDER_NODE_HEALTH, 2u}, {RENDER_NODE_GPU_MODEL, "RTX A4000"}, {RENDER_NODE_MEMORY_AVAILABLE_KB, 100u}}),
      farmRecord({{RENDER_NODE_NAME, "idle-gpu"}, {RENDER_NODE_STATE, 2u}, {RENDER_NODE_READY_FLAGS, 0x800u},
                  {RENDER_NODE_RENDER_FLAGS, 0x1u}, {RENDER_NODE_MEMORY_TOTAL_KB, 1000u},
                  {RENDER_NODE_MEMORY_AVAILABLE_KB, 2000u}}),
      farmRecord({{RENDER_NODE_NAME, "stopping"}, {RENDER_NODE_STATE, 9u}, {RENDER_NODE_CPU_LOAD, 40u}}),
      farmRecord({{RENDER_NODE_NAME, "locked"}, {RENDER_NODE_STATE, 4u}}),
  });
  DialogRenderFarm* page = openTab(true);
  ASSERT_NE(page, nullptr);
  // The rows come with the farm's answer, some time after the tab opens. Without this wait the
  // cells below would be looked up in an empty model.
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 5);
  EXPECT_EQ(page->nodeCount(), 5u);
  EXPECT_FALSE(page->findChild<QTableView*>("tableView")->isHidden());
  EXPECT_TRUE(page->findChild<QLabel*>("labelNoAssignedNodes")->isHidden());

  QStringList titles;
  for (int column = 0; column < page->model()->columnCount(); ++column)
    titles << page->model()->headerData(column, Qt::Horizontal).toString();
  // The spaces around "Status" belong to the title, and the order must match kColumnOrder, on
  // which each cell lookup relies.
  EXPECT_EQ(titles, QStringList({"Render node", "   Status   ", "Status Note", "Idle Time", "GPU Model", "CPU Load",
                                 "Physical Cores", "Logical Cores", "Memory Total", "Memory Available"}));

  const QColor grey(90, 90, 90), white(255, 255, 255), black(0, 0, 0);
  struct Case {
    const char* node;
    HLV_CONTAINER_OID key;
    int role;
    QVariant expected;  // a colour stands for a brush of that colour
  };
  // Worked values: 3725 idle seconds are 1 * 3600 + 2 * 60 + 5, shown as "01h 02m 05s". With
  // 4,000,000 KB available of 16,000,000 KB, 12,000,000 KB are in use, which is 75%. The GPU count
  // is added in brackets, and without a count the model is "-". An invalid QVariant as the
  // expected value means that the model returns nothing for that role.
  const Case cases[] = {
      {"render-gpu", RENDER_NODE_STATE, Qt::DisplayRole, "CPU/GPU Rendering (Shutdown Pending) (Reboot Pending)"},
      {"idle-ready", RENDER_NODE_STATE, Qt::DisplayRole, "Idle (ready)"},
      {"idle-gpu", RENDER_NODE_STATE, Qt::DisplayRole, "Rendering (GPU)"},
      {"stopping", RENDER_NODE_STATE, Qt::DisplayRole, "Shutting down..."},
      {"render-gpu", RENDER_NODE_HEALTH, Qt::DisplayRole, "-"},
      {"idle-ready", RENDER_NODE_HEALTH, Qt::DisplayRole, "Software Issue"},
      {"render-gpu", RENDER_NODE_IDLE_SECONDS, Qt::DisplayRole, "-"},
      {"idle-ready", RENDER_NODE_IDLE_SECONDS, Qt::DisplayRole, "01h 02m 05s"},
      {"render-gpu", RENDER_NODE_GPU_MODEL, Qt::DisplayRole, "RTX 4090 (2)"},
      {"idle-ready", RENDER_NODE_GPU_MODEL, Qt::DisplayRole, "-"},
      // A load above 100 reads as 0; a node shutting down shows no load
      // text but keeps its bar.
      {"render-gpu", RENDER_NODE_CPU_LOAD, Qt::DisplayRole, "55 %"},
      {"render-gpu", RENDER_NODE_CPU_LOAD, CTableViewModel::kProgressRole, 55.0},
      {"idle-ready", RENDER_NODE_CPU_LOAD, Qt::DisplayRole, "0 %"},
      {"idle-ready", RENDER_NODE_CPU_LOAD, CTableViewModel::kProgressRole, 0.0},
      {"stopping", RENDER_NODE_CPU_LOAD, Qt::DisplayRole, "-"},
      {"stopping", RENDER_NODE_CPU_LOAD, CTableViewModel::kProgressRole, 40.0},
      {"render-gpu", RENDER_NODE_PHYSICAL_CORES, Qt::DisplayRole, "16"},
      {"render-gpu", RENDER_NODE_MEMORY_TOTAL_KB, Qt::DisplayRole, "16,000,000 KB"},
      {"render-gpu", RENDER_NODE_MEMORY_AVAILABLE_KB, Qt::DisplayRole, "4,000,000 KB (75% used)"},
      // A total of 0, and more available than the total: nothing used.
      {"idle-ready", RENDER_NODE_MEMORY_AVAILABLE_KB, Qt::DisplayRole, "100 KB (0% used)"},
      {"idle-gpu", RENDER_NODE_MEMORY_AVAILABLE_KB, Qt::DisplayRole, "2,000 KB (0% used)"},
      {"stopping", RENDER_NODE_NAME, Qt::ForegroundRole, grey},
      {"render-gpu", RENDER_NODE_STATE, Qt::ForegroundRole, white},
      {"idle-gpu", RENDER_NODE_STATE, Qt::ForegroundRole, white},
      {"idle-ready", RENDER_NODE_STATE, Qt::ForegroundRole, black},
      {"locked", RENDER_NODE_STATE, Qt::ForegroundRole, black},
      {"render-gpu", RENDER_NODE_NAME, Qt::ForegroundRole, QVariant()},
      {"stopping", RENDER_NODE_STATE, Qt::BackgroundRole, QVariant()},
  };
  for (const Case& c : cases) {
    const QVariant value = cell(page, c.node, c.key, c.role);
    // Names the failing row of the case table, since the expectations below are shared by the
    // whole loop.
    SCOPED_TRACE(std::string(c.node) + " column " + std::to_string(columnOf(c.key)) + " role " + std::to_string(c.role));
    // The model hands out colours as a QBrush while the table holds a QColor, so the two variants
    // would not compare equal. The colour is taken out of the brush first; other values, the
    // invalid one included, are compared as they are.
    if (c.expected.type() == QVariant::Color)
      EXPECT_EQ(value.value<QBrush>().color(), c.expected.value<QColor>());
    else
      EXPECT_EQ(value, c.expected);
  }
  // Status and health cells of working nodes are painted.
  EXPECT_EQ(cell(page, "render-gpu", RENDER_NODE_STATE, Qt::BackgroundRole).value<QBrush>().style(),
            Qt::LinearGradientPattern);
  EXPECT_EQ(cell(page, "idle-ready", RENDER_NODE_HEALTH, Qt::BackgroundRole).value<QBrush>().style(),
            Qt::LinearGradientPattern);
  saveScreenshot(page);
}

TEST_F(RenderFarmTab, PoolFilterKeepsTheMembersInAnyCaseAndPollsWhileHidden) {
  AdminAccount account;
  account.flags = kPoolManagementFlag;
  // The member list is one comma-separated text in upper case, while the farm reports "node-up1"
  // and "Node-Up2". "EMPTY" has a member, but no node of that name is reported.
  account.pools = {{"POOL-A", "NODE-UP1,NODE-UP2"}, {"EMPTY", "ghost"}};
  signInAs("farm-pools", account);
  // The last record has no name. It can match no pool member, yet it counts as a node, which makes
  // the expected number 4.
  setFarmNodes({farmRecord({{RENDER_NODE_NAME, "node-up1"}, {RENDER_NODE_STATE, 2u}}),
                farmRecord({{RENDER_NODE_NAME, "Node-Up2"}, {RENDER_NODE_STATE, 3u}}),
                farmRecord({{RENDER_NODE_NAME, "node-other"}, {RENDER_NODE_STATE, 2u}}),
                farmRecord({{RENDER_NODE_STATE, 2u}})});
  DialogRenderFarm* page = openTab(false);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->isHidden());
  auto* pools = page->findChild<QComboBox*>("comboBoxPools");
  // "<all>" comes first, then the pools in the order of the account.
  EXPECT_EQ(comboTexts(pools), QStringList({"<all>", "POOL-A", "EMPTY"}));
  EXPECT_EQ(pools->currentText(), "<all>");
  // Asks for the state relative to the page, so a disabled widget further up would not change the
  // result.
  EXPECT_TRUE(pools->isEnabledTo(page));

  // The session follows its pools: the hidden page keeps asking.
  ASSERT_EVENTUALLY_QT(page->nodeCount() == 4);
  EXPECT_TRUE(rowNames(page->model()).contains("node-other"));
  // Counted after the first answer. Two further requests from here on show that the page repeats
  // its question, where a single one might still belong to the opening of the tab.
  const size_t asked = countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_GET_LIST);
  EXPECT_EVENTUALLY_QT(countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_GET_LIST) >= asked + 2);
  EXPECT_TRUE(page->isHidden());

  pools->setCurrentText("POOL-A");
  ASSERT_EVENTUALLY_QT(rowNames(page->model()) == QStringList({"Node-Up2", "node-up1"}));
  // The filter works on the table alone: two rows are shown while the page still counts the four
  // nodes of the answer.
  EXPECT_EQ(page->nodeCount(), 4u);

  // No node of the answer is in the pool: an empty table, not the label.
  pools->setCurrentText("EMPTY");
  // The pool's one member, "ghost", matches none of the four nodes.
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 0);
  showTab(page);
  EXPECT_FALSE(page->findChild<QTableView*>("tableView")->isHidden());
  EXPECT_TRUE(page->findChild<QLabel*>("labelNoAssignedNodes")->isHidden());
  saveScreenshot(page);
}

TEST_F(RenderFarmTab, WithoutPoolManagementOnlyTheShownPageAsks) {
  signInAs("farm-plain");
  DialogRenderFarm* page = openTab(false);
  ASSERT_NE(page, nullptr);
  auto* pools = page->findChild<QComboBox*>("comboBoxPools");
  // Without the pool management flag the box is not filled at all, so even "<all>" is absent.
  EXPECT_EQ(pools->count(), 0);
  EXPECT_FALSE(pools->isEnabledTo(page));
  EXPECT_TRUE(page->findChild<QPushButton*>("pushButtonCreatePool")->isHidden());

  // Several of the window's queue polls go by while the page is hidden.
  const size_t polls = countOf(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER);
  // The window's own polls serve as a clock here. Five more of them prove that time has passed and
  // that the session is working, so the zero count below means the page kept quiet.
  ASSERT_EVENTUALLY_QT(countOf(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER) >= polls + 5);
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_GET_LIST), 0u);

  // Shown, it asks at once; the farm knows no node of the studio.
  showTab(page);
  ASSERT_EVENTUALLY_QT(countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_GET_LIST) >= 1);
  // The request is counted before its answer has been worked through. Waiting for the worker keeps
  // the checks below from looking at the page too early.
  ASSERT_EVENTUALLY_QT(!page->worker().isRunning());
  EXPECT_EQ(page->nodeCount(), 0u);
  EXPECT_TRUE(page->findChild<QTableView*>("tableView")->isHidden());
  // The label stands for a farm that reports no node. A pool filter that leaves no rows keeps the
  // empty table instead.
  EXPECT_FALSE(page->findChild<QLabel*>("labelNoAssignedNodes")->isHidden());
  saveScreenshot(page);

  // Nodes the farm reports later come with the next tick.
  setFarmNodes({farmRecord({{RENDER_NODE_NAME, "late-node"}, {RENDER_NODE_STATE, 2u}})});
  // The page is not reopened or told to refresh: the next answer alone must swap the label for the
  // table.
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 1);
  EXPECT_FALSE(page->findChild<QTableView*>("tableView")->isHidden());
}

// Both conditions are needed, so the table holds the case where they meet and one case for the
// lack of each.
TEST_F(RenderFarmTab, CreateButtonNeedsVmProfilesAndPoolManagement) {
  struct Case {
    const char* kxd;
    uint32_t flags;
    bool vmProfiles;
    bool shown;
  };
  const Case cases[] = {
      {"farm-button-both", kPoolManagementFlag, true, true},
      {"farm-button-no-vm", kPoolManagementFlag, false, false},
      {"farm-button-no-pools", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kxd);
    AdminAccount account;
    account.flags = c.flags;
    account.hasVmProfiles = c.vmProfiles;
    // The list is filled in all three cases, so the button has to follow hasVmProfiles and not the
    // mere presence of a profile.
    account.vmProfiles = {farmRecord({{VM_PROFILE_NAME, "vm-small"}})};
    signInAs(c.kxd, account);
    DialogRenderFarm* page = openTab(true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(!page->findChild<QPushButton*>("pushButtonCreatePool")->isHidden(), c.shown);
    // The next round's openTab() needs a closed tab; with this one left open, its trigger would
    // close the tab and return null.
    closeTab();
    signOut();
  }
}

TEST_F(RenderFarmTab, ANewSignInReloadsTheOpenTabsPools) {
  AdminAccount first;
  first.flags = kPoolManagementFlag;
  first.pools = {{"A1", "n1"}, {"A2", "n2"}};
  signInAs("farm-reload-a", first);
  DialogRenderFarm* page = openTab(true);
  ASSERT_NE(page, nullptr);
  // The same box is read again after the second sign-in, which works because the tab stays open
  // across the sign-out.
  auto* pools = page->findChild<QComboBox*>("comboBoxPools");
  EXPECT_EQ(comboTexts(pools), QStringList({"<all>", "A1", "A2"}));
  signOut();

  AdminAccount second;
  second.flags = kPoolManagementFlag;
  second.pools = {{"B1", "n3"}};
  signInAs("farm-reload-b", second);
  // Checked without a wait: the list must be replaced by the time signInAs() returns. Neither A1
  // nor A2 may be left, and the choice is back at "<all>".
  EXPECT_EQ(comboTexts(pools), QStringList({"<all>", "B1"}));
  EXPECT_EQ(pools->currentText(), "<all>");
}
