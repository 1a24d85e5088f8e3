// The frames window's rules on their own: cell texts, bars and looks of
// slice records, and the context menu's states by the selection.
#include <gtest/gtest.h>

#include <QBrush>
#include <QIcon>
#include <QLinearGradient>
#include <vector>

#include "halvex/container/container.h"
#include "kestrin/jobs/frames_rules.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"
#include "tests/kestrin/jobs/jobs_fixture.h"

namespace {

// Tests two rule functions without opening a window: framesCell(), which answers for one cell and
// role of a slice record, and framesMenuState(), which answers for one menu entry and a selection.
// Both are driven by tables of cases. The cell tests build a record, query it and free it in the
// same round, while the menu test passes a plain selection struct and gathers the answers into a
// short string. Failures carry the name or state of their case, as the expectations sit inside
// loops.
struct CellCase {
  const char* what;
  std::vector<SliceField> fields;  // beside the state
  uint32_t state;
  HLV_CONTAINER_OID key;
  const char* text;
  int bar;  // -1: no bar
};

// The caller owns the record and frees it with hlvContainerFree().
HLV_CONTAINER* slice(uint32_t state, const std::vector<SliceField>& fields) {
  return sliceRecord("Q-CELLS", 1, state, fields);
}

// Takes the first stop of the background's gradient. Without a gradient or a stop the result is an
// invalid QColor, which equals the QColor() that the case table uses for the default background.
QColor topColour(const QVariant& background) {
  const QGradient* gradient = background.value<QBrush>().gradient();
  return gradient && !gradient->stops().isEmpty() ? gradient->stops().first().second : QColor();
}

}  // namespace

TEST(FramesCells, TextsAndBarsFollowTheSlice) {
  const auto rendering = SLICE_STATE_RENDERING;
  // The frame step is fixed at 1, so the number of frames is last - first + 1.
  auto frames = [](uint32_t first, uint32_t last, uint32_t current) {
    return std::vector<SliceField>{
        {ZQV_SLICE_FIRST_FRAME, first}, {ZQV_SLICE_LAST_FRAME, last}, {ZQV_SLICE_FRAME_STEP, 1u}, {ZQV_SLICE_CURRENT_FRAME, current}};
  };
  // Frame 5 of 1 to 10 counts as done: 5 of 10 frames, 50%. Frames outside the range are held at
  // 0% and 100%, and a current frame of 0 or a one-frame slice shows no percentage. The two usage
  // columns treat 150 differently: the CPU text becomes "0%", the node text stays "150%", and the
  // bar is 0 for both. A missing CPU usage reads "-" but still has a bar of 0.
  const CellCase cases[] = {
      {"half way", frames(1, 10, 5), rendering, ZQV_SLICE_STATE, "Rendering  50% complete", -1},
      {"before the first frame", frames(10, 20, 3), rendering, ZQV_SLICE_STATE, "Rendering  0% complete", -1},
      {"past the last frame", frames(10, 20, 40), rendering, ZQV_SLICE_STATE, "Rendering  100% complete", -1},
      {"no frame yet", frames(1, 10, 0), rendering, ZQV_SLICE_STATE, "Rendering", -1},
      {"one frame", frames(4, 4, 4), rendering, ZQV_SLICE_STATE, "Rendering", -1},
      {"images ready", {{ZQV_SLICE_FLAGS, ZQV_SLICE_FLAG_IMAGES_READY}, {ZQV_SLICE_CURRENT_FRAME, 5u}}, rendering,
       ZQV_SLICE_STATE, "Ready for download", -1},
      {"an unknown state", {}, 12, ZQV_SLICE_STATE, "?", -1},
      {"no render time", {}, SLICE_STATE_QUEUED, ZQV_SLICE_RENDER_TIME, "-", -1},
      {"render time", {{ZQV_SLICE_RENDER_TIME, 3725u}}, SLICE_STATE_QUEUED, ZQV_SLICE_RENDER_TIME, "01h 02m 05s", -1},
      {"no credits", {}, SLICE_STATE_QUEUED, ZQV_SLICE_CREDITS, "-", -1},
      {"credits", {{ZQV_SLICE_CREDITS, 1.5}}, SLICE_STATE_QUEUED, ZQV_SLICE_CREDITS, "1.500", -1},
      {"memory", {{ZQV_SLICE_MEMORY_USED, 123456u}}, SLICE_STATE_QUEUED, ZQV_SLICE_MEMORY_USED, "123,456 KB", -1},
      {"no free memory", {}, SLICE_STATE_QUEUED, ZQV_SLICE_MIN_FREE_MEMORY, "-", -1},
      {"cores", {{ZQV_SLICE_CORES, 8u}}, SLICE_STATE_QUEUED, ZQV_SLICE_CORES, "8", -1},
      {"cpu usage", {{ZQV_SLICE_CPU_USAGE, 75u}}, SLICE_STATE_QUEUED, ZQV_SLICE_CPU_USAGE, "75%", 75},
      {"cpu usage past 100", {{ZQV_SLICE_CPU_USAGE, 150u}}, SLICE_STATE_QUEUED, ZQV_SLICE_CPU_USAGE, "0%", 0},
      {"no cpu usage", {}, SLICE_STATE_QUEUED, ZQV_SLICE_CPU_USAGE, "-", 0},
      {"processor usage past 100", {{ZQV_SLICE_NODE_USAGE, 150u}}, SLICE_STATE_QUEUED, ZQV_SLICE_NODE_USAGE, "150%", 0},
      {"no node", {}, SLICE_STATE_QUEUED, ZQV_SLICE_NODE, "-", -1},
      {"node", {{ZQV_SLICE_NODE, "node-7"}}, SLICE_STATE_QUEUED, ZQV_SLICE_NODE, "node-7", -1},
      {"frame count", {{ZQV_SLICE_FRAME_COUNT, 1200u}}, SLICE_STATE_QUEUED, ZQV_SLICE_FRAME_COUNT, "1,200", -1},
  };
  for (const CellCase& c : cases) {
    HLV_CONTAINER* record = slice(c.state, c.fields);
    EXPECT_EQ(framesCell(nullptr, record, c.key, 0, Qt::DisplayRole).toString(), c.text) << c.what;
    // Cases with -1 skip the progress role, so for them the text alone is checked.
    if (c.bar >= 0) {
      EXPECT_EQ(framesCell(nullptr, record, c.key, 0, CTableViewModel::kProgressRole), c.bar) << c.what;
    }
    // Reached after a failed check too, because EXPECT macros do not leave the function. An ASSERT
    // above it would skip the call and leak the record.
    hlvContainerFree(record);
  }
}

