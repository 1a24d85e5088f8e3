// The container table's cell widgets, painted progress cells and sorting.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <set>

#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/table/table_fixture.h"

namespace {

using TableCells = TableFixture;

// The pointers are kept for comparing only, as the widget or the row may be gone by the time an
// event is looked at.
struct CellEvent {
  const char* what;
  QWidget* widget;
  HLV_CONTAINER* row;
  HLV_CONTAINER_OID key;
};

// Records what the model tells its owner, and fills the widgets it is told
// of as a list dialog would.
struct Owner {
  std::vector<CellEvent> events;
  int editorsOpened = 0;

  void listen(CTableViewModel* model) {
    QObject::connect(model, &CTableViewModel::CreateSignal, [this](QWidget* w, HLV_CONTAINER* r, HLV_CONTAINER_OID k) {
      events.push_back({"create", w, r, k});
      // Adding items to an empty combo box makes Qt select the first one, so the current index
      // changes while this signal is being handled. The first test expects no index event from
      // that.
      if (auto* combo = qobject_cast<QComboBox*>(w)) combo->addItems({"Low", "High"});
      if (auto* button = qobject_cast<QPushButton*>(w)) button->setText("Go");
    });
    // Builds a slot that files its event under the given name. Only the pointer to the name is
    // stored, so it has to be a string that outlives the events, such as a literal.
    auto record = [this](const char* what) {
      return [this, what](QWidget* w, HLV_CONTAINER* r, HLV_CONTAINER_OID k) { events.push_back({what, w, r, k}); };
    };
    QObject::connect(model, &CTableViewModel::SetDataSignal, record("setData"));
    QObject::connect(model, &CTableViewModel::ClickedSignal, record("clicked"));
    QObject::connect(model, &CTableViewModel::PushButtonReleaseSignal, record("released"));
    QObject::connect(model, &CTableViewModel::CurrentIndexChangedSignal, record("index"));
    QObject::connect(model, &CTableViewModel::editorsOpenedSignal, [this](HLV_CONTAINER*) { ++editorsOpened; });
  }
  // A null row or a key of 0 matches any, so count("index") covers the whole table and
  // count("index", a) a single row.
  int count(const char* what, HLV_CONTAINER* row = nullptr, HLV_CONTAINER_OID key = 0) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const CellEvent& e) {
      return std::string(e.what) == what && (!row || e.row == row) && (!key || e.key == key);
    }));
  }
  // The order of events is the order of the signals, which lets a test check what a cell was told
  // first and last.
  std::vector<std::string> sequence(HLV_CONTAINER* row, HLV_CONTAINER_OID key) const {
    std::vector<std::string> seen;
    for (const CellEvent& e : events)
      if (e.row == row && e.key == key) seen.push_back(e.what);
    return seen;
  }
};

// Combo rows: "a" shows "High" (one of its items), "b" shows "Unknown".
QVariant cellText(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (role != Qt::DisplayRole) return QVariant();
  const std::string name = hlvContainerInternalGetStr(row, kName);
  // Neither the frame number nor the name is shown in the combo column: "High" is among the items
  // the owner adds, "Unknown" isn't.
  if (column->key == kFrames) return name == "a" ? "High" : "Unknown";
  return QString("label %1").arg(name.c_str());
}

// Searches the viewport itself, so it also finds widgets that the model doesn't hand out through
// GetCellWidget. The order of the result isn't the order of the rows, so callers compare counts or
// sorted texts.
template <typename Widget>
std::vector<Widget*> viewWidgets(QTableView* view) {
  std::vector<Widget*> found;
  for (Widget* widget : view->viewport()->findChildren<Widget*>()) found.push_back(widget);
  return found;
}

}  // namespace

