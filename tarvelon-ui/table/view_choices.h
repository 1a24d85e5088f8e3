// What the container tables and trees share around their rows: making a
// column descriptor, translating the titles, the column state file and the
// chooser that writes it, and building the context menu from the entries.
// The models differ only in their view class, so each passes how a view
// column is shown or hidden and how the owner is asked about an action.
//
// GUI thread only. Descriptors and entries stay their model's.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "tarvelon-ui/table/view_column.h"
#include "tarvelon-ui/table/view_menu.h"

class QFont;
class QMenu;
class QWidget;

// A new descriptor: the hidden byte starts at 0 with VIEW_COLUMN_SHOWN, else
// at 1; the widget byte is 1 with any VIEW_COLUMN_WIDGET_FLAGS bit; keys of
// types 0, 1 and 10 get VIEW_COLUMN_INTEGER_KEY. The caller owns it.
CViewColumn* viewNewColumn(HLV_CONTAINER_OID key, const QString& title, const QString& description,
                           unsigned flags);
// The first column of that key, or null.
CViewColumn* viewFindColumn(const QList<CViewColumn*>& columns, HLV_CONTAINER_OID key);
// The display text of a row's object by the key's type: a text ("-" when
// empty or unset), a signed number, an unsigned 32- or 64-bit number with
// "," between groups of three digits, a double with three decimals; invalid
// for other types.
QVariant viewCellText(HLV_CONTAINER* row, HLV_CONTAINER_OID key);
// Alignment role value of a column: left, else centre, else right (each
// vertically centred); centred without any of the three flags.
int viewColumnAlignment(uint32_t flags);

// Replaces every non-empty title by its translation when a translation table
// is loaded; titles without an entry are appended to `missing` and kept.
// False when no table is loaded (nothing changed).
bool viewTranslateColumnTitles(const QList<CViewColumn*>& columns, QStringList& missing);

// Shows (false) or hides (true) view column `index`.
using ViewColumnHider = std::function<void(int index, bool hidden)>;
// Applies the column state file: an empty path does nothing; no lines (no
// file), every column not flagged fixed shown or hidden by its hidden byte;
// a first line other than the number of columns deletes the file and changes
// nothing; otherwise exactly the listed keys are shown among the columns not
// flagged fixed. True when the view was changed.
bool viewRestoreColumns(const QList<CViewColumn*>& columns, const QString& path, const ViewColumnHider& hide);
// Runs the column chooser (modal, over `parent`) on the columns not flagged
// fixed (untitled ones too unless `skipUntitled`); an accepted choice with a
// path is written to the file as the column count and then, in column order,
// the key of each column once for every chosen entry showing its title.
// True when the file was (attempted to be) written.
bool viewChooseColumns(const QList<CViewColumn*>& columns, const QString& path, QWidget* parent,
                       bool skipUntitled);

// The owner's answer for an action entry: `enabled` comes preset to false;
// returns whether the entry is shown.
using ViewMenuAsk = std::function<bool(int id, bool* enabled)>;
// Fills a dynamic submenu (the entry's id, the new submenu); null: dynamic
// entries are skipped like unknown kinds.
using ViewMenuDynamic = std::function<void(int id, QMenu* submenu)>;
// Adds the entries to the menu: submenus with their sub-items, actions the
// owner shows (checkable, unchecked, enabled as answered, in `font`, carrying
// the id as data), separators; other kinds are skipped.
void viewBuildMenu(QMenu* menu, const QList<CViewMenuItem*>& items, const QFont& font, const ViewMenuAsk& ask,
                   const ViewMenuDynamic& dynamic);
