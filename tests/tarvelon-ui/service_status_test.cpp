/*
 * Opens the service status box for a range of codes and compares its text, title, parent and
 * buttons. The call that shows the box doesn't return until the box is closed, so a timer running
 * inside the box's own event loop reads it and presses Ok. The second test covers the status that
 * shows no box, first through the message box hook and then with the hook removed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "cloudapi/core/cloud_api.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/render/service_status.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/wait.h"

namespace {

// Holds copies of what the box showed, since they're compared after it has closed. A box that
// never opened leaves shown false.
struct SeenBox {
  bool shown = false;
  QString title;
  QString text;
  QWidget* parent = nullptr;
  QMessageBox::StandardButtons buttons;
};

// Shows the status as the client does and reads the box while it is open,
// then presses its Ok button. A box that never opens ends the wait after the
// usual limit.
SeenBox showAndRead(uint32_t status, int reason, const QString& version, QWidget* parent,
                    const QString& screenshotName) {
  SeenBox seen;
  QTimer poll;
  auto deadline = std::chrono::steady_clock::now() + kTestWaitLimit;
  // The slot writes to locals of this function by reference; the timer is one of them too, so it
  // can't fire after they're gone.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (std::chrono::steady_clock::now() > deadline) poll.stop();
      return;
    }
    // Reading comes before the click, which closes the box and lets the blocked call below return.
    seen = {true, box->windowTitle(), box->text(), box->parentWidget(), box->standardButtons()};
    saveScreenshot(box, screenshotName);
    box->button(QMessageBox::Ok)->click();
  });
  // The timer has to run before the call below, which blocks while a box is open.
  poll.start(10);
  uiShowServiceStatus("Connect", status, reason, version, parent);
  return seen;
}

}  // namespace

TEST(ServiceStatus, BoxTextFollowsTheStatus) {
  // The version is asked for at run time, so the expected texts follow the client being tested.
  const QString version = QString::fromUtf8(zqvCloudClientVersion());
  const struct {
    const char* name;
    uint32_t status;
    int reason;
    QString text;
  } cases[] = {
      {"offline", 9, 4,
       "ZQV_CLOUD_STATUS_FARM_OFFLINE (code:9): Render farm service is currently offline.\n\n"
       "Reason: RENDER FARM UPGRADE\n"},
      {"offline_unknown_state", 9, 99,
       "ZQV_CLOUD_STATUS_FARM_OFFLINE (code:9): Render farm service is currently offline.\n\nReason: ?\n"},
      {"mismatch", 10, 0,
       "ZQV_CLOUD_STATUS_SOFTWARE_MISMATCH (code:10): Vantrel version mismatch.\n\nYour version: " +
           version +
           "\nRender farm service version: 9.99 ß\n\n"
           "Please download correct version from your render farm service provider.\n"},
      {"update_offered", 141, 0,
       "ZQV_CLOUD_STATUS_SOFTWARE_UPDATE_OPTION (code:141): Vantrel version mismatch.\n\nYour version: " +
           version +
           "\nRender farm service version: 9.99 ß\n\n"
           "Please download correct version from your render farm service provider.\n"},
      {"no_connection", 3, 0, "Error   3: No connection"},
      {"unknown_code", 200, 0, "Unknown error code:200"},
  };
  QDialog parent;
  parent.show();
  // Codes 10 and 141 differ only in their first line. Reason 4 has a text of its own, while 99 has
  // none and shows as "?".
  for (const auto& c : cases) {
    SeenBox seen = showAndRead(c.status, c.reason, "9.99 ß", &parent, c.name);
    ASSERT_TRUE(seen.shown) << c.name;
    EXPECT_EQ(seen.text, c.text) << c.name;
    EXPECT_EQ(seen.title, "Connect");
    EXPECT_EQ(seen.parent, &parent);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  }
}

TEST(ServiceStatus, AbortedTransferShowsNothing) {
  int boxes = 0;
  // The hook answers Ok itself, so no box waits here for a click.
  uiSetMessageBoxHook([&](QMessageBox::Icon, QWidget*, const QString&, const QString&,
                          QMessageBox::StandardButtons) {
    ++boxes;
    return QMessageBox::Ok;
  });
  uiShowServiceStatus("Connect", 61, 0, "", nullptr);
  EXPECT_EQ(boxes, 0);
  // The same hook does count a box for status 3, which shows that the zero for 61 wasn't due to a
  // hook that is never called.
  uiShowServiceStatus("Connect", 3, 0, "", nullptr);
  EXPECT_EQ(boxes, 1) << "a hook answers in place of the box";
  // The hook refers to a local counter and would also answer in place of a real box, so it's
  // removed before the next check.
  uiSetMessageBoxHook(nullptr);

  SeenBox seen = showAndRead(61, 0, "", nullptr, "none");
  EXPECT_FALSE(seen.shown);
  // Looking through the top-level windows also finds a box opened without being modal, which the
  // poll wouldn't notice.
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<QMessageBox*>(widget), nullptr);
}
