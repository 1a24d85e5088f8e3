// The branding editor: the studio's images fetched at opening, the sizes and
// names Browse takes, what Apply sends, and the splash preview.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/settings/dialog_branding.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/splash_preview.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/settings/settings_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// The name must belong to a line edit of the dialog, because callers use the returned pointer
// without a check.
QLineEdit* edit(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }

std::string fileBytes(const std::string& path) { return readTestFile(path); }

class BrandingTest : public SettingsTest {
 protected:
  // The studio's record at the farm holds these images (an empty one: unset).
  void studioImages(const std::string& logo, const std::string& splash, const std::string& background) {
    // The record is stored under the id that SetUp copied into g_sessionCid, so the dialog's
    // request, which names that id, finds it.
    service().with([&](TestFarmServiceState& state) {
      HLV_CONTAINER* record = tarvelonContainerCloudClient();
      hlvContainerSet(record, CLOUD_CLIENT_CID, state.cid.c_str());
      const std::pair<HLV_CONTAINER_OID, const std::string*> fields[] = {
          {CLOUD_CLIENT_LOGO_BITMAP, &logo},
          {CLOUD_CLIENT_SPLASH_BITMAP, &splash},
          {CLOUD_CLIENT_BACKGROUND_BITMAP, &background}};
      // An empty string leaves its field out of the record altogether instead of setting it with
      // length zero.
      for (const auto& [oid, bytes] : fields)
        if (!bytes->empty()) hlvContainerBinarySet(record, oid, bytes->data(), bytes->size());
      // The raw record is not freed here: it goes to testFarmRecord, and the branding map keeps
      // the result.
      state.branding[state.cid] = testFarmRecord(record);
      return 0;
    });
  }
  // Counts the records the farm holds from branding updates, so an attempt that never reached it
  // adds nothing.
  size_t recordsSent() {
    return service().with([](TestFarmServiceState& state) { return state.brandingSets.size(); });
  }
  // A path in the temporary folder, where the dialog puts what it fetches. writePng writes one
  // level higher, into the test's home, so sources and fetched copies stay apart.
  std::string local(const char* name) { return g_tempFolder.toStdString() + "/" + name; }
};

TEST_F(BrandingTest, OpeningFetchesTheStudioImagesIntoTheTemporaryFolder) {
  const std::string logo = fileBytes(writePng("logo.png", 183, 102));
  const std::string splash = fileBytes(writePng("splash.png", 1280, 720));
  const std::string background = fileBytes(writePng("background.png", 1080, 720));
  // The images must be at the farm before the dialog is built, because opening it is what fetches
  // them and no later step asks again.
  studioImages(logo, splash, background);
  // A copy from an earlier opening goes, also when the farm has no such image.
  writeTestFile(local("client_email_header.png"), "stale");

  DialogBranding dialog(nullptr);
  dialog.show();
  saveScreenshot(&dialog);
  EXPECT_EQ(dialog.windowTitle(), "Custom Branding");
  EXPECT_EQ(readTestFile(local("client_logo.png")), logo);
  EXPECT_EQ(readTestFile(local("client_splash.png")), splash);
  EXPECT_EQ(readTestFile(local("client_background.png")), background);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(local("client_email_header.png"))));
  // The field is filled with the path even though no such file exists after the fetch.
  EXPECT_EQ(edit(&dialog, "lineEditEmailHeaderImage")->text().toStdString(), local("client_email_header.png"));
  // The label holds the logo at its own 183 x 102, not scaled.
  EXPECT_EQ(dialog.findChild<QLabel*>("labelLogo")->pixmap(Qt::ReturnByValue).size(), QSize(183, 102));
  std::vector<HLV_CONTAINER*> asked = received(TARVELON_MSG_TYPE_CLOUD_BRANDING_IMAGES_GET);
  // One request covers all the images. The assertion also guards the index used next.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(QString(hlvContainerInternalGetStr(asked[0], CLOUD_CLIENT_CID)), g_sessionCid);
  for (HLV_CONTAINER* request : asked) hlvContainerFree(request);
}

struct BrowseCase {
  const char* button;
  const char* edit;
  const char* file;
  int width, height;
  const char* refusal;  // null: accepted
};

