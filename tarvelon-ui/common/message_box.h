// The one way the toolkit opens a message box, and the one way it asks for a
// line of text. A hook, when set, answers in place of the modal box (tests on
// a headless screen, recorders); without one, Qt's static QMessageBox and
// QInputDialog functions run. GUI thread only.
#pragma once

#include <QMessageBox>
#include <functional>

using UiMessageBoxHook =
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                              const QString& text, QMessageBox::StandardButtons buttons)>;

// An empty hook restores Qt's boxes.
void uiSetMessageBoxHook(UiMessageBoxHook hook);

// Shows a modal box of that kind with the title, text and buttons; returns
// the button chosen.
QMessageBox::StandardButton uiMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                         const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The text question's hook: sets `text` to what the user typed and returns
// true when the user confirmed, false when the question was cancelled.
using UiTextInputHook =
    std::function<bool(QWidget* parent, const QString& title, const QString& label, QString& text)>;

// An empty hook restores Qt's input dialog.
void uiSetTextInputHook(UiTextInputHook hook);

// Asks for one line of text (normal echo, starting empty) with the title and
// label; true when confirmed, with the typed text in `text` (empty when
// cancelled).
bool uiTextInput(QWidget* parent, const QString& title, const QString& label, QString& text);
