// Render accounts and the password change against the loopback farm: the
// manager's table, menu and removal, the account form's checks and records,
// and the password digests the farm receives and later signs in with.
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/sign_in.h"
#include "halvex/core/log.h"
#include "kestrin/admin/dialog_change_password.h"
#include "kestrin/admin/dialog_render_account_create.h"
#include "kestrin/admin/dialog_render_account_manager.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "kestrin/shell/window/main_window.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/admin/admin_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

constexpr const char* kSessionPassword = "session-password";
constexpr HLV_CONTAINER_OID kLeaseListId = 0x70002;

QLineEdit* edit(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }
QCheckBox* check(QWidget* dialog, const char* name) { return dialog->findChild<QCheckBox*>(name); }
QComboBox* combo(QWidget* dialog, const char* name) { return dialog->findChild<QComboBox*>(name); }

// What the sign-in sends for a typed password.
QString signInDigest(const QString& typed) {
  HLV_CONTAINER* login = tarvelonContainerConnection();
  connectSetLoginPassword(login, typed.trimmed());
  const QString digest = QString::fromStdString(hlvContainerGetText(login, ZQV_LOGIN_PASSWORD_MD5));
  hlvContainerFree(login);
  return digest;
}

std::string logText() {
  std::string text;
  for (HLV_LOG* log : {zqvCloudLog(), hlvLogGetDefault()})
    if (log && hlvLogGetPath(log)) text += readTestFile(hlvLogGetPath(log));
  return text;
}

}  // namespace

class RenderAccounts : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    managesJobs_ = g_sessionManagesJobs;
  }
  void TearDown() override {
    g_sessionManagesJobs = managesJobs_;
    AdminTest::TearDown();
  }
  // An account of the signed-in studio, kept by the farm.
  void addStudioAccount(const std::string& kxd, const std::string& user, uint32_t flags = 0,
                        const char* digest = "STOREDDIGEST") {
    const std::string cid = g_sessionCid.toStdString();
    service().with([&](TestFarmServiceState& state) {
      state.accounts[kxd] = farmRecord({{RENDER_ACCOUNT_KXD, kxd.c_str()},
                                        {RENDER_ACCOUNT_CID, cid.c_str()},
                                        {RENDER_ACCOUNT_USER_NAME, user.c_str()},
                                        {RENDER_ACCOUNT_FULL_NAME, "Full Name"},
                                        {RENDER_ACCOUNT_EMAIL, "user@studio.test"},
                                        {RENDER_ACCOUNT_MD5_PASSWORD, digest},
                                        {RENDER_ACCOUNT_ASSIGNED_LID, "lease-b"},
                                        {RENDER_ACCOUNT_FLAGS, flags},
                                        {RENDER_ACCOUNT_RENDER_CREDITS, 0.0}});
    });
  }
  void setLeases(std::vector<std::string> ids) {
    const std::string cid = g_sessionCid.toStdString();
    service().with([&](TestFarmServiceState& state) {
      auto& leases = state.leases[cid];
      leases.clear();
      for (const std::string& id : ids) leases.push_back(farmRecord({{kLeaseListId, id.c_str()}}));
    });
  }
  // A copy of the farm's account, as the manager's row holds it.
  hlvContainerPtr farmAccount(const std::string& kxd) {
    return service().with([&](TestFarmServiceState& state) {
      auto found = state.accounts.find(kxd);
      return hlvContainerPtr(found == state.accounts.end() ? nullptr : _hlvContainerDup(found->second.get()));
    });
  }
  // Signs in as a manager of jobs with the leases "lease-a" and "lease-b".
  void signInManager(const std::string& kxd) {
    signInAs(kxd);
    g_sessionManagesJobs = true;
    setLeases({"lease-a", "lease-b"});
  }
  std::vector<hlvContainerPtr> saves() { return requestsOf(TARVELON_MSG_TYPE_CLOUD_KXD_ADD); }

  bool managesJobs_ = false;
};

// --- The password digest ----------------------------------------------------

