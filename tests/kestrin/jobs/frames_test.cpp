// The frames window of a job the real job-queue watch follows: filter and
// totals, the context menu and its actions against the farm, the slice log,
// the preview, the output folder, the progressive images, and the window's
// end when the job leaves the watch.
#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "tarvelon/layouts/requests.h"
#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "kestrin/jobs/dialog_frames.h"
#include "kestrin/jobs/dialog_log.h"
#include "kestrin/jobs/job_windows.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/images/progressive_preview.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/names/names.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// Fixture of the frames window tests. A test scripts a job with open(), works on the window
// through its model, table, menu and filter, and closes it at the end. Windows are held in a
// QPointer, which turns null by itself when the window is deleted.
class FramesWindow : public JobsTest {
 protected:
  // The window of a job the watch holds with these slices, as the job
  // queue opens it.
  DialogFrames* open(const Job& job, const std::vector<HLV_CONTAINER*>& slices) {
    scriptJob(job);
    scriptSlices(job.qid, slices);
    // The window opens from the watch's record, so the watch must first hold the job with its full
    // slice count. If it does not get there, the caller receives null and has to check for it.
    if (!watchHolds(job.qid, slices.size())) return nullptr;
    HLV_CONTAINER* watched = watchedJob(job.qid);
    DialogFrames* frames = jobsOpenFrames(watched, nullptr);
    // The record from watchedJob belongs to this function and is released once the window exists.
    // Tests name the job by its qid after that.
    hlvContainerFree(watched);
    // The table is filled after the window opens. Waiting for the exact row count lets a caller
    // select slices right away without racing the first answer.
    if (!waitUntilQt([&] { return frames->model()->rowCount() == static_cast<int>(slices.size()); }))
      return nullptr;
    return frames;
  }
  HLV_CONTAINER* downloadBoth(const Job& job, const std::string& refused, const std::string& accepted);
  // The client records the job as one it submitted, with its output folder.
  void submittedHere(const Job& job) {
    // The record ties the qid to the fixture's cid and kxd and to the output folder. After this
    // call a download below job.outputDir is accepted. The container is only needed for the call
    // and is freed here.
    HLV_CONTAINER* record = tarvelonContainerCloudJob();
    hlvContainerSet(record, CLOUD_JOB_QID, job.qid.c_str());
    hlvContainerSet(record, CLOUD_JOB_CID, cid().c_str());
    hlvContainerSet(record, CLOUD_JOB_UID, kxd().c_str());
    hlvContainerSet(record, CLOUD_JOB_USER_OUTPUT_DIR, job.outputDir.c_str());
    zqvCloudSubmittedJobRecord(record);
    hlvContainerFree(record);
  }
  void TearDown() override {
    // Submitted job records are not part of the fixture object, so they are dropped here;
    // otherwise a folder recorded by one test would still count in the next.
    _zqvCloudSubmittedJobsClear();
    JobsTest::TearDown();
  }
};

// While an object of this type lives, message boxes that go through the hook are answered with one
// fixed button and their text is kept in asked. The hook captures this, so the object must stay
// where it was built. The destructor sets the hook to null rather than back to an earlier one, so
// two lifetimes should not be nested.
struct BoxAnswer {
  QMessageBox::StandardButton answer;
  QStringList asked;  // "title|text"
  explicit BoxAnswer(QMessageBox::StandardButton button) : answer(button) {
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                               QMessageBox::StandardButtons) {
      asked << title + "|" + text;
      return answer;
    });
  }
  ~BoxAnswer() { uiSetMessageBoxHook(nullptr); }
};

