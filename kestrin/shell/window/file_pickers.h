// The folder and file pickers of the shell's dialogs. A test cannot click
// through a native picker on a headless screen: with a hook set, the hook
// answers in place of the picker. GUI thread only.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class ShellPickerKind { kFolder, kOpenFile };
// (kind, title, start path, filter) -> the chosen path, "" for cancel.
using ShellPickerHook =
    std::function<QString(ShellPickerKind kind, const QString& title, const QString& start, const QString& filter)>;
// An empty hook restores the real pickers.
void shellSetPickerHook(ShellPickerHook hook);

// A directories-only folder picker; "" when cancelled.
QString shellPickFolder(QWidget* parent, const QString& title, const QString& start);
// An existing-file picker with a name filter ("*.png"); "" when cancelled.
QString shellPickOpenFile(QWidget* parent, const QString& title, const QString& start, const QString& filter);