TEST_F(RenderAccounts, TheDigestsAreTheSignInsAndTheNewPasswordSignsIn) {
  for (const char* typed : {"secret", " pässwörd "}) {
    SCOPED_TRACE(typed);
    const std::string kxd = std::string("digest-") + (typed[0] == ' ' ? "u" : "a");
    signInManager(kxd);
    const size_t changesBefore = countOf(TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD);
    const size_t savesBefore = countOf(TARVELON_MSG_TYPE_CLOUD_KXD_ADD);
    DialogChangePassword change(window());
    change.show();
    EXPECT_EQ(edit(&change, "lineEditUserId")->text(), g_sessionUserName);
    EXPECT_FALSE(edit(&change, "lineEditUserId")->isEnabled());
    edit(&change, "lineEditPasswordExisting")->setText(QString(" %1 ").arg(kSessionPassword));
    edit(&change, "lineEditPassword")->setText(QString::fromUtf8(typed));
    edit(&change, "lineEditPasswordConfirm")->setText(QString::fromUtf8(typed).trimmed());
    saveScreenshot(&change, "change-password");
    clickButton(&change, "pushButtonApply");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(change.result(), 1);
    auto changes = requestsOf(TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD);
    ASSERT_EQ(changes.size(), changesBefore + 1);
    HLV_CONTAINER* sent = changes.back().get();
    const QString digest = signInDigest(QString::fromUtf8(typed));
    EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_MD5_PASSWORD), digest.toStdString());
    EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_CURRENT_PWD_MD5), signInDigest(kSessionPassword).toStdString());
    EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_KXD), g_sessionUid.toStdString());
    EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_CID), g_sessionCid.toStdString());
    EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_USER_NAME), g_sessionUserName.toStdString());
    // The digest covers every UTF-8 byte (not as many as the UTF-16 units).
    EXPECT_EQ(digest, connectMd5Hex(QString::fromUtf8(typed).trimmed()));

    // A later sign-in with the new password passes.
    HLV_CONTAINER* login = connectBuildLogin(farm().host(), "Session Studio", QString::fromStdString(kxd));
    hlvContainerSet(login, ZQV_LOGIN_HOST, farm().host());
    hlvContainerSet(login, ZQV_LOGIN_PORT, farm().port());
    connectSetLoginPassword(login, QString::fromUtf8(typed).trimmed());
    ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
    HLV_SSL* session = nullptr;
    HLV_CONTAINER* answer = zqvCloudConnect(login, &status, nullptr, &session);
    hlvContainerFree(login);
    EXPECT_EQ(status, ZQV_CLOUD_STATUS_OK);
    if (answer) hlvContainerFree(answer);
    if (session) zqvCloudNetClose(session);

    // The form's save of a new account sends the same digest.
    DialogRenderAccountCreate form(nullptr, window());
    edit(&form, "lineEditFullname")->setText("New Artist");
    edit(&form, "lineEditUserId")->setText(QString::fromStdString(kxd + "-new"));
    edit(&form, "lineEditPassword")->setText(QString::fromUtf8(typed));
    edit(&form, "lineEditPasswordConfirm")->setText(QString::fromUtf8(typed));
    clickButton(&form, "pushButton");
    EXPECT_EQ(form.result(), 1);
    ASSERT_EQ(saves().size(), savesBefore + 1);
    EXPECT_EQ(requestText(saves().back().get(), RENDER_ACCOUNT_MD5_PASSWORD), digest.toStdString());

    const std::string log = logText();
    EXPECT_EQ(log.find(typed), std::string::npos);
    EXPECT_EQ(log.find(digest.toStdString()), std::string::npos);
    EXPECT_EQ(log.find(digest.toLower().toStdString()), std::string::npos);
    signOut();
  }
}

// --- Password change ----------------------------------------------------------

