// A sign-in refused for an outdated client whose update the user accepts:
// the download dialog opens with the farm's version and address, and
// closing it after a failed download ends the sign-in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "halvex/container/container.h"
#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/update/self_update.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/sign_in/sign_in_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

TEST_F(SignInTest, AcceptingTheOfferedUpdateOpensTheDownloadInsteadOfSigningIn) {
  // Nothing listens on port 1: the download fails at once.
  const char* const address = "https://127.0.0.1:1/kestrin-9.99.run";
  // Statuses 10 and 141 must lead to the same offer, so both run through the whole sequence with a
  // dialog of their own.
  for (uint32_t status : {10u, 141u}) {
    SCOPED_TRACE(status);
    // The fixture's list keeps growing over the loop; without clearing, status 141 would find the
    // two boxes of status 10 and the count of two would no longer fit.
    boxes.clear();
    questionAnswer = QMessageBox::Yes;
    service().with([&](TestFarmServiceState& state) {
      // The values under 0x70003 and 0x70012 come back in the label text below as the offer's
      // version and address.
      HLV_CONTAINER* answer = testFarmMake({{0x70003, "9.99"}, {0x70012, address}});
      state.signInReplies.push_back(testFarmReplyRecord(answer, status));
      return 0;
    });
    SignInReceiver seen;
    DialogConnect dialog(&seen);
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonUser"), Qt::LeftButton);
    dialog.findChild<QLineEdit*>("lineEditStudioAccount")->setText("Studio");
    dialog.findChild<QLineEdit*>("lineEditUsername")->setText("artist");
    dialog.findChild<QLineEdit*>("lineEditPassword")->setText("secret");
    QString shown;
    // The download dialog opens modally inside loginAndWait, which can't return until that dialog
    // is closed. Its checks therefore run from the driver's callback.
    const bool opened = driveModal([&] { loginAndWait(dialog); },
                                   [] { return qobject_cast<DialogDownloadKSN*>(activeModal()); },
                                   [&](QWidget* download) {
                                     shown = download->findChild<QLabel*>("label")->text();
                                     // Box one is the question, box two the download error.
                                     // Waiting for the error before rejecting makes sure the
                                     // failure was reported while the dialog was still open.
                                     EXPECT_TRUE(waitUntilQt([&] { return boxes.size() == 2; }));
                                     saveScreenshot(download, QString::number(status));
                                     static_cast<QDialog*>(download)->reject();
                                   });
    ASSERT_TRUE(opened);
    EXPECT_EQ(shown, QString("Updating user interface to version 9.99 from:\n\n'%1'. \n\nThe installation will "
                             "automatically start once the download completes.\n")
                         .arg(address));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.startsWith("A new version of the vantrel is now available."));
    EXPECT_EQ(boxes[1].text, "Error updating to latest installer. Plese contact Render Farm Administrator");
    EXPECT_TRUE(seen.established.empty());
    // Result 0 is QDialog::Rejected: accepting the update isn't a sign-in, so the receiver's list
    // stays empty too.
    EXPECT_EQ(dialog.result(), 0);
  }
}
