// The rules of the frames window's slice table, apart from the window: its
// columns, the texts, bars, icons and colours of its cells, and which
// context-menu entries the selection enables. GUI thread (texts and icons
// are Qt values).
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"

class QTableView;

// The table's columns in order; the node columns only with g_showNodeDetails.
struct FramesColumn {
  HLV_CONTAINER_OID key;
  const char* title;  // null: the name of the session's benchmark kind
  uint32_t flags;     // VIEW_COLUMN_FLAG bits
  bool nodeDetail;
};
const FramesColumn* framesColumns(size_t* count);
// The column's title ("Slice", or the benchmark name of the session).
QString framesColumnTitle(const FramesColumn& column);

// The slice's state name, with "  <p>% complete" while it renders a known
// frame (p kept within 0 to 100).
QString framesStatusText(HLV_CONTAINER* slice);
// The shown text of a cell of any column: the window's own rules for the
// columns it formats, the table's text otherwise.
QString framesCellText(HLV_CONTAINER* slice, HLV_CONTAINER_OID key);
// The window's answer for a role of a cell (display callback).
QVariant framesCell(QTableView* view, HLV_CONTAINER* slice, HLV_CONTAINER_OID key, int viewRow, int role);

// Context-menu entries, by id.
enum FramesMenu : int {
  kFramesDownloadSelected = 0,
  kFramesRequeue = 1,
  kFramesRequeueErrors = 2,
  kFramesRenderLog = 3,  // no entry: a double click
  kFramesOutputFolder = 4,
  kFramesOpenProgressive = 5,
  kFramesDownloadProgressive = 6,
  kFramesSelectColumns = 7,
};

// What the menu rules look at: counts over the selected slices, and the
// window's state.
struct FramesSelection {
  int selected = 0, rendering = 0, error = 0, ready = 0, downloadError = 0, complete = 0, progressive = 0;
  bool owner = false;  // the job's owner is the signed-in user
  int deliveryMethod = 0;
  bool readOnly = false;
  bool restartRunning = false;
};
void framesCountSlices(const QList<HLV_CONTAINER*>& slices, FramesSelection* selection);
struct FramesMenuState {
  bool enabled = false;
  bool visible = true;
};
FramesMenuState framesMenuState(int id, const FramesSelection& selection);