TEST_F(RenderAccounts, PasswordChangeChecksItsFieldsAndShowsRefusals) {
  signInManager("change-checks");
  struct Case {
    const char *current, *password, *confirm, *message;
  };
  const Case cases[] = {
      {"   ", "new", "new", "Password field is empty !!"},
      {"old", "", "new", "Password field is empty !!"},
      {"old", "new", " ", "Password field is empty !!"},
      {"old", "new", "New", "Password mismatch !!"},
  };
  DialogChangePassword change(window());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    boxes.clear();
    edit(&change, "lineEditPasswordExisting")->setText(c.current);
    edit(&change, "lineEditPassword")->setText(c.password);
    edit(&change, "lineEditPasswordConfirm")->setText(c.confirm);
    clickButton(&change, "pushButtonApply");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Change Password");
    EXPECT_EQ(boxes[0].text, c.message);
  }
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_CHANGE_PASSWORD), 0u);

  // A wrong current password: the farm refuses, the box shows it, the
  // fields stay as typed.
  boxes.clear();
  edit(&change, "lineEditPasswordExisting")->setText("wrong");
  edit(&change, "lineEditPassword")->setText("new");
  edit(&change, "lineEditPasswordConfirm")->setText("new");
  clickButton(&change, "pushButtonApply");
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_NE(change.result(), 1);
  EXPECT_EQ(edit(&change, "lineEditPasswordExisting")->text(), "wrong");

  // No connection (signed out): status 3 shows its box the same way.
  signOut();
  boxes.clear();
  edit(&change, "lineEditPasswordExisting")->setText(kSessionPassword);
  clickButton(&change, "pushButtonApply");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Change Password");
  EXPECT_NE(change.result(), 1);
}

TEST_F(RenderAccounts, YesToTheDefaultPasswordQuestionOpensThePasswordChange) {
  signInManager("default-password");
  g_defaultPasswordInUse = true;
  boxAnswer = QMessageBox::Yes;
  bool opened = false;
  EXPECT_TRUE(driveModal([&] { window()->ConnectionTimerSlot(); },
                         [] { return qobject_cast<DialogChangePassword*>(activeModal()); },
                         [&](QWidget* dialog) {
                           opened = true;
                           saveScreenshot(dialog, "from-default-question");
                           clickButton(dialog, "pushButton_2");
                         }));
  EXPECT_TRUE(opened);
  EXPECT_FALSE(g_defaultPasswordInUse);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].text, "Your password is currently set to the default setting.\n\nWould you like to change it now ?\n");
}

// --- The manager --------------------------------------------------------------

TEST_F(RenderAccounts, TheTableShowsStatusUserBytesAndTheirBackgrounds) {
  struct Case {
    uint32_t flags;
    const char *status, *user;
    QColor top;
  };
  const QColor black(0, 0, 0);
  const Case cases[] = {
      {0x0, "Enabled", "ann", black},
      {0x2, "Logged in", "ann", QColor(0, 225, 0)},
      {0x4, "Disabled", "ann", QColor(255, 255, 255, 90)},
      {0x6, "Disabled", "ann", QColor(0, 225, 0)},  // logged in and disabled
      {0x1, "Enabled", "ann (admin)", black},
  };
  DialogRenderAccountManager manager;  // signed out: the list stays empty
  QTableView* view = manager.findChild<QTableView*>("tableView");
  CViewColumn status, user, uploaded, downloaded;
  status.key = RENDER_ACCOUNT_FLAGS;
  user.key = RENDER_ACCOUNT_USER_NAME;
  uploaded.key = RENDER_ACCOUNT_UPLOADED_BYTES;
  downloaded.key = RENDER_ACCOUNT_DOWNLOADED_BYTES;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    hlvContainerPtr account(tarvelonContainerRenderAccount());
    hlvContainerSet(account.get(), RENDER_ACCOUNT_USER_NAME, "ann");
    hlvContainerSet(account.get(), RENDER_ACCOUNT_FLAGS, c.flags);
    for (int role : {int(Qt::DisplayRole), CTableViewModel::kSortValueRole}) {
      EXPECT_EQ(renderAccountDisplay(view, account.get(), &status, {}, role, nullptr).toString(), c.status);
      EXPECT_EQ(renderAccountDisplay(view, account.get(), &user, {}, role, nullptr).toString(), c.user);
    }
    const QBrush brush = renderAccountDisplay(view, account.get(), &status, {}, Qt::BackgroundRole, nullptr).value<QBrush>();
    ASSERT_NE(brush.gradient(), nullptr);
    EXPECT_EQ(brush.gradient()->stops().first().second, c.top);
    EXPECT_EQ(brush.gradient()->stops().last().second, black);
    EXPECT_FALSE(renderAccountDisplay(view, account.get(), &user, {}, Qt::BackgroundRole, nullptr).isValid());
  }
  hlvContainerPtr account(tarvelonContainerRenderAccount());
  hlvContainerSet(account.get(), RENDER_ACCOUNT_UPLOADED_BYTES, uint64_t{1234567});
  hlvContainerSet(account.get(), RENDER_ACCOUNT_DOWNLOADED_BYTES, uint64_t{1234567});
  hlvContainerSet(account.get(), RENDER_ACCOUNT_DOWNLOAD_ETA_TIME, 90u);
  EXPECT_EQ(renderAccountDisplay(view, account.get(), &uploaded, {}, Qt::DisplayRole, nullptr).toString(), "1,234,567 ");
  EXPECT_EQ(renderAccountDisplay(view, account.get(), &downloaded, {}, Qt::DisplayRole, nullptr).toString(),
            "1,234,567 eta:01m 30s");
}

