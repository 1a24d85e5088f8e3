/*
 * Turns a slice's container into what the frames table shows, and turns counts over the selection
 * into the state of the menu entries. Cell requests come in through framesCell, which splits them
 * by role: text goes to framesCellText, bars to barValue, and the icon and background of the
 * status column to statusLook. For the menu, framesCountSlices has to fill a FramesSelection
 * before framesMenuState judges it.
 */
#include "kestrin/jobs/frames_rules.h"

#include <QBrush>
#include <QIcon>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "halvex/core/frames.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon-ui/table/view_choices.h"
#include "tarvelon/names/names.h"

namespace {

constexpr uint32_t kFixed = VIEW_COLUMN_FIXED, kCentred = VIEW_COLUMN_ALIGN_CENTER, kOwn = VIEW_COLUMN_CALLBACK_TEXT,
                   kShown = VIEW_COLUMN_SHOWN, kBar = VIEW_COLUMN_PAINTED_PROGRESS;

// The columns with kOwn are the ones framesCellText has a case for, and those with kBar are the
// ones framesCell answers kProgressRole for, so a change of either flag belongs with a change
// there. A null title is filled in by framesColumnTitle.
const FramesColumn kColumns[] = {
    {ZQV_SLICE_NUMBER, "Slice", kFixed | VIEW_COLUMN_INTEGER_KEY, false},
    {ZQV_SLICE_FRAME_LIST, "Frame(s)", kFixed, false},
    {ZQV_SLICE_STATE, "Status", kFixed | kOwn | kCentred, false},
    {ZQV_SLICE_FRAME_COUNT, "Num Frames", kFixed | kCentred, false},
    {ZQV_SLICE_RENDER_TIME, "Render Time", kFixed | kOwn | kCentred, false},
    {ZQV_SLICE_CREDITS, "Render Credits", kFixed | kOwn | kCentred, false},
    {ZQV_SLICE_RENDER_COUNT, "Render Count", kCentred, true},
    {ZQV_SLICE_CPU_TYPE, "CPU Type", kCentred, true},
    {ZQV_SLICE_HOST_MEMORY, "Host RAM (GB)", kCentred, true},
    {ZQV_SLICE_SCORE_1, nullptr, kShown | kCentred, true},
    {ZQV_SLICE_SCORE_2, nullptr, kShown | kCentred, true},
    {ZQV_SLICE_GPU_NAMES, "GPU Cards", kCentred, true},
    {ZQV_SLICE_GPU_COUNT, "GPU Count", kCentred, true},
    {ZQV_SLICE_NODE, "Rendering Node", kOwn | kCentred, true},
    {ZQV_SLICE_CORES, "Cores Used", kOwn | kCentred, true},
    {ZQV_SLICE_CPU_USAGE, "Cpu Usage", kBar | kOwn | kCentred, true},
    {ZQV_SLICE_NODE_USAGE, "Processor Usage", kBar | kOwn, true},
    {ZQV_SLICE_MIN_FREE_MEMORY, "Min RAM (KBS)", kOwn | kCentred, true},
    {ZQV_SLICE_MEMORY_USED, "Memory Used", kOwn | kCentred, true},
};

uint32_t number(HLV_CONTAINER* slice, HLV_CONTAINER_OID oid) { return jobsNumber(slice, oid); }

SLICE_STATE stateOf(HLV_CONTAINER* slice) { return static_cast<SLICE_STATE>(number(slice, ZQV_SLICE_STATE)); }

bool imagesReady(HLV_CONTAINER* slice) { return number(slice, ZQV_SLICE_FLAGS) & ZQV_SLICE_FLAG_IMAGES_READY; }

// A slice can still be in the rendering state when its images are ready. It does not count as
// rendering here, so it gets neither a percentage nor the blue gradient.
bool rendering(HLV_CONTAINER* slice) { return stateOf(slice) == SLICE_STATE_RENDERING && !imagesReady(slice); }

// How far a rendering slice has come by its current frame, within 0 to 100;
// negative when nothing can be said.
int progressPercent(HLV_CONTAINER* slice) {
  const uint32_t current = number(slice, ZQV_SLICE_CURRENT_FRAME);
  const uint32_t first = number(slice, ZQV_SLICE_FIRST_FRAME), last = number(slice, ZQV_SLICE_LAST_FRAME);
  const uint32_t frames = hlvFrameCount(first, last, number(slice, ZQV_SLICE_FRAME_STEP));
  // A slice of a single frame (last equal to first) gives no percentage, and a frame count of 0
  // would divide by zero below.
  if (current == 0 || last <= first || frames == 0) return -1;
  // The cast to double comes before the subtraction, so a current frame below the first cannot
  // wrap as an unsigned number and the clamp lifts it to 0. With first 1, a count of 10 and
  // current 5, the result is (5 - 1 + 1) / 10 * 100 = 50.
  const double done = std::trunc((static_cast<double>(current) - first + 1) / frames * 100.0);
  return static_cast<int>(std::clamp(done, 0.0, 100.0));
}

QString kilobytes(uint32_t value) { return value == 0 ? QString("-") : uiFormatGrouped(value) + " KB"; }

QString percent(uint32_t value) { return value == 0 ? QString("-") : QString("%1%").arg(value); }

// The bar of a usage column: the value, 0 above 100.
int barValue(uint32_t value) { return value > 100 ? 0 : static_cast<int>(value); }

QVariant statusLook(QTableView* view, HLV_CONTAINER* slice, int viewRow, int role) {
  const SLICE_STATE state = stateOf(slice);
  if (role == Qt::DecorationRole && state == SLICE_STATE_DOWNLOAD_COMPLETE)
    return QIcon(":/ksn/Images/KSN_ICON_DOWN_ARROW.png");
  if (role != Qt::BackgroundRole) return {};
  if (rendering(slice))
    return CTableViewModel::RowGradientBrush(view, viewRow, QColor(76, 197, 226), QColor(40, 40, 40));
  if (state == SLICE_STATE_ERROR || state == SLICE_STATE_MISSING_IMAGES)
    return CTableViewModel::RowGradientBrush(view, viewRow, QColor(255, 0, 0), QColor(0, 0, 0));
  return {};
}

}  // namespace

