// CTableViewModel: the class frame, columns, view set-up and cells.
#include "tarvelon-ui/table/table_model.h"

#include <QLinearGradient>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "halvex/container/container_list.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/table/menu_event_filter.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon-ui/table/view_choices.h"

namespace {

// The dark and bright green that data() answers for the gradient roles until SetColumnColors()
// sets a column's own.
const QColor kDefaultGradientStart(0, 50, 0);
const QColor kDefaultGradientEnd(0, 220, 0);

}  // namespace

// The result queues are declared before the workers in the class, so they exist when the workers
// are built with them. The signals are connected before any worker starts, so no early result goes
// unnoticed. The merge worker is not started here, as it runs once per threaded merge.
CTableViewModel::CTableViewModel(QObject* parent)
    : QAbstractTableModel(parent),
      mergeWorker_(mergeResults_),
      widgetWorker_(cellRequests_),
      filterWorker_(filterResults_) {
  connect(&mergeWorker_, &UpdateModelThread::UpdateCompleteSignal, this, &CTableViewModel::DrainMergeResults);
  connect(&widgetWorker_, &UpdateViewWidgetThread::UpdateViewWidgetSignal, this,
          &CTableViewModel::DrainCellRequests);
  connect(&filterWorker_, &FilterModelThread::FilterModelSignal, this, &CTableViewModel::DrainFilterResults);
  widgetWorker_.start();
  filterWorker_.start();
  freeWorker_.start();
}

CTableViewModel::~CTableViewModel() {
  widgetWorker_.Stop();
  filterWorker_.Stop();
  freeWorker_.Stop();
  // Joined before its results are taken, so that nothing can be added to the queue after it was
  // emptied.
  mergeWorker_.Join();
  mergeResults_.takeAll();  // frees what no slot applied
  // The proxy is a child of the model, but QObject would delete it only after the rows and columns
  // are gone; here both still exist while the view detaches.
  delete proxy_;            // the view lets go of it
  qDeleteAll(menuItems_);
  qDeleteAll(columns_);
  for (HLV_CONTAINER* row : rows_) hlvContainerFree(row);
  for (auto& [key, term] : filterTerms_) delete term;
}

// ---------------------------------------------------------------------------
// Columns

CViewColumn* CTableViewModel::findColumn(HLV_CONTAINER_OID key) const { return viewFindColumn(columns_, key); }

CViewColumn* CTableViewModel::AddColumn(HLV_CONTAINER_OID key, const QString& title,
                                        const QString& description, unsigned flags) {
  CViewColumn* column = viewNewColumn(key, title, description, flags);
  // The position in columns_ is the model's column number and the header's logical section, so
  // appending leaves earlier numbers valid.
  columns_.append(column);
  return column;
}

void CTableViewModel::SetColumnVisible(HLV_CONTAINER_OID key, bool visible) {
  CViewColumn* column = findColumn(key);
  if (!column || (column->flags & VIEW_COLUMN_FIXED) || !view_) return;
  // Kept in step with the view, since RestoreColumns() goes by the hidden bytes when there is no
  // column state file.
  column->hidden = visible ? 0 : 1;
  view_->setColumnHidden(columns_.indexOf(column), !visible);
}

void CTableViewModel::SetColumnResizeMode(HLV_CONTAINER_OID key, QHeaderView::ResizeMode mode) {
  CViewColumn* column = findColumn(key);
  // The logical section is meant, which stays the same when the user drags columns to other
  // places.
  if (column && view_) view_->horizontalHeader()->setSectionResizeMode(columns_.indexOf(column), mode);
}

void CTableViewModel::SetColumnStyleSheet(HLV_CONTAINER_OID key, const QString& styleSheet) {
  if (findColumn(key)) styleSheets_.insert(key, styleSheet);
}

void CTableViewModel::SetColumnColors(HLV_CONTAINER_OID key, const QColor& start, const QColor& end) {
  CViewColumn* column = findColumn(key);
  if (!column) return;
  column->gradientStart = start;
  column->gradientEnd = end;
  // From here on data() answers with these colours instead of the default greens.
  column->colorsSet = 1;
}

void CTableViewModel::SortByKey(HLV_CONTAINER_OID key, Qt::SortOrder order) {
  CViewColumn* column = findColumn(key);
  // The view passes this to the proxy's sort(), which drops the cached keys and reads the values
  // anew.
  if (column && view_) view_->sortByColumn(columns_.indexOf(column), order);
}

void CTableViewModel::SetSingleSelection() {
  if (view_) view_->setSelectionMode(QAbstractItemView::SingleSelection);
}

