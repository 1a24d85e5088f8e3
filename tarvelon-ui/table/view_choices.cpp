/*
 * Creates column descriptions, turns cell values into display text, stores the choice of visible
 * columns in a text file and builds context menus. The file holds the number of columns on its
 * first line and then the key of each shown column, one per line. viewChooseColumns() only writes
 * that file; the hidden flags and the view change when viewRestoreColumns() reads it, so a caller
 * runs that afterwards. Menus come from a tree of items, with callbacks deciding which entries
 * appear.
 */
#include "tarvelon-ui/table/view_choices.h"

#include <QFile>
#include <QMenu>

#include "tarvelon-ui/choosers/dialog_select_columns.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/i18n/i18n_table.h"

namespace {

// Fixed columns are not offered in the dialog, and restoring does not hide them.
bool isFixed(const CViewColumn* column) { return column->flags & VIEW_COLUMN_FIXED; }

bool isIntegerKeyType(uint32_t type) {
  return type == HLV_TYPE_INT32 || type == HLV_TYPE_UINT32 || type == HLV_TYPE_UINT64;
}

// Counts all columns, fixed and untitled ones included, so saving and restoring must be given the
// same set.
QString columnCountLine(const QList<CViewColumn*>& columns) {
  return QString::number(static_cast<uint32_t>(columns.size()));
}

}  // namespace

// The caller owns the new column. It starts hidden unless VIEW_COLUMN_SHOWN is among the flags.
CViewColumn* viewNewColumn(HLV_CONTAINER_OID key, const QString& title, const QString& description,
                           unsigned flags) {
  auto* column = new CViewColumn;
  column->title = title;
  column->description = description;
  column->key = key;
  column->flags = flags;
  if (isIntegerKeyType(hlvContainerOidType(key))) column->flags |= VIEW_COLUMN_INTEGER_KEY;
  column->hidden = (flags & VIEW_COLUMN_SHOWN) ? 0 : 1;
  column->widget = (flags & VIEW_COLUMN_WIDGET_FLAGS) ? 1 : 0;
  return column;
}

CViewColumn* viewFindColumn(const QList<CViewColumn*>& columns, HLV_CONTAINER_OID key) {
  for (CViewColumn* column : columns)
    if (column->key == key) return column;
  return nullptr;
}

QVariant viewCellText(HLV_CONTAINER* row, HLV_CONTAINER_OID key) {
  switch (hlvContainerOidType(key)) {
    case HLV_TYPE_STRING: {
      const char* text = hlvContainerInternalGetStr(row, key);
      return (text && *text) ? QString::fromUtf8(text) : QStringLiteral("-");
    }
    case HLV_TYPE_INT32:
      // The stored bits are read as unsigned and cast back to get the sign: 4294967295 is shown as
      // -1.
      return QString::number(static_cast<int32_t>(hlvContainerInternalGetUint(row, key)));
    case HLV_TYPE_UINT32:
      return uiFormatGrouped(hlvContainerInternalGetUint(row, key));
    case HLV_TYPE_UINT64:
      return uiFormatGrouped64(hlvContainerGetUint64(row, key));
    case HLV_TYPE_DOUBLE:
      return QString::number(hlvContainerGetDouble(row, key), 'f', 3);
    default:
      // An invalid QVariant tells the view that there is no text for this type.
      return QVariant();
  }
}