// Keeps the order of the box, so comparing the result checks the order of the entries too.
QStringList comboTexts(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// Declared ahead because doubleClickSlice uses it before its definition.
QPoint rowCentre(QTableView* view, uint32_t slice);

// A double click as the window system delivers it: a click, then the second
// press as a double click.
void doubleClickSlice(QTableView* view, uint32_t slice) {
  // The click goes to the viewport, not the view, because visualRect gives positions in viewport
  // coordinates.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(view, slice));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowCentre(view, slice));
}

// Finds the row by the slice number shown in column 0, so it works in any sort order. A slice that
// is not shown gives the point (0, 0), and a click there would hit whatever lies in the viewport's
// top left corner.
QPoint rowCentre(QTableView* view, uint32_t slice) {
  for (int row = 0; row < view->model()->rowCount(); ++row)
    if (view->model()->index(row, 0).data().toString() == QString::number(slice))
      return view->visualRect(view->model()->index(row, 0)).center();
  return {};
}

// A small picture in one colour, encoded in memory. The format is named because a buffer has no
// file extension to tell it, and the result may contain zero bytes, so its length has to travel
// with it.
std::string pngBytes() {
  QImage image(32, 20, QImage::Format_RGB32);
  image.fill(QColor(30, 160, 220));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace

TEST_F(FramesWindow, TheFilterShowsOneStateWhileTheTotalsCountEverySlice) {
  const std::string qid = "Q-FILTER";
  // Frame count and credits are the two values the totals line adds up, so each slice gets its
  // own.
  auto slice = [&](uint32_t index, uint32_t state, uint32_t frames, double credits) {
    return sliceRecord(qid, index, state, {{ZQV_SLICE_FRAME_COUNT, frames}, {ZQV_SLICE_CREDITS, credits}});
  };
  QPointer<DialogFrames> frames =
      open({.qid = qid, .jobId = "Filter shot"}, {slice(1, SLICE_STATE_QUEUED, 10, 0.5),
                                                   slice(2, SLICE_STATE_ERROR, 5, 0.25),
                                                   slice(3, SLICE_STATE_ERROR, 5, 0.25),
                                                   slice(4, SLICE_STATE_READY_FOR_DOWNLOAD, 10, 1.0)});
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->windowTitle(), "Filter shot");
  // 10 + 5 + 5 + 10 frames make 30, and 0.5 + 0.25 + 0.25 + 1.0 credits make 2.000.
  EXPECT_EQ(frames->stats()->text(), "Num Frames: 30   Render credits: 2.000");
  // The two slices in error give a single entry: the filter lists each state once, after "No
  // Filter".
  EXPECT_EQ(comboTexts(frames->filter()), QStringList({"No Filter", "Queued", "Error", "Ready for download"}));

  frames->filter()->setCurrentIndex(frames->filter()->findText("Error"));
  ASSERT_EVENTUALLY_QT(frames->model()->rowCount() == 2);
  EXPECT_EQ(columnTexts(frames->table(), "Slice"), QStringList({"2", "3"}));
  // The visible slices 2 and 3 alone would give 10 frames and 0.500 credits, so unchanged totals
  // show that the filter does not touch them.
  EXPECT_EQ(frames->stats()->text(), "Num Frames: 30   Render credits: 2.000");
  saveScreenshot(frames, "error");

  // Slice 1 leaves the queue: its old state stays offered.
  scriptSlices(qid, {slice(1, SLICE_STATE_READY_FOR_DOWNLOAD, 10, 0.5), slice(2, SLICE_STATE_ERROR, 5, 0.25),
                     slice(3, SLICE_STATE_ERROR, 5, 0.25), slice(4, SLICE_STATE_READY_FOR_DOWNLOAD, 10, 1.0)});
  // Index 0 is "No Filter". It has to be set again before the wait below, as slices 1 and 4 are
  // both hidden while only errors are shown.
  frames->filter()->setCurrentIndex(0);
  ASSERT_EVENTUALLY_QT(columnTexts(frames->table(), "Status").count("Ready for download") == 2);
  EXPECT_EQ(comboTexts(frames->filter()), QStringList({"No Filter", "Queued", "Error", "Ready for download"}));
  frames->close();
}

TEST_F(FramesWindow, NodeColumnsComeWithTheSessionsNodeDetails) {
  // Answered before the window opens, so that the node columns are there when the model is first
  // looked at.
  answerQueueFlags(0x10);
  QPointer<DialogFrames> frames =
      open({.qid = "Q-NODES", .jobId = "Node shot"},
           {sliceRecord("Q-NODES", 1, SLICE_STATE_RENDERING,
                        {{ZQV_SLICE_FIRST_FRAME, 1u}, {ZQV_SLICE_LAST_FRAME, 10u}, {ZQV_SLICE_FRAME_STEP, 1u},
                         {ZQV_SLICE_CURRENT_FRAME, 5u}, {ZQV_SLICE_CPU_USAGE, 150u}, {ZQV_SLICE_NODE_USAGE, 60u},
                         {ZQV_SLICE_NODE, "node-7"}})});
  ASSERT_TRUE(frames);
  QAbstractItemModel* model = frames->table()->model();
  // Six fixed columns and thirteen of the node; without a column file only
  // the benchmark scores of the node show.
  ASSERT_EQ(model->columnCount(), 19);
  int shown = 0;
  for (int column = 0; column < model->columnCount(); ++column) shown += !frames->table()->isColumnHidden(column);
  // The six fixed columns and two benchmark scores.
  EXPECT_EQ(shown, 8);
  // Current frame 5 in the range 1 to 10 with step 1 is half of the slice.
  EXPECT_EQ(columnTexts(frames->table(), "Status"), QStringList({"Rendering  50% complete"}));
  // A usage of 150 is expected to show as 0%, neither as 150% nor capped at 100%.
  EXPECT_EQ(columnTexts(frames->table(), "Cpu Usage"), QStringList({"0%"}));
  EXPECT_EQ(columnTexts(frames->table(), "Rendering Node"), QStringList({"node-7"}));
  // Shows the hidden columns for the screenshot. This must come after the count of visible columns
  // above.
  for (int column = 0; column < model->columnCount(); ++column) frames->table()->setColumnHidden(column, false);
  frames->table()->resizeColumnsToContents();
  frames->resize(1366, 300);
  saveScreenshot(frames);
  frames->close();
}

TEST_F(FramesWindow, RequeueOfErrorSlicesSendsTheirIndexesInOneText) {
  const std::string qid = "Q-REQUEUE";
  QPointer<DialogFrames> frames = open({.qid = qid, .jobId = "Requeue shot"},
                                       {sliceRecord(qid, 2, SLICE_STATE_ERROR), sliceRecord(qid, 4, SLICE_STATE_ERROR),
                                        sliceRecord(qid, 5, SLICE_STATE_QUEUED), sliceRecord(qid, 7, SLICE_STATE_ERROR)});
  ASSERT_TRUE(frames);
  // Errors mixed with a queued slice: nothing to requeue.
  selectSlices(frames->table(), {2, 5});
  // The download and both requeue entries come back in parentheses for this selection, while the
  // output folder and column entries stay plain.
  EXPECT_EQ(contextMenu(frames->table()),
            QStringList({"(Download selected ...)", "(Requeue frames ...)", "(Requeue frames in error state ...)",
                         "Output folder ...", "Select Columns ..."}));

  selectSlices(frames->table(), {2, 4, 7});
  {
    // The inner block removes this hook before the one answering Ok is installed. The question is
    // recorded even though the answer is Cancel.
    BoxAnswer cancel(QMessageBox::Cancel);
    contextMenu(frames->table(), "Requeue frames in error state ...");
    EXPECT_EQ(cancel.asked, QStringList({"Requeue frames|Requeue selected frames?"}));
  }
  BoxAnswer ok(QMessageBox::Ok);
  contextMenu(frames->table(), "Requeue frames in error state ...");
  auto restarted = [&] { return service().with([&](TestFarmServiceState& s) { return s.jobs[qid].restartedSlices; }); };
  // Slice 5 is missing from the text because it was not selected; the other three arrive in one
  // comma separated list.
  ASSERT_EVENTUALLY_QT(restarted() == "2,4,7");
  // One request in total covers both menu actions: the cancelled one sent nothing, and the
  // confirmed one did not send a request for each slice.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_JOBSLICE_RESTART_BY_INDEX), 1u);
  frames->close();
}

// Downloads slice 1 (folder `refused`) and slice 2 (folder `accepted`) of
// the job at once. Slice 1 comes first and is skipped: the farm hears of
// slice 2 only, its folder is made and the other is not. The transfer
// registered for slice 2 (the caller frees it), or null.
HLV_CONTAINER* FramesWindow::downloadBoth(const Job& job, const std::string& refused, const std::string& accepted) {
  QPointer<DialogFrames> frames =
      open(job, {sliceRecord(job.qid, 1, SLICE_STATE_READY_FOR_DOWNLOAD, {{ZQV_SLICE_PATH, refused.c_str()}}),
                 sliceRecord(job.qid, 2, SLICE_STATE_READY_FOR_DOWNLOAD, {{ZQV_SLICE_PATH, accepted.c_str()}})});
  if (!frames) return nullptr;
  selectSlices(frames->table(), {1, 2});
  contextMenu(frames->table(), "Download selected ...");
  // Filled inside the wait below, which stops at the first transfer found. After a timeout it is
  // still null, the remaining checks run all the same, and the caller gets null.
  HLV_CONTAINER* queued = nullptr;
  const std::string name = job.jobId + " (index:2)";
  EXPECT_TRUE(waitUntilQt([&] { return (queued = registeredTransfer(name)) != nullptr; }));
  // Slice 1 is handled before slice 2, so once slice 2's transfer is registered, a request for
  // slice 1 would already have been counted here.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE), 1u);
  HLV_CONTAINER* asked = lastRequest(TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_SLICE);
  EXPECT_EQ(hlvContainerInternalGetUint(asked, ZQV_JOB_TRANSFER_SLICE), 2u);
  hlvContainerFree(asked);
  EXPECT_TRUE(QDir(QString::fromStdString(accepted)).exists());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(refused)));
  // Cancels by qid, which the transfer carries as its first user id. The returned container is a
  // separate matter: callers still read it after this.
  zqvCloudUdmClientCancelJob(nullptr, job.qid.c_str());
  frames->close();
  return queued;
}

