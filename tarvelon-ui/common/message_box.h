// The one way the toolkit opens a message box. A hook, when set, answers in
// place of the modal box (tests on a headless screen, recorders); without
// one, Qt's static QMessageBox functions run. GUI thread only.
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