TEST(FramesCells, TheStatusCellIsColouredByTheState) {
  struct Case {
    uint32_t state;
    uint32_t flags;
    QColor top;  // invalid: the default background
    bool arrow;
  };
  // The first two cases share one state. The images-ready flag takes the colour away, just as it
  // changes the text to "Ready for download".
  const Case cases[] = {
      {SLICE_STATE_RENDERING, 0, QColor(76, 197, 226), false},
      {SLICE_STATE_RENDERING, ZQV_SLICE_FLAG_IMAGES_READY, QColor(), false},
      {SLICE_STATE_ERROR, 0, QColor(255, 0, 0), false},
      {SLICE_STATE_MISSING_IMAGES, 0, QColor(255, 0, 0), false},
      {SLICE_STATE_QUEUED, 0, QColor(), false},
      {SLICE_STATE_DOWNLOAD_COMPLETE, 0, QColor(), true},
  };
  for (const Case& c : cases) {
    HLV_CONTAINER* record = slice(c.state, {{ZQV_SLICE_FLAGS, c.flags}});
    EXPECT_EQ(topColour(framesCell(nullptr, record, ZQV_SLICE_STATE, 0, Qt::BackgroundRole)), c.top) << c.state;
    // Checks both ways: the icon must be there for the finished download and must be missing for
    // the other states.
    EXPECT_EQ(framesCell(nullptr, record, ZQV_SLICE_STATE, 0, Qt::DecorationRole).value<QIcon>().isNull(), !c.arrow)
        << c.state;
    hlvContainerFree(record);
  }
}

TEST(FramesMenu, EntriesFollowTheSelection) {
  // Per entry, in the menu's order of ids 0, 1, 2, 4, 5, 6, 7: "E" enabled,
  // "d" shown disabled, "-" hidden.
  const int ids[] = {kFramesDownloadSelected, kFramesRequeue,          kFramesRequeueErrors, kFramesOutputFolder,
                     kFramesOpenProgressive,  kFramesDownloadProgressive, kFramesSelectColumns};
  struct Case {
    const char* what;
    FramesSelection selection;
    const char* states;
  };
  // Works on its own copy and returns it with the owner set. The case of another user's job leaves
  // this out: its one ready slice gives "dddd--E", where the owner gets "EEdE--E".
  auto owned = [](FramesSelection s) {
    s.owner = true;
    return s;
  };
  // Read "EEdE--E" as download, requeue and output folder enabled, requeue errors disabled, the
  // two progressive entries hidden and the column choice enabled. A mixed selection disables an
  // action that suits just one of its slices. Opening a progressive image needs exactly one slice,
  // so with two selected it is hidden while the download of such images stays. With delivery
  // method 1 the download entry is hidden unless the selection has a download error.
  const Case cases[] = {
      {"nothing selected", owned({}), "dddd--E"},
      {"one ready", owned({.selected = 1, .ready = 1}), "EEdE--E"},
      {"one queued, one ready", owned({.selected = 2, .ready = 1}), "dddE--E"},
      {"one rendering", owned({.selected = 1, .rendering = 1}), "dEdE--E"},
      {"three errors", owned({.selected = 3, .error = 3}), "ddEE--E"},
      {"three errors while a requeue runs", owned({.selected = 3, .error = 3, .restartRunning = true}), "dddE--E"},
      {"an error and a queued slice", owned({.selected = 2, .error = 1}), "dddE--E"},
      {"another user's job", {.selected = 1, .ready = 1}, "dddd--E"},
      {"two with progressive images", owned({.selected = 2, .ready = 2, .progressive = 2}), "EEdE-EE"},
      {"one with a progressive image", owned({.selected = 1, .rendering = 1, .progressive = 1}), "dEdEEEE"},
      {"read-only, with a progressive image", owned({.selected = 1, .ready = 1, .progressive = 1, .readOnly = true}),
       "ddddddE"},
      {"read-only, without", owned({.selected = 1, .ready = 1, .readOnly = true}), "dddd--E"},
      {"per frame, no download error", owned({.selected = 1, .ready = 1, .deliveryMethod = 1}), "-EdE--E"},
      {"per frame, a download error", owned({.selected = 1, .downloadError = 1, .deliveryMethod = 1}), "EddE--E"},
      {"per frame, an error and a ready one",
       owned({.selected = 2, .ready = 1, .downloadError = 1, .deliveryMethod = 1}), "dddE--E"},
  };
  for (const Case& c : cases) {
    std::string states;
    for (int id : ids) {
      const FramesMenuState state = framesMenuState(id, c.selection);
      // Visibility is looked at first, so a hidden entry gives "-" whatever its enabled value is.
      states += !state.visible ? '-' : state.enabled ? 'E' : 'd';
    }
    // Comparing the whole string shows in one failure message how the seven entries came out.
    EXPECT_EQ(states, c.states) << c.what;
  }
}
