// The preferences dialog: what it shows from the stored options and the
// session, what Apply stores and sends, and the folder picker of the job pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <sys/stat.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/settings/dialog_preferences.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/temp_folders.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/settings/settings_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

int64_t storedWord(const char* name) { return hlvRegistryGetValue(g_registryRoot, name); }

// The name must be one of the dialog's check boxes, because the pointer found is used as it comes.
bool checked(QWidget* dialog, const char* name) { return dialog->findChild<QCheckBox*>(name)->isChecked(); }

QComboBox* combo(QWidget* dialog, const char* name) { return dialog->findChild<QComboBox*>(name); }

QLineEdit* edit(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }

// Keeps the order of the rows, so a comparison with a list also checks the sorting.
QStringList itemTexts(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

class PreferencesTest : public SettingsTest {};

TEST_F(PreferencesTest, AFreshStoreShowsTheDefaults) {
  // Loads the flag words from this test's empty registry into the globals. Without it the dialog
  // would show whatever flags an earlier test left there.
  shellReadSettingsWords();
  DialogPreferences dialog(nullptr);
  dialog.show();
  saveScreenshot(&dialog);
  EXPECT_EQ(dialog.windowTitle(), "Preferences");
  EXPECT_EQ(dialog.width(), 500);
  const std::pair<const char*, bool> expected[] = {
      {"checkBoxAutoConnect", true},
      {"checkBoxPreventSameFolders", false},
      {"checkBoxShowVideoCreationOptions", false},
      {"checkBoxShowJobQueueGraphic", false},
      {"checkBoxShowHideSplashScreen", false},
      {"checkBoxPluginJobSubmissions", false},
      {"checkBoxNotifyRenderFarmConnection", true},
      {"checkBoxNotifyRenderFarmDisconnect", true},
      {"checkBoxNotifyJobSubmitCLI", true},
      {"checkBoxNotifyJobSliceDownload", false},
      {"checkBoxNotifyJobCompletion", true},
      {"checkBoxSoundJobSliceDownload", false},
      {"checkBoxSoundJobComplete", false},
  };
  for (const auto& [name, on] : expected) EXPECT_EQ(checked(&dialog, name), on) << name;
  // A child reads as invisible until its window is shown, so this check and the one on the
  // Branding button mean something only after show().
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("checkBoxShowThumbnails")->isVisible());
  // This item stands for the value 1, which the next test finds stored after an Apply that changed
  // nothing.
  EXPECT_EQ(combo(&dialog, "comboBoxEmailNotify")->currentText(), "On Job Completion");
  EXPECT_EQ(edit(&dialog, "lineEditConfigPath")->text(), g_configFolder);
  EXPECT_TRUE(edit(&dialog, "lineEditConfigPath")->isReadOnly());
  EXPECT_EQ(edit(&dialog, "lineEditTempPath")->text(), g_tempFolder);
  // Neighbours nobody registered stay disabled; Branding follows the session.
  EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButtonPlugins")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButtonFtpProfiles")->isEnabled());
  // Visible because SetUp grants the branding permission; after signOut the button is hidden.
  EXPECT_TRUE(dialog.findChild<QPushButton*>("pushButtonBranding")->isVisible());
}

TEST_F(PreferencesTest, ApplyKeepsOnlyTheBitsTheDialogShows) {
  // Every bit is set in all three words, so whatever is missing after Apply was removed by the
  // dialog.
  g_uiSettingsFlags = 0xFFFFFFFF;
  g_uiNotificationFlags = 0xFFFFFFFF;
  g_uiSoundFlags = 0xFFFFFFFF;
  DialogPreferences dialog(nullptr);
  dialog.show();
  clickNamed(&dialog, "pushButtonApply");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(boxes.empty());
  // 0x4 is cleared with every bit outside the seven.
  EXPECT_EQ(g_uiSettingsFlags, 0x2u | 0x8 | 0x20 | 0x40 | 0x200 | 0x800);
  // The sum of the bits above: 0x2 + 0x8 = 0xA, with 0x20 and 0x40 it is 0x6A, with 0x200 and
  // 0x800 it is 0xA6A. The registry and the global must agree.
  EXPECT_EQ(storedWord("KsnSettings"), 0xA6A);
  // Five low bits for the five notification boxes, and below two bits for the two sound boxes.
  EXPECT_EQ(storedWord("KsnNotifications"), 0x1F);
  EXPECT_EQ(storedWord("KsnSounds"), 0x3);
  // The email choice is written to the registry on each accepted Apply, changed or not; only the
  // request to the farm depends on a change.
  EXPECT_EQ(storedWord("EmailNotify"), 1);
  // The choice did not change: nothing goes to the farm.
  EXPECT_TRUE(received(TARVELON_MSG_TYPE_CLOUD_USER_EMAIL_NOTIFY_UPDATE).empty());
  // SetUp leaves the locale list empty, so there is no locale to choose and no translation to
  // fetch.
  EXPECT_TRUE(received(TARVELON_MSG_TYPE_CLOUD_LOCALE_CODEPAGE_GET).empty());
}

