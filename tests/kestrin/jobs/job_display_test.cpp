// The display rules of a job record: one table of records (made as the farm
// sends them) to the cell each view shows.
#include <gtest/gtest.h>

#include <QColor>
#include <QModelIndex>
#include <QString>
#include <string>
#include <tuple>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/job_display.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/names/names.h"
#include "testfarm/service/service_support.h"

namespace {

// The cid of the session during the test. A record with another cid counts as another studio's
// job, unless its impersonated cid is this one.
const char* const kStudio = "STUDIO-DISPLAY";

// One expectation: the objects set on a fresh job record, the column and role asked for, and the
// value that must come back. Objects that are not listed keep what the layout gives them, so a row
// names only what its rule depends on. With group set, the record is shown as a shot row.
struct Cell {
  const char* name;
  std::vector<TestFarmObject> job;
  HLV_CONTAINER_OID column;
  bool group;
  int role;
  QVariant expected;  // invalid: no value
};

// Taken from the name table instead of being spelled out, so the expected text follows a renamed
// state.
QString renderState0() { return QString::fromUtf8(renderStateName(static_cast<RENDER_STATE>(0))); }

// A function rather than a constant table, so that the names and Qt values are made when the test
// runs.
std::vector<Cell> cells() {
  const QString finished = QString::fromUtf8(jobStateName(JOB_STATE_FINISHED));
  const int display = Qt::DisplayRole, colour = Qt::ForegroundRole, progress = CTableViewModel::kProgressRole;
  // Grey marks a job that is another studio's or suspended and wins over the job's own colour;
  // orange marks the job id of another studio's job done for this one.
  const QColor grey(90, 90, 90), orange(255, 165, 0);
  // Worked values: 3 of 4 slices home are 75.0%, and without a slice count the percentage is left
  // out, so nothing is divided by zero. Pending downloads are done less ready less downloaded: 7 -
  // 2 - 1 gives 4, while 2 - 1 - 3 is held at 0. Credits add up, 1.25 + 0.5 to 1.750. The colour
  // 0x00FF00FF reads as red 0, green 255, blue 0, with the lowest byte left out. An upload shows
  // the transfer's 40 percent, not the job's 5.
  return {
      {"finished frame by frame, 3 of 4 slices home",
       {{CLOUD_JOB_STATE, 19u}, {CLOUD_JOB_DELIVERY_METHOD, 1u}, {CLOUD_JOB_NUM_SLICES, 4u},
        {CLOUD_JOB_NUM_SLICES_DOWNLOADED, 3u}},
       CLOUD_JOB_STATE, false, display, finished + " - 75.0% of frames downloaded"},
      {"the same, preflight",
       {{CLOUD_JOB_STATE, 19u}, {CLOUD_JOB_DELIVERY_METHOD, 1u}, {CLOUD_JOB_NUM_SLICES, 4u},
        {CLOUD_JOB_FLAGS, 0x4u}},
       CLOUD_JOB_STATE, false, display, "Preflight Complete"},
      {"the same without slices",
       {{CLOUD_JOB_STATE, 19u}, {CLOUD_JOB_DELIVERY_METHOD, 1u}},
       CLOUD_JOB_STATE, false, display, finished},
      {"render queue, pool starting",
       {{CLOUD_JOB_STATE, 9u}, {CLOUD_JOB_FLAGS, 0x1u | 0x8000000u}},
       CLOUD_JOB_STATE, false, display, renderState0() + " (pool starting)"},
      {"low credit, then all images home",
       {{CLOUD_JOB_STATE, 9u}, {CLOUD_JOB_FLAGS, 0x1u | 0x40000u | 0x8000u}, {CLOUD_JOB_RENDER_STATE, 3u}},
       CLOUD_JOB_STATE, false, display, "Job suspended due to low credit balance (all images downloaded)"},
      {"removed after success",
       {{CLOUD_JOB_STATE, 9u}, {CLOUD_JOB_FLAGS, 0x3u}, {CLOUD_JOB_COMPLETION_STATUS, 1u}},
       CLOUD_JOB_STATE, false, display, " Job Completed Successfully. Removing from queue ... "},
      {"uploading with a sync stage",
       {{CLOUD_JOB_STATE, 1u}, {CLOUD_JOB_SYNC_STATE, 4u}},
       CLOUD_JOB_STATE, false, display, "Uploading  ... (Packing files)"},
      {"queued after the server's clock", {{CLOUD_JOB_ENQUEUE_TIME, 2000u}}, CLOUD_JOB_ENQUEUE_TIME, false, display,
       "-"},
      {"scene file with folders", {{CLOUD_JOB_SCENE_FILE, "/proj/scenes/shot.mb"}}, CLOUD_JOB_SCENE_FILE, false,
       display, "projscenesshot.mb"},
      {"no slices: no download text", {{CLOUD_JOB_NUM_SLICES_DOWNLOADED, 2u}}, CLOUD_JOB_NUM_SLICES_DOWNLOADED,
       false, display, "-"},
      {"no slices: no download progress", {{CLOUD_JOB_NUM_SLICES_DOWNLOADED, 2u}}, CLOUD_JOB_NUM_SLICES_DOWNLOADED,
       false, progress, QVariant()},
      {"all slices home", {{CLOUD_JOB_NUM_SLICES, 5u}, {CLOUD_JOB_NUM_SLICES_DOWNLOADED, 5u}},
       CLOUD_JOB_NUM_SLICES_DOWNLOADED, false, display, "Complete"},
      // More slices counted downloaded and ready than done would wrap an
      // unsigned difference to four thousand million.
      {"frame by frame, more home than done",
       {{CLOUD_JOB_DELIVERY_METHOD, 1u}, {CLOUD_JOB_NUM_SLICES, 4u}, {CLOUD_JOB_NUM_SLICES_READY, 1u},
        {CLOUD_JOB_NUM_SLICES_DONE, 2u}, {CLOUD_JOB_NUM_SLICES_DOWNLOADED, 3u}},
       CLOUD_JOB_DELIVERY_METHOD, false, display,
       "On Frame Completion Slices: 4   Ready: 1   Download Pending: 0   Downloaded: 3"},
      {"frame by frame, pending",
       {{CLOUD_JOB_DELIVERY_METHOD, 1u}, {CLOUD_JOB_NUM_SLICES, 9u}, {CLOUD_JOB_NUM_SLICES_READY, 2u},
        {CLOUD_JOB_NUM_SLICES_DONE, 7u}, {CLOUD_JOB_NUM_SLICES_DOWNLOADED, 1u}},
       CLOUD_JOB_DELIVERY_METHOD, false, display,
       "On Frame Completion Slices: 9   Ready: 2   Download Pending: 4   Downloaded: 1"},
      {"progress while uploading", {{CLOUD_JOB_STATE, 1u}, {CLOUD_JOB_TRANSFER_PCT_COMPLETE, 40u},
                                    {CLOUD_JOB_PCT_COMPLETE, 5u}},
       CLOUD_JOB_PCT_COMPLETE, false, display, "40 %"},
      {"progress on nodes", {{CLOUD_JOB_STATE, 9u}, {CLOUD_JOB_PCT_COMPLETE, 30u}, {CLOUD_JOB_NUM_RENDER_NODES, 3u}},
       CLOUD_JOB_PCT_COMPLETE, false, display, "30 % (3 nodes)"},
      {"queue position done", {{CLOUD_JOB_STATE, 9u}, {CLOUD_JOB_QUEUE_POSTION, 4u}, {CLOUD_JOB_RENDER_STATE, 7u}},
       CLOUD_JOB_QUEUE_POSTION, false, display, "Done"},
      {"impersonated job id", {{CLOUD_JOB_FLAGS, 0x200u}, {CLOUD_JOB_IMPERSONATED_CUSTOMER, "Acme"},
                               {CLOUD_JOB_JOB_ID, "J1"}},
       CLOUD_JOB_JOB_ID, false, display, "[ Acme ] J1"},
      {"credits summed", {{CLOUD_JOB_RENDER_CREDITS, 1.25}, {CLOUD_JOB_PROCESS_CREDITS, 0.5}},
       CLOUD_JOB_RENDER_CREDITS, false, display, "1.750"},
      // Text colours.
      {"another studio's job is grey", {{CLOUD_JOB_CID, "OTHER"}, {CLOUD_JOB_COLOR_ID, 0xFF0000FFu}},
       CLOUD_JOB_FRAMES, false, colour, grey},
      {"a job of another studio for this one is not grey",
       {{CLOUD_JOB_CID, "OTHER"}, {CLOUD_JOB_IMPERSONATED_CID, kStudio}, {CLOUD_JOB_COLOR_ID, 0x00FF00FFu}},
       CLOUD_JOB_FRAMES, false, colour, QColor(0, 255, 0)},
      {"... and its job identifier is orange", {{CLOUD_JOB_CID, "OTHER"}, {CLOUD_JOB_IMPERSONATED_CID, kStudio}},
       CLOUD_JOB_JOB_ID, false, colour, orange},
      {"a suspended job of the studio is grey", {{CLOUD_JOB_CID, kStudio}, {CLOUD_JOB_RENDER_STATE, 3u}},
       CLOUD_JOB_FRAMES, false, colour, grey},
      // Shot rows.
      {"shot row state", {{CLOUD_JOB_STATE, 9u}}, CLOUD_JOB_STATE, true, display, "-"},
      {"shot row render queue", {{CLOUD_JOB_PRIORITY, 2u}}, CLOUD_JOB_PRIORITY, true, display, "-"},
      {"shot row delivery", {}, CLOUD_JOB_DELIVERY_METHOD, true, display, "-"},
      {"shot row frames per node", {}, CLOUD_JOB_FRAMES_PER_SLICE, true, display, "-"},
      {"shot row submit time", {{CLOUD_JOB_SUBMIT_TIME, 1000u}}, CLOUD_JOB_SUBMIT_TIME, true, display, "-"},
      {"frames per node auto", {}, CLOUD_JOB_FRAMES_PER_SLICE, false, display, "auto"},
  };
}

}  // namespace

