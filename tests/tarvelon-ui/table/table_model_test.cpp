// The container table: cells, columns, rows, indexes and lookups.
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <algorithm>

#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/table/table_fixture.h"

namespace {

using TableModel = TableFixture;

struct CallbackLog {
  std::vector<int> roles;
  bool sourceIndexes = true;
  const QAbstractItemModel* model = nullptr;
};

// Answers the display text of callback columns and the tool tip; nothing else.
QVariant recordingCallback(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index,
                           int role, void* user) {
  auto* log = static_cast<CallbackLog*>(user);
  log->roles.push_back(role);
  if (index.model() != log->model) log->sourceIndexes = false;
  if (role == Qt::DisplayRole) return QString("job %1").arg(hlvContainerInternalGetUint(row, kFrames));
  if (role == Qt::ToolTipRole) return QString("tip of %1").arg(column->title);
  return QVariant();
}

}  // namespace

TEST_F(TableModel, CellsShowEachObjectTypeWithItsAlignment) {
  addStandardColumns();
  model_->AddColumn(kBlob, "Blob", "Binary", VIEW_COLUMN_SHOWN);
  attach(kId);  // two of the rows have no name

  HLV_CONTAINER* full = makeRecord("Render 1", 4294967295u, 1);
  hlvContainerSet(full, kDelta, -1234);
  hlvContainerSetUint64(full, kBytes, 1000);
  hlvContainerSetDouble(full, kProgress, 2.5);
  hlvContainerBinarySet(full, kBlob, "xy", 2);
  HLV_CONTAINER* small = makeRecord("", 999, 2);
  hlvContainerSetUint64(small, kBytes, 100);
  HLV_CONTAINER* bare = makeRecord("unused");
  hlvContainerClear(bare, kName);
  hlvContainerClear(bare, kFrames);
  hlvContainerSet(bare, kId, 3);
  model_->_addContainerList(makeList({full, small, bare}));
  ASSERT_EQ(model_->rowCount(), 3);

  struct Cell {
    int row;
    int column;
    const char* text;  // null: no value
  };
  const Cell cells[] = {
      {0, 0, "Render 1"}, {0, 1, "4,294,967,295"}, {0, 2, "-1234"}, {0, 3, "1,000"}, {0, 4, "2.500"},
      {0, 5, nullptr},    {1, 0, "-"},             {1, 1, "999"},   {1, 2, "0"},     {1, 3, "100"},
      {1, 4, "0.000"},    {2, 0, "-"},             {2, 1, "0"},
  };
  for (const Cell& cell : cells) {
    QVariant shown = model_->index(cell.row, cell.column).data();
    if (cell.text)
      EXPECT_EQ(shown.toString().toStdString(), cell.text) << cell.row << "," << cell.column;
    else
      EXPECT_FALSE(shown.isValid()) << cell.row << "," << cell.column;
  }

  // Alignment: 0x1 left; 0x1|0x4 left; 0x4 right; 0x2|0x4 centre; none centre.
  const int alignments[] = {129, 129, 130, 132, 132, 132};
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(model_->index(0, column).data(Qt::TextAlignmentRole).toInt(), alignments[column]) << column;

  // Sort values: numbers by type, none for texts and binary objects.
  EXPECT_FALSE(model_->index(0, 0).data(256).isValid());
  EXPECT_EQ(model_->index(0, 1).data(256), QVariant(4294967295u));
  EXPECT_EQ(model_->index(0, 2).data(256), QVariant(-1234));
  EXPECT_EQ(model_->index(0, 3).data(256), QVariant(qulonglong(1000)));
  EXPECT_EQ(model_->index(0, 4).data(256), QVariant(2.5));
  EXPECT_FALSE(model_->index(0, 5).data(256).isValid());

  // Gradient roles: the defaults, then the column's own.
  EXPECT_EQ(model_->index(0, 4).data(258).value<QColor>(), QColor(0, 50, 0));
  EXPECT_EQ(model_->index(0, 4).data(259).value<QColor>(), QColor(0, 220, 0));
  model_->SetColumnColors(kProgress, Qt::red, Qt::blue);
  EXPECT_EQ(model_->index(0, 4).data(258).value<QColor>(), QColor(Qt::red));
  EXPECT_EQ(model_->index(0, 4).data(259).value<QColor>(), QColor(Qt::blue));
  EXPECT_EQ(model_->index(0, 3).data(258).value<QColor>(), QColor(0, 50, 0)) << "other columns keep theirs";

  // Roles the model leaves to a callback, which there is none of.
  EXPECT_FALSE(model_->index(0, 0).data(Qt::ToolTipRole).isValid());
  EXPECT_FALSE(model_->index(0, 0).data(257).isValid());
  EXPECT_FALSE(model_->index(3, 0).data().isValid()) << "row past the end";
  EXPECT_TRUE(model_->setData(model_->index(0, 0), "changed"));
  EXPECT_EQ(model_->index(0, 0).data().toString(), "Render 1");

  EXPECT_EQ(model_->headerData(1, Qt::Horizontal).toString(), "Frames");
  EXPECT_EQ(model_->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "Frames rendered");
  EXPECT_FALSE(model_->headerData(1, Qt::Vertical).isValid());
  EXPECT_FALSE(model_->headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
  EXPECT_FALSE(model_->headerData(6, Qt::Horizontal).isValid());
  EXPECT_EQ(model_->flags(model_->index(0, 0)),
            Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
  EXPECT_EQ(model_->flags(QModelIndex()), Qt::ItemIsDropEnabled);

  EXPECT_EQ(CTableViewModel::FormatGrouped(0), "0");
  EXPECT_EQ(CTableViewModel::FormatGrouped(999), "999");
  EXPECT_EQ(CTableViewModel::FormatGrouped(1234567), "1,234,567");

  model_->Refresh();  // the first refresh with rows sizes the columns
  EXPECT_GE(view_->columnWidth(1), view_->fontMetrics().horizontalAdvance("4,294,967,295"));
  showView();
  // Rows are 14 pixels high unless the font needs more: no row cuts its text.
  EXPECT_EQ(view_->rowHeight(0), std::max(14, view_->fontMetrics().height() + 2));
  EXPECT_GE(view_->rowHeight(0), view_->fontMetrics().height());
  saveScreenshot(view_.get());
}

TEST_F(TableModel, CallbackAnswersItsColumnsAndTheRolesTheModelLeaves) {
  CallbackLog log;
  log.model = model_.get();
  model_->AddColumn(kName, "Name", "", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kFrames, "Job", "", VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(kId, "Choice", "", VIEW_COLUMN_COMBO_BOX | VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(kDelta, "Check", "", VIEW_COLUMN_CHECK_BOX);
  attach(kName, recordingCallback, &log);
  model_->AddContainer(makeRecord("a", 7));

  EXPECT_EQ(model_->index(0, 1).data().toString(), "job 7");
  EXPECT_EQ(model_->index(0, 2).data().toString(), "job 7") << "a widget column with 0x10 shows the callback's text";
  EXPECT_FALSE(model_->index(0, 3).data().isValid()) << "a widget column has no text of its own";
  EXPECT_EQ(model_->index(0, 0).data().toString(), "a");
  EXPECT_EQ(model_->index(0, 0).data(Qt::ToolTipRole).toString(), "tip of Name");
  log.roles.clear();
  model_->index(0, 0).data(Qt::TextAlignmentRole);
  model_->index(0, 0).data(258);
  model_->index(0, 0).data(Qt::DisplayRole);
  EXPECT_TRUE(log.roles.empty()) << "the model answers these itself";
  model_->index(0, 0).data(256);  // a text has no sort number: the callback is asked
  model_->index(0, 0).data(257);
  model_->index(0, 0).data(Qt::FontRole);
  EXPECT_EQ(log.roles, (std::vector<int>{256, 257, Qt::FontRole}));
  EXPECT_TRUE(log.sourceIndexes);
  showView();
  saveScreenshot(view_.get());
}

TEST_F(TableModel, ColumnsTakeTheirBytesFromTheFlags) {
  struct Case {
    HLV_CONTAINER_OID key;
    unsigned flags;
    uint8_t hidden;
    uint8_t widget;
    bool integerKey;
  };
  const Case cases[] = {
      {kName, 0, 1, 0, false},
      {kName, VIEW_COLUMN_SHOWN, 0, 0, false},
      {kFrames, VIEW_COLUMN_SHOWN | VIEW_COLUMN_PAINTED_PROGRESS, 0, 0, true},
      {kDelta, VIEW_COLUMN_COMBO_BOX, 1, 1, true},
      {kBytes, VIEW_COLUMN_LABEL, 1, 1, true},
      {kProgress, VIEW_COLUMN_SLIDER, 1, 1, false},
      {kBlob, VIEW_COLUMN_PUSH_BUTTON | VIEW_COLUMN_FIXED, 1, 1, false},
  };
  for (const Case& c : cases) {
    CViewColumn* column = model_->AddColumn(c.key, "t", "d", c.flags);
    EXPECT_EQ(column->hidden, c.hidden) << std::hex << c.key << " " << c.flags;
    EXPECT_EQ(column->widget, c.widget) << std::hex << c.key << " " << c.flags;
    EXPECT_EQ((column->flags & VIEW_COLUMN_INTEGER_KEY) != 0, c.integerKey) << std::hex << c.key;
    EXPECT_EQ(column->flags & ~VIEW_COLUMN_INTEGER_KEY, c.flags);
    EXPECT_EQ(column->colorsSet, 0);
  }

  // Without a view, the operations that need one do nothing.
  model_->SetColumnResizeMode(kName, QHeaderView::Fixed);
  model_->SortByKey(kName, Qt::DescendingOrder);
  model_->SetSingleSelection();
  model_->ResizeContents();
  model_->Refresh();

  attach();
  for (int column = 0; column < model_->columnCount(); ++column)
    EXPECT_FALSE(view_->isColumnHidden(column)) << "without a column file every column shows";
  model_->SetColumnVisible(kBlob, false);
  EXPECT_FALSE(view_->isColumnHidden(6)) << "a fixed column stays";
  model_->SetColumnVisible(kFrames, false);
  EXPECT_TRUE(view_->isColumnHidden(2));
  model_->SetColumnVisible(kFrames, true);
  EXPECT_FALSE(view_->isColumnHidden(2));
  model_->SetColumnVisible(HLV_OID(HLV_TYPE_STRING, 40), false);  // no such column
  model_->SetSingleSelection();
  EXPECT_EQ(view_->selectionMode(), QAbstractItemView::SingleSelection);
  model_->SetColumnResizeMode(kDelta, QHeaderView::Fixed);
  EXPECT_EQ(view_->horizontalHeader()->sectionResizeMode(3), QHeaderView::Fixed);
}

TEST_F(TableModel, SetupGivesTheViewItsOptionsAndSortsByTheFirstColumn) {
  addStandardColumns();
  attach();
  fill({"b", "c", "a"});
  EXPECT_NE(qobject_cast<QSortFilterProxyModel*>(view_->model()), nullptr);
  EXPECT_TRUE(view_->verticalHeader()->isHidden());
  EXPECT_TRUE(view_->alternatingRowColors());
  EXPECT_TRUE(view_->isSortingEnabled());
  EXPECT_EQ(view_->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(view_->horizontalHeader()->sectionsMovable());
  EXPECT_TRUE(view_->horizontalHeader()->stretchLastSection());
  EXPECT_EQ(view_->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(viewTexts(), QStringList({"a", "b", "c"}));
  EXPECT_EQ(sourceTexts(), QStringList({"b", "c", "a"}));
  model_->SortByKey(kName, Qt::DescendingOrder);
  EXPECT_EQ(viewTexts(), QStringList({"c", "b", "a"}));
  // A view index reaches the row behind it through the proxy.
  EXPECT_EQ(model_->GetContainer(view_->model()->index(0, 0)), model_->FindContainerStr(kName, "c"));
  EXPECT_EQ(model_->GetContainer(view_->model()->index(3, 0)), nullptr);
  model_->SetNewerKey(kVersion);
  showView();
  saveScreenshot(view_.get());
}

TEST_F(TableModel, AppendsRemovesAndRepaintsRowsByTheirPlace) {
  addStandardColumns();
  attach();
  fill({"r0", "r1", "r2", "r3", "r4"});
  HLV_CONTAINER* fifth = model_->GetRowContainer(4);

  size_t live = liveContainers();
  model_->AddContainer(makeRecord("r2", 99));
  EXPECT_EQ(model_->rowCount(), 5);
  EXPECT_EQ(liveContainers(), live) << "the newcomer with a taken name was freed";
  EXPECT_EQ(hlvContainerInternalGetUint(model_->GetRowContainer(2), kFrames), 0u) << "the row is unchanged";

  model_->RemoveContainer(model_->GetRowContainer(1));
  EXPECT_EQ(liveContainers(), live - 1);
  EXPECT_EQ(sourceTexts(), QStringList({"r0", "r2", "r3", "r4"}));

  QSignalSpy changed(model_.get(), &QAbstractItemModel::dataChanged);
  model_->UpdateContainer(fifth);
  ASSERT_EQ(changed.count(), 1);
  QModelIndex from = changed[0][0].toModelIndex();
  QModelIndex to = changed[0][1].toModelIndex();
  EXPECT_EQ(from.row(), 3);
  EXPECT_EQ(from.column(), 0);
  EXPECT_EQ(to.row(), 3);
  EXPECT_EQ(to.column(), 4);
  EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>({Qt::DisplayRole}));

  HLV_CONTAINER* stranger = makeRecord("r3");
  model_->RemoveContainer(stranger);
  model_->UpdateContainer(stranger);
  EXPECT_EQ(model_->rowCount(), 4);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_STREQ(hlvContainerInternalGetStr(stranger, kName), "r3") << "a pointer that is no row is not freed";
  hlvContainerFree(stranger);

  // A removed value may come back as a new row.
  model_->RemoveContainer(model_->FindContainerStr(kName, "r4"));
  model_->AddContainer(makeRecord("r4", 4));
  EXPECT_EQ(sourceTexts(), QStringList({"r0", "r2", "r3", "r4"}));
  EXPECT_EQ(hlvContainerInternalGetUint(model_->GetRowContainer(3), kFrames), 4u);

  EXPECT_EQ(model_->GetRowContainer(4), nullptr);
  model_->AddContainer(nullptr);
  EXPECT_EQ(model_->rowCount(), 4);
}

TEST_F(TableModel, UnsignedKeysIndexAppendedLists) {
  addStandardColumns();
  attach(kId);
  model_->_addContainerList(makeList({makeRecord("a", 0, 7), makeRecord("b", 0, 8)}));
  QSignalSpy inserted(model_.get(), &QAbstractItemModel::rowsInserted);
  size_t live = liveContainers();
  model_->_addContainerList(makeList({makeRecord("again 7", 0, 7), makeRecord("c", 0, 9), makeRecord("d", 0, 10),
                                      makeRecord("again 9", 0, 9)}));
  ASSERT_EQ(inserted.count(), 1) << "one insertion for the batch";
  EXPECT_EQ(inserted[0][1].toInt(), 2);
  EXPECT_EQ(inserted[0][2].toInt(), 3);
  EXPECT_EQ(sourceTexts(), QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(liveContainers(), live + 2) << "the two with indexed values were freed";
  EXPECT_FALSE(model_->IndexContainer(model_->GetRowContainer(0))) << "a row's own entry";
  HLV_CONTAINER* probe = makeRecord("probe", 0, 8);
  EXPECT_TRUE(model_->IndexContainer(probe));
  hlvContainerFree(probe);
  model_->_addContainerList(nullptr);

  // After key 7 left, a list bringing it again adds it.
  model_->RemoveContainer(model_->FindContainer(kId, 7));
  model_->_addContainerList(makeList({makeRecord("seven", 0, 7)}));
  EXPECT_EQ(sourceTexts(), QStringList({"b", "c", "d", "seven"}));
}

TEST_F(TableModel, LookupsFindRowsAndTheSelection) {
  CTableViewModel detached;
  detached.AddColumn(kName, "Name", "", 0);
  detached.AddContainer(makeRecord("x"));
  EXPECT_EQ(detached.GetContainerList(), nullptr);
  EXPECT_EQ(detached.GetContainerListCopy(), nullptr);
  EXPECT_TRUE(detached.GetContainers().isEmpty());
  EXPECT_TRUE(detached.GetSelectedRows().isEmpty());
  EXPECT_EQ(detached.GetContainer(detached.index(0, 0)), nullptr);

  addStandardColumns();
  attach();
  model_->_addContainerList(
      makeList({makeRecord("Alpha", 10, 1), makeRecord("beta", 20, 2), makeRecord("gamma", 30, 3)}));
  HLV_CONTAINER* beta = model_->GetRowContainer(1);

  EXPECT_EQ(model_->FindContainer(kFrames, 20), beta);
  EXPECT_EQ(model_->FindContainer(kFrames, 21), nullptr);
  EXPECT_EQ(model_->FindContainer(kName, 20), nullptr) << "a string key";
  EXPECT_EQ(model_->FindContainer(kBytes, 0), nullptr) << "a 64-bit key";
  EXPECT_EQ(model_->FindContainerStr(kName, "beta"), beta);
  EXPECT_EQ(model_->FindContainerStr(kName, "Beta"), nullptr) << "case-sensitive";
  EXPECT_EQ(model_->FindContainerStr(kFrames, "20"), nullptr) << "a numeric key";

  EXPECT_EQ(model_->GetContainers(), QList<HLV_CONTAINER*>({model_->GetRowContainer(0), beta, model_->GetRowContainer(2)}));
  HLV_LIST* shared = model_->GetContainerList();
  ASSERT_EQ(hlvListCount(shared), 3u);
  EXPECT_EQ(hlvListPeekHead(shared), model_->GetRowContainer(0));
  size_t live = liveContainers();
  hlvContainerListDestroy(shared);
  EXPECT_EQ(liveContainers(), live) << "the shared list frees no row";
  HLV_LIST* copies = model_->GetContainerListCopy();
  ASSERT_EQ(hlvListCount(copies), 3u);
  auto* first = static_cast<HLV_CONTAINER*>(hlvListPeekHead(copies));
  EXPECT_NE(first, model_->GetRowContainer(0));
  EXPECT_STREQ(hlvContainerInternalGetStr(first, kName), "Alpha");
  hlvContainerListDestroy(copies);
  EXPECT_EQ(liveContainers(), live);

  EXPECT_EQ(model_->GetSelectedContainer(), nullptr) << "nothing selected";
  selectSourceRows({beta, model_->GetRowContainer(2)});
  EXPECT_EQ(model_->GetSelectedRows().size(), 2);
  EXPECT_EQ(model_->GetSelectedContainer(), nullptr) << "two selected";
  EXPECT_EQ(model_->GetSelectedStrings(kName), QStringList({"beta", "gamma"}));
  EXPECT_TRUE(model_->GetSelectedStrings(kFrames).isEmpty());
  selectSourceRows({beta});
  EXPECT_EQ(model_->GetSelectedContainer(), beta);
  EXPECT_EQ(model_->GetSelectedRows().first().column(), 0);

  live = liveContainers();
  selectSourceRows({model_->GetRowContainer(0), model_->GetRowContainer(2)});
  EXPECT_EQ(model_->RemoveSelection(), 2);
  EXPECT_EQ(sourceTexts(), QStringList({"beta"}));
  EXPECT_EQ(liveContainers(), live - 2);
}

TEST_F(TableModel, ClearAndContainerFiles) {
  addStandardColumns();
  attach();
  model_->Clear();
  EXPECT_EQ(model_->rowCount(), 0);

  fill({"kept"});
  std::string path = home() + "/rows.dat";
  HLV_LIST* saved = makeList({makeRecord("one", 1), makeRecord("kept", 2), makeRecord("two", 3)});
  ASSERT_TRUE(hlvContainerListFileSave(saved, path.c_str()));
  hlvContainerListDestroy(saved);

  size_t live = liveContainers();
  EXPECT_TRUE(model_->LoadContainerFile(QString::fromStdString(path), false));
  EXPECT_EQ(sourceTexts(), QStringList({"kept", "one", "two"}));
  EXPECT_EQ(hlvContainerInternalGetUint(model_->GetRowContainer(0), kFrames), 0u) << "the row with that name stays";
  EXPECT_EQ(liveContainers(), live + 2);

  EXPECT_TRUE(model_->LoadContainerFile(QString::fromStdString(path), true));
  EXPECT_EQ(sourceTexts(), QStringList({"one", "kept", "two"}));

  EXPECT_FALSE(model_->LoadContainerFile(QString::fromStdString(home() + "/missing.dat"), true));
  EXPECT_EQ(model_->rowCount(), 0);
  EXPECT_EQ(liveContainers(), live - 1);
  model_->Clear();
  EXPECT_EQ(model_->rowCount(), 0);
}