struct FolderCase {
  const char* name;
  const char* temp;    // "" for the empty field, "@" for an existing folder
  const char* config;  // the same
  const char* title;
  const char* text;
};

TEST_F(PreferencesTest, InvalidFoldersAreRefusedAndNothingIsStored) {
  // The last row leaves the temporary folder empty and still fails on the configuration path: an
  // empty temporary folder is no error, while an empty configuration path is one.
  const FolderCase cases[] = {
      {"missing temp", "/nonexistent/vantrel-tmp", "@", "Preferences", "Temp folder does not exist !!."},
      {"empty config", "@", "", "Preferences", "The configuration path is not valid."},
      {"missing config", "", "/nonexistent/vantrel-config", "Preferences", "The configuration path is not valid."},
  };
  for (const FolderCase& c : cases) {
    boxes.clear();
    DialogPreferences dialog(nullptr);
    dialog.show();
    // Reading the first character of "" gives its terminator, so the empty text needs no case of
    // its own and becomes an empty field.
    auto value = [&](const char* text, const QString& existing) { return *text == '@' ? existing : QString(text); };
    // The read-only field is filled as a stored value would fill it.
    edit(&dialog, "lineEditConfigPath")->setText(value(c.config, g_configFolder));
    edit(&dialog, "lineEditTempPath")->setText(value(c.temp, g_tempFolder));
    clickNamed(&dialog, "pushButtonApply");
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].title, c.title) << c.name;
    EXPECT_EQ(boxes[0].text, c.text) << c.name;
    EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name;
    EXPECT_TRUE(dialog.isVisible()) << c.name;
    // All the checks come before the first write. If Apply stored the flags and then refused a
    // folder, this value would already be present.
    EXPECT_FALSE(hlvRegistryIsPresent(g_registryRoot, "KsnSettings")) << c.name;
    EXPECT_FALSE(hlvRegistryIsPresent(g_registryRoot, "ConfigPath2")) << c.name;
  }
}