TEST_F(TableCells, WidgetCellsOpenOnceWhenShownAndReportTheirUse) {
  model_->AddColumn(kName, "Name", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kFrames, "Priority", "Job priority", VIEW_COLUMN_COMBO_BOX | VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(kDelta, "Use", "", VIEW_COLUMN_CHECK_BOX);
  model_->AddColumn(kId, "Progress", "", VIEW_COLUMN_PROGRESS_BAR);
  model_->AddColumn(kVersion, "Note", "", VIEW_COLUMN_LABEL | VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(kBytes, "Count", "", VIEW_COLUMN_SPIN_BOX);
  model_->AddColumn(kProgress, "Level", "", VIEW_COLUMN_SLIDER);
  model_->AddColumn(kBlob, "Action", "", VIEW_COLUMN_PUSH_BUTTON);
  model_->SetColumnStyleSheet(kFrames, "QComboBox { color: rgb(200, 0, 0); }");
  Owner owner;
  // Listening starts before there are rows, so the creation of the first widgets is recorded as
  // well.
  owner.listen(model_.get());
  attach(kName, cellText);
  showView();
  fill({"a", "b"});
  HLV_CONTAINER* a = model_->FindContainerStr(kName, "a");
  HLV_CONTAINER* b = model_->FindContainerStr(kName, "b");
  // Editors open from the event loop after the rows are shown. The wait covers a widget from the
  // last column and both rows of two kinds that aren't announced.
  ASSERT_EVENTUALLY_QT(model_->GetCellWidget(b, kBlob) && viewWidgets<QLabel>(view_.get()).size() == 2 &&
                       viewWidgets<QSlider>(view_.get()).size() == 2);
  saveScreenshot(view_.get());

  // Announced kinds: combo box, check box, progress bar, push button.
  std::set<HLV_CONTAINER_OID> created;
  for (const CellEvent& e : owner.events)
    if (std::string(e.what) == "create") created.insert(e.key);
  EXPECT_EQ(created, (std::set<HLV_CONTAINER_OID>{kFrames, kDelta, kId, kBlob}));
  // Labels, spin boxes and sliders exist in the view, but asking the model for them gives null.
  for (HLV_CONTAINER_OID silent : {kVersion, kBytes, kProgress}) EXPECT_EQ(model_->GetCellWidget(a, silent), nullptr);
  EXPECT_EQ(model_->GetCellWidget(nullptr, kFrames), nullptr);
  EXPECT_EQ(viewWidgets<QSpinBox>(view_.get()).size(), 2u) << "spin boxes are made, only not announced";

  // A combo box is filled, then given its data; it keeps its item when the
  // text is not among them. Selecting the item of the text is a change of
  // index the owner hears of; filling the box is none.
  auto* comboA = qobject_cast<QComboBox*>(model_->GetCellWidget(a, kFrames));
  auto* comboB = qobject_cast<QComboBox*>(model_->GetCellWidget(b, kFrames));
  ASSERT_TRUE(comboA && comboB);
  for (HLV_CONTAINER* row : {a, b}) {
    std::vector<std::string> seen = owner.sequence(row, kFrames);
    // front() and back() on an empty sequence would be undefined, so the test stops here if there
    // are no events.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "create");
    EXPECT_EQ(seen.back(), "setData");
  }
  EXPECT_EQ(comboA->currentText(), "High");
  // "Unknown" isn't one of the items, so the box stays on the first, "Low".
  EXPECT_EQ(comboB->currentText(), "Low");
  // Row a goes from "Low" to "High" to match its text, which is one change of index; row b never
  // leaves "Low".
  EXPECT_EQ(owner.count("index", a), 1);
  EXPECT_EQ(owner.count("index", b), 0);
  EXPECT_EQ(comboA->styleSheet(), "QComboBox { color: rgb(200, 0, 0); }");
  EXPECT_EQ(comboA->toolTip(), "Job priority");
  // The widget carries its row as a number made from the container's address, and its column by
  // position: Priority was added second, so it's 1.
  EXPECT_EQ(comboA->property("conObject").toULongLong(), reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(comboA->property("column").toInt(), 1);

  for (QSlider* slider : viewWidgets<QSlider>(view_.get())) {
    EXPECT_EQ(slider->value(), 33);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
  }
  QStringList labels;
  for (QLabel* label : viewWidgets<QLabel>(view_.get())) labels << label->text();
  labels.sort();
  EXPECT_EQ(labels, QStringList({"label a", "label b"}));

  // Real use of the widgets reaches the owner with row container and key.
  auto* check = qobject_cast<QCheckBox*>(model_->GetCellWidget(b, kDelta));
  auto* button = qobject_cast<QPushButton*>(model_->GetCellWidget(a, kBlob));
  ASSERT_TRUE(check && button);
  QStyleOptionButton box;
  box.initFrom(check);
  // A check box reacts only to clicks within its own click area, which may not reach the middle of
  // a wide cell, so the style is asked where that area lies.
  QTest::mouseClick(check, Qt::LeftButton, {}, check->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &box, check).center());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  // Down moves the box of row b from "Low" to "High", a real change made from the keyboard.
  QTest::keyClick(comboB, Qt::Key_Down);
  EXPECT_EQ(owner.count("clicked", b, kDelta), 1);
  EXPECT_EQ(owner.count("released", a, kBlob), 1);
  EXPECT_EQ(owner.count("index", b, kFrames), 1);
  // Three uses plus the change of index when row a took its text make four, so no widget reported
  // twice or for another cell.
  EXPECT_EQ(owner.count("clicked") + owner.count("released") + owner.count("index"), 4);

  // Displays after the first open nothing new; a progress bar follows its
  // container's value.
  const int opened = owner.editorsOpened;
  const int creates = owner.count("create");
  EXPECT_EQ(opened, 14) << "seven kinds of widget in two rows, announced or not";
  // The value is changed in the container first; the update then tells the model to show it.
  hlvContainerSet(a, kId, 42);
  model_->UpdateContainer(a);
  auto* bar = qobject_cast<QProgressBar*>(model_->GetCellWidget(a, kId));
  ASSERT_NE(bar, nullptr);
  ASSERT_EVENTUALLY_QT(bar->value() == 42);
  // A forced repaint gives the view a chance to open editors again before the counts are compared
  // with those taken earlier.
  view_->viewport()->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.editorsOpened, opened);
  EXPECT_EQ(owner.count("create"), creates);
  saveScreenshot(view_.get(), "after_use");
}

TEST_F(TableCells, AWidgetWhoseRowWentReportsNothing) {
  model_->AddColumn(kName, "Name", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kFrames, "Priority", "", VIEW_COLUMN_COMBO_BOX);
  model_->AddColumn(kDelta, "Use", "", VIEW_COLUMN_CHECK_BOX);
  model_->AddColumn(kBlob, "Action", "", VIEW_COLUMN_PUSH_BUTTON);
  Owner owner;
  owner.listen(model_.get());
  attach();
  showView();
  fill({"a", "b"});
  HLV_CONTAINER* b = model_->FindContainerStr(kName, "b");
  ASSERT_EVENTUALLY_QT(model_->GetCellWidget(b, kFrames) && model_->GetCellWidget(b, kDelta) &&
                       model_->GetCellWidget(b, kBlob));
  // Guarded pointers turn null when the view deletes the editors, which the last check waits for.
  QPointer<QComboBox> combo = qobject_cast<QComboBox*>(model_->GetCellWidget(b, kFrames));
  QPointer<QCheckBox> check = qobject_cast<QCheckBox*>(model_->GetCellWidget(b, kDelta));
  QPointer<QPushButton> button = qobject_cast<QPushButton*>(model_->GetCellWidget(b, kBlob));
  combo->addItems({"x", "y"});

  // The view lets go of a removed row's editors later, from the event loop:
  // a use until then names a freed container.
  model_->RemoveContainer(b);
  // No events have been processed since the removal, so the widgets still exist although their row
  // is gone. That is the state the three uses below need.
  ASSERT_TRUE(combo && check && button);
  check->click();
  button->click();
  combo->setCurrentIndex(1);
  // Each of the three uses would normally raise one signal; for a removed row none may reach the
  // owner.
  EXPECT_EQ(owner.count("clicked") + owner.count("released") + owner.count("index"), 0);
  // Waiting runs the event loop, and the view deletes the editors there.
  EXPECT_EVENTUALLY_QT(!combo && !check && !button);
}

TEST_F(TableCells, PaintedProgressFillsThePercentageBehindCentredText) {
  const QColor bar(0, 0, 255);
  model_->AddColumn(kName, "Name", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kFrames, "Done", "", VIEW_COLUMN_PAINTED_PROGRESS | VIEW_COLUMN_CALLBACK_TEXT);
  model_->SetColumnColors(kFrames, bar, bar);
  // The model asks for the bar's percentage and for the text under separate roles, so the text can
  // say "150 %" while the bar stops at the cell's edge.
  attach(kName, [](QTableView*, HLV_CONTAINER* row, CViewColumn*, const QModelIndex&, int role, void*) -> QVariant {
    const uint32_t percent = hlvContainerInternalGetUint(row, kFrames);
    if (role == CTableViewModel::kProgressRole) return percent;
    if (role == Qt::DisplayRole) return QString("%1 %").arg(percent);
    return QVariant();
  });
  // The second value is the percentage: one above 100, an empty one, a half, and one for the
  // selected row.
  std::vector<HLV_CONTAINER*> records{makeRecord("a", 150), makeRecord("b", 0), makeRecord("c", 50),
                                      makeRecord("d", 40)};
  model_->_addContainerList(makeList(records));
  view_->setColumnWidth(1, 200);
  // A stretched last column would take up the remaining width and override the 200 pixels set
  // above.
  view_->horizontalHeader()->setStretchLastSection(false);
  selectSourceRows({records[3]});
  showView();
  // The checks below read one picture of the viewport, so they all look at the same state.
  const QImage shot = view_->viewport()->grab().toImage();
  saveScreenshot(view_.get());

  auto* proxy = qobject_cast<QSortFilterProxyModel*>(view_->model());
  // The view shows rows through a sorting proxy, so a source row has to be mapped before its place
  // can be asked for.
  auto cellOf = [&](int sourceRow) { return view_->visualRect(proxy->mapFromSource(model_->index(sourceRow, 1))); };
  auto isBar = [&](const QRect& cell, double at) {
    // One row of pixels below the top edge, at the given fraction of the width: 0.35 of 200 pixels
    // is 70 pixels from the left.
    return shot.pixelColor(cell.left() + static_cast<int>(at * cell.width()), cell.top() + 1) == bar;
  };
  struct Case {
    int row;
    double barUpTo;  // fraction of the width covered
  };
  // 150 % fills the whole width and no more, 0 % paints nothing, and 50 % covers the points up to
  // 0.35 but not those from 0.65 on.
  for (const Case& c : {Case{0, 1.0}, Case{1, 0.0}, Case{2, 0.5}}) {
    const QRect cell = cellOf(c.row);
    for (double at : {0.05, 0.3, 0.35, 0.65, 0.7, 0.95})  // clear of the text
      EXPECT_EQ(isBar(cell, at), at < c.barUpTo) << "row " << c.row << " at " << at;
  }
  // Selected: the selection colour over the whole cell, no bar.
  const QRect selected = cellOf(3);
  const QColor inside = shot.pixelColor(selected.left() + 4, selected.top() + 2);
  // Which highlight colour is used depends on whether the window is active, so either is accepted.
  EXPECT_TRUE(inside == view_->palette().color(QPalette::Active, QPalette::Highlight) ||
              inside == view_->palette().color(QPalette::Inactive, QPalette::Highlight))
      << inside.name().toStdString();
  // A bar for 40 % would end well before the right edge, so the same colour at both ends shows
  // that there's none.
  EXPECT_EQ(shot.pixelColor(selected.right() - 4, selected.top() + 2), inside);

  // The text sits in the middle of the cell, over the bar or without it.
  for (int row : {0, 1}) {
    const QRect cell = cellOf(row);
    const QColor ground = shot.pixelColor(cell.left() + 2, cell.center().y());
    // The limits start crossed over, so a cell without any differing pixel fails the assertion
    // below.
    int left = cell.right(), right = cell.left();
    for (int x = cell.left() + 1; x < cell.right(); ++x)
      for (int y = cell.top() + 1; y < cell.bottom(); ++y)
        if (shot.pixelColor(x, y) != ground) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_LT(left, right) << "row " << row << " shows text";
    EXPECT_NEAR((left + right) / 2.0, cell.center().x(), 3.0) << "row " << row;
  }
}

TEST_F(TableCells, NumbersSortByValueAndTextsByWhatTheyShow) {
  model_->AddColumn(kName, "Name", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kFrames, "Frames", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kDelta, "Delta", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kBytes, "Bytes", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kProgress, "Progress", "", VIEW_COLUMN_SHOWN);
  attach();
  // The numbers are chosen so that sorting them as text would give another order: "10" and "100"
  // would come before "9".
  std::vector<HLV_CONTAINER*> records{makeRecord("b", 10), makeRecord("", 9), makeRecord("a", 100)};
  const int32_t deltas[] = {3, -5, 20};
  // The first value needs more than 32 bits, hence its own 64-bit setter; it's shown with commas
  // between the thousands.
  const uint64_t bytes[] = {10000000000ull, 9, 100};
  const double progress[] = {2.5, 10.0, 0.5};
  for (size_t i = 0; i < records.size(); ++i) {
    hlvContainerSet(records[i], kDelta, deltas[i]);
    hlvContainerSetUint64(records[i], kBytes, bytes[i]);
    hlvContainerSetDouble(records[i], kProgress, progress[i]);
  }
  model_->_addContainerList(makeList(records));

  struct Case {
    HLV_CONTAINER_OID key;
    int column;
    QStringList ascending;
  };
  const Case cases[] = {
      {kFrames, 1, {"9", "10", "100"}},
      {kDelta, 2, {"-5", "3", "20"}},
      {kBytes, 3, {"9", "100", "10,000,000,000"}},
      {kProgress, 4, {"0.500", "2.500", "10.000"}},
      {kName, 0, {"-", "a", "b"}},
  };
  // As text, "10.000" would come before "2.500", so the progress column too shows that values are
  // compared. The empty name appears as "-" and comes first.
  for (const Case& c : cases) {
    model_->SortByKey(c.key, Qt::AscendingOrder);
    EXPECT_EQ(viewTexts(c.column), c.ascending) << c.column;
    model_->SortByKey(c.key, Qt::DescendingOrder);
    QStringList descending = c.ascending;
    // No value occurs twice in a column, so the descending order is the exact reverse.
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(viewTexts(c.column), descending) << c.column;
  }
  showView();
  saveScreenshot(view_.get());
}

// A column whose text comes from the callback sorts by what the callback
// answers to the sort role (texts in their natural order); without an
// answer, by the raw number.
QVariant sortTexts(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (role != Qt::DisplayRole && role != CTableViewModel::kSortValueRole) return QVariant();
  if (column->key == kFrames) {
    uint32_t frames = hlvContainerInternalGetUint(row, kFrames);
    // These words order the rows differently from their numbers: 9, 10, 100 would give c, b, a,
    // while the words give a, c, b.
    return frames == 9 ? "nine" : frames == 10 ? "Ten" : "hundred";
  }
  // Compared character by character, "10.00 GHz" would come before "2.50 GHz"; natural order reads
  // the digits as numbers.
  if (column->key == kProgress) return QString::asprintf("%.2f GHz", hlvContainerGetDouble(row, kProgress));
  // Rows show the same word here and get no answer for sorting, so only the raw numbers can set
  // their order.
  if (column->key == kDelta && role == Qt::DisplayRole) return "delta";
  return QVariant();
}

TEST_F(TableCells, CallbackColumnsSortByTheCallbacksSortAnswer) {
  model_->AddColumn(kName, "Name", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kFrames, "Frames", "", VIEW_COLUMN_SHOWN | VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(kProgress, "Speed", "", VIEW_COLUMN_SHOWN | VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(kDelta, "Delta", "", VIEW_COLUMN_SHOWN | VIEW_COLUMN_CALLBACK_TEXT);
  attach(kName, sortTexts);
  std::vector<HLV_CONTAINER*> records{makeRecord("b", 10), makeRecord("c", 9), makeRecord("a", 100)};
  const double progress[] = {2.5, 10.0, 0.5};
  const int32_t deltas[] = {3, -5, 20};
  for (size_t i = 0; i < records.size(); ++i) {
    hlvContainerSetDouble(records[i], kProgress, progress[i]);
    hlvContainerSet(records[i], kDelta, deltas[i]);
  }
  model_->_addContainerList(makeList(records));
  struct Case {
    HLV_CONTAINER_OID key;
    int column;
    QStringList ascending;  // of the Name column
  };
  const Case cases[] = {
      {kFrames, 1, {"a", "c", "b"}},    // hundred, nine, Ten: letter case ignored
      {kProgress, 2, {"a", "b", "c"}},  // 0.50, 2.50, 10.00 GHz: digits as numbers
      {kDelta, 3, {"c", "b", "a"}},     // no sort answer: -5, 3, 20
  };
  for (const Case& c : cases) {
    model_->SortByKey(c.key, Qt::AscendingOrder);
    // The Name column is read whichever column was sorted, because it identifies the rows even
    // where their own texts are equal.
    EXPECT_EQ(viewTexts(0), c.ascending) << c.column;
  }
  model_->SortByKey(kProgress, Qt::AscendingOrder);
  showView();
  saveScreenshot(view_.get());
}

// Editors stay open for the life of their row, but only those in view are
// children of the viewport: scrolling away parks them hidden, scrolling back
// shows the same widgets over their cells, with no new editor opened.
TEST_F(TableCells, EditorsScrolledAwayWaitHiddenAndComeBackOverTheirCells) {
  model_->AddColumn(kName, "Name", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kDelta, "Use", "", VIEW_COLUMN_CHECK_BOX);
  model_->AddColumn(kId, "Progress", "", VIEW_COLUMN_PROGRESS_BAR);
  Owner owner;
  owner.listen(model_.get());
  attach(kName, nullptr, nullptr, false);
  showView();
  QStringList names;
  // Padding to three digits makes text order match number order, so row199 is the last row of a
  // view sorted by name.
  for (int i = 0; i < 200; ++i) names << QString("row%1").arg(i, 3, 10, QChar('0'));
  fill(names);
  HLV_CONTAINER* top = model_->FindContainerStr(kName, "row000");
  HLV_CONTAINER* bottom = model_->FindContainerStr(kName, "row199");
  QWidget* viewport = view_->viewport();
  // Both conditions matter: a parked editor is hidden and has another parent.
  auto inViewport = [viewport](QWidget* w) { return w && w->parentWidget() == viewport && w->isVisible(); };
  auto overItsCell = [this](QWidget* w, int viewRow, int column) {
    return w && w->geometry() == view_->visualRect(view_->model()->index(viewRow, column));
  };
  ASSERT_EVENTUALLY_QT(inViewport(model_->GetCellWidget(top, kDelta)));
  // A guarded pointer shows whether the editor survives being scrolled out of view, and later
  // whether the same one comes back.
  QPointer<QWidget> topCheck = model_->GetCellWidget(top, kDelta);

  view_->scrollToBottom();
  ASSERT_EVENTUALLY_QT(inViewport(model_->GetCellWidget(bottom, kDelta)) &&
                       inViewport(model_->GetCellWidget(bottom, kId)));
  saveScreenshot(view_.get(), "bottom");
  EXPECT_TRUE(overItsCell(model_->GetCellWidget(bottom, kDelta), 199, 1));
  ASSERT_TRUE(topCheck);
  EXPECT_FALSE(topCheck->isVisible());
  EXPECT_NE(topCheck->parentWidget(), viewport);
  // Rows at the last and the first visible pixel, counted inclusively: rows 188 and 199 would make
  // 12.
  const int shownRows = view_->rowAt(viewport->height() - 1) - view_->rowAt(0) + 1;
  int editorsInViewport = 0;
  for (QObject* child : viewport->children())
    if (qobject_cast<QCheckBox*>(child) || qobject_cast<QProgressBar*>(child)) ++editorsInViewport;
  // There are two editors in a row, and one more row is allowed for. With 12 rows shown the limit
  // is 26, far below the 400 editors of the whole table.
  EXPECT_LE(editorsInViewport, 2 * (shownRows + 1)) << "parked editors are no children of the viewport";

  // Taken after the bottom rows have opened theirs, so going back to the top must add nothing.
  const int opened = owner.editorsOpened;
  view_->scrollToTop();
  ASSERT_EVENTUALLY_QT(inViewport(topCheck));
  EXPECT_EQ(model_->GetCellWidget(top, kDelta), topCheck.data());
  EXPECT_TRUE(overItsCell(topCheck, 0, 1));
  EXPECT_EQ(owner.editorsOpened, opened) << "coming back opens nothing new";
  auto* check = qobject_cast<QCheckBox*>(topCheck.data());
  ASSERT_NE(check, nullptr);
  QStyleOptionButton box;
  box.initFrom(check);
  // A click after the return shows that the widget is still tied to its own row and key.
  QTest::mouseClick(check, Qt::LeftButton, {}, check->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &box, check).center());
  EXPECT_EQ(owner.count("clicked", top, kDelta), 1);
  saveScreenshot(view_.get(), "top_again");
}
