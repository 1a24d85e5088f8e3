/*
 * Shows the user's options and writes them back when Apply is pressed. The constructor builds the
 * form with named widgets, translates it and fills it from the globals and the registry; the later
 * steps find the widgets by those names. Apply checks the folders before it writes anything, then
 * updates each global together with its registry value, and contacts the farm only when the e-mail
 * choice or the locale differs from the one at opening. Neighbouring dialogs are reached through a
 * table of registered openers, except branding, which is called directly.
 */
#include "kestrin/shell/settings/dialog_preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <initializer_list>
#include <span>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_accounts.h"
#include "halvex/container/container.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/settings/dialog_branding.h"
#include "kestrin/shell/window/file_pickers.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon/layouts/requests.h"

namespace {

constexpr HLV_CONTAINER_OID kTranslationText = ZQV_REQUEST_TEXT2;  // answer of 547

// A local static is built on first use, so an opener can be registered during another file's
// static initialisation without depending on the order.
QMap<PreferencesNeighbour, ShellDialogOpener>& openers() {
  static QMap<PreferencesNeighbour, ShellDialogOpener> table;
  return table;
}

// Texts of the form, in the dialog's translation context.
QString trText(const char* text) { return QCoreApplication::translate("DialogPreferences", text); }

// Looks the text up in the i18n table, where trText and tr go through Qt's translator.
QString translated(const char* text) { return QString::fromStdString(hlvI18nTranslate(text)); }

bool exists(const QString& path) { return hlvFileAccess(path.toUtf8().constData(), 0) == 0; }

// The object name serves findChild and the slot binding by name, so it must match the strings used
// in the handlers.
QLineEdit* lineEdit(QWidget* parent, const char* name, const char* toolTip) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setToolTip(trText(toolTip));
  return edit;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, const char* icon = nullptr) {
  auto* push = new QPushButton(trText(text), parent);
  push->setObjectName(name);
  if (icon) push->setIcon(QIcon(icon));
  return push;
}

// Leaves the box unchecked; showValues sets its state from the word later.
QCheckBox* checkBox(QWidget* parent, const ShellSettingsBox& box) {
  auto* check = new QCheckBox(trText(box.text), parent);
  check->setObjectName(box.objectName);
  if (box.toolTip) check->setToolTip(trText(box.toolTip));
  return check;
}

QGroupBox* trayGroup(QWidget* parent) {
  auto* group = new QGroupBox(trText("System Tray Application"), parent);
  group->setFixedHeight(230);
  auto* layout = new QVBoxLayout(group);
  // Nine lines of text in the box's fixed height.
  layout->setSpacing(2);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(new QLabel(trText("Desktop Notifications:"), group));
  auto* notifications = new QGridLayout;
  notifications->setVerticalSpacing(2);
  // Connection and disconnect on the left, the job messages on the right.
  const int columnOf[5] = {0, 0, 1, 1, 1}, rowOf[5] = {0, 1, 0, 1, 2};
  // The two arrays run parallel to kShellNotificationBoxes: index 3, the slice download, lands in
  // row 1, column 1. Another notification needs an entry in both arrays and a higher loop bound.
  for (int i = 0; i < 5; ++i)
    notifications->addWidget(checkBox(group, kShellNotificationBoxes[i]), rowOf[i], columnOf[i]);
  layout->addLayout(notifications);
  auto* note = new QLabel(trText("Mac OS: The Growl Notification system may be required to receive desktop notifications."),
                          group);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addWidget(new QLabel(trText("Sounds:"), group));
  auto* sounds = new QHBoxLayout;
  for (const ShellSettingsBox& box : kShellSoundBoxes) sounds->addWidget(checkBox(group, box));
  layout->addLayout(sounds);
  return group;
}