TEST_F(FramesWindow, DownloadSelectedQueuesOnlyIntoTheAccountsFolders) {
  // The job's recorded output folder, and a folder that belongs to no job or setting. Both exist,
  // so the refusal of a path in the second cannot come from a missing parent.
  TempDir output, elsewhere;
  Job job{.qid = "Q-DOWNLOAD", .jobId = "Download shot", .priority = 9, .outputDir = output.path()};
  submittedHere(job);
  // Neither "shots" nor "shots/2" exists yet, so accepting the slice also means making the parent
  // folder.
  HLV_CONTAINER* queued = downloadBoth(job, elsewhere.file("slice-1"), output.file("shots/2"));
  ASSERT_NE(queued, nullptr);
  // The job's priority is handed on to its transfer.
  EXPECT_EQ(hlvContainerInternalGetUint(queued, UDM_TRANSFER_PRIORITY), 9u);
  EXPECT_EQ(hlvContainerGetText(queued, UDM_TRANSFER_USER_ID1), job.qid);
  hlvContainerFree(queued);
}

// A job whose project the farm holds names the farm's paths: they are no
// folders of this machine, and nothing is fetched into them. (A download
// root of the settings takes the other slice.)
TEST_F(FramesWindow, DownloadSelectedSkipsTheFarmsPathsOfAServerProjectJob) {
  TempDir farmPath, root;
  // Set before the window opens and kept until downloadBoth returns, so that it holds while the
  // download action decides about both folders.
  hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_DOWNLOAD_ROOTS, root.path().c_str());
  // farmPath is the job's own output folder, and the slice below it must still be refused.
  Job job{.qid = "Q-SERVER-PROJECT", .jobId = "Server shot", .outputDir = farmPath.path(), .flags2 = 0x20000000};
  // The checks sit in downloadBoth; the transfer it returns only needs to be freed.
  hlvContainerFree(downloadBoth(job, farmPath.file("slices/1"), root.file("slices/2")));
  // The override would otherwise outlive the test, along with the path of a temporary folder.
  hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_DOWNLOAD_ROOTS, nullptr);
}