TEST_F(BrandingTest, BrowseTakesOnlyPngFilesOfTheRequiredSize) {
  // The rows run in order on one dialog, so a path accepted by one row is what a later refusal on
  // the same field must leave in place. The first logo is one pixel too tall. The second has the
  // right size and differs from the accepted third only in its upper-case ending. The 17 x 5
  // header shows that the email image has no fixed size. The .jpg holds PNG data, as writePng
  // ignores the ending, so that refusal goes by the name.
  const BrowseCase cases[] = {
      {"pushButtonBrowseLogo", "lineEditLogo", "tall-logo.png", 183, 103, "Imvalid image dimentions!"},
      {"pushButtonBrowseLogo", "lineEditLogo", "logo.PNG", 183, 102, "Imvalid image dimentions!"},
      {"pushButtonBrowseLogo", "lineEditLogo", "logo.png", 183, 102, nullptr},
      {"pushButtonBrowseSplash", "lineEditSplash", "splash.png", 1280, 720, nullptr},
      {"pushButtonBrowseBackground", "lineEditBackground", "background.png", 1280, 720, "Imvalid image dimentions!"},
      {"pushButtonBrowseEmail", "lineEditEmailHeaderImage", "header.png", 17, 5, nullptr},
      {"pushButtonBrowseEmail", "lineEditEmailHeaderImage", "header.jpg", 300, 75, "Imvalid image format!"},
  };
  DialogBranding dialog(nullptr);
  dialog.show();
  for (const BrowseCase& c : cases) {
    // The fixture only ever appends boxes, so they are cleared to make the count belong to this
    // row.
    boxes.clear();
    const QString before = edit(&dialog, c.edit)->text();
    const QString chosen = QString::fromStdString(writePng(c.file, c.width, c.height));
    // Exactly one answer is queued; the picker hook takes it off again when the button opens the
    // picker.
    pickerAnswers = {chosen};
    clickNamed(&dialog, c.button);
    if (c.refusal) {
      // Fatal, since the next checks read boxes[0].
      ASSERT_EQ(boxes.size(), 1u) << c.file;
      EXPECT_EQ(boxes[0].text, c.refusal) << c.file;
      EXPECT_EQ(boxes[0].title, "Custom Branding");
      EXPECT_EQ(edit(&dialog, c.edit)->text(), before) << c.file;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.file;
      EXPECT_EQ(edit(&dialog, c.edit)->text(), chosen) << c.file;
    }
  }
  // The last row was refused, so the label must still show the picture of the accepted header.png.
  EXPECT_EQ(dialog.findChild<QLabel*>("labelEmailHeaderImage")->pixmap(Qt::ReturnByValue).size(), QSize(17, 5));
  saveScreenshot(&dialog);
}

TEST_F(BrandingTest, ApplySendsTheFilledImagesWithTheStudioId) {
  DialogBranding dialog(nullptr);
  dialog.show();
  // With all four fields empty the missing email header alone stops Apply. The second half shows
  // that the other three may stay empty.
  for (const char* name : {"lineEditLogo", "lineEditSplash", "lineEditBackground", "lineEditEmailHeaderImage"})
    edit(&dialog, name)->clear();
  clickNamed(&dialog, "pushButtonApply");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please validate email URL !");
  EXPECT_EQ(recordsSent(), 0u);

  const std::string header = fileBytes(writePng("header.png", 300, 75));
  // The two blanks at the end must be trimmed by Apply; taken literally, the path would name no
  // file.
  edit(&dialog, "lineEditEmailHeaderImage")->setText(QString::fromStdString(folder("header.png")) + "  ");
  clickNamed(&dialog, "pushButtonApply");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The farm took the record: it names the studio and holds only the header.
  std::pair<std::string, std::vector<bool>> sent = service().with([](TestFarmServiceState& state) {
    // The pointer is borrowed from the farm's state, so everything needed is copied out before the
    // lambda returns.
    HLV_CONTAINER* record = state.brandingSets.at(0).get();
    size_t length = 0;
    const void* bytes = hlvContainerBinaryGet(record, CLOUD_CLIENT_EMAIL_HEADER_BITMAP, &length);
    std::vector<bool> others;
    for (HLV_CONTAINER_OID oid : {CLOUD_CLIENT_LOGO_BITMAP, CLOUD_CLIENT_SPLASH_BITMAP, CLOUD_CLIENT_BACKGROUND_BITMAP}) {
      size_t other = 0;
      // A field counts as present only with a pointer and a length above zero, so a field sent
      // empty would also read as false.
      others.push_back(hlvContainerBinaryGet(record, oid, &other) != nullptr && other > 0);
    }
    // The string copies the bytes, which belong to the record.
    return std::make_pair(std::string(static_cast<const char*>(bytes), length), others);
  });
  EXPECT_EQ(sent.first, header);
  EXPECT_EQ(sent.second, std::vector<bool>({false, false, false}));
  EXPECT_EQ(recordsSent(), 1u);
}

