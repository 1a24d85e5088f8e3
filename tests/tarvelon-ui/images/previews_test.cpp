// The image pop-up and the progressive preview. The preview talks to the
// loopback farm, whose service answers 322 and 324 with the pictures a test
// scripts; the session accessor points at the farm and a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "tarvelon-ui/common/session_access.h"
#include "tarvelon-ui/images/image_popup.h"
#include "tarvelon-ui/images/image_window.h"
#include "tarvelon-ui/images/progressive_preview.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "tests/support/iff_writer.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// Encodes a picture of one colour as PNG bytes, in memory. With a single opaque colour and a
// lossless format, a test may sample a pixel anywhere and compare it exactly with `colour`.
std::string pngOf(QRgb colour, int width = 64, int height = 48) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A mouse event on the picture inside the window (it passes the event on to
// the window, as a real drag does); `at` in window coordinates.
void sendMouse(QWidget* window, QWidget* picture, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // The picture must lie inside the window, since mapFrom works only from a parent. The global
  // position depends on where the window stands now, so the same `at` gives another global point
  // after a drag.
  QPoint local = picture->mapFrom(window, at);
  QMouseEvent event(type, QPointF(local), QPointF(picture->mapToGlobal(local)), button, buttons, modifiers);
  QApplication::sendEvent(picture, &event);
}

class ImagePopup : public HomeTest {};

// One press, move and release on a fresh pop-up; `moves` says whether the window should follow the
// mouse.
struct DragCase {
  const char* name;
  Qt::MouseButton button;
  Qt::KeyboardModifiers modifiers;
  bool moves;
};

}  // namespace

TEST_F(ImagePopup, ShowsTheFrameFramelessAndOnTop) {
  std::string path = home() + "/slice.0007.png";
  ASSERT_TRUE(writeTestFile(path, pngOf(qRgb(40, 160, 90), 160, 90)));
  DialogImagePopup popup;
  EXPECT_EQ(popup.objectName(), "DialogImagePopup");
  EXPECT_EQ(popup.size(), QSize(400, 300));
  Qt::WindowFlags flags = popup.windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  popup.SetImage(QString::fromStdString(path));
  EXPECT_EQ(popup.windowTitle(), QString::fromStdString(path));
  ASSERT_FALSE(popup.imageWindow()->image().isNull());
  popup.show();
  QImage shown = popup.grab().toImage();
  EXPECT_EQ(shown.pixel(200, 150), qRgb(40, 160, 90));
  saveScreenshot(&popup);
  popup.SetImage(QString::fromStdString(home() + "/gone.png"));
  EXPECT_FALSE(popup.imageWindow()->image().isNull()) << "a missing file keeps the picture";
}

TEST_F(ImagePopup, DragsOnlyWithThePlainLeftButton) {
  const DragCase cases[] = {
      {"left button", Qt::LeftButton, Qt::NoModifier, true},
      {"Shift held", Qt::LeftButton, Qt::ShiftModifier, false},
      {"Ctrl held", Qt::LeftButton, Qt::ControlModifier, false},
      {"right button", Qt::RightButton, Qt::NoModifier, false},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogImagePopup popup;
    popup.move(100, 80);
    popup.show();
    // Reads the position back instead of relying on (100, 80), so the check measures the shift
    // alone even if the window was placed elsewhere.
    QPoint start = popup.pos();
    QWidget* picture = popup.imageWindow();
    sendMouse(&popup, picture, QEvent::MouseButtonPress, QPoint(20, 20), c.button, c.button, c.modifiers);
    // Qt reports a move with no causing button, so the held one stands in `buttons` alone. From
    // (20, 20) to (70, 50) is a shift of (50, 30), the amount a plain left drag must move the
    // window by.
    sendMouse(&popup, picture, QEvent::MouseMove, QPoint(70, 50), Qt::NoButton, c.button, c.modifiers);
    sendMouse(&popup, picture, QEvent::MouseButtonRelease, QPoint(70, 50), c.button, Qt::NoButton, c.modifiers);
    EXPECT_EQ(popup.pos(), c.moves ? start + QPoint(50, 30) : start);
    EXPECT_EQ(popup.size(), QSize(400, 300));
    EXPECT_EQ(popup.cursor().shape(), Qt::ArrowCursor);
  }
}