TEST_F(FramesWindow, TheWindowClosesWhenItsJobLeavesTheWatch) {
  const std::string qid = "Q-GONE";
  QPointer<DialogFrames> frames = open({.qid = qid, .jobId = "Gone shot"}, {sliceRecord(qid, 1, SLICE_STATE_QUEUED)});
  ASSERT_TRUE(frames);
  saveScreenshot(frames);
  // The job is taken out of the watched jobs and named as gone in the same call. The lambda
  // returns 0 because with() hands on its result and there is nothing to report.
  service().with([&](TestFarmServiceState& s) {
    s.watchJobs.erase(qid);
    s.goneJobs.insert(qid);
    return 0;
  });
  // Only deletion makes the QPointer null, so a window that is merely hidden would not pass.
  ASSERT_EVENTUALLY_QT(frames.isNull());
}

TEST_F(FramesWindow, ADoubleClickOpensTheSliceLogOnlyWhereTheFarmAllowsIt) {
  const std::string qid = "Q-LOG";
  QPointer<DialogFrames> frames =
      open({.qid = qid, .jobId = "Log shot"},
           {sliceRecord(qid, 3, SLICE_STATE_ERROR, {{ZQV_SLICE_FIRST_FRAME, 21u}, {ZQV_SLICE_LAST_FRAME, 30u}})});
  ASSERT_TRUE(frames);
  // Without the flag this must ask for nothing. The proof comes later, when the count of log
  // requests is exactly one.
  doubleClickSlice(frames->table(), 3);

  // The flags change while the window is open, and the next double click has to go by the new
  // ones.
  answerQueueFlags(0x200000);
  doubleClickSlice(frames->table(), 3);
  DialogLog* log = nullptr;
  ASSERT_TRUE(waitUntilQt([&] { return (log = topLevel<DialogLog>()) != nullptr; }));
  EXPECT_EQ(log->windowTitle(), "Job id: \"Log shot\" Index: 3, Start Frame: 21, End Frame: 30");
  EXPECT_EQ(log->textView()->toPlainText(), QString::fromStdString("log of " + qid + " slice 3"));
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_JOBSLICE_LOG), 1u);
  saveScreenshot(log);
  QPointer<DialogLog> closing = log;
  // Closing the frames window must take the log window with it. The QPointer is set up beforehand
  // because the raw pointer may not be used once the log is deleted.
  frames->close();
  ASSERT_EVENTUALLY_QT(closing.isNull());
}

