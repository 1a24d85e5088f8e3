// "My Archives" and the archived frames window: no request while archives
// are off, one 316 per removal, the menu's rules with the blocked flag on
// every road, the download-all road by UDM and by QUIC into the folder this
// client recorded for a job it submitted or one the user picks (never the
// farm's), and the frames window's names (0 bytes, ",", "../") and its close
// during a download.
#include <QBuffer>
#include <QDir>
#include <fstream>
#include <set>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/admin/dialog_archive.h"
#include "kestrin/admin/dialog_cloud_archive_slices.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/transfers/stored_work_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// The bit in the queue status flags that has to end up as g_archiveDownloadBlocked in the client;
// answerArchives waits for exactly that.
constexpr uint32_t kArchiveDownloadBlockedFlag = 0x1000;

// Draws a small picture and encodes it in memory, so the preview is a real PNG without a file on
// disk. The conversion to a string goes by length, so zero bytes within the PNG survive.
std::string pngBytes() {
  QImage image(32, 20, QImage::Format_RGB32);
  image.fill(QColor(200, 90, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Builds one archive row as the farm lists it. The job id runs through the record: "job-1" gives
// the id "arc-job-1" and the server path \\farm\archive\job-1, which the download tests expect as
// source. The fixed 2 files and 3000 bytes feed the totals checked in the status line.
TestFarmRecord archive(const std::string& job, const std::string& output, bool preview = false) {
  HLV_CONTAINER* record = tarvelonContainerCloudArchive();
  const std::string id = "arc-" + job, serverPath = "\\\\farm\\archive\\" + job;
  hlvContainerSet(record, CLOUD_ARCHIVE_ARCHIVE_ID, id.c_str());
  hlvContainerSet(record, CLOUD_ARCHIVE_JOB_ID, job.c_str());
  hlvContainerSet(record, CLOUD_ARCHIVE_SERVER_PATH, serverPath.c_str());
  hlvContainerSet(record, CLOUD_ARCHIVE_OUTPUT_FOLDER, output.c_str());
  hlvContainerSetUint64(record, CLOUD_ARCHIVE_SIZE, 3000);
  hlvContainerSet(record, CLOUD_ARCHIVE_FILE_COUNT, 2u);
  if (preview) {
    const std::string png = pngBytes();
    hlvContainerBinarySet(record, CLOUD_ARCHIVE_PREVIEW_IMAGE, png.data(), png.size());
  }
  return testFarmRecord(record);
}

// The name goes in exactly as given, so commas and "../" reach the frames window unaltered. The
// sizes are what its status line adds up.
TestFarmRecord file(uint32_t number, const char* name, uint64_t size) {
  return testFarmRecord(testFarmMake({{0x10000, number}, {0x70001, name}, {0xA0002, size}}));
}

// The UDM downloads queued so far: their source paths, sorted.
std::vector<std::string> queuedSources() {
  std::vector<std::string> sources;
  // The list may be null, which counts as no downloads. It is walked under its lock, and the texts
  // are copied out before the list is destroyed, so nothing returned points into it.
  HLV_LIST* downloads = zqvCloudUdmClientDownloadList();
  HLV_LIST_POS pos = nullptr;
  if (downloads && hlvListLock(downloads)) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(downloads, &pos)))
      sources.push_back(hlvContainerGetText(record, UDM_TRANSFER_SOURCE_PATH));
    hlvListUnlock(downloads);
  }
  if (downloads) hlvContainerListDestroy(downloads);
  // Sorted so that a comparison does not depend on the order of queueing. Duplicates stay, so a
  // file queued twice would show up.
  std::sort(sources.begin(), sources.end());
  return sources;
}

