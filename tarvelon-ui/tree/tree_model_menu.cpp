// CTreeViewModel: the context menu, the key relay, the column titles'
// translation and the column choices with their state file.
#include <QDebug>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>

#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/view_choices.h"
#include "tarvelon-ui/tree/tree_model.h"

// Menu entries keep the order of these calls. The translated text is stored, and the item is
// returned so that the caller can adjust it further.
CViewMenuItem* CTreeViewModel::AddMenuItem(int id, const QString& text, int kind) {
  auto* item = new CViewMenuItem(kind, uiTranslateText(text, missingTranslations_), id);
  menuItems_.append(item);
  return item;
}

void CTreeViewModel::AddMenuSeparator() { menuItems_.append(new CViewMenuItem(VIEW_MENU_ITEM_SEPARATOR, QString(), 0)); }

// The menu is built anew for each request and lives on the stack. exec() blocks until it closes,
// so triggered() runs while the menu and its actions still exist.
void CTreeViewModel::ProvideContexMenu(const QPoint& pos) {
  if (menuItems_.isEmpty() || !view_) return;
  QMenu menu(view_);
  viewBuildMenu(
      &menu, menuItems_, view_->font(),
      [this](int id, bool* enabled) {
        // Presets for an item that no slot answers for: shown but disabled. Receivers write
        // through these pointers to locals, so they must be connected directly, not queued.
        bool visible = true;
        *enabled = false;
        emit MenuEnable(id, enabled, &visible);
        return visible;
      },
      nullptr);
  connect(&menu, &QMenu::triggered, this, &CTreeViewModel::triggered);
  // The view reports positions in its viewport's coordinates.
  menu.exec(view_->viewport()->mapToGlobal(pos));
  disconnect(&menu, &QMenu::triggered, this, &CTreeViewModel::triggered);
}

void CTreeViewModel::triggered(QAction* action) {
  if (action) emit MenuEvent(action->data().toInt());
}

// One group row among the selected rows drops the key for the whole selection; an empty selection
// still passes it on.
void CTreeViewModel::KeyEvent(QKeyEvent* event) {
  // Keys act on jobs: a selection holding a group row has none to act on.
  for (const QModelIndex& row : GetSelectedRows())
    if (IsGroupIndex(row)) return;
  emit MenuKeyEvent(event);
}

void CTreeViewModel::TranslateColumns() {
  if (!viewTranslateColumnTitles(columns_, missingTranslations_)) return;
  // Without columns the range would be 0 to -1, so no signal is sent.
  if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, columns_.size() - 1);
}

void CTreeViewModel::PrintMissingTranslations() const {
  if (missingTranslations_.isEmpty()) return;
  qDebug().noquote() << "Missing CTreeViewModel translations:";
  for (const QString& text : missingTranslations_) qDebug().noquote() << text.trimmed();
}

void CTreeViewModel::SetColumnFile(const QString& path) { columnFile_ = path; }

// Changes the first column with this key that is not fixed. Without a view only the flag is kept.
void CTreeViewModel::SetColumnHidden(HLV_CONTAINER_OID key, bool hidden) {
  for (int i = 0; i < columns_.size(); ++i) {
    CViewColumn* column = columns_[i];
    if (column->key != key || (column->flags & VIEW_COLUMN_FIXED)) continue;
    column->hidden = hidden ? 1 : 0;
    if (view_) view_->setColumnHidden(i, hidden);
    return;
  }
}

// Needs the view to be set first; without one the call does nothing.
void CTreeViewModel::RestoreColumns() {
  if (!view_) return;
  viewRestoreColumns(columns_, columnFile_, [view = view_](int index, bool hidden) { view->setColumnHidden(index, hidden); });
}

void CTreeViewModel::SelectColumns() {
  if (viewChooseColumns(columns_, columnFile_, view_, false)) RestoreColumns();
}
