#include "kestrin/shell/shell_seams.h"

#include <QFile>
#include <QString>

#include "halvex/core/settings.h"
#include "tarvelon-ui/common/message_box.h"

namespace {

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