// Every check box of the dialog with the word and bit it shows.
template <typename Fn>
void forEachBox(QWidget* dialog, Fn&& fn) {
  // The tables have 7, 5 and 2 entries and therefore different array types; spans let one loop
  // walk them.
  const std::span<const ShellSettingsBox> tables[] = {kShellSettingsBoxes, kShellNotificationBoxes, kShellSoundBoxes};
  // findChild returns the first match by name, and a box without a widget is skipped. Reading and
  // storing both go through here, so they cannot disagree about which box stands for which bit.
  for (std::span<const ShellSettingsBox> table : tables)
    for (const ShellSettingsBox& box : table)
      if (auto* check = dialog->findChild<QCheckBox*>(box.objectName)) fn(box, check);
}

}  // namespace

// Register before the dialog is made: showValues decides once, at construction, which buttons are
// enabled. An empty opener removes the entry, which leaves that button disabled in the next
// dialog.
void preferencesSetOpener(PreferencesNeighbour which, ShellDialogOpener opener) {
  if (opener)
    openers()[which] = std::move(opener);
  else
    openers().remove(which);
}

// Translation runs while the edits and lists are still empty, so it meets only the form's own
// texts. adjustSize comes last because showValues may hide the locale row, the branding button and
// the thumbnail box.
DialogPreferences::DialogPreferences(QWidget* parent) : QDialog(parent) {
  buildForm();
  setWindowFlags(Qt::Tool);
  uiTranslateDialog(this);
  // Kept so that storeLocale can tell a changed locale from an unchanged one.
  localeAtOpening_ = g_localeName;
  showValues();
  adjustSize();
}

void DialogPreferences::buildForm() {
  setObjectName("DialogPreferences");
  setWindowTitle(tr("Preferences"));
  // Equal minimum and maximum fix the width at 500; only the height can be changed.
  setMinimumWidth(500);
  setMaximumWidth(500);
  resize(500, 752);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Configuration Folder:"), this), 0, 0);
  auto* config = lineEdit(this, "lineEditConfigPath", "Path where all vantrel configuration files will be stored.");
  // The folder is shown but cannot be typed over; Apply still checks that it exists.
  config->setReadOnly(true);
  grid->addWidget(config, 0, 1, 1, 2);
  grid->addWidget(new QLabel(tr("Temp Folder:"), this), 1, 0);
  grid->addWidget(lineEdit(this, "lineEditTempPath", "Path for temporary files."), 1, 1);
  grid->addWidget(button(this, "pushButtonTempFolder", "Browse"), 1, 2);
  grid->addWidget(new QLabel(tr("Default Output Folder:"), this), 2, 0);
  // The lookups below use this exact spelling of the object name; findChild returns null for any
  // other.
  grid->addWidget(lineEdit(this, "lineEditDefOuptutFolder", "Default output path for job profiles."), 2, 1);
  grid->addWidget(button(this, "pushButtonDefOutputFolder", "Browse"), 2, 2);
  auto* localeLabel = new QLabel(tr("Locale:"), this);
  localeLabel->setObjectName("labelLocale");
  grid->addWidget(localeLabel, 3, 0);
  auto* locale = new QComboBox(this);
  locale->setObjectName("comboBoxLocale");
  grid->addWidget(locale, 3, 1);
  grid->addWidget(button(this, "pushButtonLocale", "Default"), 3, 2);
  auto* emailLabel = new QLabel(tr("Email Notification:"), this);
  emailLabel->setObjectName("labelEmailNotify");
  grid->addWidget(emailLabel, 4, 0);
  auto* email = new QComboBox(this);
  email->setObjectName("comboBoxEmailNotify");
  grid->addWidget(email, 4, 1, 1, 2);
  layout->addLayout(grid);

  for (const ShellSettingsBox& box : kShellSettingsBoxes) layout->addWidget(checkBox(this, box));
  layout->addWidget(trayGroup(this));

  auto* neighbours = new QHBoxLayout;
  neighbours->addWidget(button(this, "pushButtonFtpProfiles", "FTP Profiles", ":/icons/ftp-icon.png"));
  neighbours->addWidget(button(this, "pushButtonPlugins", "Plugin Manager", ":/icons/chain.png"));
  neighbours->addWidget(button(this, "pushButtonDownloadClient", "Download Client", ":/icons/Arrow Down.png"));
  neighbours->addWidget(button(this, "pushButtonBranding", "  Branding", ":/icons/frame.png"));
  layout->addLayout(neighbours);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(button(this, "pushButtonApply", "Apply"));
  QPushButton* cancel = button(this, "pushButtonCancel", "Cancel");
  actions->addWidget(cancel);
  layout->addLayout(actions);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Must follow the creation of the buttons, since it binds the on_<object name>_clicked slots to
  // children that already exist.
  QMetaObject::connectSlotsByName(this);
}

