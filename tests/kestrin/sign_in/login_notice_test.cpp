// Login notices: shown after the pause unless their kind is 0 or the user
// dismissed that very notice for good; link and text notices; the link
// opens only web pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/sign_in/login_notice.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/worker_threads.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/shell/shared_window.h"
#include "tests/kestrin/sign_in/sign_in_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

using LoginNotices = SignInTest;

HLV_CONTAINER* notice(uint32_t kind, uint32_t checksum, const char* text = "https://farm.example/news") {
  return testFarmMake({{LOGIN_NOTICE_TITLE, "Farm news"},
                       {LOGIN_NOTICE_MESSAGE, "New nodes"},
                       {LOGIN_NOTICE_DESCRIPTION, "Forty more nodes this week."},
                       {LOGIN_NOTICE_TEXT, text},
                       {LOGIN_NOTICE_KIND, kind},
                       {LOGIN_NOTICE_CHECKSUM, checksum}});
}

// Hands the notice to the window's slot; true when a notice dialog showed,
// after `drive` ran on it (which must close it). A notice that is not shown
// returns from the slot at once, so the wait is only a bound for a busy machine.
bool shown(HLV_CONTAINER* record, const std::function<void(DialogLoginUserNotify*)>& drive = {}) {
  return driveModal([&] { sharedWindow()->LoginUserNotifySlot(record); },
                    [] { return qobject_cast<DialogLoginUserNotify*>(activeModal()); },
                    [&](QWidget* window) {
                      auto* dialog = qobject_cast<DialogLoginUserNotify*>(window);
                      if (drive) drive(dialog);
                      if (dialog->isVisible()) dialog->reject();
                    });
}

template <typename Widget>
Widget* part(QWidget* dialog, const char* name) {
  return dialog->findChild<Widget*>(name);
}

}  // namespace

TEST_F(LoginNotices, KindZeroShowsNothingAndLinkAndTextNoticesShowTheirOwnRow) {
  EXPECT_FALSE(shown(notice(0, 1)));

  UrlCatcher browser;
  struct Case {
    const char* name;
    uint32_t kind;
    const char* text;
    bool link;
  } cases[] = {{"link", 1, "https://farm.example/news", true}, {"text", 2, "Line one\nLine two", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(shown(notice(c.kind, 7, c.text), [&](DialogLoginUserNotify* dialog) {
      EXPECT_EQ(dialog->windowTitle(), "Farm news");
      EXPECT_EQ(part<QLabel>(dialog, "labelMessage")->text(), "New nodes");
      EXPECT_EQ(part<QLabel>(dialog, "labelDesc")->text(), "Forty more nodes this week.");
      EXPECT_EQ(part<QLineEdit>(dialog, "lineEditLink")->isVisible(), c.link);
      EXPECT_EQ(part<QPushButton>(dialog, "pushButtonLink")->isVisible(), c.link);
      EXPECT_EQ(part<QPlainTextEdit>(dialog, "plainTextEdit")->isVisible(), !c.link);
      if (c.link) {
        EXPECT_EQ(part<QLineEdit>(dialog, "lineEditLink")->text(), c.text);
      } else {
        EXPECT_EQ(part<QPlainTextEdit>(dialog, "plainTextEdit")->toPlainText(), c.text);
      }
      saveScreenshot(dialog, c.name);
    }));
  }

  // The link opens only web pages, and the notice stays open.
  const struct {
    const char* link;
    bool opens;
  } links[] = {{"https://farm.example/news", true}, {"http://farm.example/", true},
               {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
               {"ftp://farm.example/x", false},    {"not a link", false}};
  for (const auto& link : links) {
    browser.opened.clear();
    EXPECT_TRUE(shown(notice(1, 7, link.link), [&](DialogLoginUserNotify* dialog) {
      QTest::mouseClick(part<QPushButton>(dialog, "pushButtonLink"), Qt::LeftButton);
      EXPECT_TRUE(dialog->isVisible());
    }));
    EXPECT_EQ(browser.opened.size(), link.opens ? 1 : 0) << link.link;
  }
}

TEST_F(LoginNotices, ANoticeDismissedForGoodStaysHiddenUntilItsChecksumChanges) {
  // Without a kept checksum, 0xFFFFFFFF reads as the kept one.
  EXPECT_FALSE(shown(notice(1, 0xFFFFFFFF)));
  EXPECT_FALSE(hlvRegistryIsPresent(g_registryRoot, "LoginUserNotifyCrc"));
  // Cancel without the tick keeps nothing.
  EXPECT_TRUE(shown(notice(1, 41)));
  EXPECT_FALSE(hlvRegistryIsPresent(g_registryRoot, "LoginUserNotifyCrc"));

  EXPECT_TRUE(shown(notice(1, 42), [](DialogLoginUserNotify* dialog) {
    part<QCheckBox>(dialog, "checkBoxDontShow")->setChecked(true);
    QTest::mouseClick(part<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
  }));
  EXPECT_EQ(hlvRegistryGetValue(g_registryRoot, "LoginUserNotifyCrc"), 42);
  EXPECT_FALSE(shown(notice(2, 42)));
  EXPECT_TRUE(shown(notice(1, 43)));
}

TEST_F(LoginNotices, TheThreadHandsTheNoticeOnAfterThePause) {
  hlvSettingOverride(HLV_SETTING_SHELL_LOGIN_NOTICE_WAIT_MS, "100000");  // 100 ms at the tests' scale
  LoginUserNotifyThread thread;
  HLV_CONTAINER* record = notice(1, 5);
  HLV_CONTAINER* handed = nullptr;
  QObject::connect(&thread, &LoginUserNotifyThread::LoginUserNotifySignal, &receiver,
                   [&](HLV_CONTAINER* n) { handed = n; }, Qt::QueuedConnection);
  thread.notice = record;
  QElapsedTimer clock;
  clock.start();
  thread.start();
  ASSERT_EVENTUALLY_QT(handed != nullptr);
  EXPECT_GE(clock.elapsed(), 100);
  EXPECT_EQ(handed, record);
  EXPECT_EQ(thread.notice, nullptr);
  thread.wait();
  hlvContainerFree(handed);
  hlvSettingOverride(HLV_SETTING_SHELL_LOGIN_NOTICE_WAIT_MS, nullptr);
}
