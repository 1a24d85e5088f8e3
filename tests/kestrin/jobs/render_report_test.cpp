// The render report of a history record, as the reports tab opens it.
#include <QBuffer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "kestrin/jobs/dialog_log.h"
#include "kestrin/jobs/dialog_render_report.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "tarvelon/layouts/job_history.h"
#include "tests/kestrin/jobs/history_fixture.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Signed in with the commands shown (flag 0x40) and node details (queue
// flag 0x10).
class RenderReport : public JobsTest {
 protected:
  // Set in the constructor because JobsTest::SetUp runs later and must find the value in place.
  RenderReport() { signInFlags_ = 0x40; }
  void SetUp() override {
    JobsTest::SetUp();
    answerQueueFlags(0x10);
  }
  // The caller owns the dialog although window() is its Qt parent, so it has to be destroyed
  // before the window is, which the end of each test sees to. It is shown at once because
  // isVisible() on a child stays false while its dialog is hidden.
  std::unique_ptr<DialogRenderReport> open(HLV_CONTAINER* record) {
    auto report = std::make_unique<DialogRenderReport>(record, window());
    report->show();
    return report;
  }
};

// Keeps the sign-in flags JobsTest starts with and sends no queue flags, so neither permission is
// granted.
class RenderReportPlain : public JobsTest {};

// Gives the first column whose header equals the title exactly, or -1. Columns hidden in the view
// are found too, since the headers are read from the model.
int columnOf(QTableView* view, const QString& title) {
  for (int i = 0; i < view->model()->columnCount(); ++i)
    if (view->model()->headerData(i, Qt::Horizontal).toString() == title) return i;
  return -1;
}

QString cell(QTableView* view, int row, const QString& title) {
  return view->model()->index(row, columnOf(view, title)).data().toString();
}