TEST_F(FramesWindow, AClickShowsTheSlicesPreviewOrSaysThereIsNone) {
  const std::string qid = "Q-PREVIEW";
  // Previews are found by job name. Slice 1 keeps the name sliceRecord gives it, which the first
  // key has to match; slice 2 names the second key, whose empty bytes mean there is no picture.
  service().with([&](TestFarmServiceState& s) {
    s.smallPreviews["job " + qid] = pngBytes();
    s.smallPreviews["no picture"] = "";
    return 0;
  });
  QPointer<DialogFrames> frames =
      open({.qid = qid, .jobId = "Preview shot"},
           {sliceRecord(qid, 1, SLICE_STATE_DOWNLOAD_COMPLETE),
            sliceRecord(qid, 2, SLICE_STATE_DOWNLOAD_COMPLETE, {{ZQV_SLICE_JOB_NAME, "no picture"}})});
  ASSERT_TRUE(frames);
  EXPECT_FALSE(frames->preview()->isVisible());
  QTest::mouseClick(frames->table()->viewport(), Qt::LeftButton, {}, rowCentre(frames->table(), 1));
  // The picture arrives after the click, so both visibility and a filled pixmap are waited for.
  // The argument selects the overload that returns the pixmap by value.
  ASSERT_EVENTUALLY_QT(frames->preview()->isVisible() && !frames->preview()->pixmap(Qt::ReturnByValue).isNull());
  saveScreenshot(frames, "preview");
  QTest::mouseClick(frames->table()->viewport(), Qt::LeftButton, {}, rowCentre(frames->table(), 2));
  ASSERT_EVENTUALLY_QT(frames->preview()->text() == "Image Not Available");
  frames->close();
}

namespace {

// Catches file URLs instead of letting the desktop open them. Qt calls the slot by its name, so
// the name, the slots section and Q_OBJECT belong together, and the moc file included at the end
// is needed because the class lives in a .cpp file. The destructor unregisters the handler so that
// Qt keeps no pointer to a dead object.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
  QStringList paths;
 public slots:
  void open(const QUrl& url) { paths << url.toLocalFile(); }
};

}  // namespace

TEST_F(FramesWindow, OutputFolderOpensAnExistingFolderOnly) {
  TempDir output;
  ASSERT_TRUE(writeTestFile(output.file("not-a-folder"), "x"));
  struct Case {
    const char* qid;
    std::string outputDir;
    bool opened;
  };
  // A plain file, a path that does not exist and a real folder. Each case has its own qid, so the
  // watch never mixes their records.
  const Case cases[] = {{"Q-OUT-FILE", output.file("not-a-folder"), false},
                        {"Q-OUT-NONE", output.file("missing"), false},
                        {"Q-OUT-DIR", output.path(), true}};
  for (const Case& c : cases) {
    QPointer<DialogFrames> frames = open({.qid = c.qid, .jobId = "Output shot", .outputDir = c.outputDir},
                                         {sliceRecord(c.qid, 1, SLICE_STATE_DOWNLOAD_COMPLETE)});
    ASSERT_TRUE(frames) << c.qid;
    // Made anew for each case, so paths starts empty.
    OpenedUrls urls;
    selectSlices(frames->table(), {1});
    contextMenu(frames->table(), "Output folder ...");
    // Checked without waiting: the action has to be finished when contextMenu returns.
    EXPECT_EQ(urls.paths, c.opened ? QStringList({QString::fromStdString(c.outputDir)}) : QStringList()) << c.qid;
    frames->close();
  }
}

