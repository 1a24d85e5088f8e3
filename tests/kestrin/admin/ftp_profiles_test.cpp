// FTP profiles: the editor's test through the farm (message 311), the
// profile file as the dialog writes it (names, sealed passwords, mode) and
// as job submission reads it, and files of older clients.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/crypto/crypto.h"
#include "kestrin/admin/dialog_ftp_profiles.h"
#include "kestrin/admin/dialog_ftp_profiles_edit.h"
#include "kestrin/shell/settings/dialog_preferences.h"
#include "kestrin/shell/window/main_window.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/admin/admin_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

const char* const kPlain = " pässwörd€ ";  // stored trimmed

struct ProfileFields {
  const char *name, *host, *user, *password, *folder;
};

QLineEdit* edit(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }
QPushButton* button(QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(name); }

void fill(QWidget* editor, const ProfileFields& f) {
  edit(editor, "lineEditProfile")->setText(f.name);
  edit(editor, "lineEditHostname")->setText(f.host);
  edit(editor, "lineEditUsername")->setText(f.user);
  edit(editor, "lineEditPassword")->setText(f.password);
  edit(editor, "lineEditFolderName")->setText(f.folder);
}

QByteArray fileBytes() {
  QFile file(ftpProfileFilePath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned modeOf(const QString& path) {
  struct stat info{};
  return stat(path.toUtf8().constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

std::string text(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }

std::string openedPassword(const char* name) {
  hlvContainerPtr profile(ftpProfileOpened(name));
  return profile ? text(profile.get(), ZQV_FTP_PROFILE_PASSWORD) : std::string("<none>");
}

}  // namespace

class FtpProfiles : public AdminTest {
 protected:
  void SetUp() override {
    AdminTest::SetUp();
    QFile::remove(ftpProfileFilePath());
  }
  void TearDown() override {
    service().with([](TestFarmServiceState& state) { state.ftpTestResult = 1; });
    AdminTest::TearDown();
  }
  // Adds a profile through the editor: Test, then Apply.
  void addThroughEditor(DialogFtpProfiles& dialog, const ProfileFields& fields, const char* shot = nullptr) {
    const bool found = driveModal([&] { dialog.AddProfile(); },
                                  [] { return qobject_cast<DialogFtpProfilesEdit*>(activeModal()); },
                                  [&](QWidget* editor) {
                                    fill(editor, fields);
                                    EXPECT_FALSE(button(editor, "pushButtonApply")->isEnabled());
                                    clickButton(editor, "pushButtonTest");
                                    EXPECT_TRUE(waitUntilQt([&] { return button(editor, "pushButtonApply")->isEnabled(); }));
                                    if (shot) saveScreenshot(editor, shot);
                                    clickButton(editor, "pushButtonApply");
                                  });
    EXPECT_TRUE(found);
  }
};

TEST_F(FtpProfiles, AnAddedProfileIsStoredSealedUpperCasedAndFoundWithoutRegardToCase) {
  signInAs("ftp-add");
  {
    DialogPreferences preferences(window());
    EXPECT_TRUE(preferences.findChild<QPushButton*>("pushButtonFtpProfiles")->isEnabled());
  }
  DialogFtpProfiles dialog(window());
  dialog.show();
  addThroughEditor(dialog, {"ftp Server ", " ftp.studio.test ", "uploader", kPlain, "/slices"}, "editor");
  addThroughEditor(dialog, {"Backup", "backup.studio.test", "keeper", "plain", "/b"});
  // A name taken already (any case) is dropped without a word.
  addThroughEditor(dialog, {"FTP server", "other.test", "x", "y", "/z"});
  EXPECT_EQ(dialog.model()->rowCount(), 2);
  saveScreenshot(&dialog, "profiles");

  // What the farm was asked to try: the plain password over the session.
  auto tests = requestsOf(TARVELON_MSG_TYPE_CLOUD_FTP_TEST_CONNECTION);
  ASSERT_EQ(tests.size(), 3u);
  EXPECT_EQ(hlvContainerInternalGetUint(tests[0].get(), FTP_TEST_TYPE), 4u);
  EXPECT_EQ(text(tests[0].get(), FTP_TEST_HOST), "ftp.studio.test");
  EXPECT_EQ(text(tests[0].get(), FTP_TEST_USER), "uploader");
  EXPECT_EQ(text(tests[0].get(), FTP_TEST_PASSWORD), "pässwörd€");
  EXPECT_EQ(text(tests[0].get(), FTP_TEST_UPLOAD_FOLDER), "/slices");

  EXPECT_EQ(DialogFtpProfiles::ProfileNames(), QStringList({"FTP SERVER", "BACKUP"}));
  hlvContainerPtr found(DialogFtpProfiles::FindProfile("ftp server"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(text(found.get(), ZQV_FTP_PROFILE_NAME), "FTP SERVER");
  EXPECT_EQ(text(found.get(), 0x70002), "ftp.studio.test");
  EXPECT_EQ(hlvContainerInternalGetUint(found.get(), 0x10000), 4u);
  // Stored sealed: neither the password nor its old-passphrase form is in the file.
  const std::string stored = text(found.get(), ZQV_FTP_PROFILE_PASSWORD);
  EXPECT_NE(stored, "pässwörd€");
  EXPECT_EQ(fileBytes().indexOf("pässwörd€"), -1);
  size_t length = 0;
  char* old = hlvDecryptBase64(hlvCryptoBuiltinPassphrase(), stored.c_str(), &length);
  EXPECT_TRUE(old == nullptr || std::string(old, length) != std::string("pässwörd€") + '\0');
  if (old) hlvFree(old);
  EXPECT_EQ(modeOf(ftpProfileFilePath()), 0600u);
  // Job submission gets the password back unchanged.
  EXPECT_EQ(openedPassword("FTP Server"), "pässwörd€");
  EXPECT_EQ(openedPassword("backup"), "plain");
  EXPECT_EQ(openedPassword("nobody"), "<none>");
}

TEST_F(FtpProfiles, ACancelledEditLeavesTheFileAsItWas) {
  signInAs("ftp-cancel");
  DialogFtpProfiles dialog(window());
  addThroughEditor(dialog, {"Studio", "ftp.studio.test", "uploader", kPlain, "/slices"});
  const QByteArray before = fileBytes();
  ASSERT_FALSE(before.isEmpty());
  HLV_CONTAINER* row = dialog.model()->GetRowContainer(0);
  const std::string sealed = text(row, ZQV_FTP_PROFILE_PASSWORD);
  EXPECT_TRUE(driveModal([&] { dialog.EditProfile(row); },
                         [] { return qobject_cast<DialogFtpProfilesEdit*>(activeModal()); },
                         [&](QWidget* editor) {
                           // The editor shows the plain password; the name cannot change.
                           EXPECT_EQ(edit(editor, "lineEditPassword")->text(), "pässwörd€");
                           EXPECT_FALSE(edit(editor, "lineEditProfile")->isEnabled());
                           edit(editor, "lineEditHostname")->setText("changed.test");
                           clickButton(editor, "pushButton_2");
                         }));
  EXPECT_EQ(fileBytes(), before);
  EXPECT_EQ(text(row, ZQV_FTP_PROFILE_PASSWORD), sealed);
  EXPECT_EQ(text(row, 0x70002), "ftp.studio.test");

  // An applied edit writes the change, the password sealed again.
  EXPECT_TRUE(driveModal([&] { dialog.EditProfile(row); },
                         [] { return qobject_cast<DialogFtpProfilesEdit*>(activeModal()); },
                         [&](QWidget* editor) {
                           edit(editor, "lineEditHostname")->setText("changed.test");
                           clickButton(editor, "pushButtonTest");
                           EXPECT_TRUE(waitUntilQt([&] { return button(editor, "pushButtonApply")->isEnabled(); }));
                           clickButton(editor, "pushButtonApply");
                         }));
  hlvContainerPtr found(DialogFtpProfiles::FindProfile("studio"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(text(found.get(), 0x70002), "changed.test");
  EXPECT_EQ(fileBytes().indexOf("pässwörd€"), -1);
  EXPECT_EQ(openedPassword("studio"), "pässwörd€");
}

TEST_F(FtpProfiles, TheTestReportsFailuresAndEmptyFieldsAndKeepsApplyDisabled) {
  signInAs("ftp-fail");
  DialogFtpProfilesEdit editor(nullptr, window());
  editor.show();
  fill(&editor, {"Studio", "ftp.studio.test", "uploader", "wrong", ""});
  clickButton(&editor, "pushButtonTest");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "FTP Profile");
  EXPECT_EQ(boxes[0].text, "Please make sure all fieldes are filled in.");
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_FTP_TEST_CONNECTION), 0u);

  struct Case {
    uint32_t result;
    const char* message;
  };
  const Case cases[] = {{2, "FTP test failed: Error:AUTHENTICATION (2)"}, {9, "FTP test failed: Error:? (9)"}};
  edit(&editor, "lineEditFolderName")->setText("/slices");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    service().with([&](TestFarmServiceState& state) { state.ftpTestResult = c.result; });
    boxes.clear();
    clickButton(&editor, "pushButtonTest");
    ASSERT_EVENTUALLY_QT(boxes.size() == 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_FALSE(button(&editor, "pushButtonApply")->isEnabled());
    EXPECT_TRUE(button(&editor, "pushButtonTest")->isEnabled());
  }
  saveScreenshot(&editor, "failed");
  // Without a session no answer comes.
  signOut();
  boxes.clear();
  clickButton(&editor, "pushButtonTest");
  ASSERT_EVENTUALLY_QT(boxes.size() == 1u);
  EXPECT_EQ(boxes[0].text, "FTP test failed: Error:? (0)");
  EXPECT_FALSE(button(&editor, "pushButtonApply")->isEnabled());
}

TEST_F(FtpProfiles, AnOlderClientsFileReadsAndIsSealedAgainAtTheNextSave) {
  signInAs("ftp-old");
  // An older client's record: the password and a zero byte under the
  // built-in passphrase.
  HLV_LIST* list = hlvContainerListCreate();
  HLV_CONTAINER* old = tarvelonContainerFtpProfile();
  hlvContainerSet(old, 0x10000, 4u);
  hlvContainerSet(old, ZQV_FTP_PROFILE_NAME, "LEGACY");
  const std::string plain = std::string("légacy") + '\0';
  char* sealed = hlvEncryptBase64(hlvCryptoBuiltinPassphrase(), plain.data(), plain.size());
  hlvContainerSet(old, ZQV_FTP_PROFILE_PASSWORD, sealed);
  hlvFree(sealed);
  hlvListAdd(list, old);
  ASSERT_TRUE(hlvContainerListFileSave(list, ftpProfileFilePath().toUtf8().constData()));
  hlvContainerListDestroy(list);
  EXPECT_EQ(openedPassword("legacy"), "légacy");

  DialogFtpProfiles dialog(window());
  ASSERT_EQ(dialog.model()->rowCount(), 1);
  addThroughEditor(dialog, {"New", "ftp.studio.test", "uploader", "pw", "/n"});
  hlvContainerPtr found(DialogFtpProfiles::FindProfile("LEGACY"));
  ASSERT_NE(found, nullptr);
  size_t length = 0;
  char* opened = hlvDecryptBase64(hlvCryptoBuiltinPassphrase(), text(found.get(), ZQV_FTP_PROFILE_PASSWORD).c_str(), &length);
  EXPECT_TRUE(opened == nullptr || std::string(opened, length) != plain) << "still under the old passphrase";
  if (opened) hlvFree(opened);
  EXPECT_EQ(openedPassword("legacy"), "légacy");
  EXPECT_EQ(modeOf(ftpProfileFilePath()), 0600u);

  // A damaged file holds no profiles.
  QFile file(ftpProfileFilePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("\x40\x00\x00\x00garbage", 11);
  file.close();
  EXPECT_TRUE(DialogFtpProfiles::ProfileNames().isEmpty());
  EXPECT_EQ(DialogFtpProfiles::FindProfile("legacy"), nullptr);
}
