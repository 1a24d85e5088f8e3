// CleanCliFolderThread: empties the command-line tools' folder "tmpcli" of
// the base folder once it is older than a day ("shell.clean_cli_age_seconds");
// the folder itself stays.
#pragma once

#include <QThread>

class CleanCliFolderThread : public QThread {
  Q_OBJECT
 protected:
  void run() override;
};

// Starts the process's one clean-folder thread (inherited priority).
void shellStartCleanCliFolder();
