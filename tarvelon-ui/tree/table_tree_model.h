// CTableTreeViewModel: one list of records shown either as a flat table
// (CTableViewModel) or as a grouped tree (CTreeViewModel), with the same
// columns, context menu and column choices. Each operation that depends on
// the view in use takes `tree` (true: the tree, false: the table) and goes to
// that model alone. Only one model holds rows at a time: updating one clears
// the other, so that switching the view never shows stale rows.
//
// GUI thread only. The models are the pair's, built with it (the table
// first) and gone with it; owners attach each to its view themselves
// (SetupView of each model, after the columns and the column file).
#pragma once

#include <QModelIndexList>
#include <QString>

#include "tarvelon-ui/table/table_model.h"
#include "tarvelon-ui/tree/tree_model.h"

class CTableTreeViewModel {
 public:
  CTableTreeViewModel() = default;
  CTableTreeViewModel(const CTableTreeViewModel&) = delete;
  CTableTreeViewModel& operator=(const CTableTreeViewModel&) = delete;

  // The column in the tree, then the same in the table.
  void AddColumn(HLV_CONTAINER_OID key, const QString& title, const QString& description, unsigned flags);
  CViewMenuItem* AddTreeMenuItem(int id, const QString& text, int kind);
  void AddTreeMenuSeparator();
  // The table's context menu made from the tree's entries: separators,
  // actions and submenus with their direct sub-items (a submenu inside a
  // submenu arrives empty); icons stay behind.
  void CopyMenuToTable();
  // One file per model, beside the given one: "name.ext" gives the tree
  // "name_tree.ext" and the table "name_tree_table.ext".
  void SetColumnFile(const QString& path);
  void PrintMissingTranslations() const;
  // The list stays the caller's: the tree keeps copies, the table's merge
  // takes containers out of it.
  void UpdateContainerList(bool tree, HLV_LIST* list);
  void Clear();
  HLV_CONTAINER* GetContainer(bool tree, const QModelIndex& viewIndex) const;
  bool IsGroupIndex(bool tree, const QModelIndex& viewIndex) const;
  // Top-level rows: the table's rows, the tree's groups.
  int RowCount(bool tree) const;
  QModelIndexList GetSelectedRows(bool tree) const;
  void SelectColumns(bool tree);
  // Fixed columns are left alone in either mode.
  void SetColumnVisible(bool tree, HLV_CONTAINER_OID key, bool visible);

  // The path with `infix` put in place of the "." that starts the file
  // name's extension; unchanged without one.
  static QString ColumnFileFor(const QString& path, const QString& infix);

  CTableViewModel table;
  CTreeViewModel tree;
};