TEST_F(BrandingTest, ApplyRefusesMissingFilesAndStaysOpenWhenTheFarmIsOutOfReach) {
  DialogBranding dialog(nullptr);
  dialog.show();
  // Nothing was fetched: the paths name files that do not exist.
  edit(&dialog, "lineEditEmailHeaderImage")->setText(QString::fromStdString(writePng("header.png", 300, 75)));
  clickNamed(&dialog, "pushButtonApply");
  ASSERT_EQ(boxes.size(), 1u);
  // Logo, splash and background all name missing files, yet there is one box: the first bad path
  // ends Apply.
  EXPECT_EQ(boxes[0].text, "Logo image path is not valid!");

  boxes.clear();
  // A cleared field means no image to send, so the path checks pass and Apply gets as far as
  // sending.
  for (const char* name : {"lineEditLogo", "lineEditSplash", "lineEditBackground"}) edit(&dialog, name)->clear();
  // The session goes only now, after the dialog has opened, so that the failure belongs to Apply.
  signOut();
  clickNamed(&dialog, "pushButtonApply");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The branding images could not be sent.");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(recordsSent(), 0u);
}

TEST_F(BrandingTest, TheSplashPreviewIsAFifthOfTheScreenAndClosesItself) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  DialogBrandingSplashTest preview(QString::fromStdString(writePng("splash.png", 1280, 720)), nullptr);
  EXPECT_EQ(preview.size(), QSize(screen.width() / 5, 450));
  EXPECT_TRUE(preview.windowFlags() & Qt::SplashScreen);
  EXPECT_TRUE(preview.windowFlags() & Qt::FramelessWindowHint);
  const QPixmap shown = preview.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue);
  ASSERT_FALSE(shown.isNull());
  // The picture covers 450 x (a fifth of the width), keeping its proportions.
  EXPECT_GE(shown.width(), 450);
  // With a screen 1920 wide the area to cover is 450 x 384. For a 1280 x 720 picture the factors
  // are 450/1280 = 0.35 and 384/720 = 0.53; the larger one is used, so the height fits exactly and
  // the width overshoots 450.
  EXPECT_GE(shown.height(), screen.width() / 5);
  // The position is worked out from the scaled picture, not from the window. On 1920 x 1080 with a
  // picture of 682 x 384 that is 960 - 341 = 619 and 540 - 192 = 348.
  EXPECT_EQ(preview.pos(), QPoint(screen.width() / 2 - shown.width() / 2, screen.height() / 2 - shown.height() / 2));
  // The expected value goes through the same scaling as the timer, so the check does not depend on
  // how far the tests shorten their waits.
  EXPECT_EQ(preview.closeTimer()->interval(), static_cast<int>(hlvScaleMs(5000)));
  preview.show();
  saveScreenshot(&preview);
  EXPECT_EVENTUALLY_QT(!preview.isVisible());
}

// On a real X screen 1920 wide (Xvfb), as the preview appears to a user.
TEST_F(BrandingTest, UnderXvfbAt1920WideTheSplashPreviewIs384By450AndCentred) {
  // The shell prints a path only when it finds the program, so empty output means there is nothing
  // to run.
  if (runTestCommand("command -v Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string image = writePng("splash.png", 1280, 720);
  // The server writes its display number here through descriptor 3. The script polls until the
  // file has content, at most 1200 times 0.05 s, which is a minute.
  const std::string displayFile = folder("display");
  int exitCode = -1;
  // The server picks a free display itself and names it (-displayfd), so
  // servers of tests running beside this one never meet on one number. The
  // probe waits 100 times shorter: the 5 s close comes after 50 ms.
  const std::string output = runTestCommand(
      "Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>'" + displayFile + "' 2>/dev/null & server=$!; " +
          "for i in $(seq 1200); do [ -s '" + displayFile + "' ] && break; sleep 0.05; done; " +
          "DISPLAY=:$(head -n 1 '" + displayFile + "') ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb '" +
          std::string(SPLASH_PROBE) + "' '" + image + "' 0.01 2>/dev/null; code=$?; kill $server; wait $server; exit $code",
      &exitCode);
  // This is the probe's own exit code: the script saves it before stopping the server and exits
  // with it.
  ASSERT_EQ(exitCode, 0) << output;
  // The line end is part of the search text, so a longer number that begins with the same digits
  // does not match.
  EXPECT_NE(output.find("screen 1920x1080\n"), std::string::npos) << output;
  EXPECT_NE(output.find("size 384x450\n"), std::string::npos) << output;
  // The 1280 x 720 picture becomes 682 x 384, centred on the screen.
  EXPECT_NE(output.find("pos 619,348\n"), std::string::npos) << output;
  const size_t closed = output.find("closed_after_ms ");
  ASSERT_NE(closed, std::string::npos) << output;
  // The label "closed_after_ms " is 16 characters long, so the number starts there. Only a lower
  // bound is checked, as a busy machine may close the preview later than the 50 ms.
  EXPECT_GE(std::stoll(output.substr(closed + 16)), 50) << output;
}

}  // namespace
