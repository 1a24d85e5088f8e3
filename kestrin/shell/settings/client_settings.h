// The client's user options: the meaning of every bit of the three settings
// words (g_uiSettingsFlags, g_uiNotificationFlags, g_uiSoundFlags), the
// registry values that hold them and the other options of the preferences
// dialog, and two small operations the job pages share (the locale used when
// none is chosen, the user project folder picker). GUI thread only, except
// that worker threads may read the words.
#pragma once

#include <QString>
#include <QVector>
#include <cstdint>

class QWidget;

// Bits of g_uiSettingsFlags. Only these seven have a meaning: the preferences
// dialog rebuilds the word from its check boxes and clears every other bit.
enum ShellSettingsBit : uint32_t {
  SHELL_SETTING_VIDEO_OPTIONS = 0x2,
  SHELL_SETTING_THUMBNAILS = 0x4,
  SHELL_SETTING_PREVENT_SAME_FOLDERS = 0x8,
  SHELL_SETTING_AUTO_CONNECT = 0x20,
  SHELL_SETTING_HIDE_SPLASH = 0x40,
  SHELL_SETTING_TEMPLATE_SUBMISSIONS = 0x200,
  SHELL_SETTING_QUEUE_GRAPHIC = 0x800,
};
// Bits of g_uiNotificationFlags (tray messages).
enum ShellNotificationBit : uint32_t {
  SHELL_NOTIFY_CONNECTION = 0x1,
  SHELL_NOTIFY_DISCONNECT = 0x2,
  SHELL_NOTIFY_COMMAND_LINE_SUBMIT = 0x4,
  SHELL_NOTIFY_SLICE_DOWNLOAD = 0x8,
  SHELL_NOTIFY_JOB_COMPLETION = 0x10,
};
constexpr uint32_t kShellAllNotifications = SHELL_NOTIFY_CONNECTION | SHELL_NOTIFY_DISCONNECT |
                                            SHELL_NOTIFY_COMMAND_LINE_SUBMIT | SHELL_NOTIFY_SLICE_DOWNLOAD |
                                            SHELL_NOTIFY_JOB_COMPLETION;
// Bits of g_uiSoundFlags.
enum ShellSoundBit : uint32_t {
  SHELL_SOUND_SLICE_DOWNLOAD = 0x1,
  SHELL_SOUND_JOB_COMPLETE = 0x2,
};

// The three words: registry value, default when the value is absent.
struct ShellSettingsWord {
  uint32_t* word;
  const char* registryName;
  uint32_t defaultValue;
};
extern const ShellSettingsWord kShellSettingsWords[3];
// Sets each word from its registry value, or to its default when absent.
void shellReadSettingsWords();

// One check box of the preferences dialog: the word and bit it shows, its
// object name, text and tool tip (null: none), in the dialog's order.
struct ShellSettingsBox {
  uint32_t* word;
  uint32_t bit;
  const char* objectName;
  const char* text;
  const char* toolTip;
};
extern const ShellSettingsBox kShellSettingsBoxes[7];
extern const ShellSettingsBox kShellNotificationBoxes[5];
extern const ShellSettingsBox kShellSoundBoxes[2];

// The user's e-mail notification choice (registry value EmailNotify, sent to
// the service with 555): number and text, in the order the dialog lists them.
struct ShellEmailChoice {
  uint32_t number;
  const char* text;
};
extern const ShellEmailChoice kShellEmailChoices[3];
// EmailNotify as stored, or -1 when absent.
int emailNotifyChoice();

// One locale the service offers: the display text "<name> ( <code> )" and the code.
struct ShellLocaleItem {
  QString text;
  QString code;
};
// The items of a locale list ("<name>|<code>" entries separated by ";"):
// entries are trimmed, empty ones and repeats (ignoring case) dropped, and an
// entry without both a name and a code skipped. In list order.
QVector<ShellLocaleItem> shellLocaleItems(const QString& list);

// The interface culture of the user's environment, or "en_US" when none is set.
QString defaultLocaleName();

// A text value of the program's registry key ("" when absent) and its write.
QString shellRegistryString(const char* name);
void shellSetRegistryString(const char* name, const QString& value);

// A folder picker for the job pages, opened at `start` or, when that is
// empty, at the last user project folder. The chosen folder (native
// separators) is remembered in g_lastUserProjectFolder and
// LastUserProjectFolder; "" when cancelled.
QString selectUserProjectFolder(QWidget* parent, QString start);
