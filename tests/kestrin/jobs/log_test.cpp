// The log viewer: its titles, its Update against the farm, and a log
// handed over without its job.
#include <QPlainTextEdit>
#include <QPushButton>

#include "tarvelon/layouts/requests.h"
#include "halvex/container/container.h"
#include "kestrin/jobs/dialog_log.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

using LogWindow = JobsTest;

}  // namespace

TEST_F(LogWindow, UpdateFetchesTheSlicesLogAgain) {
  // The numbers are the slice index and its first and last frame, as the title shows them.
  DialogLog log("the first text", "Q-LOG-UPDATE", "Slice shot", 3, 21, 30, false, nullptr);
  EXPECT_EQ(log.windowTitle(), "Job id: \"Slice shot\" Index: 3, Start Frame: 21, End Frame: 30");
  log.show();
  EXPECT_EQ(log.textView()->toPlainText(), "the first text");
  clickButton(&log, "pushButtonUpdate");
  // The farm's text names the job and the slice, so seeing it proves that the answer belongs to
  // this log and replaced the old text.
  ASSERT_EVENTUALLY_QT(log.textView()->toPlainText() == "log of Q-LOG-UPDATE slice 3");
  HLV_CONTAINER* asked = lastRequest(TARVELON_MSG_TYPE_CLOUD_JOBSLICE_LOG);
  EXPECT_EQ(hlvContainerGetText(asked, ZQV_REQUEST_JOB_ID), "Q-LOG-UPDATE");
  EXPECT_EQ(hlvContainerInternalGetUint(asked, ZQV_REQUEST_SLICE), 3u);
  hlvContainerFree(asked);
  saveScreenshot(&log);
}

TEST_F(LogWindow, ALogWithoutItsJobHasNothingToFetch) {
  // Without job texts the title falls back to a general one, and the Update button has no job to
  // ask about.
  DialogLog log("handed over", "", "", 0, 0, 0, false, nullptr);
  EXPECT_EQ(log.windowTitle(), "Render Log");
  log.show();
  clickButton(&log, "pushButtonUpdate");
  // Neither running nor finished means the thread was never started. Checking isRunning alone
  // would miss a fetch that had already ended.
  EXPECT_FALSE(log.updateThread().isRunning() || log.updateThread().isFinished());
  EXPECT_EQ(log.textView()->toPlainText(), "handed over");

  // The render report keeps its logs: no Update.
  DialogLog stored("stored", "Q-STORED", "Stored shot", 1, 1, 1, true, nullptr);
  stored.show();
  // The dialog is shown first because a child of an unshown window is never visible, which would
  // make this check pass for any log.
  EXPECT_FALSE(stored.findChild<QPushButton*>("pushButtonUpdate")->isVisible());
  saveScreenshot(&log);
}