// The UDM downloads queued so far: (source path, target folder).
using Targets = std::set<std::pair<std::string, std::string>>;
// Walks the list like queuedSources but keeps the target as well. Being a set, it merges equal
// pairs: an archive queued to the same folder by two runs appears once.
Targets queuedTargets() {
  Targets targets;
  HLV_LIST* downloads = zqvCloudUdmClientDownloadList();
  HLV_LIST_POS pos = nullptr;
  if (downloads && hlvListLock(downloads)) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(downloads, &pos)))
      targets.insert({hlvContainerGetText(record, UDM_TRANSFER_SOURCE_PATH),
                      hlvContainerGetText(record, UDM_TRANSFER_TARGET_PATH)});
    hlvListUnlock(downloads);
  }
  if (downloads) hlvContainerListDestroy(downloads);
  return targets;
}

}  // namespace

// A test fills the farm's archive list, switches archives on through the queue status and then
// works on the archive page. The picker hook, the client's list of submitted jobs and the archive
// switch outlive a single test, so TearDown resets them.
class ArchiveTab : public StoredWorkTest {
 protected:
  void SetUp() override {
    StoredWorkTest::SetUp();
    output_ = std::make_unique<TempDir>();
  }
  void TearDown() override {
    shellSetPickerHook(nullptr);
    _zqvCloudSubmittedJobsClear();
    closeTab(ShellDialog::Archive);
    // Has to come before the base TearDown, since it needs a farm that still answers and a client
    // that still polls to carry the switch back to off.
    answerArchives(false, 0);
    StoredWorkTest::TearDown();
  }
  // The queue status switches archives on or off and carries the flags.
  void answerArchives(bool enabled, uint32_t flags) {
    service().with([&](TestFarmServiceState& state) {
      // The values are captured by copy because the farm calls this for later polls, long after
      // answerArchives has returned.
      state.queueAnswer = [enabled, flags](HLV_CONTAINER* answer) {
        // The answer's layout leaves this slot out.
        hlvContainerDeclare(answer, QUEUE_LIST_ARCHIVES);
        hlvContainerSet(answer, QUEUE_LIST_ARCHIVES, enabled ? 1u : 0u);
        hlvContainerSet(answer, QUEUE_LIST_FLAGS, flags);
      };
      return 0;
    });
    // Waits until a poll has carried the new answer into the client's globals; otherwise a test
    // would go on under the previous switch. With flags 0x1000 the blocked global must become
    // true, with 0 false.
    ASSERT_EVENTUALLY_QT(g_archivesEnabled == (enabled ? 1u : 0u) &&
                         g_archiveDownloadBlocked == ((flags & kArchiveDownloadBlockedFlag) != 0));
  }
  void setArchives(std::vector<TestFarmRecord> archives) {
    // Replaces the whole list kept for the signed-in cid. The client learns of it only from a
    // later request, so tests wait for the row count instead of reading it at once.
    service().with([&](TestFarmServiceState& state) {
      state.archives[cid()] = std::move(archives);
      return 0;
    });
  }
  // The client records the job as one it submitted, with its output folder.
  void submittedHere(const std::string& jobId, const std::string& outputFolder) {
    HLV_CONTAINER* job = tarvelonContainerCloudJob();
    const std::string qid = "QID-" + jobId;
    hlvContainerSet(job, CLOUD_JOB_QID, qid.c_str());
    // The record carries the cid and kxd of the signed-in session, so that it counts as a job of
    // the session whose archives the page lists.
    hlvContainerSet(job, CLOUD_JOB_CID, cid().c_str());
    hlvContainerSet(job, CLOUD_JOB_UID, kxd().c_str());
    hlvContainerSet(job, CLOUD_JOB_JOB_ID, jobId.c_str());
    hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, outputFolder.c_str());
    zqvCloudSubmittedJobRecord(job);
    hlvContainerFree(job);
  }
  // The picker answers `pickAnswer` and records where it was asked to start.
  void hookPicker() {
    // pickAnswer is read at each call, so a test can change it between two clicks. It starts
    // empty, which stands for a cancelled picker. The hook captures the fixture, which is why
    // TearDown removes it.
    shellSetPickerHook([this](ShellPickerKind, const QString&, const QString& start, const QString&) {
      pickerStarts << start;
      return pickAnswer;
    });
  }
  // The farm's folder in every archive record of these tests.
  std::string output() const { return output_->path(); }
  std::unique_ptr<TempDir> output_;
  QString pickAnswer;
  QStringList pickerStarts;
};