const FramesColumn* framesColumns(size_t* count) {
  *count = std::size(kColumns);
  return kColumns;
}

QString framesColumnTitle(const FramesColumn& column) {
  if (column.title) return column.title;
  const uint32_t kind = column.key == ZQV_SLICE_SCORE_1 ? g_benchmarkColumnType1 : g_benchmarkColumnType2;
  return QString::fromUtf8(benchmarkTypeName(static_cast<BENCHMARK_TYPE>(kind)));
}

QString framesStatusText(HLV_CONTAINER* slice) {
  // Only the shown name changes here: framesCountSlices goes by the stored state and still counts
  // such a slice as rendering.
  if (stateOf(slice) == SLICE_STATE_RENDERING && imagesReady(slice))
    return QString::fromUtf8(sliceStateName(SLICE_STATE_READY_FOR_DOWNLOAD));
  QString text = QString::fromUtf8(sliceStateName(stateOf(slice)));
  if (rendering(slice)) {
    const int done = progressPercent(slice);
    if (done >= 0) text += QString("  %1% complete").arg(done);
  }
  return text;
}

QString framesCellText(HLV_CONTAINER* slice, HLV_CONTAINER_OID key) {
  switch (key) {
    case ZQV_SLICE_STATE:
      return framesStatusText(slice);
    case ZQV_SLICE_RENDER_TIME:
      return jobsDurationText(number(slice, ZQV_SLICE_RENDER_TIME));
    case ZQV_SLICE_CREDITS: {
      const double credits = hlvContainerGetDouble(slice, ZQV_SLICE_CREDITS);
      return credits == 0.0 ? QString("-") : uiFormat("%.3f", credits);
    }
    case ZQV_SLICE_MEMORY_USED:
    case ZQV_SLICE_MIN_FREE_MEMORY:
      return kilobytes(number(slice, key));
    case ZQV_SLICE_CORES:
      return number(slice, ZQV_SLICE_CORES) == 0 ? QString("-") : QString::number(number(slice, ZQV_SLICE_CORES));
    case ZQV_SLICE_CPU_USAGE: {
      // A usage above 100 is not believed: it reads 0%.
      const uint32_t usage = number(slice, key);
      return usage == 0 ? QString("-") : QString("%1%").arg(barValue(usage));
    }
    case ZQV_SLICE_NODE_USAGE:
      return percent(number(slice, key));
    case ZQV_SLICE_NODE:
      return jobsTextOrDash(slice, ZQV_SLICE_NODE);
    default:
      return viewCellText(slice, key).toString();
  }
}

