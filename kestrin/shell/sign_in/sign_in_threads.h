// The sign-in dialog's worker threads. Each is a QThread member of a
// DialogConnect, given its request before it starts; its queued signal hands
// the result to the GUI thread, whose receiving slot owns what it carries.
#pragma once

#include <QString>
#include <QThread>
#include <sys/types.h>

#include "kestrin/shell/window/queued_types.h"
#include "tarvelon/protocol/status.h"

// The connect request of the "Login" button. `login` is the thread's from
// the moment it is set (only while the thread is not running) until run has
// emitted its signal; run frees it then and clears the member.
// ConnectionSignal: the answer (may be null), its status, the answer's
// detail code (0 unless it sets one) and the signed-in session (null unless
// the status is 1); the receiver owns the answer and the session.
class ConnectionThread : public QThread {
  Q_OBJECT
 public:
  HLV_CONTAINER* login = nullptr;
 signals:
  void ConnectionSignal(HLV_CONTAINER* answer, ZQV_CLOUD_STATUS status, u_int detail, HLV_SSL* session);
 protected:
  void run() override;
};

// The automatic sign-in's connect request: as ConnectionThread.
class AutoConnectThread : public QThread {
  Q_OBJECT
 public:
  HLV_CONTAINER* login = nullptr;
 signals:
  void AutoConnectSignal(HLV_CONTAINER* answer, ZQV_CLOUD_STATUS status, u_int detail, HLV_SSL* session);
 protected:
  void run() override;
};

// Asks `host` (set only while the thread is not running) for a demo
// account. GetDemoAccountSignal carries the answer (null when none came);
// the receiver owns it. Nothing is emitted when no connection opens.
class GetDemoAccountThread : public QThread {
  Q_OBJECT
 public:
  QString host;
 signals:
  void GetDemoAccountSignal(HLV_CONTAINER* answer);
 protected:
  void run() override;
};
