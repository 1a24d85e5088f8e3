// CLockInsance: the single-instance lock of the client. A lock file named by
// the instance key ("shell.instance_key") in $XDG_RUNTIME_DIR, else in the
// base folder. The lock remembers its owner's process id, so a lock left by
// a killed instance is taken over at the next start. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QLockFile;

class CLockInsance : public QWidget {
  Q_OBJECT
 public:
  CLockInsance();
  ~CLockInsance() override;
  // True when this process now holds the lock; false when another running
  // instance holds it.
  bool acquire();
  // Gives the lock up (before a restart and at the end); safe to repeat.
  void Detach();
  QString path() const { return path_; }

 private:
  QString path_;
  std::unique_ptr<QLockFile> lock_;
};
