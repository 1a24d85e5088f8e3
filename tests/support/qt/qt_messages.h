// Collects what Qt's message output (qDebug, qWarning, ...) receives while
// the object lives, for tests that check what a function reports there.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QtMessageCapture {
 public:
  QtMessageCapture();
  ~QtMessageCapture();
  QtMessageCapture(const QtMessageCapture&) = delete;
  QtMessageCapture& operator=(const QtMessageCapture&) = delete;

  // Every message so far, one entry per message, in order.
  QStringList messages() const;
  // Only the messages of one type (QtDebugMsg, QtWarningMsg, ...).
  QStringList messages(QtMsgType type) const;

 private:
  QtMessageHandler previous_;
};