TEST_F(ArchiveTab, AsksNothingWhileArchivesAreOffThenListsThem) {
  setArchives({archive("job-a", output(), true), archive("job-b", "")});
  answerArchives(false, 0);
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_NE(page, nullptr);
  const size_t polls = requests(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER);
  // Zero list requests would prove nothing if the page had had no time to send one. Three further
  // queue polls give it that time while archives are off.
  EXPECT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER) >= polls + 3);
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_FOR_USER), 0u);
  EXPECT_EQ(page->model()->rowCount(), 0);

  answerArchives(true, 0);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 2);
  // Two archives of 2 files and 3000 bytes each make 4 files and 6,000 bytes.
  EXPECT_EQ(page->findChild<QLabel*>("labelStatus")->text(), "Archived jobs: 2   Files: 4   Total Bytes: 6,000");
  EXPECT_FALSE(page->findChild<QLabel*>("labelImage")->isHidden());
  EXPECT_EQ(page->model()->data(page->model()->index(0, 1)).toString(), "-");
  // 3000 bytes show as 3.00 KB, so a KB is 1000 bytes here; with 1024 it would read 2.93.
  EXPECT_EQ(page->model()->data(page->model()->index(0, 2)).toString(), "3.00 KB (3,000 bytes)");

  // One row without an output folder: no download-all and no open.
  auto* view = page->findChild<QTableView*>("tableView");
  view->selectAll();
  // Entries in parentheses are the ones not offered. The archive without an output folder is
  // enough to withhold the folder actions from the whole selection, while removing needs no folder
  // and stays.
  EXPECT_EQ(contextMenu(view), QStringList({"(Download all images ...)", "(Download selected images ...)",
                                            "(Open output folder ...)", "Remove selected archives ..."}));
  view->clearSelection();
  view->selectRow(0);
  EXPECT_EQ(contextMenu(view), QStringList({"Download all images ...", "Download selected images ...",
                                            "Open output folder ...", "Remove selected archives ..."}));
  saveScreenshot(page);
}

TEST_F(ArchiveTab, RemovingThreeArchivesSendsThreeRemovals) {
  setArchives({archive("job-1", output()), archive("job-2", output()), archive("job-3", output())});
  answerArchives(true, 0);
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 3);
  auto* view = page->findChild<QTableView*>("tableView");
  view->selectAll();
  contextMenu(view, "Remove selected archives ...");
  // One question covers the whole selection, although a request goes out for each archive.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Remove selected archive folders?\n");
  EXPECT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_DELETE) == 3);
  EXPECT_EVENTUALLY_QT(page->model()->rowCount() == 0);
  // Counted again after the rows have gone: the wait above ends as soon as three requests are in
  // and would miss a fourth that followed.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_ARCHIVE_LIST_DELETE), 3u);
}

TEST_F(ArchiveTab, BlockedDownloadsCloseEveryRoad) {
  setArchives({archive("job-blocked", output())});
  answerArchives(true, kArchiveDownloadBlockedFlag);
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 1);
  auto* view = page->findChild<QTableView*>("tableView");
  view->selectRow(0);
  // The flag closes the two download entries only; opening the folder and removing archives
  // remain.
  EXPECT_EQ(contextMenu(view), QStringList({"(Download all images ...)", "(Download selected images ...)",
                                            "Open output folder ...", "Remove selected archives ..."}));
  // A double click opens no frames window.
  page->doubleClicked(view->model()->index(0, 0));
  // The page is the parent of a frames window it opens, so finding no such child means that none
  // was opened.
  EXPECT_EQ(page->findChild<DialogCloudArchiveSlices*>(), nullptr);
  // A frames window made anyway offers no download.
  DialogCloudArchiveSlices frames(page->model()->GetRowContainer(0));
  // The window must look at the flag itself, since here it is made without passing through the
  // page's menu or double click.
  EXPECT_FALSE(frames.findChild<QPushButton*>("pushButtonDownloadSelected")->isEnabled());
}

