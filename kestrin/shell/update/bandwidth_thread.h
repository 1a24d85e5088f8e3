// The once-per-process measurement of the link to the farm: each direction
// is probed with speed-test messages (310) carrying or fetching 1 MiB on a
// connection of its own, the rates become the session's rate texts and are
// reported to the farm (227).
//
// Threads: run() and Probe run on the thread; the signals are queued to
// whoever connects them (nothing in the client does). The thread reads the
// session's address and ids and writes the two rate texts under
// g_sessionValuesLock.
#pragma once

#include <QThread>
#include <sys/types.h>

#include <cstdint>

struct CLOUD_TRANSFER;

class BandwidthTestThread : public QThread {
  Q_OBJECT
 public:
  // One direction's rate in bits per second: the bytes of the answered
  // rounds over the time since the probe began, taken from the last
  // answered round that ended after the first millisecond (0 when none
  // did). The probe lasts `seconds` (scaled).
  double Probe(CLOUD_TRANSFER* handle, bool upload, u_int seconds);

 signals:
  void BandwidthTestSignal(bool upload, double rate, u_int percent);
  void BandwidthTestDoneSignal(double uploadRate, double downloadRate);

 protected:
  void run() override;
};
