/*
 * Each picker asks the installed hook first and opens Qt's native dialog only when none is set;
 * the hook lives in one function-local static shared by both.
 */
#include "kestrin/shell/window/file_pickers.h"

#include <QFileDialog>

namespace {

ShellPickerHook& pickerHook() {
  static ShellPickerHook hook;
  return hook;
}

}  // namespace

void shellSetPickerHook(ShellPickerHook hook) { pickerHook() = std::move(hook); }

QString shellPickFolder(QWidget* parent, const QString& title, const QString& start) {
  // A folder has no name filter, so the hook receives an empty one.
  if (pickerHook()) return pickerHook()(ShellPickerKind::kFolder, title, start, QString());
  return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

QString shellPickOpenFile(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
  if (pickerHook()) return pickerHook()(ShellPickerKind::kOpenFile, title, start, filter);
  return QFileDialog::getOpenFileName(parent, title, start, filter);
}