TEST(JobDisplay, EachRecordShowsItsCell) {
  // The cell rules read the session's studio and the server's clock from globals, so both are set
  // before the first cell is asked for. With the clock at 1000, the row queued at 2000 lies in the
  // future and shows a dash.
  g_sessionCid = kStudio;
  g_serverTime = 1000;
  for (const Cell& cell : cells()) {
    // A fresh record for each row, so that no object of one case leaks into the next.
    HLV_CONTAINER* job = tarvelonContainerCloudJob();
    for (const TestFarmObject& object : cell.job) testFarmSet(job, object.first, object.second);
    // Only the key is filled in, as it alone selects the rule here. The model index passed along
    // is invalid because no view is involved.
    CViewColumn column;
    column.key = cell.column;
    const QVariant shown = jobQueueCellData(job, cell.group, &column, QModelIndex(), cell.role);
    // An expected value that is invalid has to be handled first: as text it would be empty, and
    // would then also match a cell that shows an empty string. Colours are compared as colours and
    // the rest as text.
    if (!cell.expected.isValid())
      EXPECT_FALSE(shown.isValid()) << cell.name;
    else if (cell.role == Qt::ForegroundRole)
      EXPECT_EQ(shown.value<QColor>(), cell.expected.value<QColor>()) << cell.name;
    else
      EXPECT_EQ(shown.toString().toStdString(), cell.expected.toString().toStdString()) << cell.name;
    hlvContainerFree(job);
  }
  // Puts the globals back so that later tests in the same program do not inherit this studio and
  // clock.
  g_sessionCid.clear();
  g_serverTime = 0;
}