void CTableViewModel::SetNewerKey(HLV_CONTAINER_OID key) { newerKey_ = key; }

QString CTableViewModel::FormatGrouped(uint64_t value) { return uiFormatGrouped64(value); }

QBrush CTableViewModel::RowGradientBrush(QTableView* view, int row, const QColor& top,
                                         const QColor& bottom) {
  // The row counts as the view shows it, after sorting, not as the model stores it.
  QLinearGradient gradient(0, 0, 0, view ? view->rowHeight(row) : 0);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  return QBrush(gradient);
}

void CTableViewModel::ResizeContents() {
  if (!view_) return;
  // Columns go first, because the height of wrapped text depends on the width of its column.
  view_->resizeColumnsToContents();
  view_->resizeRowsToContents();
}

// ---------------------------------------------------------------------------
// View set-up

void CTableViewModel::SetupView(HLV_CONTAINER_OID uniqueKey, QTableView* view,
                                ViewDisplayCallback callback, void* user) {
  // Stored before the proxy is attached, because the view starts to call data() as soon as it has
  // a model, and data() uses the view, the callback and its user pointer.
  view_ = view;
  displayCallback_ = callback;
  uniqueKey_ = uniqueKey;
  callbackUser_ = user;
  newerKey_ = 0;
  if (!view_) return;

  // A second set-up replaces the proxy of the first; on the first call the pointer is null and
  // nothing happens.
  delete proxy_;
  proxy_ = new MyQSortFilterProxyModel(this);
  proxy_->setSourceModel(this);
  // Rows that are inserted or reported as changed are then put in their sorted place without a new
  // call of sort().
  proxy_->setDynamicSortFilter(true);
  view_->setModel(proxy_);

  view_->verticalHeader()->hide();
  // Rows are born at the row height, so that data() seldom has to resize one.
  view_->verticalHeader()->setMinimumSectionSize(shownRowHeight());
  view_->verticalHeader()->setDefaultSectionSize(shownRowHeight());
  view_->setAlternatingRowColors(true);
  view_->setShowGrid(true);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->horizontalHeader()->setSectionsMovable(true);
  view_->setSortingEnabled(true);
  view_->resizeColumnsToContents();
  view_->resizeRowsToContents();
  view_->horizontalHeader()->setStretchLastSection(true);
  // Once more when the event loop next runs, after the window took its size.
  QTimer::singleShot(0, view_, [view = view_] {
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setStretchLastSection(true);
  });
  view_->horizontalHeader()->setHighlightSections(true);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The unique connection keeps a second set-up of the same view from opening the menu twice per
  // click.
  connect(view_, &QWidget::customContextMenuRequested, this, &CTableViewModel::ProvideContexMenu,
          Qt::UniqueConnection);

  // Translated before RestoreColumns(), which sizes the columns and so has to see the final
  // titles.
  TranslateColumns();
  RestoreColumns();

  // The view is the filter's parent, so the filter lives as long as the view does.
  auto* keys = new MenuEventFilter(view_);
  connect(keys, &MenuEventFilter::KeyEvent, this, &CTableViewModel::KeyEvent);
  view_->installEventFilter(keys);

  view_->sortByColumn(0, Qt::AscendingOrder);
  setupDelegates();
  // Scrolling changes which cells lie in the viewport, so editors have to be parked or shown again
  // on either axis.
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CTableViewModel::syncEditorVisibility);
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CTableViewModel::syncEditorVisibility);
}

// ---------------------------------------------------------------------------
// Cells

QModelIndex CTableViewModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0 || static_cast<size_t>(row) >= rows_.size() || column >= columns_.size())
    return QModelIndex();
  // No internal pointer is stored: data() finds the record from the row and column numbers alone.
  return createIndex(row, column);
}

// A table has no child rows, so any valid parent counts none; columnCount() does the same.
int CTableViewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CTableViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_.size();
}

// The row height, or a line of the view's font where that is taller: the
// height was chosen for a small font, and a row must not cut its text.
int CTableViewModel::shownRowHeight() const {
  if (!view_) return rowHeight_;
  const QFont& font = view_->font();
  // Measured again only when the font differs from the kept one; -1 means not measured yet. A font
  // height of 17 gives 19, which wins over the default of 14, while a height of 10 gives 12 and
  // the row stays at 14.
  if (lineHeight_ < 0 || !(font == lineFont_)) {
    lineFont_ = font;
    lineHeight_ = QFontMetrics(font).height() + 2;
  }
  return std::max(rowHeight_, lineHeight_);
}