// The farm names output() for every archive: only the submitted job's
// recorded folder and the folder the user picks are ever written or opened.
TEST_F(ArchiveTab, DownloadAllQueuesByUdmIntoRecordedOrPickedFoldersOnly) {
  // Both folders differ from output(), so the target of a queued download tells whether it came
  // from the client's record, the user's pick or the farm.
  TempDir recorded, picked;
  submittedHere("job-known", recorded.path());
  // job-known has a recorded folder and needs no question. The other three have none: job-farm
  // names a usable folder, job-dots one with "..", job-relative one that is not absolute. The last
  // two may not even serve as the picker's start, which leaves output() as the only candidate.
  setArchives({archive("job-known", output()), archive("job-farm", output()),
               archive("job-dots", output() + "/../elsewhere"), archive("job-relative", "relative/out")});
  answerArchives(true, 0);
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 4);
  auto* view = page->findChild<QTableView*>("tableView");
  view->selectAll();
  queuedJobsForCancel({"job-known", "job-farm", "job-dots", "job-relative"});
  OpenedPaths opened;
  hookPicker();

  // The picker is cancelled: the three unknown jobs' archives stay out.
  contextMenu(view, "Download all images ...");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Download all images?\n");
  // Asked once for the three, starting at the one usable farm folder.
  EXPECT_EQ(pickerStarts, QStringList({QString::fromStdString(output())}));
  page->downloadWorker().wait();
  const std::string known = "\\\\farm\\archive\\job-known";
  // Comparing the whole set also shows that the three archives without a folder were not queued
  // after the cancelled picker.
  EXPECT_EVENTUALLY_QT(queuedTargets() == Targets({{known, recorded.path()}}));
  contextMenu(view, "Open output folder ...");
  // After the cancel only the submitted job has a folder this client accepts, so just that one
  // opens, although the four rows are selected.
  EXPECT_EQ(opened.paths, QStringList({QString::fromStdString(recorded.path())}));

  pickAnswer = QString::fromStdString(picked.path());
  contextMenu(view, "Download all images ...");
  // A cancelled picker is not remembered as an answer, so the second run asks again, once more for
  // the three together.
  EXPECT_EQ(pickerStarts.size(), 2);
  page->downloadWorker().wait();
  // The pick applies only to the archives without a recorded folder; job-known keeps its own. It
  // has now been through two runs with the same target, which the set shows as one entry.
  const Targets expected = {{known, recorded.path()},
                            {"\\\\farm\\archive\\job-farm", picked.path()},
                            {"\\\\farm\\archive\\job-dots", picked.path()},
                            {"\\\\farm\\archive\\job-relative", picked.path()}};
  EXPECT_EVENTUALLY_QT(queuedTargets() == expected);
  // The paths add up over the test, so the earlier opening is dropped before the next one is
  // checked.
  opened.paths.clear();
  contextMenu(view, "Open output folder ...");
  opened.paths.sort();
  // Three archives now share the picked folder, yet it must open once. Both lists are sorted
  // because the order of opening is not part of what is checked.
  QStringList both = {QString::fromStdString(recorded.path()), pickAnswer};
  both.sort();
  EXPECT_EQ(opened.paths, both);
  saveScreenshot(page);
}