void DialogPreferences::showValues() {
  // Needs both a studio administrator and a registered opener; the FTP and plugin buttons below
  // need only the opener.
  findChild<QPushButton*>("pushButtonDownloadClient")
      ->setEnabled(g_sessionStudioAdmin && openers().contains(PreferencesNeighbour::kDownloadClient));
  findChild<QPushButton*>("pushButtonFtpProfiles")->setEnabled(openers().contains(PreferencesNeighbour::kFtpProfiles));
  findChild<QPushButton*>("pushButtonPlugins")->setEnabled(openers().contains(PreferencesNeighbour::kPlugins));
  findChild<QLineEdit*>("lineEditConfigPath")->setText(g_configFolder);
  findChild<QLineEdit*>("lineEditTempPath")
      ->setPlaceholderText(tr("< tempory working folder --- leave blank for default >"));
  findChild<QLineEdit*>("lineEditDefOuptutFolder")->setPlaceholderText(tr("< Default folder for output images >"));
  // A box is checked when its bit is set in its word: 0x28 checks auto-connect (0x20) and prevent
  // same folders (0x8).
  forEachBox(this, [](const ShellSettingsBox& box, QCheckBox* check) { check->setChecked(*box.word & box.bit); });
  fillEmailChoices();
  findChild<QLineEdit*>("lineEditTempPath")->setText(g_tempFolder);
  findChild<QLineEdit*>("lineEditDefOuptutFolder")->setText(g_defaultOutputFolder);
  // The strip's setting is retired: applying the dialog always clears it.
  auto* thumbnails = findChild<QCheckBox*>("checkBoxShowThumbnails");
  // Must come after forEachBox, which would set the box from the stored word. The hidden box is
  // still found by name, so storeWords reads it as unchecked and leaves bit 0x4 clear.
  thumbnails->setChecked(false);
  thumbnails->hide();
  findChild<QPushButton*>("pushButtonBranding")->setVisible(g_sessionBrandingAllowed);
  fillLocales();
}

void DialogPreferences::fillEmailChoices() {
  auto* email = findChild<QComboBox*>("comboBoxEmailNotify");
  for (const ShellEmailChoice& choice : kShellEmailChoices) email->addItem(tr(choice.text), choice.number);
  email->setCurrentIndex(0);
  const int stored = emailNotifyChoice();
  // Searches by number, not position: a stored 2 selects index 1. An absent value, or a number the
  // list does not have, keeps the first entry selected.
  const int index = stored == -1 ? -1 : email->findData(stored);
  if (index >= 0) email->setCurrentIndex(index);
  // Remembers what the list shows, not what is stored. With nothing stored that is 1, so an Apply
  // without a change writes 1 to the registry but sends no request.
  emailChoiceAtOpening_ = email->currentData().toInt();
  // A disabled list still reports its current entry, so storeEmailChoice works without the
  // permission too.
  email->setEnabled(g_sessionEmailNotifyAllowed);
  findChild<QLabel*>("labelEmailNotify")->setEnabled(g_sessionEmailNotifyAllowed);
}