// If several flags are set, left wins over centre and centre over right; with none the cell is
// centred.
int viewColumnAlignment(uint32_t flags) {
  if (flags & VIEW_COLUMN_ALIGN_LEFT) return Qt::AlignLeft | Qt::AlignVCenter;
  if (flags & VIEW_COLUMN_ALIGN_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
  if (flags & VIEW_COLUMN_ALIGN_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignHCenter | Qt::AlignVCenter;
}

// The title itself is the lookup key and is replaced in place, so a second call would look up the
// translated text. Titles without a translation stay as they are and are appended to missing,
// which is not cleared here.
bool viewTranslateColumnTitles(const QList<CViewColumn*>& columns, QStringList& missing) {
  if (!hlvI18nIsLoaded()) return false;
  for (CViewColumn* column : columns) {
    if (column->title.isEmpty()) continue;
    const std::string key = column->title.toUtf8().toStdString();
    if (hlvI18nHasText(key))
      column->title = QString::fromUtf8(hlvI18nTranslate(key).c_str());
    else
      missing.append(column->title);
  }
  return true;
}

// Returns false when no choice was applied; hide has then not been called. Otherwise the hidden
// flags and the view are kept in step.
bool viewRestoreColumns(const QList<CViewColumn*>& columns, const QString& path, const ViewColumnHider& hide) {
  if (path.isEmpty()) return false;
  const QStringList lines = uiReadLines(path);
  // Without a stored choice the columns' own hidden flags are applied, and this counts as success.
  if (lines.isEmpty()) {
    for (int i = 0; i < columns.size(); ++i)
      if (!isFixed(columns[i])) hide(i, columns[i]->hidden != 0);
    return true;
  }
  if (lines.first() != columnCountLine(columns)) {
    // Written for another set of columns: the defaults hold from now on.
    QFile::remove(path);
    return false;
  }
  // Everything that may be hidden is hidden first, then the listed keys are shown. With keys 10
  // and 12 stored for columns 10, 11 and 12, only 11 stays hidden.
  for (int i = 0; i < columns.size(); ++i) {
    if (isFixed(columns[i])) continue;
    columns[i]->hidden = 1;
    hide(i, true);
  }
  const QStringList keys = lines.mid(1);
  for (int i = 0; i < columns.size(); ++i) {
    if (!keys.contains(QString::number(columns[i]->key))) continue;
    columns[i]->hidden = 0;
    hide(i, false);
  }
  return true;
}

// Returns true once the dialog is accepted and a path is given, whether or not the write succeeds.
// The columns themselves are not changed.
bool viewChooseColumns(const QList<CViewColumn*>& columns, const QString& path, QWidget* parent,
                       bool skipUntitled) {
  QList<DialogSelectColumns::Column> available;
  QList<DialogSelectColumns::Column> displayed;
  for (const CViewColumn* column : columns) {
    if (isFixed(column) || (skipUntitled && column->title.isEmpty())) continue;
    available.append({column->title, column->description});
    if (column->hidden == 0) displayed.append({column->title, column->description});
  }
  DialogSelectColumns dialog(available, displayed, parent);
  if (dialog.exec() != QDialog::Accepted || path.isEmpty()) return false;

  const QStringList shown = dialog.DisplayedColumns();
  QStringList lines{columnCountLine(columns)};
  for (const CViewColumn* column : columns) {
    // The dialog hands back titles, not keys, so columns are found again by title. A title
    // returned twice writes the key twice, which restoring treats as once.
    const int times = shown.count(DialogSelectColumns::ColumnTitleText(column->title));
    for (int i = 0; i < times; ++i) lines.append(QString::number(column->key));
  }
  // A file that cannot be written keeps the choices it holds.
  uiWriteLines(path, lines);
  return true;
}

void viewBuildMenu(QMenu* menu, const QList<CViewMenuItem*>& items, const QFont& font, const ViewMenuAsk& ask,
                   const ViewMenuDynamic& dynamic) {
  for (const CViewMenuItem* item : items) {
    switch (item->kind) {
      case VIEW_MENU_ITEM_SUBMENU:
        // Submenus are added without asking; ask is consulted only for the entries inside them.
        viewBuildMenu(menu->addMenu(item->icon, item->text), item->subItems, font, ask, dynamic);
        break;
      case VIEW_MENU_ITEM_ACTION: {
        bool enabled = false;
        // A false answer leaves the item out. An item that is kept stays greyed unless ask sets
        // enabled to true.
        if (!ask(item->id, &enabled)) break;
        QAction* action = menu->addAction(item->icon, item->text);
        action->setCheckable(true);
        action->setEnabled(enabled);
        action->setChecked(false);
        action->setFont(font);
        // Carries the item's id, so that whoever handles the triggered action can tell which item
        // it was.
        action->setData(item->id);
        break;
      }
      case VIEW_MENU_ITEM_DYNAMIC: {
        // Without a callback to fill it, the submenu is left out instead of being shown empty.
        if (!dynamic) break;
        bool enabled = false;  // a dynamic submenu is never greyed
        if (!ask(item->id, &enabled)) break;
        dynamic(item->id, menu->addMenu(item->text));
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