TEST_F(RenderAccounts, TheManagerListsMenusAndRemovesInSelectionOrder) {
  signInManager("manager");
  addStudioAccount("kxd-a", "abe");
  addStudioAccount("kxd-b", "bea", 0x2, "B");
  addStudioAccount("kxd-c", "cid", 0x4, "C");
  addStudioAccount("kxd-root", "administrator", 0x1, "R");
  service().with([&](TestFarmServiceState& state) {
    testFarmSet(state.accounts["kxd-b"].get(), RENDER_ACCOUNT_RENDER_CREDITS, 12.5);
  });
  DialogRenderAccountManager manager(window());
  manager.show();
  CTableViewModel* model = manager.model();
  ASSERT_EVENTUALLY_QT(model->rowCount() == 4);
  const QString heading = manager.findChild<QLabel*>("labelStatus")->text();
  EXPECT_EQ(heading, "Render Accounts: 4");
  saveScreenshot(&manager, "manager");

  QTableView* view = manager.findChild<QTableView*>("tableView");
  auto rowOf = [&](const char* user) {
    for (int row = 0; row < view->model()->rowCount(); ++row)
      if (view->model()->index(row, 1).data().toString().startsWith(user)) return row;
    return -1;
  };
  auto select = [&](std::initializer_list<const char*> users) {
    view->selectionModel()->clearSelection();
    for (const char* user : users)
      view->selectionModel()->select(view->model()->index(rowOf(user), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  auto enabled = [&](int id) {
    bool on = false, shown = true;
    manager.MenuEnable(id, &on, &shown);
    return on;
  };
  struct MenuCase {
    std::initializer_list<const char*> users;
    bool create, edit, remove;
  };
  const MenuCase menus[] = {
      {{}, true, false, false},
      {{"bea"}, true, true, true},
      {{"bea", "cid"}, true, false, true},
      {{"bea", "administrator"}, true, false, false},
      {{"administrator"}, true, true, false},
  };
  for (const MenuCase& m : menus) {
    select(m.users);
    SCOPED_TRACE(testing::Message() << m.users.size() << " selected");
    EXPECT_EQ(enabled(0), m.create);
    EXPECT_EQ(enabled(1), m.edit);
    EXPECT_EQ(enabled(2), m.remove);
  }
  EXPECT_EQ(view->model()->index(rowOf("bea"), 0).data().toString(), "Logged in");
  EXPECT_EQ(view->model()->index(rowOf("bea"), 3).data().toString(), "12.500");
  EXPECT_EQ(view->model()->index(rowOf("cid"), 0).data().toString(), "Disabled");
  EXPECT_EQ(view->model()->index(rowOf("administrator"), 1).data().toString(), "administrator (admin)");

  // Three removed, in the order they were selected; the list follows.
  select({"cid", "abe", "bea"});
  boxAnswer = QMessageBox::Yes;
  manager.RemoveAccounts();
  auto removals = requestsOf(TARVELON_MSG_TYPE_CLOUD_KXD_REMOVE);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(requestText(removals[0].get(), ZQV_REQUEST_TEXT), "kxd-c,kxd-a,kxd-b");
  EXPECT_EQ(boxes.back().text, "Remove selected render accounts?\n");
  ASSERT_EVENTUALLY_QT(model->rowCount() == 1);

  // A failed list keeps the rows and shows the bare heading.
  signOut();
  manager.UpdateView();
  ASSERT_EVENTUALLY_QT(manager.findChild<QLabel*>("labelStatus")->text() == "Render Accounts:");
  EXPECT_EQ(model->rowCount(), 1);
}

// --- The account form -------------------------------------------------------------

TEST_F(RenderAccounts, TheFormChecksItsFieldsInOrder) {
  signInManager("form-checks");
  struct Case {
    const char *fullName, *user, *password, *confirm, *email, *message;
  };
  const Case cases[] = {
      {"  ", "ann", "pw", "pw", "", "Full name field is empty !!"},
      {"Ann", " ", "pw", "pw", "", "User id field is empty !!"},
      {"Ann", "an n", "pw", "pw", "", "No spaces allowed in user id name !!"},
      {"Ann", "ann", " ", "pw", "bad", "Password field is empty !!"},
      {"Ann", "ann", "pw", "", "", "Password field is empty !!"},
      {"Ann", "ann", "pw", "pW", "bad", "Password mismatch !!"},
      {"Ann", "ann", "pw", " pw ", "ann.studio.test", "Invalid email format!!"},
  };
  DialogRenderAccountCreate form(nullptr, window());
  EXPECT_EQ(form.windowTitle(), "Render Account");
  EXPECT_EQ(combo(&form, "comboBoxAssignedLease")->count(), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    boxes.clear();
    edit(&form, "lineEditFullname")->setText(c.fullName);
    edit(&form, "lineEditUserId")->setText(c.user);
    edit(&form, "lineEditPassword")->setText(c.password);
    edit(&form, "lineEditPasswordConfirm")->setText(c.confirm);
    edit(&form, "lineEditEmail")->setText(c.email);
    clickButton(&form, "pushButton");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Render Account");
    EXPECT_EQ(boxes[0].text, c.message);
  }
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_KXD_ADD), 0u);

  // Without leases (none fetched, or a session that manages no jobs) the
  // save stops at the lease message, before any other.
  for (bool manages : {true, false}) {
    setLeases({});
    g_sessionManagesJobs = manages;
    DialogRenderAccountCreate bare(nullptr, window());
    EXPECT_EQ(bare.findChild<QComboBox*>("comboBoxAssignedLease")->isHidden(), !manages);
    boxes.clear();
    clickButton(&bare, "pushButton");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please contact render administrator to provide a valid accout lease !!");
  }
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_KXD_ADD), 0u);
}

