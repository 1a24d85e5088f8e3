// The container table's context menu, key relay, title translation and
// column choices with their state file.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "tarvelon-ui/choosers/dialog_select_columns.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/table/table_fixture.h"

namespace {

using TableMenu = TableFixture;

QMenu* openMenu() { return qobject_cast<QMenu*>(activePopup()); }

// Searches one menu level and returns the first match, or null; entries inside a submenu are not
// found from its parent, which is why clickPath goes down level by level.
QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

// Clicks the entries along the path, opening each submenu on the way.
void clickPath(QMenu* menu, const QStringList& path) {
  // For {"More", "Deep"} the first pass clicks More, waits for its submenu and makes that the
  // current menu; the second pass finds Deep there, clicks it and returns.
  for (int i = 0; i < path.size(); ++i) {
    QAction* action = actionNamed(menu, path[i]);
    ASSERT_NE(action, nullptr) << path[i].toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    // The last entry is a leaf without a submenu, so the loop has to end before it asks for one.
    if (i + 1 == path.size()) return;
    QMenu* submenu = action->menu();
    ASSERT_NE(submenu, nullptr);
    ASSERT_TRUE(waitUntilQt([&] { return submenu->isVisible(); }));
    menu = submenu;
  }
}

// A right click on the view's viewport, as the window system delivers it.
void rightClick(QTableView* view) {
  const QPoint at(10, 10);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  // sendEvent returns only when the event has been handled, so a menu that runs its own event loop
  // keeps the caller here until it closes. The tests therefore make this call inside driveModal.
  QApplication::sendEvent(view->viewport(), &event);
}

// Plays the model's owner: answers its menu questions and records what it reports. The lambdas in
// listen hold this object and the connections last as long as the model, so listen is called once,
// reset empties the records between cases, and no menu signal may be emitted after the object is
// gone.
struct MenuOwner {
  std::vector<int> asked;
  std::vector<int> events;
  std::vector<std::pair<int, QVariant>> dynamicEvents;

  void reset() {
    asked.clear();
    events.clear();
    dynamicEvents.clear();
  }
  void listen(CTableViewModel* model) {
    // The answers go back through the two pointers, which works because the slot runs directly
    // inside the emit. Id 2 comes back enabled but invisible, id 3 visible but disabled.
    QObject::connect(model, &CTableViewModel::MenuEnable, [this](int id, bool* enabled, bool* visible) {
      asked.push_back(id);
      *enabled = id != 3;  // "Greyed"
      *visible = id != 2;  // "Hidden"
    });
    // The data set on an entry is what identifies it later: a click on "Node B" under item 6 is
    // expected back as the pair {6, "b"}.
    QObject::connect(model, &CTableViewModel::MenuDynList, [](int, QMenu& menu) {
      menu.addAction("Node A")->setData("a");
      menu.addAction("Node B")->setData("b");
    });
    QObject::connect(model, &CTableViewModel::MenuEvent, [this](int id) { events.push_back(id); });
    QObject::connect(model, &CTableViewModel::MenuDynEvent,
                     [this](int id, QVariant data) { dynamicEvents.push_back({id, data}); });
  }
};

}  // namespace

