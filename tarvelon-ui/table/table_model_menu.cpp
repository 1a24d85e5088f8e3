// CTableViewModel: the context menu, the key relay, the column titles'
// translation and the column choices with their state file.
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon-ui/table/view_choices.h"

// ---------------------------------------------------------------------------
// Context menu

CViewMenuItem* CTableViewModel::AddMenuItem(int id, const QString& text, int kind) {
  auto* item = new CViewMenuItem(kind, uiTranslateText(text, missingTranslations_), id);
  menuItems_.append(item);
  return item;
}

void CTableViewModel::AddMenuSeparator() { menuItems_.append(new CViewMenuItem(VIEW_MENU_ITEM_SEPARATOR, QString(), 0)); }

void CTableViewModel::ProvideContexMenu(const QPoint& pos) {
  if (menuItems_.isEmpty() || !view_) return;
  QMenu menu(view_);
  dynamicActions_.clear();
  BuildContextMenu(&menu, menuItems_);
  connect(&menu, &QMenu::triggered, this, &CTableViewModel::triggered);
  // The view reports positions in its viewport's coordinates.
  menu.exec(view_->viewport()->mapToGlobal(pos));
  disconnect(&menu, &QMenu::triggered, this, &CTableViewModel::triggered);
  dynamicActions_.clear();  // its actions went with the menu
}

bool CTableViewModel::askOwner(int id, bool* enabled) {
  bool visible = true;
  *enabled = false;
  emit MenuEnable(id, enabled, &visible);
  return visible;
}

void CTableViewModel::BuildContextMenu(QMenu* menu, const QList<CViewMenuItem*>& items) {
  viewBuildMenu(
      menu, items, view_ ? view_->font() : QFont(), [this](int id, bool* enabled) { return askOwner(id, enabled); },
      [this](int id, QMenu* submenu) {
        emit MenuDynList(id, *submenu);
        for (QAction* action : submenu->actions()) dynamicActions_.insert(action, id);
      });
}

void CTableViewModel::triggered(QAction* action) {
  if (!action) return;
  auto dynamic = dynamicActions_.constFind(action);
  if (dynamic != dynamicActions_.constEnd())
    emit MenuDynEvent(dynamic.value(), action->data());
  else
    emit MenuEvent(action->data().toInt());
}

void CTableViewModel::KeyEvent(QKeyEvent* event) { emit MenuKeyEvent(event); }

// ---------------------------------------------------------------------------
// Titles

void CTableViewModel::TranslateColumns() {
  if (!viewTranslateColumnTitles(columns_, missingTranslations_)) return;
  if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, columns_.size() - 1);
}

void CTableViewModel::PrintMissingTranslations() const {
  if (missingTranslations_.isEmpty()) return;
  qDebug().noquote() << "Missing CTableViewModel translations:";
  for (const QString& text : missingTranslations_) qDebug().noquote() << text.trimmed();
}

// ---------------------------------------------------------------------------
// Column choices

void CTableViewModel::SetColumnFile(const QString& path) { columnFile_ = path; }

QStringList CTableViewModel::ReadLines(const QString& path) { return uiReadLines(path); }

void CTableViewModel::RestoreColumns() {
  if (!view_) return;
  if (!viewRestoreColumns(columns_, columnFile_,
                          [view = view_](int index, bool hidden) { view->setColumnHidden(index, hidden); }))
    return;
  view_->resizeColumnsToContents();
}

void CTableViewModel::SelectColumns() {
  if (viewChooseColumns(columns_, columnFile_, view_, true)) RestoreColumns();
}
