// The container tree's cells: display texts by key type, alignment, the
// owner's callback, bar colours, row height and the row lookups.
#include <QSortFilterProxyModel>

#include "tarvelon-ui/table/cell_delegates.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/tree/tree_fixture.h"

namespace {

using TreeCells = TreeFixture;

// Group rows get their scene in capitals through the callback, members
// their job name; the foreground role is answered for group rows only.
QVariant jobCell(QTreeView*, HLV_CONTAINER* row, bool group, CViewColumn* column, const QModelIndex&, int role,
                 void* user) {
  ++*static_cast<int*>(user);
  if (role == Qt::ForegroundRole) return group ? QVariant(QColor(Qt::red)) : QVariant();
  if (role != Qt::DisplayRole || column->key != kScene) return QVariant();
  const QString text = QString::fromUtf8(hlvContainerInternalGetStr(row, kJob));
  return group ? text.toUpper() : text;
}

}  // namespace

TEST_F(TreeCells, TextsAlignmentsAndColoursFollowTheColumns) {
  addStandardColumns();
  model_->AddColumn(kScene, "Scene", "from the owner", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_SHOWN);
  int asked = 0;
  attach(jobCell, &asked);
  model_->SetColumnColors(kProgress, QColor(79, 197, 226, 200), QColor(79, 197, 226, 170));

  HLV_CONTAINER* big = makeJob("big", "s1", 1234567);
  hlvContainerSet(big, kDelta, -5);
  hlvContainerSetUint64(big, kBytes, 5000000000ull);
  hlvContainerSetDouble(big, kProgress, 2.5);
  HLV_CONTAINER* small = makeJob("", "s1", 999);
  update({big, small});

  const QModelIndex group = model_->index(0, 0);
  auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
    return model_->index(row, column, group).data(role);
  };
  struct Case {
    int row, column;
    QVariant expected;
  };
  const Case texts[] = {
      {0, 1, "1,234,567"}, {1, 1, "999"},           {0, 2, "-5"},  {0, 3, "5,000,000,000"},
      {0, 4, "2.500"},     {1, 0, "-"},             {0, 5, "big"},
  };
  for (const Case& c : texts) EXPECT_EQ(cell(c.row, c.column), c.expected) << c.row << "," << c.column;
  EXPECT_EQ(group.siblingAtColumn(5).data().toString(), "S1") << "the callback knows group rows";
  EXPECT_EQ(group.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  EXPECT_FALSE(cell(0, 0, Qt::ForegroundRole).isValid());
  EXPECT_GT(asked, 0);

  // Columns: left|right, right, none, centre|right.
  const int left = Qt::AlignLeft | Qt::AlignVCenter, centre = Qt::AlignCenter, right = Qt::AlignRight | Qt::AlignVCenter;
  EXPECT_EQ(cell(0, 0, Qt::TextAlignmentRole).toInt(), left);
  EXPECT_EQ(cell(0, 1, Qt::TextAlignmentRole).toInt(), right);
  EXPECT_EQ(cell(0, 2, Qt::TextAlignmentRole).toInt(), centre);
  EXPECT_EQ(cell(0, 3, Qt::TextAlignmentRole).toInt(), centre);
  EXPECT_EQ(cell(0, 4, CTreeViewModel::kGradientStartRole).value<QColor>(), QColor(79, 197, 226, 200));
  EXPECT_EQ(cell(0, 4, CTreeViewModel::kGradientEndRole).value<QColor>(), QColor(79, 197, 226, 170));
  EXPECT_EQ(cell(0, 1, CTreeViewModel::kGradientStartRole).value<QColor>(), QColor(0, 50, 0));
  EXPECT_EQ(cell(0, 1, CTreeViewModel::kGradientEndRole).value<QColor>(), QColor(0, 220, 0));
  EXPECT_NE(qobject_cast<xProgressBarDelegate*>(view_->itemDelegateForColumn(4)), nullptr);
  EXPECT_EQ(model_->headerData(0, Qt::Horizontal).toString(), "Scene name/Job Identifier");
  EXPECT_FALSE(model_->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  showExpanded();
  saveScreenshot(view_.get());
}

TEST_F(TreeCells, RowsAre22PixelsAndLookupsTellGroupsFromMembers) {
  addStandardColumns();
  attach();
  update({makeJob("A", "s1", 1), makeJob("B", "s1", 2), makeJob("C", "s2", 3)});
  showExpanded();
  QAbstractItemModel* shown = view_->model();
  const QModelIndex group = shown->index(0, 0);
  const QModelIndex member = shown->index(1, 0, group);
  EXPECT_EQ(view_->visualRect(group).height(), 22);
  EXPECT_EQ(view_->visualRect(member).height(), 22);
  EXPECT_TRUE(model_->IsGroupIndex(group));
  EXPECT_FALSE(model_->IsGroupIndex(member));
  EXPECT_FALSE(model_->IsGroupIndex(QModelIndex()));
  EXPECT_EQ(model_->GetContainer(group), nullptr);
  EXPECT_EQ(model_->GetContainer(QModelIndex()), nullptr);
  ASSERT_NE(model_->GetContainer(member), nullptr);
  EXPECT_STREQ(hlvContainerInternalGetStr(model_->GetContainer(member), kJob), "B");

  view_->selectionModel()->select(member, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(model_->GetSelectedRows().size(), 1);
  EXPECT_EQ(model_->GetSelectedRows().first(), member);

  // Sorting goes through the proxy: descending puts s2 first; the model's
  // own rows stay where they are.
  view_->sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(shown->index(0, 0).data().toString(), "s2");
  EXPECT_EQ(model_->index(0, 0).data().toString(), "s1");
  EXPECT_EQ(CTreeViewModel::RowGradientBrush(Qt::black, Qt::white).gradient()->type(), QGradient::LinearGradient);
  saveScreenshot(view_.get());
}
