// Driving what a function shows modally (a dialog's exec(), a menu's exec())
// as a user would, from inside that modal loop.
#pragma once

#include <functional>

#include "tests/support/wait.h"

class QWidget;

// Runs `open`, which blocks in a modal loop; meanwhile polls `find` from
// that loop until it returns the window, and then calls `drive` with it
// (drive ends the loop, by a click on a button or a menu entry, or a key).
// Whatever is still open when the limit passes (nothing found, or a drive
// that did not close it) is closed, so that `open` returns. True when the
// window was found.
bool driveModal(const std::function<void()>& open, const std::function<QWidget*()>& find,
                const std::function<void(QWidget*)>& drive, std::chrono::milliseconds limit = kTestWaitLimit);

// The open popup (a menu) / modal window, or null.
QWidget* activePopup();
QWidget* activeModal();