TEST_F(ArchiveTab, FramesWindowQueuesOneDownloadPerPlainNonEmptyFile) {
  setArchives({archive("job-frames", output())});
  service().with([&](TestFarmServiceState& state) {
    // Four names with different fates: "a,b.exr" must stay one file despite the comma,
    // "../evil.exr" is refused because it leads out of the folder, "zero.exr" is skipped as empty,
    // and "ok.exr" is the ordinary case. The status line still counts the four, 100 + 100 + 0 +
    // 200 = 400 bytes.
    state.archiveFiles["job-frames"] = {file(1, "a,b.exr", 100), file(2, "../evil.exr", 100), file(3, "zero.exr", 0),
                                        file(4, "ok.exr", 200)};
    return 0;
  });
  answerArchives(true, 0);
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 1);
  auto* view = page->findChild<QTableView*>("tableView");
  view->selectRow(0);
  page->doubleClicked(view->model()->index(0, 0));
  auto* frames = page->findChild<DialogCloudArchiveSlices*>();
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->windowTitle(), "Archived job images: job-frames");
  ASSERT_EVENTUALLY_QT(frames->model()->rowCount() == 4);
  EXPECT_EQ(frames->findChild<QLabel*>("labelStatus")->text(), "Num files: 4   Size: 400");

  // Cancelling the picker starts nothing.
  shellSetPickerHook([](ShellPickerKind, const QString&, const QString&, const QString&) { return QString(); });
  auto* frameView = frames->findChild<QTableView*>("tableView");
  frameView->selectAll();
  QTest::mouseClick(frames->findChild<QPushButton*>("pushButtonDownloadSelected"), Qt::LeftButton);
  // Checked directly after the click: a cancelled picker must not even start the worker.
  EXPECT_FALSE(frames->downloadWorker().isRunning());
  EXPECT_TRUE(boxes.empty());

  // Only 0-byte files: nothing starts, no box.
  const QString folder = QString::fromStdString(output());
  shellSetPickerHook([folder](ShellPickerKind, const QString&, const QString&, const QString&) { return folder; });
  frameView->clearSelection();
  // Rows count from 0 in the farm's order, so this selects zero.exr alone.
  frameView->selectRow(2);
  QTest::mouseClick(frames->findChild<QPushButton*>("pushButtonDownloadSelected"), Qt::LeftButton);
  EXPECT_TRUE(boxes.empty());

  frameView->selectAll();
  queuedJobsForCancel({"job-frames"});
  QTest::mouseClick(frames->findChild<QPushButton*>("pushButtonDownloadSelected"), Qt::LeftButton);
  ASSERT_GE(boxes.size(), 1u);
  // The refused name is reported in a box of its own, and the remaining files still go ahead. The
  // empty file is left out of the queue as well, so two of the four arrive there.
  EXPECT_TRUE(boxes[0].text.contains("../evil.exr"));
  // The result comes after the worker: every plain file was queued.
  ASSERT_EVENTUALLY_QT(boxes.size() == 2);
  EXPECT_EQ(boxes[1].text, "Frames successfully added to transfer queue.");
  // The source is the archive's server path, a slash and the file name. The backslashes of the
  // server path are kept, so the two kinds of separator mix.
  EXPECT_EVENTUALLY_QT(queuedSources() == std::vector<std::string>({"\\\\farm\\archive\\job-frames/a,b.exr",
                                                                    "\\\\farm\\archive\\job-frames/ok.exr"}));
  saveScreenshot(frames);
}