TEST(JobDisplay, AShotRowSumsItsJobs) {
  // The members carry only the three objects that are summed up, so whatever else the summary
  // writes does not come from them.
  HLV_LIST* members = hlvContainerListCreate();
  // The values are picked to tell rules apart. The percentages do not divide evenly, and the
  // latest submit time belongs to the second member, so taking the first or last one would fail.
  for (auto [percent, credits, submitted] : {std::tuple{10u, 1.5, 300u}, {31u, 2.0, 700u}, {50u, 0.25, 500u}})
    hlvListAdd(members, testFarmMake({{CLOUD_JOB_PCT_COMPLETE, percent},
                                      {CLOUD_JOB_RENDER_CREDITS, credits},
                                      {CLOUD_JOB_SUBMIT_TIME, submitted}}));
  HLV_CONTAINER* group = tarvelonContainerCloudJob();
  // The group starts with values of its own, which the summary has to replace or remove. If it
  // left one alone, a shot row would show the data of a single job.
  for (const TestFarmObject& object : std::vector<TestFarmObject>{{CLOUD_JOB_STATE, 3u},
                                                                  {CLOUD_JOB_RENDER_STATE, 2u},
                                                                  {CLOUD_JOB_SCENE_FILE, "a.mb"},
                                                                  {CLOUD_JOB_USER_NAME, "someone"},
                                                                  {CLOUD_JOB_FRAMES, "1-10"}})
    testFarmSet(group, object.first, object.second);
  jobShotSummary(group, members);
  // No member has a state and the group began with 3, so the 9 is set by the summary itself. The
  // render state goes from 2 to 0 in the same way.
  EXPECT_EQ(hlvContainerInternalGetUint(group, CLOUD_JOB_STATE), 9u);
  EXPECT_EQ(hlvContainerInternalGetUint(group, CLOUD_JOB_RENDER_STATE), 0u);
  // 91 / 3 is 30.33, and the whole number division drops the rest.
  EXPECT_EQ(hlvContainerInternalGetUint(group, CLOUD_JOB_PCT_COMPLETE), 30u);  // (10 + 31 + 50) / 3
  // 1.5 + 2.0 + 0.25. These fractions are exact in binary, so the order of adding does not matter.
  EXPECT_DOUBLE_EQ(hlvContainerGetDouble(group, CLOUD_JOB_RENDER_CREDITS), 3.75);
  // The latest of the members' submit times, not the earliest and not a sum.
  EXPECT_EQ(hlvContainerInternalGetUint(group, CLOUD_JOB_SUBMIT_TIME), 700u);
  // The user name reads as empty text, while the scene file and frames checked below must be unset
  // altogether.
  EXPECT_EQ(hlvContainerGetText(group, CLOUD_JOB_USER_NAME), "");
  EXPECT_FALSE(hlvContainerIsSet(group, CLOUD_JOB_SCENE_FILE));
  EXPECT_FALSE(hlvContainerIsSet(group, CLOUD_JOB_FRAMES));
  hlvContainerFree(group);
  hlvContainerListDestroy(members);
}