TEST_F(PreferencesTest, ATypedTempFolderIsUsedButNeverEmptiedAndAClearedOneIsKept) {
  const std::string own = folder("my-files");
  mkdir(own.c_str(), 0700);
  writeTestFile(own + "/keep.txt", "mine");
  {
    DialogPreferences dialog(nullptr);
    dialog.show();
    edit(&dialog, "lineEditTempPath")->setText(QString::fromStdString(own));
    // findChild compares names exactly, so the object name has to be spelled just as the form
    // spells it. The blanks around the path must be gone in the stored value.
    edit(&dialog, "lineEditDefOuptutFolder")->setText("  /out/frames  ");
    clickNamed(&dialog, "pushButtonApply");
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(g_tempFolder.toStdString(), own);
  EXPECT_EQ(shellRegistryString("KsnTempFolder2").toStdString(), own);
  EXPECT_EQ(shellRegistryString("DefaultOutputFolder"), "/out/frames");
  // Start-up empties only marked folders: this one stays unmarked.
  EXPECT_FALSE(shellTempFolderIsMarked(g_tempFolder));
  // The result -1 is the refusal to empty a folder without a mark. The user's file below must
  // survive the call.
  EXPECT_EQ(shellTempFolderEmpty(g_tempFolder), -1);
  EXPECT_EQ(readTestFile(own + "/keep.txt"), "mine");

  DialogPreferences again(nullptr);
  again.show();
  // A cleared field passes the folder check, as in the table above, and Apply keeps the folder in
  // use instead of storing an empty path.
  edit(&again, "lineEditTempPath")->clear();
  clickNamed(&again, "pushButtonApply");
  ASSERT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(g_tempFolder.toStdString(), own);
}

TEST_F(PreferencesTest, TheLocaleListShowsWellFormedEntriesSortedAndSelectsTheCurrentOne) {
  // Entries are split at semicolons and trimmed. "no bar" has no separator, "|xx_XX" no text,
  // "yy|" no code, and one entry is empty, so all four are dropped. The second entry for de_DE
  // goes too and the first one stays. The result keeps the order of the input; the sorting is seen
  // only in the combo box below.
  const QVector<ShellLocaleItem> items =
      shellLocaleItems(" Deutsch | de_DE ;no bar;|xx_XX;yy|;;deutsch | de_DE;Français|fr_FR;English|en_US");
  QStringList texts, codes;
  // The comma joins both appends into the loop's single statement, so texts and codes stay in
  // step.
  for (const ShellLocaleItem& item : items) texts << item.text, codes << item.code;
  EXPECT_EQ(texts, QStringList({"Deutsch ( de_DE )", "Français ( fr_FR )", "English ( en_US )"}));
  EXPECT_EQ(codes, QStringList({"de_DE", "fr_FR", "en_US"}));

  // Both globals must be set before the dialog is constructed, because the list is filled there;
  // this dialog is never shown.
  g_localeList = "Deutsch|de_DE;Français|fr_FR;English|en_US";
  g_localeName = "fr_FR";
  DialogPreferences dialog(nullptr);
  QComboBox* locale = combo(&dialog, "comboBoxLocale");
  EXPECT_EQ(itemTexts(locale), QStringList({"Deutsch ( de_DE )", "English ( en_US )", "Français ( fr_FR )"}));
  EXPECT_EQ(locale->currentData().toString(), "fr_FR");
  // Default selects the culture of the environment, or keeps the choice.
  clickNamed(&dialog, "pushButtonLocale");
  // The culture depends on the machine running the test. findData gives -1 when it is not among
  // the three, and then French must stay selected.
  const int byDefault = locale->findData(defaultLocaleName());
  EXPECT_EQ(locale->currentIndex(), byDefault >= 0 ? byDefault : locale->findData("fr_FR"));
}

TEST_F(PreferencesTest, ALocaleChangeFetchesTheTranslationForTheNextStart) {
  g_localeList = "Deutsch|de_DE;English|en_US";
  DialogPreferences dialog(nullptr);
  dialog.show();
  QComboBox* locale = combo(&dialog, "comboBoxLocale");
  EXPECT_TRUE(locale->isVisible());
  // SetUp made en_US the current locale, so choosing de_DE counts as a change.
  locale->setCurrentIndex(locale->findData("de_DE"));
  saveScreenshot(&dialog);
  clickNamed(&dialog, "pushButtonApply");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);

  std::vector<HLV_CONTAINER*> asked = received(TARVELON_MSG_TYPE_CLOUD_LOCALE_CODEPAGE_GET);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_STREQ(hlvContainerInternalGetStr(asked[0], ZQV_REQUEST_TEXT), "de_DE");
  for (HLV_CONTAINER* request : asked) hlvContainerFree(request);
  const std::string text = "texts of de_DE";  // the farm's translation
  // The farm's answer is written to the settings folder as it came, ready for the next start.
  EXPECT_EQ(readTestFile(folder("settings/locale.dat")), text);
  CStore store;
  // The hash is worked out again over the same bytes, so the stored LocaleSha1 must describe the
  // file just written.
  EXPECT_EQ(shellRegistryString("LocaleSha1"), QString(hlvSha1Hex(text.data(), text.size(), &store)));
  EXPECT_EQ(shellRegistryString("LocaleDef"), "de_DE");
  EXPECT_EQ(g_localeName, "de_DE");
  // The box is information only: the dialog is already accepted when the text is checked.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Preferences");
  EXPECT_EQ(boxes[0].text, "\nLocale has changed.\n\nSettings will take effect on next restart.\n");
}

TEST_F(PreferencesTest, AChangedEmailChoiceGoesToTheFarm) {
  DialogPreferences dialog(nullptr);
  dialog.show();
  QComboBox* email = combo(&dialog, "comboBoxEmailNotify");
  ASSERT_TRUE(email->isEnabled());
  // The row is looked up by the value it carries, not by its position, as that value is what gets
  // stored and sent.
  email->setCurrentIndex(email->findData(3));
  clickNamed(&dialog, "pushButtonApply");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(storedWord("EmailNotify"), 3);
  // Read from the farm's own account record, which shows that the request was carried out and not
  // merely sent. The account key is the id SetUp put into g_sessionUid.
  uint32_t atFarm = service().with([](TestFarmServiceState& state) {
    return hlvContainerInternalGetUint(state.accounts[state.kxd].get(), RENDER_ACCOUNT_USER_EMAIL_NOTIFY);
  });
  EXPECT_EQ(atFarm, 3u);
}

TEST_F(PreferencesTest, TheStoredEmailChoiceSelectsItsItemOrTheFirst) {
  // The stored number is matched against the values of the items. 7 belongs to none of them, so
  // the first item is shown.
  const std::pair<int, QString> cases[] = {{2, "On Download Completion"}, {3, "On Job Dequeue"},
                                           {7, "On Job Completion"}, {-1, "On Job Completion"}};
  for (const auto& [stored, shown] : cases) {
    if (stored >= 0) hlvRegistrySetValue(g_registryRoot, "EmailNotify", static_cast<uint32_t>(stored));
    DialogPreferences dialog(nullptr);
    EXPECT_EQ(combo(&dialog, "comboBoxEmailNotify")->currentText(), shown) << stored;
  }
}

