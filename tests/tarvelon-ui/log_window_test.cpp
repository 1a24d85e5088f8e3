/*
 * Exercises the log window through the global queue g_uiLogQueue: a test or the cloud API puts
 * lines in, and the window takes them out and shows them with a time stamp. The fixture builds a
 * new window for each test and empties the queue, which outlives the windows. Lines keep their
 * order, so the tests wait for the last line written and then judge the earlier ones.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <mutex>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "tarvelon-ui/windows/log_window.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

class LogWindow : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    logger_ = std::make_unique<DialogLogger>();
    // Lines a window of an earlier test left behind.
    while (void* line = hlvListPopHead(g_uiLogQueue)) hlvFree(line);
    view_ = logger_->findChild<QPlainTextEdit*>("plainTextEdit");
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    logger_.reset();
    HomeTest::TearDown();
  }

  // The queue holds heap copies that whoever pops them must release with hlvFree, as SetUp does; a
  // pointer into `text` would dangle.
  static void queueLine(const std::string& text) { hlvListAdd(g_uiLogQueue, hlvStrdup(text.c_str())); }
  // Splitting an empty view gives one empty string, not an empty list, so a size of 0 can't be
  // used to test for emptiness.
  QStringList viewLines() const { return view_->toPlainText().split('\n'); }
  bool viewHas(const QString& text) const { return view_->toPlainText().contains(text); }
  template <typename T>
  T* child(const char* name) {
    T* found = logger_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  std::unique_ptr<DialogLogger> logger_;
  QPlainTextEdit* view_ = nullptr;
};

// Matches a stamp such as "Mon Jan  5 09:08:07.123: text" and captures the text; the day may be
// padded with a space.
const QRegularExpression kStampedLine(R"(^\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d\.\d{3}: (.*)$)");

}  // namespace

TEST_F(LogWindow, KeepsTheNewestThousandLinesInOrder) {
  for (int i = 0; i < 1500; ++i) queueLine("line " + std::to_string(i));
  ASSERT_EVENTUALLY_QT(viewHas("line 1499"));
  QStringList lines = viewLines();
  ASSERT_EQ(lines.size(), 1000);
  for (int i = 0; i < 1000; ++i) {
    QRegularExpressionMatch match = kStampedLine.match(lines[i]);
    ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
    ASSERT_EQ(match.captured(1), QString("line %1").arg(500 + i));
  }
  logger_->show();
  saveScreenshot(logger_.get());
}

TEST_F(LogWindow, CollectsWhileHiddenAndClears) {
  EXPECT_EQ(logger_->windowTitle(), "Vantrel Logger");
  EXPECT_EQ(logger_->size(), QSize(775, 536));
  EXPECT_EQ(logger_->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(logger_->isVisible());
  queueLine("first while hidden");
  queueLine("second while hidden é");
  ASSERT_EVENTUALLY_QT(viewHas("second while hidden é"));
  logger_->show();
  QStringList lines = viewLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(": first while hidden"));
  EXPECT_TRUE(lines[1].endsWith(": second while hidden é"));

  QTest::mouseClick(child<QPushButton>("pushButtonClear"), Qt::LeftButton);
  EXPECT_TRUE(view_->toPlainText().isEmpty());
  QTest::mouseClick(child<QPushButton>("pushButtonHide"), Qt::LeftButton);
  EXPECT_FALSE(logger_->isVisible());
  queueLine("after hide");
  ASSERT_EVENTUALLY_QT(viewHas("after hide")) << "a hidden window keeps collecting";
}

// The real cloud API, as the main window wires it: the window's queue gets
// the cloudApi log's lines, and the check boxes choose its levels.
TEST_F(LogWindow, CheckBoxesChooseTheCloudApiLevels) {
  // The cloud API is set up once per process, even if the test is repeated, so later runs keep the
  // log folder of the first.
  static std::once_flag started;
  std::call_once(started, [&] {
    std::string logFolder = home() + "/log";
    std::filesystem::create_directories(logFolder);
    zqvCloudSetLogEnabled(1);
    zqvCloudInit(0, logFolder.c_str());
  });
  ASSERT_NE(zqvCloudLog(), nullptr);
  zqvCloudSetLogLevels(1, 0x3C);  // the window's initial boxes, as the main window sets them
  zqvCloudSetLogQueue(g_uiLogQueue);
  logger_->show();
  ASSERT_EVENTUALLY_QT(viewHas("Initializing transfer interface...."));
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "info with Info checked\n");
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_DETAIL, "detail with Detail unchecked\n");
  // This line has to be written last: once it is in the view, the DETAIL line before it would have
  // arrived too, so its absence is conclusive.
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_ERROR, "first error\n");
  ASSERT_EVENTUALLY_QT(viewHas("first error"));
  EXPECT_TRUE(viewHas("info with Info checked"));
  EXPECT_FALSE(viewHas("detail with Detail unchecked"));
  EXPECT_TRUE(viewHas("KSN") && viewHas("INFO")) << "lines carry channel and level";

  // Each click flips its box, Info from on to off and Detail from off to on, and must change the
  // levels without another zqvCloudSetLogLevels call.
  QTest::mouseClick(child<QCheckBox>("checkBoxInfo"), Qt::LeftButton);
  QTest::mouseClick(child<QCheckBox>("checkBoxDetail"), Qt::LeftButton);
  EXPECT_FALSE(child<QCheckBox>("checkBoxInfo")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("checkBoxDetail")->isChecked());
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "info with Info unchecked\n");
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_DETAIL, "detail with Detail checked\n");
  ASSERT_EVENTUALLY_QT(viewHas("detail with Detail checked"));
  // The queue keeps the order of writing: an INFO line written before the
  // DETAIL one would be in the view by now.
  EXPECT_FALSE(viewHas("info with Info unchecked"));
  saveScreenshot(logger_.get());
  // The API outlives the window, so its lines must stop going into the queue that the other tests
  // share.
  zqvCloudSetLogQueue(nullptr);
}
