// The container tree's context menu, key relay and column choices.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include "tarvelon-ui/choosers/dialog_select_columns.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/tree/tree_fixture.h"

namespace {

using TreeMenu = TreeFixture;

QStringList entries(QMenu* menu) {
  QStringList shown;
  for (QAction* action : menu->actions())
    shown << (action->isSeparator() ? "|" : action->text() + (action->isEnabled() ? "" : " (grey)"));
  return shown;
}

void rightClick(QTreeView* view) {
  const QPoint at(10, 10);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
}

}  // namespace

TEST_F(TreeMenu, TheOwnerDecidesWhatShowsAndHearsTheChoice) {
  addStandardColumns();
  attach();
  update({makeJob("A", "s1")});
  model_->AddMenuItem(1, "Open", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuItem(2, "Hidden", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuItem(3, "Greyed", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(4, "More", VIEW_MENU_ITEM_SUBMENU)->subItems.append(new CViewMenuItem(VIEW_MENU_ITEM_ACTION, "Deep", 5));
  model_->AddMenuItem(6, "Dynamic", VIEW_MENU_ITEM_DYNAMIC);
  std::vector<int> asked, chosen;
  QObject::connect(model_.get(), &CTreeViewModel::MenuEnable, [&](int id, bool* enabled, bool* visible) {
    asked.push_back(id);
    *enabled = id != 3;
    *visible = id != 2;
  });
  QObject::connect(model_.get(), &CTreeViewModel::MenuEvent, [&](int id) { chosen.push_back(id); });
  showExpanded();

  QStringList shown;
  ASSERT_TRUE(driveModal([&] { rightClick(view_.get()); }, [] { return qobject_cast<QMenu*>(activePopup()); },
                         [&](QWidget* window) {
                           auto* menu = static_cast<QMenu*>(window);
                           shown = entries(menu);
                           saveScreenshot(menu);
                           QAction* open = menu->actions().first();
                           QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
                         }));
  EXPECT_EQ(shown, QStringList({"Open", "Greyed (grey)", "|", "More"})) << "the tree knows no dynamic entries";
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_F(TreeMenu, NoEntriesNoMenu) {
  addStandardColumns();
  attach();
  showExpanded();
  EXPECT_FALSE(driveModal([&] { rightClick(view_.get()); }, [] { return activePopup(); },
                          [](QWidget* menu) { menu->close(); }, std::chrono::milliseconds(300)));
}

TEST_F(TreeMenu, KeysReachTheOwnerUnlessAGroupRowIsSelected) {
  addStandardColumns();
  attach();
  update({makeJob("A", "s1"), makeJob("B", "s1"), makeJob("C", "s2")});
  std::vector<int> keys;
  QObject::connect(model_.get(), &CTreeViewModel::MenuKeyEvent, [&](QKeyEvent* event) { keys.push_back(event->key()); });
  showExpanded();
  view_->setFocus();
  QAbstractItemModel* shown = view_->model();
  const QModelIndex s1 = shown->index(0, 0);
  struct Case {
    const char* name;
    QModelIndexList rows;
    bool forwarded;
  };
  const Case cases[] = {
      {"nothing", {}, true},
      {"members", {shown->index(0, 0, s1), shown->index(1, 0, s1)}, true},
      {"a group", {s1}, false},
      {"a group and a member", {s1, shown->index(0, 0, s1)}, false},
  };
  for (const Case& c : cases) {
    view_->selectionModel()->clearSelection();
    for (const QModelIndex& row : c.rows)
      view_->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    keys.clear();
    QTest::keyClick(view_.get(), Qt::Key_Delete);
    EXPECT_EQ(keys.size(), c.forwarded ? 1u : 0u) << c.name;
  }
}

TEST_F(TreeMenu, TitlesTranslateAndMissesAreReported) {
  hlvI18nLoad(R"({"locale": "fr-FR.UTF-8", "utf8": [{"string": "Frames", "i18n": "Images"},
                  {"string": "Open", "i18n": "Ouvrir"}]})");
  addStandardColumns();
  attach();
  model_->AddMenuItem(1, "Open", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuItem(2, "Refresh", VIEW_MENU_ITEM_ACTION);
  EXPECT_EQ(model_->headerData(1, Qt::Horizontal).toString(), "Images");
  EXPECT_EQ(model_->MenuItems().first()->text, "Ouvrir");
  QtMessageCapture capture;
  model_->PrintMissingTranslations();
  EXPECT_EQ(capture.messages(QtDebugMsg),
            QStringList({"Missing CTreeViewModel translations:", "Scene name/Job Identifier", "Delta", "Bytes",
                         "Progress", "Refresh"}));
  hlvI18nLoad("");
}

// ---------------------------------------------------------------------------
// Column choices

namespace {

constexpr HLV_CONTAINER_OID kShown = 65543;  // an unsigned object

class TreeColumns : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    path_ = QString::fromStdString(home()) + "/common_queue_cols_tree.dat";
  }
  // Five columns: a fixed first one, the second and third shown by default.
  void build() {
    model_.reset();
    view_ = std::make_unique<QTreeView>();
    model_ = std::make_unique<CTreeViewModel>();
    model_->SetColumnFile(path_);
    model_->AddColumn(kJob, "Job", "fixed", VIEW_COLUMN_FIXED);
    model_->AddColumn(kFrames, "Frames", "", VIEW_COLUMN_SHOWN);
    model_->AddColumn(kDelta, "Delta", "", VIEW_COLUMN_SHOWN);
    model_->AddColumn(kBytes, "Bytes", "", 0);
    model_->AddColumn(kShown, "Seven", "", 0);
    attach();
  }
  std::vector<bool> shownColumns() const {
    std::vector<bool> shown;
    for (int i = 0; i < model_->columnCount(); ++i) shown.push_back(!view_->isColumnHidden(i));
    return shown;
  }
  QString path_;
};

}  // namespace

TEST_F(TreeColumns, TheFileDecidesWhichColumnsShow) {
  struct Case {
    const char* name;
    const char* file;  // null: none
    std::vector<bool> shown;
    bool fileStays;
  };
  const Case cases[] = {
      {"no file: the defaults", nullptr, {true, true, true, false, false}, false},
      {"only 65543", "5\n65543\n", {true, false, false, false, true}, true},
      {"other column count", "4\n65543\n", {true, true, true, true, true}, false},
  };
  for (const Case& c : cases) {
    QFile::remove(path_);
    if (c.file) {
      ASSERT_TRUE(writeTestFile(path_.toStdString(), c.file));
    }
    build();
    EXPECT_EQ(shownColumns(), c.shown) << c.name;
    EXPECT_EQ(QFile::exists(path_), c.fileStays) << c.name;
  }
}

TEST_F(TreeColumns, ChoosingNothingLeavesTheCountAndHidesAllButFixed) {
  build();
  view_->show();
  ASSERT_TRUE(driveModal([&] { model_->SelectColumns(); }, [] { return activeModal(); }, [&](QWidget* window) {
    auto* dialog = qobject_cast<DialogSelectColumns*>(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(listTexts(findList(dialog, "listWidgetAvailable")).size(), 2) << "Bytes and Seven; Job is fixed";
    doubleClickListItem(findList(dialog, "listWidgetDisplayed"), "Frames");
    doubleClickListItem(findList(dialog, "listWidgetDisplayed"), "Delta");
    saveScreenshot(dialog);
    clickButton(dialog, "pushButton");
  }));
  EXPECT_EQ(uiReadLines(path_), QStringList({"5"}));
  EXPECT_EQ(shownColumns(), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(TreeColumns, SetColumnHiddenLeavesFixedColumnsAlone) {
  build();
  model_->SetColumnHidden(kJob, true);
  model_->SetColumnHidden(kFrames, true);
  model_->SetColumnHidden(kShown, false);
  model_->SetColumnHidden(0x70099, true);  // no such column
  EXPECT_EQ(shownColumns(), (std::vector<bool>{true, false, true, false, true}));
}