TEST_F(PreferencesTest, SignedOutTheSessionOptionsAreOffAndApplyStoresNoLocale) {
  signOut();
  // Registered so that only the missing session can explain the disabled button; without an opener
  // it would be disabled anyway.
  preferencesSetOpener(PreferencesNeighbour::kDownloadClient, [](QWidget*) {});
  DialogPreferences dialog(nullptr);
  dialog.show();
  saveScreenshot(&dialog);
  EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButtonDownloadClient")->isEnabled());
  EXPECT_FALSE(combo(&dialog, "comboBoxEmailNotify")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QLabel*>("labelEmailNotify")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButtonBranding")->isVisible());
  EXPECT_EQ(combo(&dialog, "comboBoxLocale")->count(), 0);
  // Nothing to choose: the locale row is left out rather than shown empty.
  for (const char* row : {"labelLocale", "comboBoxLocale", "pushButtonLocale"})
    EXPECT_FALSE(dialog.findChild<QWidget*>(row)->isVisible()) << row;
  // A disabled combo box still accepts a change made by code. Row 1 carries the value 2, which the
  // registry must hold after Apply.
  combo(&dialog, "comboBoxEmailNotify")->setCurrentIndex(1);
  clickNamed(&dialog, "pushButtonApply");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The value is written although it is empty, so its presence is checked apart from its text.
  EXPECT_TRUE(hlvRegistryIsPresent(g_registryRoot, "LocaleDef"));
  EXPECT_EQ(shellRegistryString("LocaleDef"), "");
  // The requests fail to connect; the choice is stored all the same.
  EXPECT_EQ(storedWord("EmailNotify"), 2);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder("settings/locale.dat"))));
  // Openers are global and outlive the test, so each one registered here is withdrawn.
  preferencesSetOpener(PreferencesNeighbour::kDownloadClient, nullptr);
}

TEST_F(PreferencesTest, RegisteredNeighboursOpenOverTheDialog) {
  QWidget* openedOver = nullptr;
  preferencesSetOpener(PreferencesNeighbour::kDownloadClient, [&](QWidget* parent) { openedOver = parent; });
  DialogPreferences dialog(nullptr);
  dialog.show();
  ASSERT_TRUE(dialog.findChild<QPushButton*>("pushButtonDownloadClient")->isEnabled());
  clickNamed(&dialog, "pushButtonDownloadClient");
  // The opener gets the dialog itself as the parent, so the new window opens over it.
  EXPECT_EQ(openedOver, &dialog);
  // The opener holds a reference to a local variable and must be gone before that variable is.
  preferencesSetOpener(PreferencesNeighbour::kDownloadClient, nullptr);
}

TEST_F(PreferencesTest, FolderButtonsFillTheirFieldsAndStoreNothing) {
  DialogPreferences dialog(nullptr);
  dialog.show();
  // The answers are used in the order of the clicks; the empty one cancels the second picker.
  pickerAnswers = {"/picked/output", ""};
  clickNamed(&dialog, "pushButtonDefOutputFolder");
  EXPECT_EQ(edit(&dialog, "lineEditDefOuptutFolder")->text(), "/picked/output");
  clickNamed(&dialog, "pushButtonTempFolder");  // cancelled
  EXPECT_EQ(edit(&dialog, "lineEditTempPath")->text(), g_tempFolder);
  // Each picker starts at what its field holds: the output folder is still empty, the temporary
  // folder is set.
  EXPECT_EQ(pickerStarts, QStringList({"", g_tempFolder}));
  // The choice lands in the field alone; the registry has to wait for Apply.
  EXPECT_FALSE(hlvRegistryIsPresent(g_registryRoot, "DefaultOutputFolder"));
}

TEST_F(PreferencesTest, TheUserProjectFolderPickerRemembersTheLastChoice) {
  g_lastUserProjectFolder = "/projects/last";
  pickerAnswers = {"/projects/new", ""};
  // Without a start path the picker opens at the remembered folder. The new choice then replaces
  // it both in the global and in the registry.
  EXPECT_EQ(selectUserProjectFolder(nullptr, ""), "/projects/new");
  EXPECT_EQ(g_lastUserProjectFolder, "/projects/new");
  EXPECT_EQ(shellRegistryString("LastUserProjectFolder"), "/projects/new");
  // A given start path takes precedence over the remembered one. Cancelling returns an empty
  // string and leaves the memory as it was.
  EXPECT_EQ(selectUserProjectFolder(nullptr, "/given/start"), "");  // cancelled
  EXPECT_EQ(g_lastUserProjectFolder, "/projects/new");
  EXPECT_EQ(pickerStarts, QStringList({"/projects/last", "/given/start"}));
}

}  // namespace
