/*
 * Ages out the "tmpcli" folder on a background thread, so the file work does not hold up the
 * caller; one thread object serves the process and is started again only when idle.
 */
#include "kestrin/shell/settings/clean_cli_folder.h"

#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "kestrin/shell/session/shell_values.h"

void CleanCliFolderThread::run() {
  QByteArray folder = (g_appDataFolder + "/tmpcli").toUtf8();
  hlvFolderRemoveIfOlder(folder.constData(), 1, 0,
                         static_cast<unsigned>(hlvSettingInt(HLV_SETTING_SHELL_CLEAN_CLI_AGE_SECONDS)));
}

void shellStartCleanCliFolder() {
  static CleanCliFolderThread* thread = new CleanCliFolderThread;
  if (!thread->isRunning()) thread->start(QThread::InheritPriority);
}
