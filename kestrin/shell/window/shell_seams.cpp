#include "kestrin/shell/window/shell_seams.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#include "halvex/core/clock.h"
#include "kestrin/shell/session/shell_values.h"

#include "halvex/core/settings.h"
#include "tarvelon-ui/common/message_box.h"

namespace {

std::function<uint32_t()> g_clock;
ShellSoundHook g_soundHook;
ShellBalloonHook g_balloonHook;

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons) {
  for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
    if (buttons & bit) return static_cast<QMessageBox::StandardButton>(bit);
  return QMessageBox::NoButton;
}

}  // namespace

void shellInstallSeamsFromSettings() {
  QString record = QString::fromUtf8(hlvSettingText(HLV_SETTING_SHELL_BOX_RECORD));
  if (record.isEmpty()) return;
  uiSetMessageBoxHook([record](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                               QMessageBox::StandardButtons buttons) {
    QFile file(record);
    if (file.open(QIODevice::Append)) {
      QString line = title + "\t" + QString(text).replace("\n", "\\n") + "\n";
      file.write(line.toUtf8());
    }
    return firstButton(buttons);
  });
}

uint32_t shellNowSeconds() { return g_clock ? g_clock() : hlvTimeSeconds(); }
void shellSetClock(std::function<uint32_t()> clock) { g_clock = std::move(clock); }
void shellSetSoundHook(ShellSoundHook hook) { g_soundHook = std::move(hook); }
void shellSetBalloonHook(ShellBalloonHook hook) { g_balloonHook = std::move(hook); }

void shellPlaySound(const char* name) {
  QString path = QString("%1/sounds/%2").arg(g_installPath, name);
  if (!QFileInfo(path).isFile()) return;
  if (g_soundHook) {
    g_soundHook(path);
    return;
  }
  // One effect per sound file, kept for the process: playing needs it alive.
  static QMap<QString, QSoundEffect*> effects;
  QSoundEffect*& effect = effects[path];
  if (!effect) {
    effect = new QSoundEffect;
    effect->setSource(QUrl::fromLocalFile(path));
  }
  effect->play();
}

bool shellBalloonHooked(int icon, const QString& title, const QString& text) {
  if (!g_balloonHook) return false;
  g_balloonHook(icon, title, text);
  return true;
}
