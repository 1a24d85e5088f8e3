// CTreeViewModel: the class frame, columns, view set-up, cells and lookups.
#include "tarvelon-ui/tree/tree_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLinearGradient>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include "tarvelon-ui/table/cell_delegates.h"
#include "tarvelon-ui/table/menu_event_filter.h"
#include "tarvelon-ui/table/view_choices.h"

namespace {

const QColor kDefaultGradientStart(0, 50, 0);
const QColor kDefaultGradientEnd(0, 220, 0);

}  // namespace

// Deletion runs down the whole subtree, so deleting the root frees every row. A node does not take
// itself out of its parent's children: code that deletes a single row must also drop that pointer
// and renumber the rows behind it.
CTreeNode::~CTreeNode() {
  for (CTreeNode* child : children) delete child;
  if (container) hlvContainerFree(container);
}

// The root exists from the start, so nodeOf and rowCount work on an empty model.
CTreeViewModel::CTreeViewModel(QObject* parent) : QAbstractItemModel(parent), root_(new CTreeNode) {
  root_->name = QStringLiteral("root");
}

CTreeViewModel::~CTreeViewModel() {
  // The proxy and the view hear of nothing more: the rows go silently.
  delete proxy_;
  // The proxy had to go before this point: as a child object it would otherwise outlive the rows,
  // until the QObject base is destroyed.
  qDeleteAll(menuItems_);
  qDeleteAll(columns_);
  delete root_;
}

// ---------------------------------------------------------------------------
// Columns and view set-up

CViewColumn* CTreeViewModel::AddColumn(HLV_CONTAINER_OID key, const QString& title, const QString& description,
                                       unsigned flags) {
  // The position in columns_ is the column number in the model. No column insertion is announced,
  // so columns must be added before SetupView attaches a view.
  CViewColumn* column = viewNewColumn(key, title, description, flags);
  columns_.append(column);
  return column;
}

// No dataChanged is emitted: cells already on screen take the new colours at their next repaint.
void CTreeViewModel::SetColumnColors(HLV_CONTAINER_OID key, const QColor& start, const QColor& end) {
  CViewColumn* column = viewFindColumn(columns_, key);
  if (!column) return;
  column->gradientStart = start;
  column->gradientEnd = end;
  column->colorsSet = 1;
}

QBrush CTreeViewModel::RowGradientBrush(const QColor& top, const QColor& bottom) {
  QLinearGradient gradient(0, 0, 0, kRowHeight);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  return QBrush(gradient);
}

void CTreeViewModel::SetupView(HLV_CONTAINER_OID nameKey, HLV_CONTAINER_OID groupKey, QTreeView* view,
                               TreeDisplayCallback callback, void* user) {
  // Keys and callback are stored before setModel, because a view may ask for data as soon as it
  // has a model.
  nameKey_ = nameKey;
  groupKey_ = groupKey;
  view_ = view;
  displayCallback_ = callback;
  callbackUser_ = user;
  if (!view_) return;

  delete proxy_;
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(this);
  // The proxy sorts again as rows change, so a view row number need not equal the node's row; view
  // indexes must be mapped before nodeOf sees them.
  proxy_->setDynamicSortFilter(true);
  view_->setModel(proxy_);

  view_->setSortingEnabled(true);
  view_->setAlternatingRowColors(true);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Every row is 22 pixels (ItemDelegate): the view need not measure each.
  view_->setUniformRowHeights(true);
  QHeaderView* header = view_->header();
  header->setDefaultAlignment(Qt::AlignHCenter);
  header->setCascadingSectionResizes(false);
  header->setStretchLastSection(true);
  header->setHighlightSections(true);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The unique connection keeps a repeated set-up on the same view from opening the menu twice per
  // request.
  connect(view_, &QWidget::customContextMenuRequested, this, &CTreeViewModel::ProvideContexMenu,
          Qt::UniqueConnection);
  connect(this, &QAbstractItemModel::dataChanged, this, &CTreeViewModel::adaptColumns, Qt::UniqueConnection);
  view_->setItemDelegate(new ItemDelegate(view_));

  // Restoring must follow setModel: until then the header has no sections to show or hide.
  TranslateColumns();
  RestoreColumns();

  auto* keys = new MenuEventFilter(view_);
  connect(keys, &MenuEventFilter::KeyEvent, this, &CTreeViewModel::KeyEvent);
  view_->installEventFilter(keys);

  view_->sortByColumn(0, Qt::AscendingOrder);
  view_->resizeColumnToContents(0);
  // A column delegate takes precedence over the general one set above. The number i holds for the
  // view as well, since the proxy keeps the model's column order.
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i]->flags & VIEW_COLUMN_PAINTED_PROGRESS)
      view_->setItemDelegateForColumn(i, new xProgressBarDelegate(view_));
}

void CTreeViewModel::adaptColumns(const QModelIndex&, const QModelIndex&) {}

// The width ignores the cell's text, so for cells of this delegate resizeColumnToContents works
// from 50 pixels and the header's width, not from the longest value.
QSize ItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(50, CTreeViewModel::kRowHeight);
}

// ---------------------------------------------------------------------------
// Model interface