namespace {

class ProgressivePreview : public HomeTest {
 protected:
  // The order matters: the service is built on a running farm, and the accessor copies the farm's
  // address and temp_, so both must be set before pointAccessorAtFarm().
  void SetUp() override {
    HomeTest::SetUp();
    farm_ = std::make_unique<TestFarmTlsServer>();
    ASSERT_TRUE(farm_->running());
    farm_->trustForClient();
    service_ = std::make_unique<TestFarmService>(*farm_);
    // Two levels below the base folder, so that every "../" a server sends
    // still lands where filesBelowHome looks.
    temp_ = home() + "/a/b/tmp";
    std::filesystem::create_directories(temp_);
    pointAccessorAtFarm();
  }
  void TearDown() override {
    // The accessor is process-wide state and is dropped first, so the next test doesn't inherit
    // the address of a farm that is gone. The farm is then destroyed before the service built on
    // it.
    uiSetSessionAccess({});
    farm_.reset();
    service_.reset();
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
    HomeTest::TearDown();
  }
  void pointAccessorAtFarm() {
    std::string host = farm_->host();
    uint32_t port = farm_->port();
    QString folder = QString::fromStdString(temp_);
    // The callbacks capture copies, not the fixture, so they hold nothing that can dangle once the
    // test ends. Returning true means there is a session; the last test returns false instead.
    uiSetSessionAccess({[host, port](std::string& h, uint32_t& p) {
                          h = host;
                          p = port;
                          return true;
                        },
                        [folder] { return folder; }});
  }
  void script(std::map<std::string, TestFarmPicture> TestFarmServiceState::*pictures, const std::string& job,
              TestFarmPicture picture) {
    // The pointer to member picks the map, progressiveImages or tilePreviews. A second call for
    // the same job overwrites the entry, which lets a test change the answer while a preview is
    // running.
    service_->with([&](TestFarmServiceState& state) {
      (state.*pictures)[job] = picture;
      return 0;
    });
  }
  // The texts the requests of that type carried in that object.
  std::set<std::string> sent(uint32_t type, HLV_CONTAINER_OID oid) {
    // A preview may ask many times, so the number of requests varies; the set folds the repeats
    // into one entry and leaves the distinct texts to compare.
    std::set<std::string> texts;
    for (const TestFarmRequest& r : farm_->received()) {
      if (r.header.type != type) continue;
      HLV_CONTAINER* request = r.container();
      const char* text = hlvContainerInternalGetStr(request, oid);
      // A missing text gets a visible marker, since a std::string can't be made from null. The
      // copy into the set is made before the container is freed.
      texts.insert(text ? text : "<unset>");
      hlvContainerFree(request);
    }
    return texts;
  }
  // Files anywhere below the base folder (the temporary folder included).
  std::vector<std::string> filesBelowHome() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home()))
      if (!entry.is_directory()) found.push_back(entry.path().string());
    return found;
  }
  bool tempEmpty() const { return std::filesystem::is_empty(temp_); }
  static bool shows(DialogImageProgressive& preview, QRgb colour) {
    const QImage& image = preview.imageWindow()->image();
    // Before the first answer the image is null and has no pixel to read, so the null check comes
    // first.
    return !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) == colour;
  }

  std::unique_ptr<TestFarmTlsServer> farm_;
  std::unique_ptr<TestFarmService> service_;
  std::string temp_;
};

}  // namespace