TEST_F(FramesWindow, ProgressiveImagesOpenAndDownloadIntoTheChosenFolder) {
  const std::string qid = "Q-PROGRESSIVE";
  TempDir chosen;
  // Answers each file picker with the chosen folder. The lambda refers to a local variable, so the
  // hook is taken out again before the test ends.
  shellSetPickerHook([&](ShellPickerKind, const QString&, const QString&, const QString&) {
    return QString::fromStdString(chosen.path());
  });
  QPointer<DialogFrames> frames =
      open({.qid = qid, .jobId = "Live shot", .sliceWip = "\\\\farm\\wip"},
           {sliceRecord(qid, 1, SLICE_STATE_RENDERING, {{ZQV_SLICE_PROGRESSIVE_KEY, "live-1"}}),
            sliceRecord(qid, 2, SLICE_STATE_RENDERING, {{ZQV_SLICE_PROGRESSIVE_KEY, "live-2"}}),
            sliceRecord(qid, 3, SLICE_STATE_QUEUED)});
  ASSERT_TRUE(frames);
  // A selection of which one slice has no progressive image offers neither.
  selectSlices(frames->table(), {2, 3});
  // The filter matches part of a text, so an entry in parentheses would be counted too. Zero means
  // that the entries are absent, not just disabled.
  EXPECT_EQ(contextMenu(frames->table()).filter("progressive").size(), 0);

  selectSlices(frames->table(), {1});
  contextMenu(frames->table(), "Open progressive image ...");
  DialogImageProgressive* viewer = nullptr;
  ASSERT_TRUE(waitUntilQt([&] { return (viewer = topLevel<DialogImageProgressive>()) != nullptr; }));
  EXPECT_EQ(viewer->windowTitle(), "Progressive Image: Live shot::1");
  // The viewer may ask more than once, so the test waits for at least one request and then reads
  // the last.
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET) > 0);
  HLV_CONTAINER* asked = lastRequest(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET);
  EXPECT_EQ(hlvContainerGetText(asked, ZQV_REQUEST_TEXT), "live-1");
  hlvContainerFree(asked);
  viewer->close();

  selectSlices(frames->table(), {1, 2});
  contextMenu(frames->table(), "Download progressive image ...");
  std::vector<std::string> sources;
  // Polls until both transfers are registered. Only those with this job id and the chosen folder
  // as target count, and their source paths are copied out as strings so that no record is used
  // outside with().
  ASSERT_TRUE(waitUntilQt([&] {
    sources = udm().with([&](TestFarmUdmState& state) {
      std::vector<std::string> found;
      for (const auto& [uid, record] : state.registered)
        if (hlvContainerGetText(record.get(), UDM_TRANSFER_USER_ID2) == "Live shot" &&
            hlvContainerGetText(record.get(), UDM_TRANSFER_TARGET_PATH) == chosen.path())
          found.push_back(hlvContainerGetText(record.get(), UDM_TRANSFER_SOURCE_PATH));
      return found;
    });
    return sources.size() == 2;
  }));
  // The records are keyed by uid, so their order need not follow the slices.
  std::sort(sources.begin(), sources.end());
  // The source is the job's sliceWip, a slash and "slice-" with the index; the backslashes of the
  // share stay as they are.
  EXPECT_EQ(sources, (std::vector<std::string>{"\\\\farm\\wip/slice-1", "\\\\farm\\wip/slice-2"}));
  shellSetPickerHook(nullptr);
  // These transfers are cancelled by job id, their second user id, whereas downloadBoth cancels by
  // qid.
  zqvCloudUdmClientCancelJob(nullptr, "Live shot");
  frames->close();
}

#include "frames_test.moc"
