// CTreeViewModel: HLV_CONTAINER records as a two-level tree in a QTreeView.
// One group row per distinct value of the group key, and under it one member
// row per record of that value, told apart by the name key. The tree twin of
// CTableViewModel: the same column descriptors (CViewColumn), menu entries
// (CViewMenuItem) and column state file, behind a sort proxy.
//
// Threads
//   GUI thread only; the model has no lock of its own. UpdateContainerList
//   holds the incoming list's lock while it reads the records.
//
// Ownership
//   - Every row owns one container, a copy: a group row's is a copy of the
//     first record of its group with the name key set to the group value, a
//     member row's a copy of its record. The model never keeps a pointer
//     into the caller's list; the list and its records stay the caller's.
//   - Containers handed out (GetContainer, the callbacks) stay the model's,
//     valid until their row goes (an update, Clear, destruction).
//
// Updates are a mark-and-sweep: every row is marked, the incoming records
// unmark (and overwrite) the rows they match or add rows at the end, and
// what is still marked goes. A row keeps its position while it exists.
// Group rows match by the group value, member rows by the name value within
// their group; both are looked up through per-update indexes, so an update
// costs one pass over the records. Values compare by the group key's type:
// texts (type 7) and 32-bit numbers (types 0 and 1); with any other type
// nothing is equal, so every record forms a group of its own and every
// update replaces every row.
//
// Removals are told to the view one notification per run of neighbouring
// rows, never one inside another: a group goes with its whole subtree in a
// single notification, and marked members of a staying group go in their
// own.
#pragma once

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QItemDelegate>
#include <QKeyEvent>
#include <QList>
#include <QModelIndexList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QVariant>
#include <vector>

#include "halvex/container/container.h"
#include "tarvelon-ui/table/view_column.h"
#include "tarvelon-ui/table/view_menu.h"

class QAction;
class QSortFilterProxyModel;
struct HLV_LIST;

// The owner's formatter, asked for the display text of columns flagged
// VIEW_COLUMN_CALLBACK_TEXT and for every role the model does not answer
// itself. `row` is the row's container (the model's), `group` true for a
// group row; the index is the model's own. Invalid: nothing for this role.
typedef QVariant (*TreeDisplayCallback)(QTreeView* view, HLV_CONTAINER* row, bool group, CViewColumn* column,
                                        const QModelIndex& index, int role, void* user);
// Called once per group and update, before the group's member rows are
// updated: the group row's container (the owner may write into it, totals
// for instance) and a list of copies of the group's incoming records, which
// the model frees after the call.
typedef void (*TreeGroupCallback)(HLV_CONTAINER* group, HLV_LIST* members);

// One row of the tree (the root is the parent of the group rows).
struct CTreeNode {
  QString name;                       // the name-key value as text
  HLV_CONTAINER* container = nullptr;  // owned; null only for the root
  bool marked = false;                // still to be removed by the update under way
  CTreeNode* parent = nullptr;
  int row = 0;                        // position among the parent's children
  std::vector<CTreeNode*> children;   // owned, in row order

  CTreeNode() = default;
  CTreeNode(const CTreeNode&) = delete;
  CTreeNode& operator=(const CTreeNode&) = delete;
  ~CTreeNode();  // frees the subtree and the containers
};

class CTreeViewModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 22;
  static constexpr int kGradientStartRole = 258;
  static constexpr int kGradientEndRole = 259;

  explicit CTreeViewModel(QObject* parent = nullptr);
  // Frees the menu entries, the columns and every row.
  ~CTreeViewModel() override;

  // --- Set-up, in this order: SetColumnFile, AddColumn for each column,
  // SetupView, the group callback, SetColumnColors, the menu entries.

  // Appends a column (hidden unless VIEW_COLUMN_SHOWN); integer keys are
  // marked as the table marks them. The descriptor stays the model's.
  CViewColumn* AddColumn(HLV_CONTAINER_OID key, const QString& title, const QString& description, unsigned flags);
  // Attaches the view through a sort proxy (a child of the model): row
  // selection, sorting by column 0, 22-pixel rows, the context menu and the
  // key relay; translates the titles, applies the column state file and
  // gives each painted-progress column its delegate.
  void SetupView(HLV_CONTAINER_OID nameKey, HLV_CONTAINER_OID groupKey, QTreeView* view,
                 TreeDisplayCallback callback, void* user);
  // The first column of that key gets its own bar colours (roles 258, 259).
  void SetColumnColors(HLV_CONTAINER_OID key, const QColor& start, const QColor& end);
  // For display callbacks that paint a row's background: top to bottom over
  // the 22 pixels of a row.
  static QBrush RowGradientBrush(const QColor& top, const QColor& bottom);

  TreeGroupCallback groupCallback = nullptr;

  // --- Context menu and column choices.

  // Appends a top-level entry whose text is translated (misses recorded);
  // the owner may append sub-items to it.
  CViewMenuItem* AddMenuItem(int id, const QString& text, int kind);
  void AddMenuSeparator();
  const QList<CViewMenuItem*>& MenuItems() const { return menuItems_; }
  // Column state file, read at set-up and after the chooser (empty: none).
  void SetColumnFile(const QString& path);
  const QString& ColumnFile() const { return columnFile_; }
  // The first column of that key not flagged VIEW_COLUMN_FIXED is hidden or
  // shown; otherwise nothing happens.
  void SetColumnHidden(HLV_CONTAINER_OID key, bool hidden);
  void TranslateColumns();
  void RestoreColumns();
  // The column chooser (modal); an accepted choice is written to the column
  // state file and applied.
  void SelectColumns();
  void PrintMissingTranslations() const;
  const QStringList& MissingTranslations() const { return missingTranslations_; }

  // --- Rows.

  // Merges the records into the tree (see the header comment); a null or
  // empty list changes nothing.
  void UpdateContainerList(HLV_LIST* list);
  // Removes every row.
  void Clear();
  // Tells the view that everything may have changed.
  void RefreshAll();
  // The container of a member row, by view (proxy) index; null for a group
  // row, an invalid index or a view without a model.
  HLV_CONTAINER* GetContainer(const QModelIndex& viewIndex) const;
  // True for a valid index of a top-level (group) row, of the view or the
  // model.
  bool IsGroupIndex(const QModelIndex& index) const;
  // The view's selected rows, as view indexes of column 0.
  QModelIndexList GetSelectedRows() const;

  // --- Model interface.

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Rows come only from UpdateContainerList: refuses, announcing nothing.
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // While the menu is built (direct connection): the owner sets whether the
  // action is enabled (false beforehand) and shown (true beforehand).
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  // A key press on the view while no group row is selected; the event is
  // valid during the emission.
  void MenuKeyEvent(QKeyEvent* event);

 public slots:
  // Shows the context menu at a position of the view's viewport (nothing
  // without entries); returns when it closes.
  void ProvideContexMenu(const QPoint& pos);
  void triggered(QAction* action);
  void adaptColumns(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void KeyEvent(QKeyEvent* event);

 private:
  struct GroupUpdate;
  CTreeNode* nodeOf(const QModelIndex& index) const;
  QModelIndex indexOf(CTreeNode* node) const;
  QVariant displayText(CTreeNode* node, CViewColumn* column, const QModelIndex& index) const;
  QVariant callbackValue(CTreeNode* node, CViewColumn* column, const QModelIndex& index, int role) const;
  // The update's steps (tree_model_update.cpp).
  // The groups of the list in list order, each with the copies of its
  // members, made in one pass over the list.
  std::vector<GroupUpdate> MakeGroupList(HLV_LIST* list) const;
  // The member list of a group (the group keeps it).
  static HLV_LIST* GetGroupChildren(const GroupUpdate& group);
  CTreeNode* appendNode(CTreeNode* parent, HLV_CONTAINER* record);
  void updateMembers(CTreeNode* group, HLV_LIST* members);
  static void MarkAll(CTreeNode* node);
  void RemoveMarked(CTreeNode* node);
  void removeRun(CTreeNode* parent, int first, int last);
  QString nameText(HLV_CONTAINER* record) const;

  QList<CViewColumn*> columns_;
  QList<CViewMenuItem*> menuItems_;
  HLV_CONTAINER_OID nameKey_ = 0;
  HLV_CONTAINER_OID groupKey_ = 0;
  QPointer<QTreeView> view_;  // not owned; may go before the model
  QSortFilterProxyModel* proxy_ = nullptr;
  QString columnFile_;
  CTreeNode* root_ = nullptr;
  TreeDisplayCallback displayCallback_ = nullptr;
  void* callbackUser_ = nullptr;
  QStringList missingTranslations_;
};

// The tree's item delegate: every row 22 pixels high.
class ItemDelegate : public QItemDelegate {
  Q_OBJECT
 public:
  using QItemDelegate::QItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
