// Column descriptors of the container tables and trees: which object of the
// row container a column shows, how it is aligned, whether the owner formats
// it, and which cell widget it carries.
#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>

#include "halvex/container/container.h"

// Row containers and lists of them travel in the signals of the tables and
// their delegates; Qt must not look inside the opaque records.
struct HLV_LIST;
Q_DECLARE_OPAQUE_POINTER(HLV_CONTAINER*)
Q_DECLARE_OPAQUE_POINTER(HLV_LIST*)

class QModelIndex;
class QTableView;

// Column flag bits; several may be combined, other bits are ignored.
enum VIEW_COLUMN_FLAG : uint32_t {
  VIEW_COLUMN_ALIGN_LEFT = 0x1,
  VIEW_COLUMN_ALIGN_CENTER = 0x2,  // when 0x1 is clear
  VIEW_COLUMN_ALIGN_RIGHT = 0x4,   // when 0x1 and 0x2 are clear
  VIEW_COLUMN_CALLBACK_TEXT = 0x10,  // the display text comes from the display callback
  VIEW_COLUMN_FIXED = 0x20,          // never offered, never hidden by the column choices
  VIEW_COLUMN_SHOWN = 0x40,          // shown by default (the hidden byte starts at 0)
  VIEW_COLUMN_PAINTED_PROGRESS = 0x80,
  VIEW_COLUMN_INTEGER_KEY = 0x100,   // set by AddColumn for keys of types 0, 1 and 10; no display effect
  VIEW_COLUMN_COMBO_BOX = 0x800,
  VIEW_COLUMN_SPIN_BOX = 0x1000,
  VIEW_COLUMN_CHECK_BOX = 0x2000,
  VIEW_COLUMN_PROGRESS_BAR = 0x4000,  // its value follows the container object
  VIEW_COLUMN_PUSH_BUTTON = 0x8000,
  VIEW_COLUMN_SLIDER = 0x10000,
  VIEW_COLUMN_LABEL = 0x20000,
};

// The flags that put a persistent widget in every cell of the column.
constexpr uint32_t VIEW_COLUMN_WIDGET_FLAGS = VIEW_COLUMN_COMBO_BOX | VIEW_COLUMN_SPIN_BOX |
                                              VIEW_COLUMN_CHECK_BOX | VIEW_COLUMN_PROGRESS_BAR |
                                              VIEW_COLUMN_PUSH_BUTTON | VIEW_COLUMN_SLIDER |
                                              VIEW_COLUMN_LABEL;

// One column, made by CTableViewModel::AddColumn and owned by its model.
struct CViewColumn {
  QString title;        // header text (translated at view set-up)
  QString description;  // header tool tip, tool tip of the column's cell widgets
  HLV_CONTAINER_OID key = 0;  // the object shown; its type is key >> 16
  uint32_t flags = 0;         // VIEW_COLUMN_FLAG bits
  uint8_t hidden = 1;         // 1 when the column is (to be) hidden
  uint8_t widget = 0;         // 1 when the column shows a persistent cell widget
  uint8_t colorsSet = 0;      // 1 once SetColumnColors gave the column its own colours
  QColor gradientStart;       // role 258 when colours are set
  QColor gradientEnd;         // role 259 when colours are set
};

// The owner's formatter, asked on the GUI thread for the display text of
// columns with VIEW_COLUMN_CALLBACK_TEXT and for every role the model does
// not answer itself. The index is the model's own (source) index; an invalid
// QVariant means "nothing for this role". The row stays the model's.
typedef QVariant (*ViewDisplayCallback)(QTableView* view, HLV_CONTAINER* row, CViewColumn* column,
                                        const QModelIndex& index, int role, void* user);
