// A signed-in window against the farm: the download client designation
// (302) and a new sign-in over a running session.
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/session/dialog_download_client.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Answers every box with `answer` and keeps "<title>|<text>".
class Boxes {
 public:
  // The hook is global and its lambda holds this object's address, so a Boxes must stay where it
  // was made. The destructor sets the hook to null instead of putting an earlier one back: if two
  // overlapped, the end of one would leave the other recording nothing. The tests therefore give
  // each its own scope.
  explicit Boxes(QMessageBox::StandardButton answer = QMessageBox::Ok) {
    uiSetMessageBoxHook([this, answer](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons) {
      seen << title + "|" + text;
      return answer;
    });
  }
  ~Boxes() { uiSetMessageBoxHook(nullptr); }
  QStringList seen;
};

const QString kTitle = "Download Client Configuration";

}  // namespace

class DownloadClient : public SessionTest {
 protected:
  std::string designation() {
    // The farm keeps it under the customer id the session sent.
    const std::string cid = g_sessionCid.toStdString();
    return service().with([&cid](TestFarmServiceState& state) {
      auto found = state.downloadClients.find(cid);
      return found == state.downloadClients.end() ? std::string("<none>") : found->second;
    });
  }
  // Types both fields, clicks Apply; the dialog's result.
  int apply(DialogDownloadClient& dialog, const QString& node, const QString& path) {
    // setText replaces what the dialog filled in from the stored values, so a case doesn't depend
    // on them. The fields are found by object name; a renamed widget would give a null pointer
    // here.
    dialog.findChild<QLineEdit*>("lineEditDownloadClientNode")->setText(node);
    dialog.findChild<QLineEdit*>("lineEditDownloadClientPath")->setText(path);
    // The click is handled before mouseClick returns, so the result can be read at once without
    // running the dialog's own event loop.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    return dialog.result();
  }
  // A folder that really exists, because Apply refuses a path that doesn't.
  TempDir share_;
};

TEST_F(DownloadClient, ApplySendsTheTrimmedDesignationAndKeepsItOnSuccess) {
  addAccount("download-admin");
  ASSERT_TRUE(signIn("download-admin"));
  // Set before the dialog is made, since its constructor fills the node field from this value.
  g_downloadClientNode = "old-node";
  g_downloadClientPath = "";
  Boxes boxes;
  {
    DialogDownloadClient dialog(window());
    EXPECT_EQ(dialog.windowTitle(), kTitle);
    EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("lineEditDownloadClientNode")->text(), "old-node");
    dialog.show();
    saveScreenshot(&dialog);
    // Both fields carry blanks at each end: "  render-pc " has to reach the farm and the stored
    // value as "render-pc".
    EXPECT_EQ(apply(dialog, "  render-pc ", "  " + QString::fromStdString(share_.path()) + " "), QDialog::Accepted);
  }
  EXPECT_EQ(designation(), "render-pc|" + share_.path());
  EXPECT_EQ(g_downloadClientNode, "render-pc");
  EXPECT_EQ(g_downloadClientPath, QString::fromStdString(share_.path()));

  // A node without a path is sent as it is.
  {
    DialogDownloadClient dialog(window());
    EXPECT_EQ(apply(dialog, "night-pc", ""), QDialog::Accepted);
  }
  EXPECT_EQ(designation(), "night-pc|");
  EXPECT_TRUE(g_downloadClientPath.isEmpty());

  // Clear, then Cancel: nothing changes.
  {
    // Clear empties only the field. Until Apply, the farm's entry and the stored node both stay
    // "night-pc".
    DialogDownloadClient dialog(window());
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonClear"), Qt::LeftButton);
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("lineEditDownloadClientNode")->text().isEmpty());
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonCancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(designation(), "night-pc|");
  EXPECT_EQ(g_downloadClientNode, "night-pc");
  EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(DownloadClient, AMissingPathOrAFailedExchangeTellsTheUserAndKeepsTheValues) {
  addAccount("download-failing");
  ASSERT_TRUE(signIn("download-failing"));
  g_downloadClientNode = "kept";
  g_downloadClientPath = "";
  // The farm hangs up without an answer: the exchange fails.
  farm().on(TARVELON_MSG_TYPE_CLOUD_DOWNLOAD_CLIENT_UPDATE, [](const TestFarmRequest&) {
    TestFarmReply reply;
    reply.closeAfter = 0;
    return reply;
  });
  // The first path fails the folder check. The empty one passes it, as a node alone is allowed,
  // and so gets as far as the failing exchange. Each shows exactly one box.
  struct Case {
    const char* path;
    const char* box;
  } cases[] = {{"/no/such/share", "Network path does not exist !!"},
               {"", "Error sending download client details !!"}};
  for (const Case& c : cases) {
    Boxes boxes;
    DialogDownloadClient dialog(window());
    // A dialog that was never closed has result 0, the same as Rejected, so the check is only that
    // it wasn't accepted.
    EXPECT_NE(apply(dialog, "render-pc", c.path), QDialog::Accepted) << c.path;
    EXPECT_EQ(boxes.seen, QStringList{kTitle + "|" + c.box}) << c.path;
  }
  EXPECT_EQ(designation(), "<none>");
  EXPECT_EQ(g_downloadClientNode, "kept");

  // Signed out, nothing can be sent.
  signOut();
  Boxes boxes;
  DialogDownloadClient dialog(window());
  EXPECT_NE(apply(dialog, "render-pc", ""), QDialog::Accepted);
  EXPECT_EQ(boxes.seen, QStringList{kTitle + "|Error sending download client details !!"});
}

class NewSignIn : public SessionTest {};

TEST_F(NewSignIn, NoKeepsTheSessionYesEndsItAndOpensTheSignInDialog) {
  addAccount("switching-artist");
  ASSERT_TRUE(signIn("switching-artist"));
  Ui_MainWindow* ui = window()->form();
  {
    Boxes boxes(QMessageBox::No);
    ui->actionConnect->trigger();
    EXPECT_EQ(boxes.seen, QStringList{"Close connection|Close current connection ?"});
    EXPECT_TRUE(g_cloudSession != nullptr);
    EXPECT_EQ(window()->findChild<DialogConnect*>(), nullptr);
  }
  Boxes boxes(QMessageBox::Yes);
  // Counted before the trigger, so that only a close caused by the new sign-in satisfies the wait
  // at the end.
  const int closes = closesSeen();
  // The trigger doesn't return while the modal dialog is open. The second function finds the
  // dialog meanwhile, and the third rejects it, which lets the trigger finish.
  const bool found = driveModal([&] { ui->actionConnect->trigger(); },
                                [] { return qobject_cast<DialogConnect*>(activeModal()); },
                                [](QWidget* dialog) {
                                  saveScreenshot(dialog);
                                  static_cast<DialogConnect*>(dialog)->reject();
                                });
  EXPECT_TRUE(found);
  EXPECT_EQ(boxes.seen.size(), 1);
  // The session may end after the trigger has returned, so both the close and the cleared session
  // are waited for.
  EXPECT_EVENTUALLY_QT(closesSeen() > closes && !g_cloudSession);
}