TEST_F(ArchiveTab, ClosingTheFramesWindowDuringADownloadHidesItUntilTheEnd) {
  setArchives({archive("job-close", output())});
  answerArchives(true, 0);
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 1);
  // The QPointer lets the test see the moment the window is deleted. WA_DeleteOnClose would
  // normally delete it at close; the test shows that a running download puts this off.
  QPointer<DialogCloudArchiveSlices> frames = new DialogCloudArchiveSlices(page->model()->GetRowContainer(0), page);
  frames->setAttribute(Qt::WA_DeleteOnClose);
  frames->show();
  ASSERT_EVENTUALLY_QT(frames->model()->rowCount() == 2);
  // Every connection the worker opens is checked slowly from now on.
  farm().on(TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK, [](const TestFarmRequest&) {
    TestFarmReply reply = TestFarmReply::withStatus(1);
    reply.delayMs = 300;
    return reply;
  });
  const QString folder = QString::fromStdString(output());
  shellSetPickerHook([folder](ShellPickerKind, const QString&, const QString&, const QString&) { return folder; });
  queuedJobsForCancel({"job-close"});
  frames->findChild<QTableView*>("tableView")->selectAll();
  QTest::mouseClick(frames->findChild<QPushButton*>("pushButtonDownloadSelected"), Qt::LeftButton);
  // The rest of the test means something only while the worker runs, so it stops here if the
  // worker has already ended.
  ASSERT_TRUE(frames->downloadWorker().isRunning());
  frames->close();
  // The worker belongs to the window, so close() may hide the window but must not destroy it yet.
  EXPECT_FALSE(frames.isNull());
  EXPECT_TRUE(frames->isHidden());
  // A click on pushButton_2 while the window is hidden must not delete it early either.
  QTest::mouseClick(frames->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
  EXPECT_FALSE(frames.isNull());
  // The worker's end deletes the window, without a box.
  EXPECT_EVENTUALLY_QT(frames.isNull());
  // The success message of a normal run must not appear for a window the user has already closed.
  EXPECT_TRUE(boxes.empty());
}

TEST(ArchiveFolders, OnlyAbsoluteFoldersWithoutDotDot) {
  struct Case {
    const char* folder;
    bool usable;
  };
  // ".." counts only as a whole path component, so "/home/me/..x/out" passes. A backslash
  // separates components too: "/home\\..\\out" splits into home, ".." and out and is refused.
  // "out" and the empty string fail because they are not absolute.
  const Case cases[] = {{"/home/me/out", true}, {"/home/me/../out", false}, {"out", false}, {"", false},
                        {"/home/me/..x/out", true}, {"/home\\..\\out", false}};
  for (const Case& c : cases) EXPECT_EQ(archiveOutputFolderUsable(c.folder), c.usable) << c.folder;
}