CTreeNode* CTreeViewModel::nodeOf(const QModelIndex& index) const {
  // The index must be this model's own: a proxy index carries a different internal pointer, and
  // the cast would misread it. An invalid index means the root, which is how rowCount() counts the
  // groups.
  return index.isValid() ? static_cast<CTreeNode*>(index.internalPointer()) : root_;
}

QModelIndex CTreeViewModel::indexOf(CTreeNode* node) const {
  // Relies on node->row matching the node's place in its parent's children; after a removal the
  // later siblings need new numbers, or views get indexes of the wrong row.
  return (!node || node == root_) ? QModelIndex() : createIndex(node->row, 0, node);
}

QModelIndex CTreeViewModel::index(int row, int column, const QModelIndex& parent) const {
  // hasIndex checks the range through rowCount and columnCount, so the element access below cannot
  // run past the children.
  if (!hasIndex(row, column, parent)) return QModelIndex();
  return createIndex(row, column, nodeOf(parent)->children[static_cast<size_t>(row)]);
}

QModelIndex CTreeViewModel::parent(const QModelIndex& index) const {
  if (!index.isValid()) return QModelIndex();
  // A group's parent is the root, which indexOf turns into the invalid index; a member of the
  // third group gets (2, 0).
  return indexOf(nodeOf(index)->parent);
}

int CTreeViewModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, matching the parent indexes made by indexOf; other columns must
  // report none.
  if (parent.isValid() && parent.column() != 0) return 0;
  return static_cast<int>(nodeOf(parent)->children.size());
}

int CTreeViewModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return columns_.size();
}

QVariant CTreeViewModel::callbackValue(CTreeNode* node, CViewColumn* column, const QModelIndex& index,
                                       int role) const {
  if (!displayCallback_) return QVariant();
  // A row directly under the root is a group. The callback gets the source index, not the view's.
  return displayCallback_(view_, node->container, node->parent == root_, column, index, role, callbackUser_);
}

QVariant CTreeViewModel::displayText(CTreeNode* node, CViewColumn* column, const QModelIndex& index) const {
  if (!node->container) return QVariant();
  if (column->flags & VIEW_COLUMN_CALLBACK_TEXT) return callbackValue(node, column, index, Qt::DisplayRole);
  return viewCellText(node->container, column->key);
}

QVariant CTreeViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() < 0 || index.column() >= columns_.size()) return QVariant();
  CViewColumn* column = columns_[index.column()];
  CTreeNode* node = nodeOf(index);
  if (!node || !column) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      // The proxy sorts by this role unless told otherwise, so what the display callback returns
      // also decides the row order.
      return displayText(node, column, index);
    case Qt::TextAlignmentRole:
      return viewColumnAlignment(column->flags);
    case kGradientStartRole:
      return column->colorsSet ? column->gradientStart : kDefaultGradientStart;
    case kGradientEndRole:
      return column->colorsSet ? column->gradientEnd : kDefaultGradientEnd;
    default:
      // Fonts, backgrounds, tool tips and other roles end up here, several per painted cell, so a
      // slow callback slows down painting.
      return callbackValue(node, column, index, role);
  }
}

QVariant CTreeViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size())
    return QVariant();
  return columns_[section]->title;
}

bool CTreeViewModel::insertRows(int, int, const QModelIndex&) { return false; }

// The invalid index (the space below the rows) is neither selectable nor
// enabled: views and proxies take flags there as what a drop onto it may do.
Qt::ItemFlags CTreeViewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---------------------------------------------------------------------------
// Lookups

HLV_CONTAINER* CTreeViewModel::GetContainer(const QModelIndex& viewIndex) const {
  if (!viewIndex.isValid() || !view_ || !view_->model()) return nullptr;
  QModelIndex source = viewIndex;
  // Indexes of the proxy are mapped, the model's own are taken as they are, and those of another
  // model give null below. A source index without a parent is a group row, which also gives null.
  if (viewIndex.model() == proxy_) source = proxy_->mapToSource(viewIndex);
  if (source.model() != this || !source.parent().isValid()) return nullptr;
  return nodeOf(source)->container;
}

bool CTreeViewModel::IsGroupIndex(const QModelIndex& index) const {
  // Needs no mapping, because the proxy keeps the two levels: groups are top-level on both sides.
  return index.isValid() && !index.parent().isValid();
}

QModelIndexList CTreeViewModel::GetSelectedRows() const {
  if (!view_ || !view_->selectionModel()) return {};
  // Qt lists a row here only when all its columns are selected, which the SelectRows behaviour set
  // in SetupView brings about.
  return view_->selectionModel()->selectedRows(0);
}

void CTreeViewModel::RefreshAll() {
  // A change between invalid indexes reaches no view (proxies drop it and
  // model checkers refuse it): the whole top level is named instead, and the
  // member rows are repainted with the viewport.
  const int groups = rowCount();
  // Both corners must be valid and share a parent: 3 groups and 5 columns give (0, 0) to (2, 4).
  // Without rows or columns there is no such pair, hence the check.
  if (groups > 0 && !columns_.isEmpty()) emit dataChanged(index(0, 0), index(groups - 1, columns_.size() - 1));
  if (view_) view_->viewport()->update();
}