TEST_F(TableMenu, EntriesAskTheOwnerAndReportTheChoice) {
  addStandardColumns();
  attach();
  fill({"a", "b"});
  model_->AddMenuItem(1, "Open", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuItem(2, "Hidden", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuItem(3, "Greyed", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  CViewMenuItem* more = model_->AddMenuItem(4, "More", VIEW_MENU_ITEM_SUBMENU);
  more->subItems.append(new CViewMenuItem(VIEW_MENU_ITEM_ACTION, "Deep", 5));
  model_->AddMenuItem(6, "Send to", VIEW_MENU_ITEM_DYNAMIC);
  MenuOwner owner;
  owner.listen(model_.get());
  showView();

  struct Case {
    QStringList path;
    std::vector<int> events;
    std::vector<std::pair<int, QVariant>> dynamicEvents;
  };
  const Case cases[] = {
      {{"Open"}, {1}, {}},
      {{"More", "Deep"}, {5}, {}},
      {{"Send to", "Node B"}, {}, {{6, QVariant("b")}}},
  };
  for (const Case& c : cases) {
    // The model and its connections are shared by the three cases, so the ids recorded for the
    // previous menu have to go first.
    owner.reset();
    QStringList shown;
    bool greyed = false;
    // The entry texts and the greyed state are copied out while the menu is open, since the click
    // at the end of the callback closes it; they are compared afterwards.
    ASSERT_TRUE(driveModal([&] { rightClick(view_.get()); }, [] { return openMenu(); },
                           [&](QWidget* window) {
                             auto* menu = static_cast<QMenu*>(window);
                             for (QAction* action : menu->actions())
                               shown << (action->isSeparator() ? "|" : action->text());
                             greyed = !actionNamed(menu, "Greyed")->isEnabled();
                             saveScreenshot(menu, c.path.join("_"));
                             clickPath(menu, c.path);
                           }))
        << c.path.join("/").toStdString();
    // The list was taken from actions() without looking at visibility, so "Hidden" must be absent
    // from the menu altogether. The owner is still asked about its id 2, and about id 5 even when
    // the More submenu is never opened.
    EXPECT_EQ(shown, QStringList({"Open", "Greyed", "|", "More", "Send to"}));
    EXPECT_TRUE(greyed);
    // Kind-1 submenus are not asked about; their actions are.
    EXPECT_EQ(owner.asked, (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(owner.events, c.events) << c.path.join("/").toStdString();
    // A choice from a dynamic list arrives here alone: the "Send to" case expects no plain event
    // beside it.
    EXPECT_EQ(owner.dynamicEvents, c.dynamicEvents) << c.path.join("/").toStdString();
  }
}

TEST_F(TableMenu, NoEntriesNoMenu) {
  addStandardColumns();
  attach();
  showView();
  // False means that no menu turned up within the 300 ms. The callback closes one that does
  // appear, so that a failure does not leave the test waiting on it.
  bool shown = driveModal([&] { rightClick(view_.get()); }, [] { return openMenu(); },
                          [](QWidget* menu) { menu->close(); }, std::chrono::milliseconds(300));
  EXPECT_FALSE(shown);
}

TEST_F(TableMenu, KeysReachTheOwnerAndStillTheView) {
  addStandardColumns();
  attach();
  fill({"a", "b", "c"});
  std::vector<int> keys;
  QObject::connect(model_.get(), &CTableViewModel::MenuKeyEvent,
                   [&](QKeyEvent* event) { keys.push_back(event->key()); });
  showView();
  view_->setFocus();
  // Starts on row 0, so that Down has a visible effect: row 1 if the view got the key as well, row
  // 0 if the relay swallowed it.
  view_->setCurrentIndex(view_->model()->index(0, 0));
  QTest::keyClick(view_.get(), Qt::Key_Down);
  QTest::keyClick(view_.get(), Qt::Key_Delete);
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Delete}));
  EXPECT_EQ(view_->currentIndex().row(), 1) << "the view moved on the key";
}

TEST_F(TableMenu, TitlesTranslateAndMissesAreReported) {
  struct Case {
    const char* table;  // "": none loaded
    QStringList titles;
    QStringList missing;
  };
  const Case cases[] = {
      {"", {"Name", "Frames", "Delta", "Bytes", "Progress"}, {}},
      {R"({"locale": "fr-FR.UTF-8", "utf8": [{"string": "Name", "i18n": "Nom"},
           {"string": "Bytes", "i18n": "Octets"}, {"string": "Open", "i18n": "Ouvrir"}]})",
       {"Nom", "Frames", "Delta", "Octets", "Progress"},
       {"Frames", "Delta", "Progress", "Refresh"}},
  };
  for (const Case& c : cases) {
    // The table is loaded before the model is made, so the titles and menu entries added below are
    // looked up in this case's table.
    hlvI18nLoad(c.table);
    model_ = std::make_unique<CTableViewModel>();
    addStandardColumns();
    attach();
    model_->AddMenuItem(1, "Open", VIEW_MENU_ITEM_ACTION);
    if (*c.table) model_->AddMenuItem(2, "Refresh", VIEW_MENU_ITEM_ACTION);
    QStringList titles;
    for (int i = 0; i < model_->columnCount(); ++i) titles << model_->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(titles, c.titles);
    // Capturing starts after the model is built, so the comparison covers just what
    // PrintMissingTranslations writes: a heading and then one message per missing text, columns
    // before menu entries.
    QtMessageCapture capture;
    model_->PrintMissingTranslations();
    QStringList expected;
    if (!c.missing.isEmpty()) expected = QStringList{"Missing CTableViewModel translations:"} + c.missing;
    if (*c.table) {
      EXPECT_EQ(model_->MissingTranslations(), c.missing);
      EXPECT_EQ(capture.messages(QtDebugMsg), expected);
    } else {
      EXPECT_FALSE(model_->MissingTranslations().contains("Name")) << "no table: no title is missing";
    }
  }
  // The loaded table belongs to the process and not to the fixture; left in place, it would turn
  // "Name" into "Nom" for later tests.
  hlvI18nLoad("");
}

