#include "kestrin/shell/window/instance_lock.h"

#include <QDir>
#include <QLockFile>

#include "halvex/core/settings.h"

namespace {

QString lockFolder() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QString::fromUtf8(hlvSettingsHome());
}

}  // namespace

CLockInsance::CLockInsance()
    : path_(lockFolder() + "/" + QString::fromUtf8(hlvSettingText(HLV_SETTING_SHELL_INSTANCE_KEY)) +
            ".lock") {}

CLockInsance::~CLockInsance() { Detach(); }

bool CLockInsance::acquire() {
  if (lock_ && lock_->isLocked()) return true;
  lock_ = std::make_unique<QLockFile>(path_);
  // Never stale by age: a living owner keeps it however long it runs; a dead
  // owner's lock is recognised by its process id.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return true;
  lock_.reset();
  return false;
}

void CLockInsance::Detach() {
  if (lock_) lock_->unlock();
  lock_.reset();
}
