// CTableViewModel: the table model of every list window. Its rows are
// HLV_CONTAINER records, one per row; its columns are object ids of those
// records (CViewColumn). Between the model and its QTableView sits a sort
// proxy; whole lists from the service are merged into the rows by a unique
// key, on the GUI thread or on a worker.
//
// Threads
//   Everything here is called on the GUI thread, and every signal of the
//   model is emitted there. The model runs four workers (table_workers.h):
//   the merge worker (one threaded merge per start), the free worker (drops
//   long lists), the widget worker (relays the cells of widget columns that
//   data() displays) and the filter worker (filter terms). Their results
//   reach the GUI thread through mutex-guarded queues that queued slots
//   drain, never as signal arguments.
//
// Ownership
//   - A container given to the model (AddContainer, _addContainer,
//     LoadContainerFile, the merges) is the model's from then on: it becomes
//     a row or the model frees it (hlvContainerFree). Owners never hand over
//     a container that is already a row.
//   - The list of UpdateContainerList stays the caller's, who destroys it
//     afterwards with hlvContainerListDestroy; the merge takes out of it
//     every container that it keeps or frees. The list of
//     UpdateContainerListThread becomes the model's in every case.
//   - Containers returned by the lookups stay the model's; they are valid
//     until their row is removed, or the model merges, clears or goes.
//   - The rule between the threads: workers never touch rows. The merge
//     worker gets a snapshot of (unique-key value, row pointer) pairs made on
//     the GUI thread and matches the incoming list against it, keeping each
//     incoming container beside the row it updates; the GUI thread then
//     copies the new values into the rows, removes the gone rows and appends
//     the new ones, skipping rows that went (or changed their value) in the
//     meantime. The filter worker gets copies of the rows. So data() and the
//     lookups read rows without any lock, and no lock is ever held while the
//     model notifies the view or the owner: a slot of the owner may call any
//     lookup while a merge removes or adds rows.
//
// Merges
//   - A merge runs at most once at a time. The synchronous merge skips its
//     work (leaving the list to the caller) when called from inside another
//     merge, through a slot of the owner. A threaded merge is in progress
//     from its request until its results are applied on the GUI thread;
//     requests meanwhile, and requests without a view, are dropped: the list
//     goes to the free worker (the owner's next refresh brings the state).
//   - A kept record keeps its row, its container pointer, its selection and
//     its cell widgets; only its values change (no dataChanged: the repaint
//     after the merge shows them). Gone rows are removed and freed; new
//     records are appended after the rows in list order, in one insertion.
//   - Duplicates of one unique-key value in an incoming list are dropped,
//     the first staying, with "Duplicate List Items: <count>" on the debug
//     output.
//
// Cell widgets (cell_delegates.h)
//   A column with a widget flag gets one delegate at view set-up; each of its
//   cells gets a persistent editor the first time data() displays it (the
//   request goes through the widget worker, so editors are opened from the
//   event loop, never inside data()). Requests for a cell already waiting
//   are not posted again. The owner fills the editors in answer to
//   CreateSignal and SetDataSignal and hears of their use through
//   ClickedSignal, PushButtonReleaseSignal and CurrentIndexChangedSignal; a
//   use is passed on only while the editor's row container is still a row.
//   Editors belong to the view and go with their rows.
//
// Context menu, keys and column choices (table_model_menu.cpp)
//   The owner connects MenuEnable and MenuDynList directly (same thread):
//   they hand it pointers and references into the model, answered before
//   the menu is built further. Key presses on the view reach MenuKeyEvent and
//   still the view. The column state file holds the number of columns and
//   the keys of the shown ones, one decimal number a line.
//
// Unique keys are of type 0, 1 or 7. Rows are told apart by that value: an
// append whose value a row already has frees the newcomer. The model keeps a
// value -> row index and a row -> position index, so appends and removals
// cost no search per row and a batch renumbers the rows once.
#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QList>
#include <QMap>
#include <QModelIndexList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "halvex/container/container.h"
#include "tarvelon-ui/table/row_keys.h"
#include "tarvelon-ui/table/table_workers.h"
#include "tarvelon-ui/table/view_column.h"
#include "tarvelon-ui/table/view_filter.h"
#include "tarvelon-ui/table/view_menu.h"

class MyQSortFilterProxyModel;
class QAction;
class QMenu;
class QTableView;
class QWidget;

class CTableViewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Roles the model answers beyond Qt's own.
  // What the sort proxy compares: for a column with VIEW_COLUMN_CALLBACK_TEXT
  // the display callback's answer to this role when it gives one; else the
  // raw number of the key's type (0, 1, 10, 8); else, for other keys, the
  // callback's answer.
  static constexpr int kSortValueRole = 256;
  static constexpr int kProgressRole = 257;      // 0..100 of a painted progress cell (the owner's)
  static constexpr int kGradientStartRole = 258;
  static constexpr int kGradientEndRole = 259;
  static constexpr int kDefaultRowHeight = 14;
  // Dynamic properties of every announced cell widget: the row container's
  // address (64-bit unsigned) and the view column.
  static constexpr const char* kCellContainerProperty = "conObject";
  static constexpr const char* kCellColumnProperty = "column";

  // An empty model without view; starts the widget, filter and free workers.
  explicit CTableViewModel(QObject* parent = nullptr);
  // While the rows about to be removed are gathered behind the others (one
  // layout change, from its layoutAboutToBeChanged to its layoutChanged):
  // whether the row is one of them, and the row it was before the change.
  // The sort proxy keeps the order it showed and puts the leaving rows last,
  // so that they leave the view as one block without a new sort.
  bool IsGathering() const { return gathering_; }
  bool IsRowLeaving(int row) const { return leavingFrom_ >= 0 && row >= leavingFrom_; }
  int RowBeforeGather(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rowBeforeGather_.size() ? rowBeforeGather_[row] : row;
  }
  // Stops and joins the workers (the free worker destroys what was queued),
  // drops results not yet applied, then frees columns, rows and filter terms.
  ~CTableViewModel() override;

  // --- Set-up: columns first, then SetupView once.

  // Appends a column (the view is not told of columns added after set-up).
  // The hidden byte starts at 0 with VIEW_COLUMN_SHOWN, else at 1; the widget
  // byte is 1 with any VIEW_COLUMN_WIDGET_FLAGS bit; keys of types 0, 1 and
  // 10 get VIEW_COLUMN_INTEGER_KEY. The descriptor stays the model's.
  CViewColumn* AddColumn(HLV_CONTAINER_OID key, const QString& title, const QString& description,
                         unsigned flags);
  // Attaches the view through the sort proxy (a child of the model) and sets
  // its options; the newer key goes back to 0. Translates the column titles,
  // applies the column state file, installs the key relay and gives each
  // widget or painted-progress column its delegate. The display callback may
  // be null; `user` is handed to it.
  void SetupView(HLV_CONTAINER_OID uniqueKey, QTableView* view, ViewDisplayCallback callback,
                 void* user);

  // Column operations act on the first column of that key; an unknown key
  // does nothing, and so do those that need a view when there is none.
  void SetColumnVisible(HLV_CONTAINER_OID key, bool visible);  // fixed columns are skipped
  void SetColumnResizeMode(HLV_CONTAINER_OID key, QHeaderView::ResizeMode mode);
  // Used by the cell widgets made at view set-up, so set before it.
  void SetColumnStyleSheet(HLV_CONTAINER_OID key, const QString& styleSheet);
  void SetColumnColors(HLV_CONTAINER_OID key, const QColor& start, const QColor& end);
  void SortByKey(HLV_CONTAINER_OID key, Qt::SortOrder order);
  void SetSingleSelection();
  // The unsigned 64-bit object that versions records for the synchronous
  // merge (0: none). Set after SetupView, which resets it.
  void SetNewerKey(HLV_CONTAINER_OID key);

  // Decimal digits with "," between groups of three: 1234567 -> 1,234,567.
  static QString FormatGrouped(uint64_t value);
  // For display callbacks that paint a row's background: top to bottom over
  // the view's height of that row.
  static QBrush RowGradientBrush(QTableView* view, int row, const QColor& top, const QColor& bottom);

  // --- Context menu and column choices.

  // Appends a top-level entry whose text is translated (misses are
  // recorded); the owner may fill its sub-items (untranslated) and icon.
  CViewMenuItem* AddMenuItem(int id, const QString& text, int kind);
  void AddMenuSeparator();
  // The column state file (set before SetupView; empty: no choices kept).
  void SetColumnFile(const QString& path);
  const QString& ColumnFile() const { return columnFile_; }
  // Applies the column state file (view attached): none or empty, the hidden
  // bytes; a first line other than the number of columns deletes the file
  // and changes nothing; otherwise exactly the listed columns are shown
  // (fixed columns never hide). Sizes the columns afterwards.
  void RestoreColumns();
  // The column chooser (DialogSelectColumns, modal); an accepted choice is
  // written to the column state file and applied.
  void SelectColumns();
  // Column titles through the translation table, when one is loaded; titles
  // without a translation are recorded as missing.
  void TranslateColumns();
  // Every line of a text file without its line end; empty when it does not
  // open.
  static QStringList ReadLines(const QString& path);
  // The recorded misses on the debug output, after a heading line.
  void PrintMissingTranslations() const;
  const QStringList& MissingTranslations() const { return missingTranslations_; }

  // --- Cell widgets.

  // The editor recorded for that cell, or null (never created, or a kind
  // that is not announced).
  QWidget* GetCellWidget(HLV_CONTAINER* row, HLV_CONTAINER_OID key) const;

  // --- Merges of whole lists (see the header comment).

  void UpdateContainerList(HLV_LIST* list);
  void UpdateContainerListThread(HLV_LIST* list);

  // --- Filters.

  // Keeps (or replaces) the filter term of that key and hands every term to
  // the filter worker, with copies of the rows; rows that fail are hidden
  // when the results arrive.
  void SetFilterTerm(HLV_CONTAINER_OID key, const QVariant& value, bool enabled);

  // --- Rows and lookups.

  // Removes and frees every row.
  void Clear();
  // Appends the containers of a container list file (clearing first when
  // asked); false when the file does not load.
  bool LoadContainerFile(const QString& path, bool clear);
  // Enters the container's unique-key value in the value index; true when a
  // row (or a container entered before) already has it. Keys of other types
  // enter nothing and give false.
  bool IndexContainer(HLV_CONTAINER* container);
  HLV_CONTAINER* GetRowContainer(unsigned row) const;  // by source row
  HLV_CONTAINER* GetContainer(const QModelIndex& viewIndex) const;
  // The first row whose integer object (key below 0x20000) equals the value.
  HLV_CONTAINER* FindContainer(HLV_CONTAINER_OID key, int value) const;
  // The first row whose text (a key of type 7) equals the text exactly.
  HLV_CONTAINER* FindContainerStr(HLV_CONTAINER_OID key, const QString& text) const;
  // Every row container in row order (empty without a view).
  QList<HLV_CONTAINER*> GetContainers() const;
  // A new list without item-free function holding the row containers
  // themselves (the caller destroys the list only); null without a view.
  HLV_LIST* GetContainerList() const;
  // A new container list of copies (the caller owns list and copies); null
  // without a view.
  HLV_LIST* GetContainerListCopy() const;
  // Selected rows as view indexes of column 0 (empty without a view).
  QModelIndexList GetSelectedRows() const;
  QList<HLV_CONTAINER*> GetSelectedContainers() const;
  // The selected row's container when exactly one row is selected.
  HLV_CONTAINER* GetSelectedContainer() const;
  // A string object (key of type 7) of every selected row.
  QStringList GetSelectedStrings(HLV_CONTAINER_OID key) const;
  // The merge worker, whose signals tell what a threaded merge applies.
  const UpdateModelThread* MergeWorker() const { return &mergeWorker_; }

  // --- Model interface.

  // Without asking rowCount and columnCount as the base does: the sort proxy
  // makes two indexes for every comparison.
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Accepts any value and changes nothing.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // While the menu is built (direct connection): the owner sets whether the
  // entry is shown (true beforehand) and enabled (false beforehand).
  void MenuEnable(int id, bool* enabled, bool* visible);
  // While the menu is built (direct connection): the owner adds the actions
  // of a dynamic submenu; their data comes back with MenuDynEvent.
  void MenuDynList(int id, QMenu& menu);
  void MenuDynEvent(int id, QVariant actionData);
  void MenuEvent(int id);
  // Every key press on the view; the event is valid during the emission.
  void MenuKeyEvent(QKeyEvent* event);
  // A cell widget was made for this row container and column key: the owner
  // fills it (combo items, button text ...).
  void CreateSignal(QWidget* widget, HLV_CONTAINER* row, HLV_CONTAINER_OID key);
  // A combo box cell was given its data again: the owner sets its item.
  void SetDataSignal(QWidget* widget, HLV_CONTAINER* row, HLV_CONTAINER_OID key);
  void ClickedSignal(QWidget* widget, HLV_CONTAINER* row, HLV_CONTAINER_OID key);
  void PushButtonReleaseSignal(QWidget* widget, HLV_CONTAINER* row, HLV_CONTAINER_OID key);
  void CurrentIndexChangedSignal(QWidget* widget, HLV_CONTAINER* row, HLV_CONTAINER_OID key);
  // A persistent editor was opened in a cell of this row.
  void editorsOpenedSignal(HLV_CONTAINER* row);
  // After a threaded merge was applied, for owners that act on it.
  void UpdateCompletePatentSignal();

 public slots:
  // Shows the context menu at a position of the view's viewport (nothing
  // without entries); returns when it closes.
  void ProvideContexMenu(const QPoint& pos);
  void triggered(QAction* action);
  void KeyEvent(QKeyEvent* event);
  // From the delegates: uses of a cell widget, passed on while its row is one.
  void ClickedSlot(QWidget* widget, HLV_CONTAINER* row, int column);
  void PushButtonReleaseSlot(QWidget* widget, HLV_CONTAINER* row, int column);
  void ComboBoxIndexChanged(QWidget* widget, HLV_CONTAINER* row, int column);
  // From the delegates (view row and column): tags and records the widget,
  // then CreateSignal / SetDataSignal.
  void CreatedSlot(QWidget* widget, int row, int column);
  void SetDataSlot(QWidget* widget, int row, int column);

  // Appends a row, or frees the container when a row has its value.
  void AddContainer(HLV_CONTAINER* container);
  // The owner changed a row in place: repaints it (and re-indexes its value).
  void UpdateContainer(HLV_CONTAINER* container);
  // Removes the row holding this container and frees it; a container that is
  // no row is left alone.
  void RemoveContainer(HLV_CONTAINER* container);
  // Removes the selected rows; the number of containers taken.
  int RemoveSelection();
  // Repaints the view and its header; sizes the columns once.
  void Refresh();
  // Sizes columns, then rows, to their contents.
  void ResizeContents();
  // A displayed cell of a widget column (source row): opens its persistent
  // editor once; refreshes a progress bar widget from its container.
  void UpdateViewWidgetSlot(int row, int column);
  // Shows or hides the view row of this container.
  void FilterModelSlot(HLV_CONTAINER* container, bool visible);
  // Hides the rows whose text of a string object does not contain `text`
  // (case-sensitive); other key types change nothing. Rows appended later
  // are shown.
  void SetDisplayFilter(HLV_CONTAINER_OID key, const QString& text);
  void SetDisplayFilterClear();
  // End of a threaded merge: UpdateCompletePatentSignal, and the first sizing.
  void UpdateCompleteSlot();
  void _addContainer(HLV_CONTAINER* container);
  // Appends the list's containers whose value is not indexed yet, in one
  // insertion, and destroys the list (freeing the others).
  void _addContainerList(HLV_LIST* list);

 private slots:
  void DrainMergeResults();
  void DrainCellRequests();
  void DrainFilterResults();

 private:
  CViewColumn* findColumn(HLV_CONTAINER_OID key) const;
  void setupDelegates();
  void BuildContextMenu(QMenu* menu, const QList<CViewMenuItem*>& items);
  // MenuEnable with the answers' defaults (disabled, visible); true when the
  // owner left the entry visible.
  bool askOwner(int id, bool* enabled);
  // The source row and column of a view cell, when both are in range.
  bool sourceCell(int viewRow, int viewColumn, HLV_CONTAINER** row, CViewColumn** column) const;
  using CellSignal = void (CTableViewModel::*)(QWidget*, HLV_CONTAINER*, HLV_CONTAINER_OID);
  void relayCellUse(CellSignal signal, QWidget* widget, HLV_CONTAINER* row, int column);
  void postCellRequest(int row, int column) const;
  // Qt would keep every persistent editor as a shown child of the viewport,
  // and each paint, scroll and new editor would walk all of them: editors
  // outside the viewport wait hidden in the viewport's parking
  // (uiEditorParking), those of the shown cells are moved into the viewport
  // and shown (they stay open either way).
  void syncEditorVisibility();
  void showEditor(QWidget* editor, const QModelIndex& viewIndex);
  QVariant displayText(HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index) const;
  QVariant sortValue(HLV_CONTAINER* row, const CViewColumn* column) const;
  QVariant sortValueFor(HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index) const;
  QVariant callbackValue(HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index,
                         int role) const;
  int shownRowHeight() const;
  void keepRowHeight(int row) const;
  void sizeColumnsOnce(bool rowsToo);
  void repaint();
  void repaintUnlessLaidOut(uint64_t generationBefore);
  // Position of a row, or -1 (renumbers what removals left stale, once).
  int rowOf(HLV_CONTAINER* container) const;
  bool isRow(HLV_CONTAINER* container) const { return rowIndex_.count(container) != 0; }
  // The row indexed under the value, when it still is a row (or one of
  // `pending`) holding that value; null otherwise.
  HLV_CONTAINER* indexedRow(const CRowKey& key,
                            const std::unordered_set<HLV_CONTAINER*>* pending = nullptr) const;
  void unindexRow(HLV_CONTAINER* container);
  // Appends in one insertion the containers whose value no row has (frees
  // the rest).
  void appendRows(std::vector<HLV_CONTAINER*> incoming);
  // Removes and frees those of the containers that are rows, one
  // notification per run of neighbouring rows.
  void removeRows(const std::vector<HLV_CONTAINER*>& gone);
  void removeRowRuns(std::unordered_set<HLV_CONTAINER*>& remaining);
  // Moves the rows in `gone` behind the others in one layout change, when
  // they lie in more than a few runs.
  bool gatherRowsAtEnd(const std::unordered_set<HLV_CONTAINER*>& gone);
  static constexpr size_t kRunsGatheredAtEnd = 4;
  std::vector<CRowKeyEntry> rowSnapshot() const;
  void applyMerge(CMergeResult& result);
  int viewRowOf(int sourceRow) const;

  QList<CViewColumn*> columns_;
  // Cell editors (opened once per cell) and the widgets made for cells, per
  // row container; they go with their row.
  std::unordered_map<HLV_CONTAINER*, std::map<HLV_CONTAINER_OID, bool>> openedEditors_;
  // Widgets are watched: one the view deleted reads as null.
  std::unordered_map<HLV_CONTAINER*, std::map<HLV_CONTAINER_OID, QPointer<QWidget>>> cellWidgets_;
  ViewDisplayCallback displayCallback_ = nullptr;
  QTableView* view_ = nullptr;
  std::vector<HLV_CONTAINER*> rows_;
  HLV_CONTAINER_OID uniqueKey_ = 0;
  void* callbackUser_ = nullptr;
  MyQSortFilterProxyModel* proxy_ = nullptr;
  // Set while a merge changes the rows: a merge asked for from inside one
  // (through a slot of the owner) is skipped.
  bool merging_ = false;
  HLV_CONTAINER_OID newerKey_ = 0;
  QMap<HLV_CONTAINER_OID, QString> styleSheets_;
  QList<CViewMenuItem*> menuItems_;
  // Actions of the dynamic submenus of the menu being shown -> entry id.
  QHash<QAction*, int> dynamicActions_;
  QStringList missingTranslations_;
  QString columnFile_;
  // Widget cells posted to the widget worker and not drained yet (source
  // row, column): data() posts each at most once at a time. GUI thread.
  mutable std::set<std::pair<int, int>> pendingCells_;
  // Editors shown by the model, by address (watched: a deleted one reads as
  // null).
  QHash<QWidget*, QPointer<QWidget>> shownEditors_;
  int rowHeight_ = kDefaultRowHeight;
  // A line of the view's font, kept with that font: data() asks for every
  // cell and role it answers.
  mutable QFont lineFont_;
  mutable int lineHeight_ = -1;

  CWorkerResults<CMergeResult> mergeResults_;
  CWorkerResults<ViewCellRequest> cellRequests_;
  CWorkerResults<CFilterResult> filterResults_;
  UpdateModelThread mergeWorker_;
  UpdateModelFreeThread freeWorker_;
  mutable UpdateViewWidgetThread widgetWorker_;  // data() posts to it
  FilterModelThread filterWorker_;
  bool threadedMergePending_ = false;
  // rowsGeneration_ when the threaded merge took its snapshot of the rows.
  uint64_t snapshotGeneration_ = 0;

  // Unique-key value -> row (and containers entered by IndexContainer). An
  // entry may be stale when an owner changed a value in place; it is
  // trusted only while it names a row that still holds the value.
  CRowKeyMap keyIndex_;
  std::map<HLV_CONTAINER_OID, CViewFilterTerm*> filterTerms_;
  // Row -> position. Removals leave positions from rowIndexValidUpTo_ on
  // stale; rowOf renumbers them once, when next asked.
  mutable std::unordered_map<HLV_CONTAINER*, int> rowIndex_;
  // While gathered rows are being removed, the first of them, else -1.
  int leavingFrom_ = -1;
  // During the layout change that gathers them: set, and each row's row
  // before it.
  bool gathering_ = false;
  std::vector<int> rowBeforeGather_;
  mutable size_t rowIndexValidUpTo_ = 0;
  // Counts every change of the rows, so that a batch notices a slot that
  // changed them while it was told of a step.
  uint64_t rowsGeneration_ = 0;
  bool firstResizeDone_ = false;
};