// ---------------------------------------------------------------------------
// Column choices

namespace {

// These two keys are plain decimals because the column files in the tests below spell out the same
// digits.
constexpr HLV_CONTAINER_OID kFirst = 458754;   // a string object
constexpr HLV_CONTAINER_OID kThird = 65539;    // an unsigned one
constexpr HLV_CONTAINER_OID kSecond = HLV_OID(HLV_TYPE_UINT32, 20);
constexpr HLV_CONTAINER_OID kFourth = HLV_OID(HLV_TYPE_UINT32, 21);
constexpr HLV_CONTAINER_OID kFifth = HLV_OID(HLV_TYPE_UINT32, 22);

// Tests the stored column choice across model lifetimes: build can be called repeatedly, and only
// the file at path_ carries a choice from one model to the next.
class ColumnChoices : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    path_ = QString::fromStdString(home()) + "/columns.dat";
  }
  // Five columns, the second and fourth shown by default; the file path set
  // unless told otherwise; then the view.
  void build(bool withFile = true) {
    model_.reset();
    view_ = std::make_unique<QTableView>();
    view_->resize(720, 260);
    model_ = std::make_unique<CTableViewModel>();
    model_->AddColumn(kFirst, "Zeta", "the first", 0);
    model_->AddColumn(kSecond, "Mid", "the second", VIEW_COLUMN_SHOWN);
    model_->AddColumn(kThird, "Alpha", "the third", 0);
    model_->AddColumn(kFourth, "Beta", "the fourth", VIEW_COLUMN_SHOWN);
    model_->AddColumn(kFifth, "Gamma", "the fifth", 0);
    // The model learns of its view in attach, so the path has to be set by then for the stored
    // choice to reach the view's columns.
    if (withFile) model_->SetColumnFile(path_);
    attach(kFirst);
  }
  std::vector<bool> shownColumns() const {
    std::vector<bool> shown;
    for (int i = 0; i < model_->columnCount(); ++i) shown.push_back(!view_->isColumnHidden(i));
    return shown;
  }
  // Runs the chooser; `drive` acts on it as the user.
  void choose(const std::function<void(DialogSelectColumns*)>& drive) {
    // The drive callback has to end with a click that closes the dialog, because SelectColumns
    // runs until then.
    ASSERT_TRUE(driveModal([&] { model_->SelectColumns(); }, [] { return activeModal(); },
                           [&](QWidget* window) {
                             auto* dialog = qobject_cast<DialogSelectColumns*>(window);
                             ASSERT_NE(dialog, nullptr);
                             drive(dialog);
                           }));
  }
  QString path_;
};

}  // namespace

TEST_F(ColumnChoices, TheChoiceIsWrittenInColumnOrderAndApplied) {
  build();
  EXPECT_EQ(shownColumns(), (std::vector<bool>{false, true, false, true, false})) << "no file: the defaults";
  view_->show();
  choose([&](DialogSelectColumns* dialog) {
    // The chooser sorts by title, so Beta comes before Mid although Mid is the earlier column.
    EXPECT_EQ(dialog->DisplayedColumns(), QStringList({"Beta", "Mid"}));
    doubleClickListItem(findList(dialog, "listWidgetAvailable"), "Zeta");
    doubleClickListItem(findList(dialog, "listWidgetAvailable"), "Alpha");
    doubleClickListItem(findList(dialog, "listWidgetDisplayed"), "Mid");
    doubleClickListItem(findList(dialog, "listWidgetDisplayed"), "Beta");
    EXPECT_EQ(dialog->DisplayedColumns(), QStringList({"Alpha", "Zeta"})) << "the chooser sorts";
    saveScreenshot(dialog);
    clickButton(dialog, "pushButton");
  });
  // The first line is the number of columns, shown or not; the keys of the shown ones follow in
  // column order. Zeta is column 0 and Alpha column 2, so 458754 precedes 65539 although the
  // chooser listed Alpha first.
  EXPECT_EQ(CTableViewModel::ReadLines(path_), QStringList({"5", "458754", "65539"}));
  EXPECT_EQ(shownColumns(), (std::vector<bool>{true, false, true, false, false}));

  // Cancel changes nothing; a new model reads the choice back.
  choose([&](DialogSelectColumns* dialog) {
    doubleClickListItem(findList(dialog, "listWidgetAvailable"), "Gamma");
    clickButton(dialog, "pushButton_2");
  });
  EXPECT_EQ(CTableViewModel::ReadLines(path_), QStringList({"5", "458754", "65539"}));
  build();
  EXPECT_EQ(shownColumns(), (std::vector<bool>{true, false, true, false, false}));
  saveScreenshot(view_.get());
}

