// CTableViewModel: the cell widgets of widget columns, their delegates and
// the painted progress cells.
#include <QProgressBar>
#include <QTableView>
#include <iterator>

#include "tarvelon-ui/table/cell_delegates.h"
#include "tarvelon-ui/table/sort_proxy.h"
#include "tarvelon-ui/table/table_model.h"

namespace {

enum class CellStyle {
  Column,  // the column's style sheet and description
  None,    // neither
  Own,     // the delegate's own (it sets it on its editors)
};

template <typename Delegate>
BaseDelegate* makeDelegate(const QString& styleSheet, const QString& toolTip, QObject* parent) {
  return new Delegate(styleSheet, toolTip, parent);
}

void wireNothing(BaseDelegate*, CTableViewModel*) {}

void wireCombo(BaseDelegate* delegate, CTableViewModel* model) {
  auto* combo = static_cast<ComboBoxDelegate*>(delegate);
  QObject::connect(combo, &BaseDelegate::setData, model, &CTableViewModel::SetDataSlot);
  QObject::connect(combo,
                   qOverload<QWidget*, HLV_CONTAINER*, int>(&ComboBoxDelegate::currentIndexChanged),
                   model, &CTableViewModel::ComboBoxIndexChanged);
}

void wireCheck(BaseDelegate* delegate, CTableViewModel* model) {
  QObject::connect(static_cast<CheckBoxDelegate*>(delegate),
                   qOverload<QWidget*, HLV_CONTAINER*, int>(&CheckBoxDelegate::clicked), model,
                   &CTableViewModel::ClickedSlot);
}

void wirePush(BaseDelegate* delegate, CTableViewModel* model) {
  QObject::connect(static_cast<PushButtonDelegate*>(delegate), &PushButtonDelegate::pushButtonReleased,
                   model, &CTableViewModel::PushButtonReleaseSlot);
}

struct CellWidgetKind {
  uint32_t flag;
  BaseDelegate* (*make)(const QString& styleSheet, const QString& toolTip, QObject* parent);
  CellStyle style;
  bool announced;  // its `created` reaches CreatedSlot
  void (*wire)(BaseDelegate*, CTableViewModel*);
};

// In order of precedence, for a column carrying several widget flags.
const CellWidgetKind kCellWidgetKinds[] = {
    {VIEW_COLUMN_COMBO_BOX, makeDelegate<ComboBoxDelegate>, CellStyle::Column, true, wireCombo},
    {VIEW_COLUMN_PROGRESS_BAR, makeDelegate<ProgressBarDelegate>, CellStyle::Column, true, wireNothing},
    {VIEW_COLUMN_CHECK_BOX, makeDelegate<CheckBoxDelegate>, CellStyle::Column, true, wireCheck},
    {VIEW_COLUMN_SPIN_BOX, makeDelegate<SpinBoxDelegate>, CellStyle::None, false, wireNothing},
    {VIEW_COLUMN_PUSH_BUTTON, makeDelegate<PushButtonDelegate>, CellStyle::Column, true, wirePush},
    {VIEW_COLUMN_SLIDER, makeDelegate<SliderDelegate>, CellStyle::Own, false, wireNothing},
    {VIEW_COLUMN_LABEL, makeDelegate<LabelDelegate>, CellStyle::Column, false, wireNothing},
};

const CellWidgetKind* cellWidgetKind(uint32_t flags) {
  for (const CellWidgetKind& kind : kCellWidgetKinds)
    if (flags & kind.flag) return &kind;
  return nullptr;
}

}  // namespace

void CTableViewModel::setupDelegates() {
  for (int column = 0; column < columns_.size(); ++column) {
    const CViewColumn* descriptor = columns_[column];
    QAbstractItemDelegate* delegate = nullptr;
    if (const CellWidgetKind* kind = cellWidgetKind(descriptor->flags)) {
      const bool dressed = kind->style == CellStyle::Column;
      BaseDelegate* widgets = kind->make(dressed ? styleSheets_.value(descriptor->key) : QString(),
                                         dressed ? descriptor->description : QString(), view_);
      if (kind->announced) connect(widgets, &BaseDelegate::created, this, &CTableViewModel::CreatedSlot);
      kind->wire(widgets, this);
      delegate = widgets;
    } else if (descriptor->flags & VIEW_COLUMN_PAINTED_PROGRESS) {
      delegate = new xProgressBarDelegate(view_);
    }
    if (delegate) view_->setItemDelegateForColumn(column, delegate);
  }
}

bool CTableViewModel::sourceCell(int viewRow, int viewColumn, HLV_CONTAINER** row, CViewColumn** column) const {
  if (!proxy_ || viewRow < 0 || viewColumn < 0 || viewColumn >= columns_.size() || viewRow >= rowCount())
    return false;
  const int sourceRow = proxy_->mapToSource(proxy_->index(viewRow, viewColumn)).row();
  if (sourceRow < 0 || static_cast<size_t>(sourceRow) >= rows_.size()) return false;
  *row = rows_[sourceRow];
  *column = columns_[viewColumn];
  return *row && *column;
}

void CTableViewModel::CreatedSlot(QWidget* widget, int row, int column) {
  HLV_CONTAINER* container = nullptr;
  CViewColumn* descriptor = nullptr;
  if (!widget || !sourceCell(row, column, &container, &descriptor)) return;
  widget->setProperty(kCellContainerProperty, static_cast<qulonglong>(reinterpret_cast<uintptr_t>(container)));
  widget->setProperty(kCellColumnProperty, column);
  cellWidgets_[container][descriptor->key] = widget;
  emit CreateSignal(widget, container, descriptor->key);
}

