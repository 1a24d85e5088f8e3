// The table/tree pair: column files, one model holding rows at a time, the
// copied menu and the column operations in either mode.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTableView>

#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/tree/tree_fixture.h"
#include "tarvelon-ui/tree/table_tree_model.h"

namespace {

class TablePair : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    pair_ = std::make_unique<CTableTreeViewModel>();
  }
  void TearDown() override {
    pair_.reset();
    HomeTest::TearDown();
  }
  // The owners' order: the first column apart, the others through the pair,
  // then both views.
  void build() {
    pair_->tree.AddColumn(kJob, "Scene name/Job Identifier", "", VIEW_COLUMN_FIXED | VIEW_COLUMN_SHOWN);
    pair_->table.AddColumn(kJob, "Job Identifier", "", VIEW_COLUMN_FIXED | VIEW_COLUMN_SHOWN);
    pair_->AddColumn(kFrames, "Frames", "", VIEW_COLUMN_SHOWN);
    pair_->AddColumn(kBytes, "Bytes", "", VIEW_COLUMN_SHOWN);
    pair_->tree.SetupView(kJob, kScene, &treeView_, nullptr, nullptr);
    pair_->table.SetupView(kJob, &tableView_, nullptr, nullptr);
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(&pair_->tree), treeView_.model(),
                                      static_cast<QAbstractItemModel*>(&pair_->table), tableView_.model()})
      new QAbstractItemModelTester(model, Mode::Fatal, model);
  }
  void update(bool tree, const std::vector<HLV_CONTAINER*>& records) {
    HLV_LIST* list = makeList(records);
    pair_->UpdateContainerList(tree, list);
    hlvContainerListDestroy(list);
  }
  std::vector<HLV_CONTAINER*> jobs() { return {makeJob("A", "s1"), makeJob("B", "s1"), makeJob("C", "s2")}; }
  static std::vector<bool> shown(const std::function<bool(int)>& hidden, int columns) {
    std::vector<bool> result;
    for (int i = 0; i < columns; ++i) result.push_back(!hidden(i));
    return result;
  }

  QTreeView treeView_;
  QTableView tableView_;
  std::unique_ptr<CTableTreeViewModel> pair_;
};

}  // namespace

TEST_F(TablePair, EachModelGetsItsOwnColumnFileBesideTheGivenOne) {
  const QString folder = QString::fromStdString(home()) + "/a.b/settings";
  pair_->SetColumnFile(folder + "/common_queue_cols.dat");
  EXPECT_EQ(pair_->tree.ColumnFile(), folder + "/common_queue_cols_tree.dat");
  EXPECT_EQ(pair_->table.ColumnFile(), folder + "/common_queue_cols_tree_table.dat");
  pair_->SetColumnFile("/tmp/a.b/columns");
  EXPECT_EQ(pair_->tree.ColumnFile(), "/tmp/a.b/columns") << "no extension: nothing put in";
  EXPECT_EQ(pair_->table.ColumnFile(), "/tmp/a.b/columns");
}

TEST_F(TablePair, OnlyTheUpdatedModelHoldsRows) {
  build();
  update(true, jobs());
  EXPECT_EQ(pair_->RowCount(true), 2) << "the tree counts its groups";
  EXPECT_EQ(pair_->RowCount(false), 0);
  treeView_.expandAll();
  treeView_.show();
  saveScreenshot(&treeView_, "tree");
  const QModelIndex group = treeView_.model()->index(0, 0);
  EXPECT_TRUE(pair_->IsGroupIndex(true, group));
  EXPECT_EQ(pair_->GetContainer(true, group), nullptr);
  EXPECT_NE(pair_->GetContainer(true, treeView_.model()->index(0, 0, group)), nullptr);

  update(false, jobs());
  EXPECT_EQ(pair_->RowCount(false), 3);
  EXPECT_EQ(pair_->RowCount(true), 0);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(pair_->IsGroupIndex(false, tableView_.model()->index(row, 0)));
  tableView_.selectRow(1);
  ASSERT_EQ(pair_->GetSelectedRows(false).size(), 1);
  EXPECT_NE(pair_->GetContainer(false, pair_->GetSelectedRows(false).first()), nullptr);
  tableView_.show();
  saveScreenshot(&tableView_, "table");

  update(true, jobs());
  EXPECT_EQ(pair_->RowCount(true), 2);
  EXPECT_EQ(pair_->RowCount(false), 0);
  pair_->Clear();
  EXPECT_EQ(pair_->RowCount(true) + pair_->RowCount(false), 0);
}

TEST_F(TablePair, TheTableGetsTheTreesMenuOneLevelDeep) {
  build();
  pair_->AddTreeMenuItem(1, "Open", VIEW_MENU_ITEM_ACTION);
  pair_->AddTreeMenuSeparator();
  CViewMenuItem* more = pair_->AddTreeMenuItem(2, "More", VIEW_MENU_ITEM_SUBMENU);
  more->subItems.append(new CViewMenuItem(VIEW_MENU_ITEM_ACTION, "First", 3));
  more->subItems.append(new CViewMenuItem(VIEW_MENU_ITEM_SEPARATOR, "", 0));
  more->subItems.append(new CViewMenuItem(VIEW_MENU_ITEM_ACTION, "Second", 4));
  auto* nested = new CViewMenuItem(VIEW_MENU_ITEM_SUBMENU, "Nested", 5);
  nested->subItems.append(new CViewMenuItem(VIEW_MENU_ITEM_ACTION, "Deep", 6));
  more->subItems.append(nested);
  pair_->CopyMenuToTable();
  QObject::connect(&pair_->table, &CTableViewModel::MenuEnable, [](int, bool* enabled, bool*) { *enabled = true; });
  update(false, jobs());
  tableView_.show();

  QStringList top, sub, deep;
  auto texts = [](QMenu* menu) {
    QStringList result;
    for (QAction* action : menu->actions()) result << (action->isSeparator() ? "|" : action->text());
    return result;
  };
  ASSERT_TRUE(driveModal(
      [&] {
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tableView_.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tableView_.viewport(), &event);
      },
      [] { return qobject_cast<QMenu*>(activePopup()); },
      [&](QWidget* window) {
        auto* menu = static_cast<QMenu*>(window);
        top = texts(menu);
        QMenu* moreMenu = menu->actions().at(2)->menu();
        if (moreMenu) {
          sub = texts(moreMenu);
          if (QMenu* nestedMenu = moreMenu->actions().last()->menu()) deep = texts(nestedMenu);
        }
        saveScreenshot(menu);
        menu->close();
      }));
  EXPECT_EQ(top, QStringList({"Open", "|", "More"}));
  EXPECT_EQ(sub, QStringList({"First", "|", "Second", "Nested"}));
  EXPECT_EQ(deep, QStringList()) << "a submenu inside a submenu arrives empty";
}

TEST_F(TablePair, ColumnsShowAndHideInEitherModeButFixedOnes) {
  build();
  for (bool tree : {true, false}) {
    pair_->SetColumnVisible(tree, kFrames, false);
    pair_->SetColumnVisible(tree, kJob, false);
  }
  EXPECT_EQ(shown([&](int i) { return treeView_.isColumnHidden(i); }, 3), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(shown([&](int i) { return tableView_.isColumnHidden(i); }, 3), (std::vector<bool>{true, false, true}));
  pair_->SetColumnVisible(true, kFrames, true);
  EXPECT_FALSE(treeView_.isColumnHidden(1));
  EXPECT_TRUE(tableView_.isColumnHidden(1)) << "each mode goes to its own model";
}