void DialogPreferences::fillLocales() {
  auto* locale = findChild<QComboBox*>("comboBoxLocale");
  for (const ShellLocaleItem& item : shellLocaleItems(g_localeList)) locale->addItem(item.text, item.code);
  // Sorting moves the entries, so it has to come before the index of the current locale is looked
  // up.
  uiSortComboBox(locale, false);
  // Matches the code held as item data, not the display text, and respects case: "en_us" does not
  // find "en_US".
  const int index = locale->findData(g_localeName, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) locale->setCurrentIndex(index);
  // Signed out, or from a farm that offers no locales, there is nothing to
  // choose: the row is left out instead of an empty list.
  const bool offered = locale->count() > 0;
  // The element type is spelled out because the three pointers have different widget types and
  // could not be deduced as one list.
  for (QWidget* row : std::initializer_list<QWidget*>{findChild<QLabel*>("labelLocale"), locale,
                                                      findChild<QPushButton*>("pushButtonLocale")})
    row->setVisible(offered);
}

// Writes nothing, so a refused Apply leaves the globals and the registry as they were. An empty
// temp folder passes, while the configuration folder must be given and exist.
bool DialogPreferences::foldersValid() {
  const QString config = findChild<QLineEdit*>("lineEditConfigPath")->text().trimmed();
  const QString temp = findChild<QLineEdit*>("lineEditTempPath")->text();
  if (!temp.isEmpty() && !exists(temp)) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(), tr("Temp folder does not exist !!."));
    return false;
  }
  if (config.isEmpty() || !exists(config)) {
    uiMessageBox(QMessageBox::Information, this, translated("Preferences"),
                 translated("The configuration path is not valid."));
    return false;
  }
  return true;
}

// Nothing is stored until foldersValid has passed; after that each step writes its own values and
// the dialog closes.
void DialogPreferences::on_pushButtonApply_clicked() {
  if (!foldersValid()) return;
  g_configFolder = findChild<QLineEdit*>("lineEditConfigPath")->text().trimmed();
  shellSetRegistryString("ConfigPath2", g_configFolder);
  storeWords();
  storeEmailChoice();
  // A folder typed here is used as it stands; start-up empties only folders
  // the client made and marked, so a user's folder never loses its files.
  const QString temp = findChild<QLineEdit*>("lineEditTempPath")->text();
  if (!temp.isEmpty()) {
    // The global, the cloud library's own setting and the registry value must name the same
    // folder, so they change together.
    g_tempFolder = temp;
    zqvCloudSetTempPath(temp.toUtf8().constData());
    shellSetRegistryString("KsnTempFolder2", temp);
  }
  // An empty field is stored as well; that is how the user clears the default folder.
  g_defaultOutputFolder = findChild<QLineEdit*>("lineEditDefOuptutFolder")->text().trimmed();
  shellSetRegistryString("DefaultOutputFolder", g_defaultOutputFolder);
  storeLocale();
  accept();
}

// Rebuilds the words from zero, so a cleared box drops its bit. With only auto-connect and hide
// splash checked, the settings word becomes 0x20 | 0x40 = 0x60.
void DialogPreferences::storeWords() {
  for (const ShellSettingsWord& w : kShellSettingsWords) *w.word = 0;
  forEachBox(this, [](const ShellSettingsBox& box, QCheckBox* check) {
    if (check->isChecked()) *box.word |= box.bit;
  });
  // Written only after the boxes have been gathered, because many boxes share one word.
  for (const ShellSettingsWord& w : kShellSettingsWords) hlvRegistrySetValue(g_registryRoot, w.registryName, *w.word);
}

void DialogPreferences::storeEmailChoice() {
  const int choice = findChild<QComboBox*>("comboBoxEmailNotify")->currentData().toInt();
  hlvRegistrySetValue(g_registryRoot, "EmailNotify", static_cast<uint32_t>(choice));
  // The registry is written on each Apply, but the farm hears only of a choice that differs from
  // the one shown at opening.
  if (choice == emailChoiceAtOpening_) return;
  zqvCloudUserEmailNotifyUpdate(hlvSslGetHost(g_cloudSession), hlvSslGetPort(g_cloudSession),
                                g_sessionUid.toUtf8().constData(), static_cast<uint32_t>(choice));
}

