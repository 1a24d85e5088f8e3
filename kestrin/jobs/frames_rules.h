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

class QTableView;

// Slice records as the job-queue watch keeps them.
constexpr HLV_CONTAINER_OID SLICE_INDEX = 0x10000;  // 1-based; the table's key
constexpr HLV_CONTAINER_OID SLICE_FIRST_FRAME = 0x10001;
constexpr HLV_CONTAINER_OID SLICE_LAST_FRAME = 0x10002;
constexpr HLV_CONTAINER_OID SLICE_FRAME_STEP = 0x10003;
constexpr HLV_CONTAINER_OID SLICE_FRAME_COUNT = 0x10004;
constexpr HLV_CONTAINER_OID SLICE_STATE_OID = 0x10006;  // SLICE_STATE
constexpr HLV_CONTAINER_OID SLICE_RENDER_TIME = 0x10007;  // seconds
constexpr HLV_CONTAINER_OID SLICE_CREDITS = 0x8000a;
constexpr HLV_CONTAINER_OID SLICE_NODE = 0x7000c;
constexpr HLV_CONTAINER_OID SLICE_FLAGS = 0x1000d;
constexpr HLV_CONTAINER_OID SLICE_MEMORY_USED = 0x1000e;  // KB
constexpr HLV_CONTAINER_OID SLICE_CORES = 0x10017;
constexpr HLV_CONTAINER_OID SLICE_CPU_USAGE = 0x10018;  // percent
constexpr HLV_CONTAINER_OID SLICE_MIN_FREE_MEMORY = 0x1001a;  // KB
constexpr HLV_CONTAINER_OID SLICE_GPU_COUNT = 0x10020;
constexpr HLV_CONTAINER_OID SLICE_GPU_NAMES = 0x7001f;
constexpr HLV_CONTAINER_OID SLICE_RENDER_COUNT = 0x10021;
constexpr HLV_CONTAINER_OID SLICE_CPU_TYPE = 0x7002c;
constexpr HLV_CONTAINER_OID SLICE_HOST_MEMORY = 0x1002d;  // GB
constexpr HLV_CONTAINER_OID SLICE_SCORE_1 = 0x8002a;
constexpr HLV_CONTAINER_OID SLICE_SCORE_2 = 0x80027;
constexpr HLV_CONTAINER_OID SLICE_NODE_USAGE = 0x10028;  // percent
constexpr HLV_CONTAINER_OID SLICE_CURRENT_FRAME = 0x1002b;  // 0: unknown
constexpr HLV_CONTAINER_OID SLICE_FRAME_LIST = 0x70019;
constexpr HLV_CONTAINER_OID SLICE_PROGRESSIVE_KEY = 0x7001b;
constexpr HLV_CONTAINER_OID SLICE_JOB_QID = 0x7001c;
constexpr HLV_CONTAINER_OID SLICE_JOB_NAME = 0x7001d;
constexpr HLV_CONTAINER_OID SLICE_FOLDER = 0x70015;  // where its images go
constexpr HLV_CONTAINER_OID SLICE_MARK = 0xa0005;  // a row is replaced only by a higher mark

// Flags: the images are ready although the state still reads Rendering.
constexpr uint32_t SLICE_FLAG_IMAGES_READY = 0x100;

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