void CTableViewModel::SetDataSlot(QWidget* widget, int row, int column) {
  HLV_CONTAINER* container = nullptr;
  CViewColumn* descriptor = nullptr;
  if (!widget || !sourceCell(row, column, &container, &descriptor)) return;
  emit SetDataSignal(widget, container, descriptor->key);
}

// The widget names its row by address only: a row that went since (and any
// container that took its address) must not reach the owner.
void CTableViewModel::relayCellUse(CellSignal signal, QWidget* widget, HLV_CONTAINER* row, int column) {
  if (column < 0 || column >= columns_.size() || !isRow(row)) return;
  emit(this->*signal)(widget, row, columns_[column]->key);
}

void CTableViewModel::ClickedSlot(QWidget* widget, HLV_CONTAINER* row, int column) {
  relayCellUse(&CTableViewModel::ClickedSignal, widget, row, column);
}

void CTableViewModel::PushButtonReleaseSlot(QWidget* widget, HLV_CONTAINER* row, int column) {
  relayCellUse(&CTableViewModel::PushButtonReleaseSignal, widget, row, column);
}

void CTableViewModel::ComboBoxIndexChanged(QWidget* widget, HLV_CONTAINER* row, int column) {
  relayCellUse(&CTableViewModel::CurrentIndexChangedSignal, widget, row, column);
}

QWidget* CTableViewModel::GetCellWidget(HLV_CONTAINER* row, HLV_CONTAINER_OID key) const {
  auto cells = cellWidgets_.find(row);
  if (cells == cellWidgets_.end()) return nullptr;
  auto cell = cells->second.find(key);
  return cell == cells->second.end() ? nullptr : cell->second.data();
}

void CTableViewModel::postCellRequest(int row, int column) const {
  if (pendingCells_.insert({row, column}).second) widgetWorker_.PostCell(row, column);
}

void CTableViewModel::DrainCellRequests() {
  for (const ViewCellRequest& cell : cellRequests_.takeAll()) {
    pendingCells_.erase({cell.row, cell.column});
    UpdateViewWidgetSlot(cell.row, cell.column);
  }
}

void CTableViewModel::showEditor(QWidget* editor, const QModelIndex& viewIndex) {
  if (!editor) return;
  QWidget* viewport = view_->viewport();
  if (editor->parentWidget() != viewport) {
    // A parked editor did not move with the scrolls: place it anew.
    const QRect cell = view_->visualRect(viewIndex);
    if (!cell.intersects(viewport->rect())) return;
    editor->setParent(viewport);
    editor->setGeometry(cell);
  }
  if (!editor->isVisible() && editor->geometry().intersects(viewport->rect())) editor->show();
  if (editor->isVisible()) shownEditors_.insert(editor, editor);
}

void CTableViewModel::syncEditorVisibility() {
  if (!view_ || !proxy_) return;
  const QRect area = view_->viewport()->rect();
  QWidget* parking = uiEditorParking(view_->viewport());
  for (auto editor = shownEditors_.begin(); editor != shownEditors_.end();) {
    QWidget* widget = editor.value().data();
    if (widget && widget->parentWidget() == view_->viewport() && widget->geometry().intersects(area)) {
      ++editor;
      continue;
    }
    if (widget && widget->parentWidget() == view_->viewport()) widget->setParent(parking);
    editor = shownEditors_.erase(editor);
  }
  // The cells scrolled into view show their editors before they are painted.
  const int first = view_->rowAt(area.top());
  int last = view_->rowAt(area.bottom());
  if (first < 0) return;
  if (last < 0) last = proxy_->rowCount() - 1;
  for (int column = 0; column < columns_.size(); ++column) {
    if (!columns_[column]->widget || view_->isColumnHidden(column)) continue;
    for (int row = first; row <= last; ++row) {
      const QModelIndex viewIndex = proxy_->index(row, column);
      showEditor(view_->indexWidget(viewIndex), viewIndex);
    }
  }
}

void CTableViewModel::UpdateViewWidgetSlot(int row, int column) {
  if (!view_ || !proxy_ || row < 0 || column < 0 || static_cast<size_t>(row) >= rows_.size() ||
      column >= columns_.size())
    return;
  const CViewColumn* descriptor = columns_[column];
  HLV_CONTAINER* container = rows_[row];
  if (!descriptor || !container) return;
  const HLV_CONTAINER_OID key = descriptor->key;

  if (!openedEditors_[container].count(key)) {
    const QModelIndex viewIndex = proxy_->mapFromSource(index(row, column));
    if (!viewIndex.isValid()) return;
    openedEditors_[container][key] = true;
    if (!view_->isPersistentEditorOpen(viewIndex)) {
      view_->openPersistentEditor(viewIndex);
      emit editorsOpenedSignal(container);
      if (!isRow(container)) return;  // the owner removed the row in answer
    }
  }
  const QModelIndex shownIndex = proxy_->mapFromSource(index(row, column));
  showEditor(view_->indexWidget(shownIndex), shownIndex);
  if (descriptor->flags & VIEW_COLUMN_PROGRESS_BAR)
    if (auto* bar = qobject_cast<QProgressBar*>(GetCellWidget(container, key)))
      bar->setValue(static_cast<int32_t>(hlvContainerInternalGetUint(container, key)));
}