// Text is answered for any column, the bar for the two usage columns, and other roles for the
// status column alone. An invalid QVariant means the window has no value of its own for that role.
QVariant framesCell(QTableView* view, HLV_CONTAINER* slice, HLV_CONTAINER_OID key, int viewRow, int role) {
  if (role == Qt::DisplayRole) return framesCellText(slice, key);
  if (role == CTableViewModel::kProgressRole && (key == ZQV_SLICE_CPU_USAGE || key == ZQV_SLICE_NODE_USAGE))
    return barValue(number(slice, key));
  if (key == ZQV_SLICE_STATE) return statusLook(view, slice, viewRow, role);
  return {};
}

// Adds to the counts already in the selection, so a new count needs a fresh one. Null entries do
// not count as selected. A slice in a state without a case still raises selected, which keeps the
// one-state tests of framesMenuState from passing. The progressive count is independent of the
// state.
void framesCountSlices(const QList<HLV_CONTAINER*>& slices, FramesSelection* selection) {
  for (HLV_CONTAINER* slice : slices) {
    if (!slice) continue;
    ++selection->selected;
    switch (stateOf(slice)) {
      case SLICE_STATE_RENDERING: ++selection->rendering; break;
      case SLICE_STATE_ERROR: ++selection->error; break;
      case SLICE_STATE_READY_FOR_DOWNLOAD: ++selection->ready; break;
      case SLICE_STATE_DOWNLOAD_ERROR: ++selection->downloadError; break;
      case SLICE_STATE_DOWNLOAD_COMPLETE: ++selection->complete; break;
      default: break;
    }
    const char* key = hlvContainerInternalGetStr(slice, ZQV_SLICE_PROGRESSIVE_KEY);
    if (key && *key) ++selection->progressive;
  }
}

// A count equal to selected means that all selected slices are in that state. With 3 selected, 2
// ready and 1 rendering, requeue stays disabled because neither count reaches 3. An id without a
// case keeps the defaults, disabled but visible.
FramesMenuState framesMenuState(int id, const FramesSelection& s) {
  FramesMenuState state;
  // Without the test for a selection, 0 selected would equal 0 ready and enable an entry for
  // nothing.
  const bool some = s.owner && s.selected > 0;
  switch (id) {
    case kFramesDownloadSelected:
      // Slices delivered one by one are fetched again only after a failed
      // download.
      if (s.deliveryMethod == DELIVERY_METHOD_ON_FRAME_COMPLETION) {
        // One failed slice makes the entry visible, but it is enabled only when all the selected
        // ones failed.
        state.visible = s.downloadError != 0;
        state.enabled = some && s.selected == s.downloadError;
      } else {
        state.enabled = some && s.selected == s.ready;
      }
      break;
    case kFramesRequeue:
      state.enabled = some && (s.selected == s.ready || s.selected == s.rendering || s.selected == s.complete);
      break;
    case kFramesRequeueErrors:
      state.enabled = some && s.selected == s.error && !s.restartRunning;
      break;
    case kFramesOutputFolder:
      state.enabled = some;
      break;
    case kFramesOpenProgressive:
      // The two progressive entries do not ask for the owner, and they hide when they do not
      // apply.
      state.enabled = state.visible = s.selected == 1 && s.progressive > 0;
      break;
    case kFramesDownloadProgressive:
      state.enabled = state.visible = s.selected > 0 && s.progressive == s.selected;
      break;
    default:
      break;
  }
  // Read-only overrides the rules of the switch but leaves visibility alone. Choosing columns is
  // exempt from it, so the next line must stay below this one.
  if (s.readOnly) state.enabled = false;
  if (id == kFramesSelectColumns) state.enabled = true;
  return state;
}
