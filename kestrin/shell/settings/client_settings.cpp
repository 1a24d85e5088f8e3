/*
 * Holds the tables that tie option bits to registry values and check boxes, with the small readers
 * and writers around them. shellReadSettingsWords loads the three words from the registry, and the
 * preferences dialog shows and rebuilds them through the same tables, so a table entry is what
 * links a bit to its check box. Text values pass through shellRegistryString and
 * shellSetRegistryString as UTF-8 under g_registryRoot.
 */
#include "kestrin/shell/settings/client_settings.h"

#include <QDir>

#include "halvex/core/strlist.h"
#include "halvex/core/token.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/window/file_pickers.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/i18n/i18n_table.h"

// The defaults come to 0x20 for the settings, 0x17 for the notifications (slice download, 0x8,
// stays off) and 0 for the sounds.
const ShellSettingsWord kShellSettingsWords[3] = {
    {&g_uiSettingsFlags, "KsnSettings", SHELL_SETTING_AUTO_CONNECT},
    {&g_uiNotificationFlags, "KsnNotifications",
     SHELL_NOTIFY_CONNECTION | SHELL_NOTIFY_DISCONNECT | SHELL_NOTIFY_COMMAND_LINE_SUBMIT | SHELL_NOTIFY_JOB_COMPLETION},
    {&g_uiSoundFlags, "KsnSounds", 0},
};

// The dialog finds each check box by its object name, so names must be unique across the three box
// tables. A bit without an entry here is cleared at the next Apply.
const ShellSettingsBox kShellSettingsBoxes[7] = {
    {&g_uiSettingsFlags, SHELL_SETTING_AUTO_CONNECT, "checkBoxAutoConnect",
     "On startup, always auto-connect to previous connection.", "Auto-connect to previous connection."},
    {&g_uiSettingsFlags, SHELL_SETTING_PREVENT_SAME_FOLDERS, "checkBoxPreventSameFolders",
     "Don't allow submitted jobs to have the same output folder.",
     "If set, prevent multiple jobs from having the same output folder. Enable to prevent the  overriding of "
     "frame images."},
    {&g_uiSettingsFlags, SHELL_SETTING_THUMBNAILS, "checkBoxShowThumbnails", "Show thumbnail strip",
     "Show thumbnail strip"},
    {&g_uiSettingsFlags, SHELL_SETTING_VIDEO_OPTIONS, "checkBoxShowVideoCreationOptions",
     "Show video creation options", "Show video creation options on job submission window."},
    {&g_uiSettingsFlags, SHELL_SETTING_QUEUE_GRAPHIC, "checkBoxShowJobQueueGraphic", "Show Job Queue Graphic",
     "Display job queueu graphic at the bottom of the interface."},
    {&g_uiSettingsFlags, SHELL_SETTING_HIDE_SPLASH, "checkBoxShowHideSplashScreen", "Hide splash screen on startup",
     "Hide splash screen when interface starts up."},
    {&g_uiSettingsFlags, SHELL_SETTING_TEMPLATE_SUBMISSIONS, "checkBoxPluginJobSubmissions",
     "Allow job submissions from Vantrel templates", nullptr},
};

// The order matters: the tray group places these five by index.
const ShellSettingsBox kShellNotificationBoxes[5] = {
    {&g_uiNotificationFlags, SHELL_NOTIFY_CONNECTION, "checkBoxNotifyRenderFarmConnection", "Render farm connection",
     nullptr},
    {&g_uiNotificationFlags, SHELL_NOTIFY_DISCONNECT, "checkBoxNotifyRenderFarmDisconnect", "Render farm disconnect",
     nullptr},
    {&g_uiNotificationFlags, SHELL_NOTIFY_COMMAND_LINE_SUBMIT, "checkBoxNotifyJobSubmitCLI",
     "Job submission from command line", nullptr},
    {&g_uiNotificationFlags, SHELL_NOTIFY_SLICE_DOWNLOAD, "checkBoxNotifyJobSliceDownload", "Job slice download",
     nullptr},
    {&g_uiNotificationFlags, SHELL_NOTIFY_JOB_COMPLETION, "checkBoxNotifyJobCompletion", "Job completion", nullptr},
};

const ShellSettingsBox kShellSoundBoxes[2] = {
    {&g_uiSoundFlags, SHELL_SOUND_SLICE_DOWNLOAD, "checkBoxSoundJobSliceDownload", "Job slice download", nullptr},
    {&g_uiSoundFlags, SHELL_SOUND_JOB_COMPLETE, "checkBoxSoundJobComplete", "Job completion", nullptr},
};

// The number, not the position, is stored and sent. The first entry is also what the dialog shows
// when the stored number matches none.
const ShellEmailChoice kShellEmailChoices[3] = {
    {1, "On Job Completion"},
    {2, "On Download Completion"},
    {3, "On Job Dequeue"},
};

void shellReadSettingsWords() {
  for (const ShellSettingsWord& w : kShellSettingsWords) {
    // A stored 0 counts as present, so a user who cleared every box does not get the defaults
    // back; a negative result selects the default.
    const int64_t stored = hlvRegistryGetValue(g_registryRoot, w.registryName);
    *w.word = stored >= 0 ? static_cast<uint32_t>(stored) : w.defaultValue;
  }
}

int emailNotifyChoice() { return static_cast<int>(hlvRegistryGetValue(g_registryRoot, "EmailNotify")); }

// For example "English|en_US; German | de_DE" gives "English ( en_US )" and "German ( de_DE )",
// with the codes en_US and de_DE.
QVector<ShellLocaleItem> shellLocaleItems(const QString& list) {
  QVector<ShellLocaleItem> items;
  CStrList entries(list.toUtf8().constData(), 0, ";");
  for (size_t i = 0; i < entries.count(); ++i) {
    HLV_TOKEN* tokens = hlvTokenCreate(entries.getAt(i), "|");
    const char* first = hlvTokenFirst(tokens);
    QString name = QString::fromUtf8(first ? first : "").trimmed();
    const char* second = first ? hlvTokenNext(tokens) : nullptr;
    QString code = QString::fromUtf8(second ? second : "").trimmed();
    // Name and code are QString copies by now, so the tokens can go before the entry is judged.
    hlvTokenFree(tokens);
    if (name.isEmpty() || code.isEmpty()) continue;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a name is not
    // replaced.
    items.push_back({QString("%1 ( %2 )").arg(name, code), code});
  }
  return items;
}

QString defaultLocaleName() {
  QString culture = QString::fromStdString(hlvI18nGetUiCulture());
  return culture.isEmpty() ? QString("en_US") : culture;
}

QString shellRegistryString(const char* name) {
  char buffer[HLV_REGISTRY_TEXT_MAX];
  const char* value = hlvRegistryGetString(g_registryRoot, name, buffer);
  // The result may point into the local buffer, so it is copied into a QString before returning.
  return value ? QString::fromUtf8(value) : QString();
}

void shellSetRegistryString(const char* name, const QString& value) {
  hlvRegistrySetString(g_registryRoot, name, value.toUtf8().constData());
}

QString selectUserProjectFolder(QWidget* parent, QString start) {
  if (start.isEmpty()) start = g_lastUserProjectFolder;
  QString chosen = shellPickFolder(parent, "Select folder", start);
  // Cancelling returns before the remembered folder and its registry value are touched.
  if (chosen.isEmpty()) return QString();
  g_lastUserProjectFolder = QDir::toNativeSeparators(chosen);
  shellSetRegistryString("LastUserProjectFolder", g_lastUserProjectFolder);
  return g_lastUserProjectFolder;
}
