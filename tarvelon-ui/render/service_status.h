// The one standard way of telling the user why the service refused a
// request: a modal information box (button Ok) whose text follows the status.
//   9   the farm is offline, with the farm state (reason) named
//   10, 141  the client's and the service's versions do not match
//   61  a transfer the user aborted: no box at all
//   other codes: the status's own message text
// GUI thread only. The box goes through uiMessageBox (message_box.h).
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

void uiShowServiceStatus(const QString& title, uint32_t status, int reason,
                         const QString& serverVersion, QWidget* parent);