void CTableViewModel::keepRowHeight(int row) const {
  if (!view_) return;
  const int height = shownRowHeight();
  // data() comes here for each role it answers, so the height is set only when it differs; setting
  // it makes the view lay out again.
  if (view_->rowHeight(row) != height) view_->setRowHeight(row, height);
}

QVariant CTableViewModel::callbackValue(HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index,
                                        int role) const {
  // An invalid value tells the view that the model has nothing for this role.
  if (!displayCallback_) return QVariant();
  return displayCallback_(view_, row, column, index, role, callbackUser_);
}

// The callback flag is checked first, so it also gives the text of a widget column. Other widget
// columns have no text, as their editor fills the cell.
QVariant CTableViewModel::displayText(HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index) const {
  if (column->flags & VIEW_COLUMN_CALLBACK_TEXT) return callbackValue(row, column, index, Qt::DisplayRole);
  if (column->widget) return QVariant();
  return viewCellText(row, column->key);
}

// The type of the returned variant matters as much as its value, since the proxy's lessThan()
// picks its comparison by it. Keys of other types give an invalid variant.
QVariant CTableViewModel::sortValue(HLV_CONTAINER* row, const CViewColumn* column) const {
  switch (hlvContainerOidType(column->key)) {
    case HLV_TYPE_INT32:
      // The stored bits are read as signed, so 0xFFFFFFFF becomes -1 and sorts below 0.
      return static_cast<int>(static_cast<int32_t>(hlvContainerInternalGetUint(row, column->key)));
    case HLV_TYPE_UINT32:
      return static_cast<unsigned>(hlvContainerInternalGetUint(row, column->key));
    case HLV_TYPE_UINT64:
      return static_cast<qulonglong>(hlvContainerGetUint64(row, column->key));
    case HLV_TYPE_DOUBLE:
      return hlvContainerGetDouble(row, column->key);
    default:
      return QVariant();
  }
}

QVariant CTableViewModel::sortValueFor(HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index) const {
  // A column whose text the callback gives sorts by the callback's answer to
  // the sort role when it has one; a text column asks it as well.
  if (column->flags & VIEW_COLUMN_CALLBACK_TEXT) {
    QVariant answer = callbackValue(row, column, index, kSortValueRole);
    if (answer.isValid()) return answer;
  }
  QVariant raw = sortValue(row, column);
  // A callback-text column has already asked the callback above, so an invalid raw value is
  // returned without asking twice; the proxy then turns to the display text.
  if (raw.isValid() || (column->flags & VIEW_COLUMN_CALLBACK_TEXT)) return raw;
  return callbackValue(row, column, index, kSortValueRole);
}

QVariant CTableViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.column() < 0) return QVariant();
  // An index can outlive the rows it was made for, so its numbers are checked against the present
  // sizes.
  if (static_cast<size_t>(index.row()) >= rows_.size() || index.column() >= columns_.size()) return QVariant();
  CViewColumn* column = columns_[index.column()];
  HLV_CONTAINER* row = rows_[index.row()];
  if (!column || !row) return QVariant();
  keepRowHeight(index.row());
  // Only the display role asks for the cell's editor, as a view reads several roles to paint one
  // cell.
  if (role == Qt::DisplayRole && column->widget) postCellRequest(index.row(), index.column());

  switch (role) {
    case Qt::DisplayRole:
      return displayText(row, column, index);
    case Qt::TextAlignmentRole:
      return viewColumnAlignment(column->flags);
    case kSortValueRole:
      return sortValueFor(row, column, index);
    case kGradientStartRole:
      return column->colorsSet ? column->gradientStart : kDefaultGradientStart;
    case kGradientEndRole:
      return column->colorsSet ? column->gradientEnd : kDefaultGradientEnd;
    default:
      // Fonts, colours, icons and other roles not handled above are left to the callback.
      return callbackValue(row, column, index, role);
  }
}

// No dataChanged is emitted, so an editor that commits a value causes neither a new sort nor a
// drop of the cached keys.
bool CTableViewModel::setData(const QModelIndex&, const QVariant&, int) { return true; }

QVariant CTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only column headings are answered; SetupView() hides the vertical header.
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return QVariant();
  if (role == Qt::DisplayRole) return columns_[section]->title;
  if (role == Qt::ToolTipRole) return columns_[section]->description;
  return QVariant();
}

Qt::ItemFlags CTableViewModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the area outside the cells, which accepts drops. Cells get the
  // base flags, without the editable one; persistent editors open without it.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return QAbstractTableModel::flags(index);
}