TEST_F(RenderAccounts, ANewAccountIsSavedWithItsDigestAndRegistrationMail) {
  signInManager("form-new");
  DialogRenderAccountCreate form(nullptr, window());
  form.show();
  edit(&form, "lineEditFullname")->setText(" Ann Artist ");
  edit(&form, "lineEditUserId")->setText("ann");
  edit(&form, "lineEditPassword")->setText(" secret ");
  edit(&form, "lineEditPasswordConfirm")->setText("secret");
  EXPECT_EVENTUALLY_QT(!check(&form, "checkBoxSendEmail")->isEnabled());  // no address yet
  edit(&form, "lineEditEmail")->setText("ann@studio.test");
  ASSERT_EVENTUALLY_QT(check(&form, "checkBoxSendEmail")->isEnabled());
  check(&form, "checkBoxSendEmail")->setChecked(true);
  check(&form, "checkBoxManageOtherJobs")->setChecked(true);
  combo(&form, "comboBoxAssignedLease")->setCurrentText("lease-b");
  combo(&form, "comboBoxStatus")->setCurrentIndex(1);
  saveScreenshot(&form, "create");
  clickButton(&form, "pushButton");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(form.result(), 1);
  const auto saved = saves();
  ASSERT_EQ(saved.size(), 1u);
  HLV_CONTAINER* sent = saved[0].get();
  EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_KXD), "");
  EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_CID), g_sessionCid.toStdString());
  EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_FULL_NAME), "Ann Artist");
  EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_MD5_PASSWORD), signInDigest("secret").toStdString());
  EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_PASSWORD_EMAIL), "secret");
  EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_ASSIGNED_LID), "lease-b");
  EXPECT_EQ(hlvContainerInternalGetUint(sent, RENDER_ACCOUNT_FLAGS), 0x4u | 0x8u | 0x10u);

  // The same user again: the farm refuses, the box shows it, the values stay.
  DialogRenderAccountCreate again(nullptr, window());
  edit(&again, "lineEditFullname")->setText("Ann Again");
  edit(&again, "lineEditUserId")->setText("ann");
  edit(&again, "lineEditPassword")->setText("pw");
  edit(&again, "lineEditPasswordConfirm")->setText("pw");
  clickButton(&again, "pushButton");
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_NE(again.result(), 1);
  EXPECT_EQ(edit(&again, "lineEditFullname")->text(), "Ann Again");
  EXPECT_EQ(edit(&again, "lineEditPassword")->text(), "pw");
}