// Over a session with a QUIC client: "Download all" and the frames window
// fetch by QUIC while it is connected, by the UDM client once it shut down.
class ArchiveQuic : public ArchiveTab {
 protected:
  // Set in the constructor because the base SetUp signs in, and the choice has to be made before
  // that.
  ArchiveQuic() { signInWithQuic_ = true; }
  void SetUp() override {
    ArchiveTab::SetUp();
    // A fatal failure inside ArchiveTab::SetUp returns from that function only, so without this
    // check the set-up would go on with a session that may not exist.
    if (HasFatalFailure()) return;
    serveByQuic("farm/archive/job-q", {{"a.exr", "pixels of a.exr"}, {"b.exr", "pixels of b.exr"}});
    // The transport is chosen by whether QUIC is connected. A test that began earlier could take
    // the UDM road and fail for the wrong reason.
    ASSERT_EVENTUALLY_QT(sessionQuicConnected());
    // Built by hand because archive() writes a server path with backslashes; here the path must
    // equal the one given to serveByQuic above.
    HLV_CONTAINER* record = tarvelonContainerCloudArchive();
    hlvContainerSet(record, CLOUD_ARCHIVE_ARCHIVE_ID, "arc-q");
    hlvContainerSet(record, CLOUD_ARCHIVE_JOB_ID, "job-q");
    hlvContainerSet(record, CLOUD_ARCHIVE_SERVER_PATH, "farm/archive/job-q");
    hlvContainerSet(record, CLOUD_ARCHIVE_OUTPUT_FOLDER, output().c_str());
    setArchives({testFarmRecord(record)});
    answerArchives(true, 0);
  }
  std::string fileText(const std::string& name, const std::string& folder) {
    // A missing file reads as an empty string, so a download that never arrived fails the
    // comparison instead of stopping the test.
    std::ifstream in(folder + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string fileText(const std::string& name) { return fileText(name, output()); }
};

TEST_F(ArchiveQuic, DownloadAllFetchesByQuicThenByUdmOnceQuicShutDown) {
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 1);
  auto* view = page->findChild<QTableView*>("tableView");
  view->selectRow(0);
  // A job this client did not submit, the picker cancelled: nothing is
  // fetched, least of all into the farm's folder.
  hookPicker();
  contextMenu(view, "Download all images ...");
  EXPECT_EQ(pickerStarts.size(), 1);
  // Waited for although nothing should be fetched: the folder is then checked after the work has
  // ended and not before it began.
  page->downloadWorker().wait();
  EXPECT_TRUE(QDir(QString::fromStdString(output())).isEmpty());

  // Once it is a submitted job, its recorded folder gets the files.
  TempDir recorded;
  submittedHere("job-q", recorded.path());
  contextMenu(view, "Download all images ...");
  // Still one question in total, since a recorded folder makes the picker unnecessary.
  EXPECT_EQ(pickerStarts.size(), 1);
  page->downloadWorker().wait();
  EXPECT_EQ(fileText("a.exr", recorded.path()), "pixels of a.exr");
  EXPECT_EQ(fileText("b.exr", recorded.path()), "pixels of b.exr");
  EXPECT_TRUE(QDir(QString::fromStdString(output())).isEmpty());
  // With the files already on disk, an empty UDM queue shows that they came by QUIC.
  EXPECT_TRUE(queuedSources().empty());

  shutSessionQuic();
  // The next download must not start before the client has noticed the shutdown, or it could still
  // choose QUIC.
  ASSERT_EVENTUALLY_QT(!sessionQuicConnected());
  queuedJobsForCancel({"job-q"});
  contextMenu(view, "Download all images ...");
  page->downloadWorker().wait();
  // By UDM the archive is queued as one entry for its whole server folder, not one for each file,
  // and it still goes to the recorded folder.
  EXPECT_EVENTUALLY_QT(queuedTargets() == Targets({{"farm/archive/job-q", recorded.path()}}));
  saveScreenshot(page);
}

TEST_F(ArchiveQuic, FramesWindowFetchesEachChosenFileByQuic) {
  service().with([&](TestFarmServiceState& state) {
    // The sizes match the served contents: "pixels of a.exr" has 15 characters.
    state.archiveFiles["job-q"] = {file(1, "a.exr", 15), file(2, "b.exr", 15)};
    return 0;
  });
  auto* page = showPage<DialogArchive>(ShellDialog::Archive);
  ASSERT_EVENTUALLY_QT(page->model()->rowCount() == 1);
  // The window lives on the stack, so it must not get WA_DeleteOnClose; it goes out of scope
  // before the page that is its parent.
  DialogCloudArchiveSlices frames(page->model()->GetRowContainer(0), page);
  frames.show();
  ASSERT_EVENTUALLY_QT(frames.model()->rowCount() == 2);
  const QString folder = QString::fromStdString(output());
  // Here output() is the folder the user picks, so files may land in it although the farm names
  // the same one.
  shellSetPickerHook([folder](ShellPickerKind, const QString&, const QString&, const QString&) { return folder; });
  frames.findChild<QTableView*>("tableView")->selectRow(1);
  QTest::mouseClick(frames.findChild<QPushButton*>("pushButtonDownloadSelected"), Qt::LeftButton);
  // The box comes after the worker has finished, so the file can be read directly afterwards
  // without another wait.
  ASSERT_EVENTUALLY_QT(boxes.size() == 1);
  EXPECT_EQ(boxes[0].text, "Frames successfully added to transfer queue.");
  EXPECT_EQ(fileText("b.exr"), "pixels of b.exr");
  // Row 1 was b.exr, so a.exr must be missing: the window fetches the chosen files and not the
  // archive's whole folder.
  EXPECT_FALSE(std::ifstream(output() + "/a.exr").good());
}
