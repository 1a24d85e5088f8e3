/*
 * Sets up a tree model and a table model alike and sends row operations to one of them by the
 * inTree flag. Columns go straight to both, while menu entries are gathered in the tree and reach
 * the table when CopyMenuToTable runs, so entries added to the tree after that call are absent
 * from the table. An update fills one model and empties the other.
 */
#include "tarvelon-ui/tree/table_tree_model.h"

void CTableTreeViewModel::AddColumn(HLV_CONTAINER_OID key, const QString& title, const QString& description,
                                    unsigned flags) {
  tree.AddColumn(key, title, description, flags);
  table.AddColumn(key, title, description, flags);
}

CViewMenuItem* CTableTreeViewModel::AddTreeMenuItem(int id, const QString& text, int kind) {
  return tree.AddMenuItem(id, text, kind);
}

void CTableTreeViewModel::AddTreeMenuSeparator() { tree.AddMenuSeparator(); }

void CTableTreeViewModel::CopyMenuToTable() {
  for (const CViewMenuItem* item : tree.MenuItems()) {
    if (item->kind == VIEW_MENU_ITEM_SEPARATOR) {
      table.AddMenuSeparator();
      continue;
    }
    CViewMenuItem* copy = table.AddMenuItem(item->id, item->text, item->kind);
    if (item->kind != VIEW_MENU_ITEM_SUBMENU) continue;
    // Sub-items are built anew rather than shared: each entry deletes its own in the destructor,
    // so a shared pointer would be freed twice.
    for (const CViewMenuItem* sub : item->subItems) {
      if (sub->kind == VIEW_MENU_ITEM_SEPARATOR)
        copy->subItems.append(new CViewMenuItem(VIEW_MENU_ITEM_SEPARATOR, QString(), 0));
      else
        copy->subItems.append(new CViewMenuItem(sub->kind, sub->text, sub->id));
    }
  }
}

QString CTableTreeViewModel::ColumnFileFor(const QString& path, const QString& infix) {
  const int dot = path.lastIndexOf('.');
  // A dot before the last slash belongs to a directory: "a.b/cols" comes back unchanged. The infix
  // ends in its own dot, hence the skip past the old one.
  if (dot < 0 || dot < path.lastIndexOf('/')) return path;
  return path.left(dot) + infix + path.mid(dot + 1);
}

void CTableTreeViewModel::SetColumnFile(const QString& path) {
  const QString treeFile = ColumnFileFor(path, QStringLiteral("_tree."));
  tree.SetColumnFile(treeFile);
  table.SetColumnFile(ColumnFileFor(treeFile, QStringLiteral("_table.")));
}

void CTableTreeViewModel::PrintMissingTranslations() const {
  tree.PrintMissingTranslations();
  table.PrintMissingTranslations();
}

void CTableTreeViewModel::UpdateContainerList(bool inTree, HLV_LIST* list) {
  if (inTree) {
    tree.UpdateContainerList(list);
    table.Clear();
  } else {
    table.UpdateContainerList(list);
    tree.Clear();
  }
}

void CTableTreeViewModel::Clear() {
  tree.Clear();
  // With the groups gone, RefreshAll emits no dataChanged and only repaints the viewport.
  tree.RefreshAll();
  table.Clear();
  table.Refresh();
}

HLV_CONTAINER* CTableTreeViewModel::GetContainer(bool inTree, const QModelIndex& viewIndex) const {
  return inTree ? tree.GetContainer(viewIndex) : table.GetContainer(viewIndex);
}

bool CTableTreeViewModel::IsGroupIndex(bool inTree, const QModelIndex& viewIndex) const {
  return inTree && tree.IsGroupIndex(viewIndex);
}

int CTableTreeViewModel::RowCount(bool inTree) const { return inTree ? tree.rowCount() : table.rowCount(); }

QModelIndexList CTableTreeViewModel::GetSelectedRows(bool inTree) const {
  return inTree ? tree.GetSelectedRows() : table.GetSelectedRows();
}

void CTableTreeViewModel::SelectColumns(bool inTree) {
  if (inTree)
    tree.SelectColumns();
  else
    table.SelectColumns();
}

void CTableTreeViewModel::SetColumnVisible(bool inTree, HLV_CONTAINER_OID key, bool visible) {
  // The tree's setter takes the opposite sense, hidden instead of visible.
  if (inTree)
    tree.SetColumnHidden(key, !visible);
  else
    table.SetColumnVisible(key, visible);
}