void DialogPreferences::storeLocale() {
  // Takes the item's code, such as "en_US", not the text on display.
  g_localeName = findChild<QComboBox*>("comboBoxLocale")->currentData().toString();
  shellSetRegistryString("LocaleDef", g_localeName);
  // An empty locale means "none chosen": there is no translation to fetch.
  if (g_localeName != localeAtOpening_ && !g_localeName.isEmpty()) fetchTranslation(g_localeName);
}

// The running program keeps its loaded translation; the file is read at the next start.
void DialogPreferences::fetchTranslation(const QString& locale) {
  // The answer belongs to this function. The text is read from it, so it is freed only after the
  // digest and the file have been made.
  HLV_CONTAINER* answer = zqvCloudLocaleCodepage(hlvSslGetHost(g_cloudSession), hlvSslGetPort(g_cloudSession),
                                                 locale.toUtf8().constData(), 0);
  const char* text = answer ? hlvContainerInternalGetStr(answer, kTranslationText) : nullptr;
  if (text) {
    // The digest is made with this store, which ends with the block, so the hex text is copied
    // into a QString at once.
    CStore store;
    shellSetRegistryString("LocaleSha1", QString::fromLatin1(hlvSha1Hex(text, strlen(text), &store)));
    hlvFileWriteText(QString("%1/locale.dat").arg(g_settingsFolder).toUtf8().constData(), text);
    // Shown only when a translation arrived; without one, the earlier digest and locale.dat stay
    // in place.
    uiMessageBox(QMessageBox::Information, this, translated("Preferences"),
                 QString("\n%1.\n\n%2.\n")
                     .arg(translated("Locale has changed"), translated("Settings will take effect on next restart")));
  }
  // Outside the block above, because an answer can arrive without a text and must still be freed.
  if (answer) hlvContainerFree(answer);
}

// Changes only the edit, so a picked folder takes effect with Apply and is dropped by Cancel;
// cancelling the picker keeps the old text.
void DialogPreferences::pickFolderInto(QLineEdit* edit) {
  const QString chosen = shellPickFolder(this, tr("Select folder"), edit->text());
  if (!chosen.isEmpty()) edit->setText(QDir::toNativeSeparators(chosen));
}

void DialogPreferences::on_pushButtonTempFolder_clicked() { pickFolderInto(findChild<QLineEdit*>("lineEditTempPath")); }

void DialogPreferences::on_pushButtonDefOutputFolder_clicked() {
  pickFolderInto(findChild<QLineEdit*>("lineEditDefOuptutFolder"));
}

// Only selects the entry; Apply stores it. If the farm does not offer the environment's locale,
// the selection stays as it is.
void DialogPreferences::on_pushButtonLocale_clicked() {
  auto* locale = findChild<QComboBox*>("comboBoxLocale");
  const int index = locale->findData(defaultLocaleName(), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) locale->setCurrentIndex(index);
}

void DialogPreferences::openNeighbour(PreferencesNeighbour which) {
  // Looks up with constFind because operator[] would insert an empty opener, and contains() would
  // then enable the button in the next dialog.
  auto found = openers().constFind(which);
  if (found != openers().constEnd()) (*found)(this);
}

void DialogPreferences::on_pushButtonFtpProfiles_clicked() { openNeighbour(PreferencesNeighbour::kFtpProfiles); }

void DialogPreferences::on_pushButtonPlugins_clicked() { openNeighbour(PreferencesNeighbour::kPlugins); }

void DialogPreferences::on_pushButtonDownloadClient_clicked() { openNeighbour(PreferencesNeighbour::kDownloadClient); }

// Needs no registered opener; showValues hides this button when the session does not allow
// branding.
void DialogPreferences::on_pushButtonBranding_clicked() { shellOpenBranding(this); }

void shellOpenPreferences(QWidget* parent) {
  // On the stack for one modal run. The result of exec() is not needed, since Apply has stored
  // everything before the dialog closes.
  DialogPreferences dialog(parent);
  dialog.exec();
}
