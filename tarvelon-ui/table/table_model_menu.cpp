// CTableViewModel: the context menu, the key relay, the column titles'
// translation and the column choices with their state file.
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include "tarvelon-ui/choosers/dialog_select_columns.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"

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
  for (const CViewMenuItem* item : items) {
    switch (item->kind) {
      case VIEW_MENU_ITEM_SUBMENU:
        BuildContextMenu(menu->addMenu(item->icon, item->text), item->subItems);
        break;
      case VIEW_MENU_ITEM_ACTION: {
        bool enabled = false;
        if (!askOwner(item->id, &enabled)) break;
        QAction* action = menu->addAction(item->icon, item->text);
        action->setCheckable(true);
        action->setEnabled(enabled);
        action->setChecked(false);
        if (view_) action->setFont(view_->font());
        action->setData(item->id);
        break;
      }
      case VIEW_MENU_ITEM_DYNAMIC: {
        bool enabled = false;  // a dynamic submenu is never greyed
        if (!askOwner(item->id, &enabled)) break;
        QMenu* submenu = menu->addMenu(item->text);
        emit MenuDynList(item->id, *submenu);
        for (QAction* action : submenu->actions()) dynamicActions_.insert(action, item->id);
        break;
      }
      case VIEW_MENU_ITEM_SEPARATOR:
        menu->addSeparator();
        break;
      default:
        break;
    }
  }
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
  if (!hlvI18nIsLoaded()) return;
  for (CViewColumn* column : columns_) {
    if (column->title.isEmpty()) continue;
    const std::string key = column->title.toUtf8().toStdString();
    if (hlvI18nHasText(key))
      column->title = QString::fromUtf8(hlvI18nTranslate(key).c_str());
    else
      missingTranslations_.append(column->title);
  }
  if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, columns_.size() - 1);
}

void CTableViewModel::PrintMissingTranslations() const {
  if (missingTranslations_.isEmpty()) return;
  qDebug().noquote() << "Missing CTableViewModel translations:";
  for (const QString& text : missingTranslations_) qDebug().noquote() << text.trimmed();
}

// ---------------------------------------------------------------------------
// Column choices

namespace {

bool isFixed(const CViewColumn* column) { return column->flags & VIEW_COLUMN_FIXED; }

QString decimal(uint32_t value) { return QString::number(value); }

}  // namespace

void CTableViewModel::SetColumnFile(const QString& path) { columnFile_ = path; }

QStringList CTableViewModel::ReadLines(const QString& path) { return uiReadLines(path); }

void CTableViewModel::RestoreColumns() {
  if (!view_ || columnFile_.isEmpty()) return;
  const QStringList lines = ReadLines(columnFile_);
  if (lines.isEmpty()) {
    for (int i = 0; i < columns_.size(); ++i)
      if (!isFixed(columns_[i])) view_->setColumnHidden(i, columns_[i]->hidden != 0);
  } else if (lines.first() != decimal(static_cast<uint32_t>(columns_.size()))) {
    // Written for another set of columns: the defaults hold from now on.
    QFile::remove(columnFile_);
    return;
  } else {
    for (int i = 0; i < columns_.size(); ++i) {
      if (isFixed(columns_[i])) continue;
      columns_[i]->hidden = 1;
      view_->setColumnHidden(i, true);
    }
    for (int i = 0; i < columns_.size(); ++i) {
      if (!lines.mid(1).contains(decimal(columns_[i]->key))) continue;
      columns_[i]->hidden = 0;
      view_->setColumnHidden(i, false);
    }
  }
  view_->resizeColumnsToContents();
}

void CTableViewModel::SelectColumns() {
  QList<QPair<QString, QString>> available;
  QList<QPair<QString, QString>> displayed;
  for (const CViewColumn* column : columns_) {
    if (isFixed(column) || column->title.isEmpty()) continue;
    available.append({column->title, column->description});
    if (column->hidden == 0) displayed.append({column->title, column->description});
  }
  DialogSelectColumns dialog(available, displayed, view_);
  if (dialog.exec() != QDialog::Accepted || columnFile_.isEmpty()) return;

  const QStringList shown = dialog.DisplayedColumns();
  QStringList lines{decimal(static_cast<uint32_t>(columns_.size()))};
  for (const CViewColumn* column : columns_) {
    const int times = shown.count(DialogSelectColumns::ColumnTitleText(column->title));
    for (int i = 0; i < times; ++i) lines.append(decimal(column->key));
  }
  // A file that cannot be written keeps the choices it holds.
  uiWriteLines(columnFile_, lines);
  RestoreColumns();
}