TEST_F(RenderAccounts, AnEditSendsADigestOnlyForANewPassword) {
  signInManager("form-edit");
  addStudioAccount("kxd-root", "administrator", 0x1 | 0x10, "ROOTDIGEST");
  addStudioAccount("kxd-d", "dan", 0x4, "DANDIGEST");
  hlvContainerPtr root = farmAccount("kxd-root");
  hlvContainerPtr dan = farmAccount("kxd-d");

  DialogRenderAccountCreate form(root.get(), window());
  form.show();
  EXPECT_EQ(form.windowTitle(), "Render Account Edit");
  EXPECT_FALSE(edit(&form, "lineEditUserId")->isEnabled());
  EXPECT_FALSE(combo(&form, "comboBoxStatus")->isEnabled());
  EXPECT_FALSE(check(&form, "checkBoxIsAdmin")->isEnabled());
  EXPECT_TRUE(check(&form, "checkBoxIsAdmin")->isChecked());
  EXPECT_TRUE(check(&form, "checkBoxManageOtherJobs")->isChecked());
  EXPECT_EQ(combo(&form, "comboBoxAssignedLease")->currentText(), "lease-b");
  QLineEdit* password = edit(&form, "lineEditPassword");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->contextMenuPolicy(), Qt::NoContextMenu);
  // The address is there but the password is not new: no registration mail,
  // even with the box checked behind its back.
  ASSERT_EVENTUALLY_QT(!check(&form, "checkBoxSendEmail")->isEnabled());
  check(&form, "checkBoxSendEmail")->setChecked(true);
  saveScreenshot(&form, "edit-administrator");
  clickButton(&form, "pushButton");
  const auto saved = saves();
  ASSERT_EQ(saved.size(), 1u);
  HLV_CONTAINER* sent = saved[0].get();
  EXPECT_EQ(requestText(sent, RENDER_ACCOUNT_KXD), "kxd-root");
  EXPECT_FALSE(hlvContainerIsSet(sent, RENDER_ACCOUNT_MD5_PASSWORD));
  EXPECT_FALSE(hlvContainerIsSet(sent, RENDER_ACCOUNT_PASSWORD_EMAIL));
  EXPECT_EQ(hlvContainerInternalGetUint(sent, RENDER_ACCOUNT_FLAGS), 0x1u | 0x10u);
  EXPECT_EQ(form.result(), 1);

  // A disabled account given a new password: its digest goes, the status stays.
  DialogRenderAccountCreate other(dan.get(), window());
  EXPECT_EQ(combo(&other, "comboBoxStatus")->currentText(), "Disabled");
  edit(&other, "lineEditPassword")->setText("fresh");
  edit(&other, "lineEditPasswordConfirm")->setText("fresh");
  clickButton(&other, "pushButton");
  ASSERT_EQ(saves().size(), 2u);
  EXPECT_EQ(requestText(saves()[1].get(), RENDER_ACCOUNT_MD5_PASSWORD), signInDigest("fresh").toStdString());
  EXPECT_EQ(hlvContainerInternalGetUint(saves()[1].get(), RENDER_ACCOUNT_FLAGS), 0x4u);
}