TEST_F(ColumnChoices, TheFileDecidesWhichColumnsShow) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    bool withPath;
    std::vector<bool> shown;
    bool fileStays;
  };
  // A stored count that differs from the model's, 4 against 5, voids the choice: the file is
  // deleted and all five columns show, not the defaults. Keys may stand in any order but are
  // matched as text, so "0458754" or " 65539" names no column; the count is still right, so the
  // file stays and everything is hidden. Without a path the file is neither read nor removed, and
  // all columns show.
  const Case cases[] = {
      {"missing file", nullptr, true, {false, true, false, true, false}, false},
      {"empty file", "", true, {false, true, false, true, false}, true},
      {"other column count", "4\n458754\n", true, {true, true, true, true, true}, false},
      {"keys as written", "5\n65539\n458754\n", true, {true, false, true, false, false}, true},
      {"leading zeros and blanks", "5\n0458754\n 65539\n65539 \n", true, {false, false, false, false, false}, true},
      {"no path", "5\n65539\n", false, {true, true, true, true, true}, true},
  };
  for (const Case& c : cases) {
    // Several cases leave their file behind, and the next one must not start with it.
    QFile::remove(path_);
    // A null pointer means that no file is written, which differs from writing an empty one: only
    // the latter is expected to exist afterwards.
    if (c.file) {
      ASSERT_TRUE(writeTestFile(path_.toStdString(), c.file));
    }
    build(c.withPath);
    EXPECT_EQ(shownColumns(), c.shown) << c.name;
    EXPECT_EQ(QFile::exists(path_), c.fileStays) << c.name;
  }
}

TEST_F(ColumnChoices, EqualTitlesAndLineBreaksMatchBackToTheirColumns) {
  constexpr HLV_CONTAINER_OID kFixed = HLV_OID(HLV_TYPE_UINT32, 30);
  constexpr HLV_CONTAINER_OID kOther = HLV_OID(HLV_TYPE_UINT32, 31);
  // Three columns share one title, so a title picked in the chooser does not identify a column by
  // itself; the keys in the file show whether it was matched back to the right ones.
  model_->AddColumn(kFirst, "Same", "one", 0);
  model_->AddColumn(kThird, "Same", "two", 0);
  model_->AddColumn(kFixed, "Same", "fixed", VIEW_COLUMN_FIXED);
  model_->AddColumn(kSecond, "Frames\ndone", "broken title", 0);
  model_->AddColumn(kOther, "Other", "left out", VIEW_COLUMN_SHOWN);
  model_->SetColumnFile(path_);
  attach(kFirst);
  view_->show();
  choose([&](DialogSelectColumns* dialog) {
    QListWidget* available = findList(dialog, "listWidgetAvailable");
    EXPECT_EQ(available->count(), 3) << "the fixed column is not offered";
    // The line break in the column's title appears as a blank in the chooser, yet the entry must
    // still lead back to kSecond.
    doubleClickListItem(available, "Frames done");
    // Both "Same" entries, by selection and ">>".
    for (QListWidgetItem* item : available->findItems("Same", Qt::MatchExactly)) item->setSelected(true);
    clickButton(dialog, "pushButtonAdd");
    doubleClickListItem(findList(dialog, "listWidgetDisplayed"), "Other");
    EXPECT_EQ(dialog->DisplayedColumns(), QStringList({"Frames done", "Same", "Same"}));
    clickButton(dialog, "pushButton");
  });
  const QStringList lines = CTableViewModel::ReadLines(path_);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), "5");
  // The fixed column's key is stored too, although the chooser never offered it. The check is for
  // presence, not order.
  for (HLV_CONTAINER_OID key : {kFirst, kThird, kFixed, kSecond})
    EXPECT_TRUE(lines.contains(QString::number(key))) << key;
  EXPECT_FALSE(lines.contains(QString::number(kOther)));
  std::vector<bool> shown;
  for (int i = 0; i < model_->columnCount(); ++i) shown.push_back(!view_->isColumnHidden(i));
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false}));
}