// Encodes a real 64 x 40 picture in memory, so the dialog has to decode it before the label can
// hold a pixmap.
std::string pngBytes() {
  QImage image(64, 40, QImage::Format_RGB32);
  image.fill(QColor(200, 80, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Three degrees of completeness: slice 1 has all the fields and a separately stored log, slice 2
// has a download without a time and its log as a plain field, and slice 3 has nothing, which gives
// the dashes and the missing log.
const std::vector<ReportSlice> kSlices = {
    {1,
     {{HISTORY_SLICE_DOWNLOADED, uint64_t{1048576}},
      {HISTORY_SLICE_DOWNLOAD_TIME, uint32_t{8}},
      {HISTORY_SLICE_PPI, uint32_t{12345}},
      {HISTORY_SLICE_MEMORY_USED, uint32_t{2048}},
      {HISTORY_SLICE_CREDITS, 1.25},
      {HISTORY_SLICE_RENDER_TIME, uint32_t{75}},
      {HISTORY_SLICE_NODE, "node-7"}},
     "compressed log of slice 1"},
    {2, {{HISTORY_SLICE_DOWNLOADED, uint64_t{1048576}}, {HISTORY_SLICE_LOG, "plain log of slice 2"}}},
    {3, {}},
};

}  // namespace

TEST_F(RenderReport, ShowsTheRecordsFieldsSlicesAndEvents) {
  auto report = open(reportRecord(kSlices, pngBytes()));
  const struct {
    const char* field;
    const char* text;
  } fields[] = {{"lineEditStudioName", "Studio One"}, {"lineEditLease", "North nights"},
                {"lineEditQueueId", "Q-REPORT"},     {"lineEditProject", "shot-a"},
                {"lineEditSceneFile", "scenes/a.mb"}, {"lineEditSubmitter", "ann"},
                {"lineEditFrames", "3-40 step=2"},   {"lineEditPool", "pool-1"},
                {"lineEditRenderCredits", "12.50"},  {"lineEditQueueTime", "01h 02m 05s"},
                {"lineEditUploadSize", "1,048,576"}, {"lineEditDownloadSize", "0"},
                {"lineEditStatus", "SUCCESS"},       {"lineEditProcessingTime", "01m 30s"},
                {"lineEditKXDCommand", "<none>"},    {"lineEditZQVCommand", "render -s 3 -e 40"}};
  // The names must equal the object names in the dialog's form, since findChild looks the widgets
  // up by them.
  for (const auto& f : fields)
    EXPECT_EQ(report->findChild<QLineEdit*>(f.field)->text(), f.text) << f.field;
  EXPECT_TRUE(report->findChild<QLineEdit*>("lineEditQueueId")->isReadOnly());
  EXPECT_FALSE(report->findChild<QLineEdit*>("lineEditZQVCommand")->isReadOnly());
  EXPECT_EQ(report->findChild<QLabel*>("labelJobId")->text(), "job-report");
  // ReturnByValue selects the overload that returns a pixmap instead of a pointer; a null pixmap
  // would mean that the PNG bytes were not decoded.
  EXPECT_FALSE(report->findChild<QLabel*>("labelImage")->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_TRUE(report->findChild<QGroupBox*>("groupBoxExecCommands")->isVisible());

  QTableView* slices = report->findChild<QTableView*>("tableView");
  ASSERT_EQ(slices->model()->rowCount(), 3);
  // 1,048,576 bytes in 8 seconds are 1,048,576 bits per second, shown as 1.05 Mbps with a mega of
  // 1,000,000. Slice 2 has no download time, so its cell stops after the size.
  EXPECT_EQ(cell(slices, 0, "Download"), "1,048,576 08s @ 1.05 Mbps");
  EXPECT_EQ(cell(slices, 1, "Download"), "1,048,576");
  // The stored number is in ten-thousandths: 12345 stands for 1.2345 and is shown with two
  // decimals.
  EXPECT_EQ(cell(slices, 0, "PPI"), "1.23");
  EXPECT_EQ(cell(slices, 2, "PPI"), "-");
  EXPECT_EQ(cell(slices, 0, "Memory Used"), "2,048 KB");
  EXPECT_EQ(cell(slices, 0, "Render Credits"), "1.25");
  EXPECT_EQ(cell(slices, 2, "Render Credits"), "-");
  EXPECT_EQ(cell(slices, 0, "Render Time"), "01m 15s");
  EXPECT_EQ(cell(slices, 0, "Frame(s)"), "10-19 (step=1)");
  EXPECT_EQ(cell(slices, 0, "Rendering Node"), "node-7");
  EXPECT_FALSE(slices->isColumnHidden(columnOf(slices, "Rendering Node")));
  QTableView* events = report->findChild<QTableView*>("tableViewEvents");
  ASSERT_EQ(events->model()->rowCount(), 1);
  EXPECT_EQ(cell(events, 0, "Time"), "-");
  EXPECT_EQ(cell(events, 0, "Event"), "queued");
  saveScreenshot(report.get(), "render_report");
}

TEST_F(RenderReport, DoubleClickOpensTheStoredLogsWithoutUpdate) {
  auto report = open(reportRecord(kSlices));
  QTableView* slices = report->findChild<QTableView*>("tableView");
  ASSERT_EQ(slices->model()->rowCount(), 3);
  const struct {
    int row;
    const char* log;  // null: nothing opens
  } cases[] = {{0, "compressed log of slice 1"}, {1, "plain log of slice 2"}, {2, nullptr}};
  for (const auto& c : cases) {
    // Names the row in failure messages, as the same checks run for each case.
    SCOPED_TRACE(c.row);
    // As the window system delivers it: a click, then the second press as a double click.
    const QPoint at = slices->visualRect(slices->model()->index(c.row, 1)).center();
    // The clicks go to the viewport because visualRect() gives its coordinates, and item views
    // receive their mouse input there.
    QTest::mouseClick(slices->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(slices->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    auto* log = report->findChild<DialogLog*>();
    if (!c.log) {
      EXPECT_EQ(log, nullptr);
      continue;
    }
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->textView()->toPlainText(), c.log);
    EXPECT_TRUE(log->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(log->findChild<QPushButton*>("pushButtonUpdate")->isVisible());
    if (c.row == 0) saveScreenshot(log, "render_report_slice_log");
    // Deleted directly, since closing would only schedule the deletion. A dialog left over from
    // slice 2 would be found again for slice 3, where none may exist.
    delete log;
  }
}

TEST_F(RenderReportPlain, HidesCommandsAndNodeColumnsWithoutThePermissions) {
  // Both globals are checked first, because the hidden widgets below prove nothing unless the
  // permissions are really off.
  ASSERT_FALSE(g_showExecCommands);
  ASSERT_FALSE(g_showNodeDetails);
  DialogRenderReport report(reportRecord(kSlices), window());
  report.show();
  EXPECT_FALSE(report.findChild<QGroupBox*>("groupBoxExecCommands")->isVisible());
  QTableView* slices = report.findChild<QTableView*>("tableView");
  EXPECT_TRUE(slices->isColumnHidden(columnOf(slices, "Rendering Node")));
  EXPECT_TRUE(slices->isColumnHidden(columnOf(slices, "Memory Used")));
  EXPECT_FALSE(slices->isColumnHidden(columnOf(slices, "PPI")));
  // This record is built without picture bytes, so the label falls back to its text; the trailing
  // space is part of it.
  EXPECT_EQ(report.findChild<QLabel*>("labelImage")->text(), "Image Not Available ");
}