TEST_F(ProgressivePreview, ShowsTheProgressiveImageAndKeepsNoFile) {
  script(&TestFarmServiceState::progressiveImages, "key-7", {"frame.0007.png", pngOf(qRgb(220, 60, 20)), 0});
  // In mode 0 the request carries the third argument, here key-7; the check on sent() below fails
  // if QID-7 goes out instead.
  DialogImageProgressive preview(0, "QID-7", "key-7");
  EXPECT_EQ(preview.objectName(), "DialogImageProgressive");
  EXPECT_EQ(preview.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  preview.show();
  ASSERT_EVENTUALLY_QT(shows(preview, qRgb(220, 60, 20)));
  EXPECT_EQ(sent(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET, ZQV_REQUEST_TEXT), std::set<std::string>{"key-7"});
  EXPECT_TRUE(tempEmpty());
  saveScreenshot(&preview);

  // It keeps asking; bytes that do not decode empty the window.
  size_t asked = farm_->receivedCount(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET);
  script(&TestFarmServiceState::progressiveImages, "key-7", {"frame.0008.png", "not a picture", 0});
  ASSERT_EVENTUALLY_QT(preview.imageWindow()->image().isNull());
  EXPECT_GT(farm_->receivedCount(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET), asked);
  EXPECT_EQ(farm_->receivedCount(TARVELON_MSG_TYPE_TILE_RENDER_PREVIEW_GET), 0u);
  EXPECT_TRUE(tempEmpty());
}

// Two tile previews at once, one an IFF file (its suffix picks our reader);
// each sends only its first text.
TEST_F(ProgressivePreview, TilePreviewsShowTheirOwnPictures) {
  // Each pixel is given as alpha, blue, green, red: the bytes 255, 200, 40, 10 must come out as
  // qRgb(10, 40, 200). A reader that mixed up the channels would show another colour.
  std::string iff = iffw::picture(32, 24, 4, 16, true,
                                  [](uint32_t, uint32_t) { return std::array<uint8_t, 4>{255, 200, 40, 10}; });
  script(&TestFarmServiceState::tilePreviews, "QID-A", {".iff", iff, 0});
  script(&TestFarmServiceState::tilePreviews, "QID-B", {".png", pngOf(qRgb(30, 90, 230)), 0});
  DialogImageProgressive first(1, "QID-A", "");
  DialogImageProgressive second(1, "QID-B", "");
  first.show();
  second.show();
  ASSERT_EVENTUALLY_QT(shows(first, qRgb(10, 40, 200)) && shows(second, qRgb(30, 90, 230)));
  EXPECT_EQ(first.imageWindow()->image().format(), QImage::Format_ARGB32) << "read as IFF";
  EXPECT_EQ(sent(TARVELON_MSG_TYPE_TILE_RENDER_PREVIEW_GET, ZQV_REQUEST_JOB_ID),
            (std::set<std::string>{"QID-A", "QID-B"}));
  EXPECT_EQ(farm_->receivedCount(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET), 0u);
  EXPECT_TRUE(tempEmpty());
  saveScreenshot(&first, "iff");
  saveScreenshot(&second, "png");
}

struct NameCase {
  int mode;
  const char* name;  // 322's file name or 324's suffix
};

TEST_F(ProgressivePreview, ServerNamesWriteNothingOutsideTheFolder) {
  // With the temporary folder at a/b/tmp below home, "../escape.png" would land in a/b and
  // "../../escape.png" in a, both still below home. The absolute name aims at the same place as
  // the latter.
  std::string absolute = home() + "/a/escape.png";
  const NameCase cases[] = {
      {0, "../escape.png"},         {0, "../../escape.png"}, {0, "..\\escape.png"},
      {0, "sub/../../escape.png"},  {0, absolute.c_str()},   {0, "escape.p/../ng"},
      {1, "/../../escape.png"},     {1, ".png/../../escape"}, {1, ""},
  };
  int round = 0;
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round has its own job and colour, from job-1 with red 10 to job-9 with red 90, so a
    // picture from an earlier round can't satisfy the wait.
    std::string job = "job-" + std::to_string(++round);
    QRgb colour = qRgb(10 * round, 100, 200);
    script(c.mode == 0 ? &TestFarmServiceState::progressiveImages : &TestFarmServiceState::tilePreviews, job,
           {c.name, pngOf(colour), 0});
    DialogImageProgressive preview(c.mode, job.c_str(), job.c_str());
    ASSERT_EVENTUALLY_QT(shows(preview, colour)) << "the picture still shows";
    std::vector<std::string> files = filesBelowHome();
    // gtest evaluates the streamed part only when the check fails, so files.front() is reached
    // only with at least one file in the list.
    EXPECT_TRUE(files.empty()) << files.front();
    EXPECT_TRUE(tempEmpty());
  }
}

TEST_F(ProgressivePreview, ClosingWaitsForTheRunningRequestAndFreesItsReply) {
  script(&TestFarmServiceState::progressiveImages, "slow", {"slow.png", pngOf(qRgb(1, 2, 3)), 300});
  auto preview = std::make_unique<DialogImageProgressive>(0, "QID-S", "slow");
  std::atomic<bool> finished{false};
  // A direct connection runs the lambda on the worker's own thread as it ends, which is why the
  // flag is atomic. A queued one would need the test's event loop, and nothing turns that between
  // the reset and the check.
  QObject::connect(&preview->worker(), &QThread::finished, &preview->worker(),
                   [&finished] { finished = true; }, Qt::DirectConnection);
  // The window is never shown: building it is enough to start the worker. Once the farm has the
  // request and the worker still runs, the close below falls in the middle of a request.
  ASSERT_EVENTUALLY(farm_->receivedCount(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET) == 1);
  ASSERT_TRUE(preview->worker().isRunning());
  preview.reset();  // the reply arrives while closing; LeakSanitizer sees it freed
  EXPECT_TRUE(finished) << "the request ended before the window went";
  EXPECT_TRUE(tempEmpty());
}

TEST_F(ProgressivePreview, WithoutASessionNothingIsAsked) {
  // The accessor has to be replaced before the preview is built, because its worker starts at
  // once. The folder is still valid, so the missing session alone stops the requests.
  uiSetSessionAccess({[](std::string&, uint32_t&) { return false; }, [this] { return QString::fromStdString(temp_); }});
  DialogImageProgressive preview(0, "QID-7", "key-7");
  // Without a session the worker ends by itself instead of trying again, which makes the zero
  // connection count below final.
  ASSERT_EVENTUALLY_QT(preview.worker().isFinished());
  EXPECT_EQ(farm_->connectionCount(), 0u);
  EXPECT_TRUE(preview.imageWindow()->image().isNull());
  preview.show();
  saveScreenshot(&preview, "empty");
}
